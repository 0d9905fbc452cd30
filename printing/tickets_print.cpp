// The ticket designer's print command and what a print run asks of the designer: the saving of
// adjustments with the format and the seat list of a theater run.
#include <cmath>
#include <memory>

#include "designer/window/tickets.h"
#include "designer/window/unreadable_pictures.h"
#include "platform/printing/printing_device.h"
#include "platform/runtime/strings.h"
#include "printing/designer_print_run.h"
#include "printing/print_abort.h"
#include "printing/print_adjust.h"
#include "printing/print_command.h"
#include "printing/print_run.h"
#include "printing/registration.h"
#include "printing/sheet_layout.h"
#include "printing/tk_print_dlg.h"
#include "printing/tk_printer.h"
#include "printing/tt_print_dlg.h"
#include "printing/tt_printer.h"

using platform::printing::PRINTINGDEVICE;

namespace {

using TicketPrintRun = DesignerPrintRun<TICKETS>;

bool hasSeatField(const TICKETS& t) {
  for (int k = 1; k <= 6; ++k)
    if (t.OTS[k]) return true;
  return false;
}

}  // namespace

void TICKETS::UPFORMAT() { storeFormatAdjustments(this, APRINTS, formatId()); }

long TICKETS::SEATLIST(const std::vector<SeatBlock>& blocks, const SeatListGoOn& goOn) {
  return runSeats.rebuild(blocks, goOn);
}

void TICKETS::PRINTIT() {
  const std::shared_ptr<PRINTINGDEVICE> ownDevice = startPrintRun(*this);
  if (!ownDevice) return;  // a run is under way
  PRINTINGDEVICE& device = *ownDevice;
  // The seat list the dialog's Print rebuilds is the run's until the run ends, however it ends.
  struct SeatListOfTheRun {
    RunSeatList& seats;
    ~SeatListOfTheRun() { seats.release(); }
  } seatListOfTheRun{runSeats};
  const int perSheet = static_cast<int>(NCARDS);

  TicketPrintRun run(*this, device);
  const bool theater = hasSeatField(*this);
  std::unique_ptr<TKPRINTDLG> raffle;
  std::unique_ptr<TTPRINTDLG> seats;
  PrintAdjustments* adjustments = nullptr;
  long mode = 1;
  if (theater) {
    seats = std::make_unique<TTPRINTDLG>(run);
    if (seats->SHOW() != 1) {
      seats->DESTROY();
      device.DESTROY();
      return;
    }
    adjustments = seats.get();
    mode = seats->NPMODE;
  } else {
    raffle = std::make_unique<TKPRINTDLG>(run);
    if (raffle->SHOW() != 1) {
      raffle->DESTROY();
      device.DESTROY();
      return;
    }
    adjustments = raffle.get();
    mode = raffle->NPMODE;
  }

  // Mode 3 prints the numbers (or seats) alone, without pictures.
  if (mode != 3 && !PRINTWITHOUTUNREADABLEPICTURES(this, designerPictureFiles(*this))) {
    if (raffle) raffle->DESTROY();
    if (seats) seats->DESTROY();
    device.DESTROY();
    return;
  }

  const FittedRun fitted = fitRunToPaper(device, APRINTS, *adjustments);
  const RunGeometry& geometry = fitted.geometry;

  QPointer<PRINTABORT> box;  // a box the seat list's rebuild showed stands on for the jobs
  if (theater) {
    NCARDS = rebuildSeatListUnderAbortBox(run, seats->ABLOCKS, box).value_or(0);
  } else {
    NCARDS = raffle->NCARDS;
  }
  NLEFT = NCARDS;
  // Mode 2 prints one sheet's worth in copies; a run of no tickets prints nothing in any mode.
  if (mode == 2 && NCARDS > 0) {
    if (const auto copies = sheetCopies(APRINTS, NCARDS)) {
      device.COPIES(static_cast<int>(*copies));
      NCARDS = perSheet;
      NLEFT = NCARDS;
    }
  }
  if (theater) {
    NTIC = 1;
  } else {
    NSTART = raffle->NSTART;
    NTIC = static_cast<long>(std::trunc(platform::Val(NSTART)));
  }

  const long perSheetArgument = static_cast<long>(std::trunc(slotNumber(APRINTS, 26)));
  RUNPRINTJOBS(PrintJobLoop{run, device, NLEFT, OPRNTR, "Print Tickets", "The tickets could not be printed.",
                            runSheets(NCARDS, perSheet, device), box, theater ? std::string() : NSTART},
               [&]() -> std::unique_ptr<platform::printing::PRINTER> {
                 std::unique_ptr<TICKETPRINTER> job;
                 if (theater)
                   job = std::make_unique<TTPRINTER>("Print Tickets", &device, this, geometry.scale, perSheetArgument,
                                                     geometry.horizontalOffset, geometry.verticalOffset, fitted.options);
                 else
                   job = std::make_unique<TKPRINTER>("Print Tickets", &device, this, geometry.scale, perSheetArgument,
                                                     geometry.horizontalOffset, geometry.verticalOffset, raffle->LROW,
                                                     raffle->LNONO, fitted.options);
                 job->NMODE = mode;
                 return job;
               });

  if (raffle) raffle->DESTROY();
  if (seats) seats->DESTROY();
  device.DESTROY();
}

void REGISTERTICKETPRINTING() {
  TICKETS::REGISTERCOMMAND("PRINTIT", [](TICKETS& t) { t.PRINTIT(); });
}
