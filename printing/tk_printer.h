#pragma once
// TKPRINTER: the printer job of a raffle run. Its page callback prints one sheet, or, when print
// jobs may be spooled, every sheet the run has left: the pictures of each position that gets a
// ticket, then per position the number fields with the position's number, the descriptions and
// the text blocks; it counts the designer's NLEFT down and moves its NTIC on, consecutively or
// for booklets.

#include "printing/print_run.h"
#include "printing/ticket_printer.h"

class TKPRINTER : public TICKETPRINTER, public PrintedNumbers {
 public:
  TKPRINTER(const std::string& jobName, platform::printing::PRINTINGDEVICE* device, TICKETS* owner, double scale,
            long ticketsPerSheetArgument, double horizontalOffset, double verticalOffset, bool consecutive,
            bool noPrefix, const PrinterOptions& options);

  bool LROW = true;    // consecutive numbering, else booklets
  bool LNONO = false;  // numbers without "No. "

  bool PRINTEREXPOSE(platform::printing::PrinterExposeEvent& event) override;
  // Draws one number field (slots 24, 25, 42) of the ticket at (x, y) with its number.
  void NUMBERSHOW(platform::gui::Control* control, int slot, double factor, long x, long y, long number);
};
