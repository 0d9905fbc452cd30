#pragma once
// The steps every print command takes with its printing device and its printer jobs (the ticket
// designer's PRINTIT, the auction designer's): fitting the run to the paper, and the loop of
// printer jobs, each shown with the abort box, until no ticket or card is left.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "printing/print_run_context.h"
#include "printing/sheet_layout.h"

namespace platform::printing {
class PRINTER;
class PRINTINGDEVICE;
}  // namespace platform::printing

// Takes the printer option LRITEDGE from the driver (a landscape page turned by 90 degrees: the
// right edge leaves first; 270: the left), then fits the paper by the device's orientation: with
// LPSETSIZ the format's paper size (APRINTS slots 22, 23) goes to the driver, otherwise the
// letter-size offsets are added to the run's geometry.
void FITRUNTOPAPER(platform::printing::PRINTINGDEVICE& device, const FormatSlots& aprints, RunGeometry& geometry);

// What the job loop needs of the designer that prints.
struct PrintJobLoop {
  PrintRunContext& run;
  long& NLEFT;                // tickets or cards still to print, lowered by the jobs
  QPointer<QObject>& OPRNTR;  // the job under way; the designer refuses to close while it is set
  std::string title;          // the job name, and the title of the failure message
  std::string failure;        // the failure message's first line
};

// While tickets are left: makes the next job, keeps it in OPRNTR, and, when it can be set up,
// prints it with the abort box standing; clears OPRNTR after each job. The run ends when no
// ticket is left, when the abort box cancels it, when a job cannot be set up (the printing layer
// has told the user why), when a job fails (a message says so), and when a job printed nothing.
void RUNPRINTJOBS(const PrintJobLoop& loop,
                  const std::function<std::unique_ptr<platform::printing::PRINTER>()>& makeJob);
