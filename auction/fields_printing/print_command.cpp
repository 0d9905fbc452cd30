// The auction designer's print command: a printing device in the format's orientation, the print
// dialog, the adjustments turned into a size factor and offsets, the driver's paper size or the
// letter-size offsets, then one AUPRINTER job after another, each with its abort box, until no
// card is left or the user cancels.
#include <cmath>
#include <memory>

#include "auction/designer/auction.h"
#include "auction/fields_printing/au_print_dlg.h"
#include "auction/fields_printing/auprinter.h"
#include "platform/gui/message_box.h"
#include "platform/printing/printing_device.h"
#include "platform/runtime/strings.h"
#include "printing/paper_size.h"
#include "printing/print_abort.h"
#include "printing/print_adjust.h"
#include "printing/printing_device_factory.h"
#include "printing/sheet_layout.h"
#include "shell/settings.h"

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
  const int turn = device.DEVICECAPABILITIES(platform::printing::DC_ORIENTATION);
  if (turn == 90) LRITEDGE = true;
  if (turn == 270) LRITEDGE = false;
  const bool landscape = device.ORIENTATION() == platform::printing::DMORIENT_LANDSCAPE;
  if (const auto paper = fitPaper(landscape, slotNumber(APRINTS, 22), slotNumber(APRINTS, 23),
                                  PaperOptions{LPSETSIZ, LPMFEDGE, LRITEDGE}, geometry))
    _SETPAPERSIZE(&device, paper->length, paper->width);

  NCARDS = dialog.NCARDS;
  NLEFT = NCARDS;
  NSTART = dialog.NSTART;
  NTIC = static_cast<long>(std::trunc(platform::Val(NSTART)));

  const long cardsPerSheet = static_cast<long>(std::trunc(perSheet));
  while (NLEFT > 0) {
    auto job = std::make_unique<AUPRINTER>("Print Auction sheets", &device, this, geometry.scale, cardsPerSheet,
                                           geometry.horizontalOffset, geometry.verticalOffset, dialog.LROW,
                                           dialog.LNONO);
    OPRNTR = job.get();
    // A job that cannot be set up (no printer, a paper size the printer refuses) has told the
    // user why; the run ends rather than trying the same job again.
    if (!job->ISVALID()) {
      job->DESTROY();
      OPRNTR = nullptr;
      break;
    }
    const long before = NLEFT;
    auto box = std::make_unique<PRINTABORT>(run, job.get());
    box->SHOW();
    const bool printed = job->START();
    const bool aborted = job->ISABORTED();
    const std::string error = job->error();
    job->DESTROY();
    job.reset();
    box->DESTROY();
    box.release();  // a modeless box deletes itself once destroyed
    OPRNTR = nullptr;
    if (!printed && !aborted) {
      platform::gui::WARNINGBOX(this, "Print Auction sheets",
                                "The auction sheets could not be printed." + (error.empty() ? std::string() : "\n" + error))
          .SHOW();
      break;
    }
    if (NLEFT >= before) break;  // a job that printed nothing would be tried without end
  }

  dialog.DESTROY();
  device.DESTROY();
}
