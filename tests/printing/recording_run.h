// A print run for dialog tests: the designer's format copy and its tickets (or cards) per
// sheet as the test sets them, and a record of what the dialogs asked of the designer and the
// device.
#pragma once

#include <vector>

#include "printing/print_run_context.h"

class RecordingRun : public PrintRunContext {
 public:
  RecordingRun() : aprints(kFormatSlots) {}

  platform::gui::Window* designer() override { return nullptr; }
  FormatSlots& APRINTS() override { return aprints; }
  long NCARDS() override { return tickets; }
  void UPFORMAT() override { ++formatsStored; }
  void SETUPPRINTER() override { ++setups; }
  void COPIES(int n) override { copies = n; }
  bool hasNumberField() override { return numbered; }
  long SEATLIST(const std::vector<SeatBlock>& blocks, const SeatListGoOn&) override {
    seatListBlocks = blocks;
    return seatCount;
  }
  void cancelRun() override { ++cancels; }

  FormatSlots aprints;
  long tickets = 3;
  bool numbered = true;
  long seatCount = 0;
  int formatsStored = 0, setups = 0, copies = -1, cancels = 0;
  std::vector<SeatBlock> seatListBlocks;
};
