#pragma once
// TTPRINTER: the printer job of a theater run, one ticket per record of the seat list
// SEATLIST.DBF in record order, read from the list the run holds (the designer's runSeats). Like
// the raffle printer it prints one sheet, or every sheet the run has left when print jobs may be
// spooled; the seat fields print the section, row or seat of the ticket's record. The seats of a
// sheet are read before it is drawn: when one of them cannot be read, that sheet is not printed
// and the job ends the run (StoppingJob), so no ticket goes out without its seat. In the print
// mode without seat fields the list is not read, and positions past its end print as the others.

#include "printing/print_run.h"
#include "printing/ticket_printer.h"

class TTPRINTER : public TICKETPRINTER, public StoppingJob {
 public:
  TTPRINTER(const std::string& jobName, platform::printing::PRINTINGDEVICE* device, TICKETS* owner, double scale,
            long ticketsPerSheetArgument, double horizontalOffset, double verticalOffset,
            const PrinterOptions& options);

  bool PRINTEREXPOSE(platform::printing::PrinterExposeEvent& event) override;
  // Draws one seat field (slots 26-31) of the ticket at (x, y) with the text as given.
  void SEATSHOW(platform::gui::Control* control, int slot, double factor, long x, long y, const std::string& text);
};
