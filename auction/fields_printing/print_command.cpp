// The auction designer's print command: a printing device in the format's orientation, the print
// dialog, the adjustments turned into a size factor and offsets, the driver's paper size or the
// letter-size offsets, then one AUPRINTER job after another, with the run's abort box standing,
// until no card is left or the user cancels.
#include <cmath>
#include <memory>

#include "auction/designer/auction.h"
#include "auction/fields_printing/au_print_dlg.h"
#include "auction/fields_printing/auprinter.h"
#include "designer/window/unreadable_pictures.h"
#include "platform/printing/printing_device.h"
#include "platform/runtime/strings.h"
#include "printing/designer_print_run.h"
#include "printing/print_adjust.h"
#include "printing/print_command.h"
#include "printing/print_run.h"
#include "printing/sheet_layout.h"

using platform::printing::PRINTINGDEVICE;

using AuctionPrintRun = DesignerPrintRun<AUCTION>;

void AUCTION::UPFORMAT() { storeFormatAdjustments(this, APRINTS, AUCTIONFORMATID()); }

void AUCTION::PRINTIT() {
  const std::shared_ptr<PRINTINGDEVICE> ownDevice = startPrintRun(*this);
  if (!ownDevice) return;  // a run is under way
  PRINTINGDEVICE& device = *ownDevice;
  const int perSheet = static_cast<int>(NCARDS);

  AuctionPrintRun run(*this, device);
  AUPRINTDLG dialog(run);
  if (dialog.SHOW() != 1 || !PRINTWITHOUTUNREADABLEPICTURES(this, designerPictureFiles(*this))) {
    dialog.DESTROY();
    device.DESTROY();
    return;
  }

  // Offsets up to 64/32 inch, as the adjustments dialog offers them.
  const FittedRun fitted = fitRunToPaper(device, APRINTS, dialog);
  const RunGeometry& geometry = fitted.geometry;

  NCARDS = dialog.NCARDS;
  NLEFT = NCARDS;
  NSTART = dialog.NSTART;
  NTIC = static_cast<long>(std::trunc(platform::Val(NSTART)));

  const long cardsPerSheet = static_cast<long>(std::trunc(slotNumber(APRINTS, 26)));
  RUNPRINTJOBS(PrintJobLoop{run, device, NLEFT, OPRNTR, "Print Auction sheets",
                            "The auction sheets could not be printed.",
                            runSheets(NCARDS, perSheet, device), nullptr, NSTART},
               [&]() -> std::unique_ptr<platform::printing::PRINTER> {
                 return std::make_unique<AUPRINTER>("Print Auction sheets", &device, this, geometry.scale,
                                                    cardsPerSheet, geometry.horizontalOffset,
                                                    geometry.verticalOffset, dialog.LROW, dialog.LNONO, fitted.options);
               });

  dialog.DESTROY();
  device.DESTROY();
}
