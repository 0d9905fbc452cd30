#include "printing/print_run.h"

#include "platform/gui/message_box.h"
#include "platform/printing/printer.h"
#include "platform/printing/printing_device.h"
#include "printing/paper_size.h"
#include "printing/print_abort.h"
#include "shell/settings.h"

using namespace platform::printing;

void FITRUNTOPAPER(PRINTINGDEVICE& device, const FormatSlots& aprints, RunGeometry& geometry) {
  const int turn = device.DEVICECAPABILITIES(DC_ORIENTATION);
  if (turn == 90) LRITEDGE = true;
  if (turn == 270) LRITEDGE = false;
  const bool landscape = device.ORIENTATION() == DMORIENT_LANDSCAPE;
  if (const auto paper = fitPaper(landscape, slotNumber(aprints, 22), slotNumber(aprints, 23),
                                  PaperOptions{LPSETSIZ, LPMFEDGE, LRITEDGE}, geometry))
    _SETPAPERSIZE(&device, paper->length, paper->width);
}

void RUNPRINTJOBS(const PrintJobLoop& loop, const std::function<std::unique_ptr<PRINTER>()>& makeJob) {
  while (loop.NLEFT > 0) {
    std::unique_ptr<PRINTER> job = makeJob();
    if (!job) break;
    loop.OPRNTR = job.get();
    if (!job->ISVALID()) {
      job->DESTROY();
      loop.OPRNTR = nullptr;
      break;
    }
    const long before = loop.NLEFT;
    auto* box = new PRINTABORT(loop.run, job.get());  // a modeless box deletes itself once destroyed
    box->SHOW();
    const bool printed = job->START();
    const bool aborted = job->ISABORTED();
    const std::string error = job->error();
    job->DESTROY();
    job.reset();
    box->DESTROY();
    loop.OPRNTR = nullptr;
    if (!printed && !aborted) {
      platform::gui::WARNINGBOX(loop.run.designer(), loop.title,
                                loop.failure + (error.empty() ? std::string() : "\n" + error))
          .SHOW();
      break;
    }
    if (loop.NLEFT >= before) break;
  }
}
