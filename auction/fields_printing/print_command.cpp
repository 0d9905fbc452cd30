// The auction designer's print command: a printing device in the format's orientation, the print
// dialog, the adjustments turned into a size factor and offsets, the driver's paper size or the
// letter-size offsets, then one AUPRINTER job after another, each with its abort box, until no
// card is left or the user cancels.
#include <cmath>
#include <memory>

#include "auction/designer/auction.h"
#include "auction/fields_printing/au_print_dlg.h"
#include "auction/fields_printing/auprinter.h"
#include "platform/printing/printing_device.h"
#include "platform/runtime/strings.h"
#include "printing/print_adjust.h"
#include "printing/print_run.h"
#include "printing/printing_device_factory.h"
#include "printing/sheet_layout.h"

using platform::printing::PRINTINGDEVICE;

namespace {

// An auction designer's print run as the dialogs and the abort box see it.
class AuctionPrintRun : public PrintRunContext {
 public:
  AuctionPrintRun(AUCTION& designer, PRINTINGDEVICE& device) : designer_(designer), device_(device) {}

  platform::gui::Window* designer() override { return &designer_; }
  FormatSlots& APRINTS() override { return designer_.APRINTS; }
  long NCARDS() override { return designer_.NCARDS; }
  void UPFORMAT() override { designer_.UPFORMAT(); }
  void SETUPPRINTER() override { device_.SETUP(&designer_); }
  void COPIES(int copies) override { device_.COPIES(copies); }
  bool hasNumberField() override { return designer_.OTN[1] || designer_.OTN[2] || designer_.OTN[3]; }
  void cancelRun() override { designer_.NLEFT = 0; }

 private:
  AUCTION& designer_;
  PRINTINGDEVICE& device_;
};

}  // namespace

void AUCTION::UPFORMAT() { storeFormatAdjustments(this, APRINTS, AUCTIONFORMATID()); }

void AUCTION::PRINTIT() {
  if (OPRNTR) return;  // a run is under way
  const std::shared_ptr<PRINTINGDEVICE> ownDevice = makePrintingDevice();
  PRINTINGDEVICE& device = *ownDevice;
  device.ORIENTATION(platform::asString(APRINTS[21]) == "L" ? platform::printing::DMORIENT_LANDSCAPE
                                                            : platform::printing::DMORIENT_PORTRAIT);
  const double perSheet = slotNumber(APRINTS, 26);
  NCARDS = perSheet > 0 && perSheet <= 10 ? static_cast<long>(perSheet) : 1;

  AuctionPrintRun run(*this, device);
  AUPRINTDLG dialog(run);
  if (dialog.SHOW() != 1) {
    dialog.DESTROY();
    device.DESTROY();
    return;
  }

  // Offsets up to 64/32 inch, as the adjustments dialog offers them.
  RunGeometry geometry = runGeometry(dialog);
  FITRUNTOPAPER(device, APRINTS, geometry);

  NCARDS = dialog.NCARDS;
  NLEFT = NCARDS;
  NSTART = dialog.NSTART;
  NTIC = static_cast<long>(std::trunc(platform::Val(NSTART)));

  const long cardsPerSheet = static_cast<long>(std::trunc(perSheet));
  RUNPRINTJOBS(PrintJobLoop{run, NLEFT, OPRNTR, "Print Auction sheets", "The auction sheets could not be printed."},
               [&]() -> std::unique_ptr<platform::printing::PRINTER> {
                 return std::make_unique<AUPRINTER>("Print Auction sheets", &device, this, geometry.scale,
                                                    cardsPerSheet, geometry.horizontalOffset,
                                                    geometry.verticalOffset, dialog.LROW, dialog.LNONO);
               });

  dialog.DESTROY();
  device.DESTROY();
}
