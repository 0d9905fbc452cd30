#pragma once
// A designer window's print run as the print dialogs and the abort box see it (the ticket and
// the auction designer alike): the designer's format copy, its count of tickets or cards, the
// saving of adjustments, its number fields, the seat list of a theater run (designers that have
// one), the run's printing device, and the abort box's Cancel.

#include <vector>

#include "platform/printing/printing_device.h"
#include "printing/print_run_context.h"

template <class Designer>
class DesignerPrintRun : public PrintRunContext {
 public:
  DesignerPrintRun(Designer& designer, platform::printing::PRINTINGDEVICE& device)
      : designer_(designer), device_(device) {}

  platform::gui::Window* designer() override { return &designer_; }
  FormatSlots& APRINTS() override { return designer_.APRINTS; }
  long NCARDS() override { return designer_.NCARDS; }
  void UPFORMAT() override { designer_.UPFORMAT(); }
  void SETUPPRINTER() override { device_.SETUP(&designer_); }
  void COPIES(int copies) override { device_.COPIES(copies); }
  bool hasNumberField() override { return designer_.OTN[1] || designer_.OTN[2] || designer_.OTN[3]; }
  long SEATLIST(const std::vector<SeatBlock>& blocks, const SeatListGoOn& goOn) override {
    if constexpr (requires { designer_.SEATLIST(blocks, goOn); })
      return designer_.SEATLIST(blocks, goOn);
    else
      return 0;
  }
  void cancelRun() override { designer_.NLEFT = 0; }

 private:
  Designer& designer_;
  platform::printing::PRINTINGDEVICE& device_;
};
