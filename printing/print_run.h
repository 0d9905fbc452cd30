#pragma once
// The steps every print command takes with its printing device and its printer jobs (the ticket
// designer's PRINTIT, the auction designer's): fitting the run to the paper, and the loop of
// printer jobs, each shown with the abort box, until no ticket or card is left.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "printing/print_run_context.h"
#include "printing/sheet_layout.h"

namespace platform::printing {
class PRINTER;
class PRINTINGDEVICE;
}  // namespace platform::printing
class PRINTABORT;

// Takes the run's landscape exit edge (options.rightEdge) from the driver (a landscape page turned
// by 90 degrees: the right edge leaves first; 270: the left), then fits the paper by the device's
// orientation: with options.setSize the format's paper size (APRINTS slots 22, 23) goes to the
// driver, otherwise the letter-size offsets are added to the run's geometry. The caller keeps the
// edge the driver gave in the printer settings.
void FITRUNTOPAPER(platform::printing::PRINTINGDEVICE& device, const FormatSlots& aprints, PrinterOptions& options,
                   RunGeometry& geometry);

// A printer job that prints numbered tickets or cards keeps the numbers it printed, so that a run
// cancelled on a printer can name those of the sheets the printer had begun.
class PrintedNumbers {
 public:
  virtual ~PrintedNumbers() = default;
  const std::vector<long>& NUMBERSPRINTED() const { return numbersPrinted_; }

 protected:
  void numberPrinted(long number) { numbersPrinted_.push_back(number); }

 private:
  std::vector<long> numbersPrinted_;
};

// A printer job that ends the run itself, because what it must print cannot be read (a theater
// job whose seat cannot be read), says why; the run then ends as a failed one. The sheet it was
// about to print is not printed.
class StoppingJob {
 public:
  virtual ~StoppingJob() = default;
  const std::string& STOPPEDBECAUSE() const { return stoppedBecause_; }

 protected:
  void stopBecause(std::string why) { stoppedBecause_ = std::move(why); }

 private:
  std::string stoppedBecause_;
};

// What the job loop needs of the designer that prints.
struct PrintJobLoop {
  PrintRunContext& run;
  platform::printing::PRINTINGDEVICE& device;
  long& NLEFT;                // tickets or cards still to print, lowered by the jobs
  QPointer<QObject>& OPRNTR;  // the job under way; the designer refuses to close while it is set
  std::string title;          // the job name, and the title of the run's messages
  std::string failure;        // the failure message's first line
  long sheets = 0;            // the sheets the whole run prints (told after a cancelled run)
  PRINTABORT* box = nullptr;  // the run's abort box when it stands already; the loop takes it over
  std::string numberStart;    // the starting number as typed, for the numbers told after a cancel
};

// The sheets a run of `count` tickets or cards prints at `perSheet` a sheet, its copies included
// when the device cannot make them itself.
long runSheets(long count, int perSheet, const platform::printing::PRINTINGDEVICE& device);

// Rebuilds the seat list of a theater run from the blocks under the abort box: `box` when it
// stands already, else, once the rebuild has written its first thousand seats, a box shown then
// and kept in `box` for the caller (who destroys it or hands it on to the job loop). The windows
// repaint meanwhile, and the box's Cancel or Escape stops the rebuild within a moment and leaves
// SEATLIST.DBF as it was. The seat count; none after Cancel.
std::optional<long> rebuildSeatListUnderAbortBox(PrintRunContext& run, const std::vector<SeatBlock>& blocks,
                                                 QPointer<PRINTABORT>& box);

// While tickets are left: makes the next job, keeps it in OPRNTR, and, when it can be set up,
// prints it; clears OPRNTR after each job. One abort box stands from the first job (or from the
// step before it that showed the box, loop.box) to the last, and the jobs share what is the same
// on every sheet (print_run_cache.h). The run ends when no ticket is left, when the abort box
// cancels it, when a job cannot be set up (the printing layer has told the user why), when a job
// fails (a message says so), when a job stops the run itself (StoppingJob: the message gives its
// reason and says what of the run was printed), and when a job printed nothing. Jobs to a
// printer wait while its queue holds as many of the run's sheets as the printing device lets it,
// and while its print server is away (the box says which). A job fails there when the queue refuses it (a server whose
// job limit other programs' jobs fill refuses the run's first sheet with its reason, and nothing
// is sent), when the print server has been away for longer than the device waits for it (a
// minute), and when the queue has stopped sheets the run handed it (aborted them, or someone else
// cancelled them), which the run learns when it looks at the queue and once more as its box
// closes. The message names the sheets, with their numbers, that the printer had taken before,
// which may print still; or those that did not print, with the queue's reason, and those handed
// over after them. A Cancel pressed while the box stands counts, also when its release comes
// after the last job. Then the device ends the run: a PDF file is put in place, or the user is
// told why it could not be; after Cancel the user is told how many of the run's sheets the file
// holds, or that nothing was printed. A run cancelled on a printer withdraws every job its queue
// has not finished, and the user is told how many sheets (and which ticket or card numbers) the
// printer had printed or was printing; when the print server does not answer within a few
// seconds, or says it is busy, that it does not, and which sheets it had been handed: they are
// withdrawn once it answers (the program asks it meanwhile, holding no window), but those it had
// begun may print. On a print server that keeps no marks nothing can be withdrawn, now or later:
// the user is told so, with the sheets it had been handed. A run that failed on a server not
// known to keep marks, or was cancelled on one that keeps none, names the empty jobs it may have
// left there.
// Until the box is gone and the run ended, OPRNTR holds the run, so the designer does not close.
void RUNPRINTJOBS(const PrintJobLoop& loop,
                  const std::function<std::unique_ptr<platform::printing::PRINTER>()>& makeJob);
