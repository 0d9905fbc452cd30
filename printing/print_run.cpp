#include "printing/print_run.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>

#include "platform/gui/message_box.h"
#include "platform/printing/late_withdrawal.h"
#include "platform/printing/printer.h"
#include "platform/printing/printing_device.h"
#include "printing/paper_size.h"
#include "printing/print_run_cache.h"
#include "printing/print_abort.h"
#include "printing/ticket_numbers.h"

using namespace platform::printing;

void FITRUNTOPAPER(PRINTINGDEVICE& device, const FormatSlots& aprints, PrinterOptions& options, RunGeometry& geometry) {
  const int turn = device.DEVICECAPABILITIES(DC_ORIENTATION);
  if (turn == 90) options.rightEdge = true;
  if (turn == 270) options.rightEdge = false;
  const bool landscape = device.ORIENTATION() == DMORIENT_LANDSCAPE;
  if (const auto paper = fitPaper(landscape, slotNumber(aprints, 22), slotNumber(aprints, 23), options, geometry))
    _SETPAPERSIZE(&device, paper->length, paper->width);
}

long runSheets(long count, int perSheet, const PRINTINGDEVICE& device) {
  if (count <= 0) return 0;
  const long per = perSheet > 0 ? perSheet : 1;
  const long sheets = (count + per - 1) / per;
  return device.makesCopies() ? sheets : sheets * device.COPIES();
}

namespace {

std::string sheetsText(long n) { return n == 1 ? "1 sheet" : std::to_string(n) + " sheets"; }

// The numbers of the jobs `take` picks, in order.
std::vector<long> numbersOf(const std::vector<std::vector<long>>& jobNumbers, std::size_t jobs,
                            const std::function<bool(std::size_t)>& take) {
  std::vector<long> numbers;
  for (std::size_t i = 0; i < jobs && i < jobNumbers.size(); ++i)
    if (take(i)) numbers.insert(numbers.end(), jobNumbers[i].begin(), jobNumbers[i].end());
  return numbers;
}

// ", numbers 0001 to 0003, 0668", or nothing for no numbers.
std::string numbersText(const std::vector<long>& numbers, const PrintJobLoop& loop) {
  const std::string ranges = numberRanges(numbers, loop.numberStart);
  return ranges.empty() ? std::string() : ", numbers " + ranges;
}

// The sheets of a cancelled run that `take` picks: "10 sheets of the run's 100, numbers 0001 to
// 0010" (of the run's ... when `ofTheRun`).
std::string sheetsOf(const Withdrawal& withdrawal, const std::vector<std::vector<long>>& jobNumbers,
                     const PrintJobLoop& loop, const std::function<bool(const Withdrawal::Job&)>& take, bool ofTheRun) {
  long sheets = 0;
  for (const Withdrawal::Job& job : withdrawal.jobs)
    if (take(job)) sheets += job.sheets;
  return sheetsText(sheets) +
         (ofTheRun ? " of the run's " + std::to_string(std::max<long>(loop.sheets, withdrawal.begunSheets())) : "") +
         numbersText(numbersOf(jobNumbers, withdrawal.jobs.size(),
                               [&](std::size_t i) { return take(withdrawal.jobs[i]); }),
                     loop);
}

bool begun(const Withdrawal::Job& job) { return job.begun; }
// A job the printer had not finished when the run was cancelled, and that may print.
bool mayStillPrint(const Withdrawal::Job& job) { return job.begun && !job.finished; }

// The empty jobs a run may have left on its print server, after `before`: "The print server of the
// printer Slow may hold 2 empty print jobs of the run, titled ...", and, when nothing can withdraw
// them (`stay`), ", which stay there until it drops them."; nothing for none.
std::string emptyJobsText(std::size_t jobs, const PrintJobLoop& loop, const std::string& before, bool stay) {
  if (jobs == 0) return {};
  const bool one = jobs == 1;
  return before + "The print server of the printer " + loop.device.PRINTERNAME() + " may hold " +
         (one ? std::string("1 empty print job") : std::to_string(jobs) + " empty print jobs") + " of the run, titled \"" +
         loop.title + "\"" +
         (stay ? std::string(", which ") + (one ? "stays" : "stay") + " there until it drops " + (one ? "it." : "them.")
               : std::string("."));
}

// What a run cancelled on a printer left on paper: the sheets of the jobs the printer had begun,
// with their numbers; those of every job not withdrawn when the print server did not answer or
// could not tell the run's jobs from others', apart from those it had printed already.
std::string withdrawalText(const Withdrawal& withdrawal, const std::vector<std::vector<long>>& jobNumbers,
                           const PrintJobLoop& loop) {
  const std::string printer = loop.device.PRINTERNAME();
  const bool printed = std::any_of(withdrawal.jobs.begin(), withdrawal.jobs.end(),
                                   [](const Withdrawal::Job& job) { return job.finished; });
  // "It had printed ..., and been handed ..., which <after>", or "It had been handed ..., which <after>".
  const auto handed = [&](const std::string& after) {
    if (!printed) return "It had been handed " + sheetsOf(withdrawal, jobNumbers, loop, begun, true) + ", which " + after;
    return "It had printed " +
           sheetsOf(withdrawal, jobNumbers, loop, [](const Withdrawal::Job& job) { return job.finished; }, true) +
           ", and been handed " + sheetsOf(withdrawal, jobNumbers, loop, mayStillPrint, false) + ", which " + after;
  };
  if (withdrawal.marksNotKept) {
    std::string text = "Printing was cancelled. The print server of the printer " + printer +
                       " does not keep the job-uuid the program gives each print job, so the run's print jobs could "
                       "not be told from others' and none was withdrawn.";
    if (withdrawal.begunSheets() > 0)
      text += "\n" + handed("have printed or may still print.");
    return text + emptyJobsText(withdrawal.emptyJobs, loop, "\n", true);
  }
  if (!withdrawal.error.empty())
    return "Printing was cancelled. " + withdrawal.error +
           (withdrawal.begunSheets() > 0 ? "\nThe printer " + printer + " had been handed " +
                                               sheetsOf(withdrawal, jobNumbers, loop, begun, true) +
                                               ", which have printed or may still print."
                                         : std::string());
  if (withdrawal.begunSheets() == 0)
    return "Printing was cancelled before the printer " + printer + " began the first sheet. Nothing was printed.";
  if (withdrawal.serverAway) {
    const std::string waiting = "once it answers, while the program stays open; those it had begun by then may print.";
    const std::string text = "Printing was cancelled, but the print server of the printer " + printer +
                             (withdrawal.serverBusy ? " is busy. " : " does not answer. ");
    if (!printed)
      return text + "It had been handed " + sheetsOf(withdrawal, jobNumbers, loop, begun, true) +
             ". They will be withdrawn " + waiting;
    return text + handed("will be withdrawn " + waiting);
  }
  return "Printing was cancelled. The printer " + printer + " had printed or was printing " +
         sheetsOf(withdrawal, jobNumbers, loop, begun, true) + ". Nothing more of the run will be printed.";
}

// What a run whose sheets the queue stopped (aborted, cancelled by someone else, or lost by a server
// started again without them) left undone: the sheets that did not print, with their numbers and
// the queue's reason, and those handed over after the first of them, which may print still.
std::string stoppedText(const std::vector<HandedJob>& handed, const QueueStop& stop,
                        const std::vector<std::vector<long>>& jobNumbers, const PrintJobLoop& loop) {
  std::size_t first = handed.size();
  long missed = 0, after = 0, all = 0;
  for (std::size_t i = 0; i < handed.size(); ++i) {
    all += handed[i].sheets;
    if (handed[i].stopped) {
      first = std::min(first, i);
      missed += handed[i].sheets;
    } else if (i > first) {
      after += handed[i].sheets;
    }
  }
  const std::string printer = loop.device.PRINTERNAME();
  const bool one = missed == 1;
  const std::string why =
      stop.lost      ? std::string(": its print server was started again without ") + (one ? "it" : "them")
      : stop.aborted ? std::string(": its print server aborted ") + (one ? "it" : "them")
                     : std::string(": ") + (one ? "it was" : "they were") + " cancelled on its print server";
  std::string text = "The printer " + printer + (stop.lost ? " may not have printed " : " did not print ") +
                     sheetsText(missed) + " of the run's " + std::to_string(std::max<long>(loop.sheets, all)) +
                     numbersText(numbersOf(jobNumbers, handed.size(), [&](std::size_t i) { return handed[i].stopped; }), loop) +
                     why + (stop.reason.empty() ? std::string() : " (" + stop.reason + ")") + ".";
  if (after > 0)
    text += "\nAfter " + std::string(one ? "it" : "them") + ", the printer " + printer + " was handed " + sheetsText(after) +
            numbersText(numbersOf(jobNumbers, handed.size(),
                                  [&](std::size_t i) { return i > first && !handed[i].stopped; }),
                        loop) +
            ", which have printed or may still print.";
  return text;
}

// What a run that failed on a printer had handed it before: those sheets may be printed already,
// or still print.
std::string handedOverText(const std::vector<HandedJob>& handed, const std::vector<std::vector<long>>& jobNumbers,
                           const PrintJobLoop& loop) {
  long sheets = 0;
  for (const HandedJob& job : handed) sheets += job.sheets;
  if (sheets == 0) return {};
  return "\nBefore that, the printer " + loop.device.PRINTERNAME() + " was handed " + sheetsText(sheets) + " of the run's " +
         std::to_string(std::max<long>(loop.sheets, sheets)) +
         numbersText(numbersOf(jobNumbers, handed.size(), [](std::size_t) { return true; }), loop) +
         ", which have printed or may still print.";
}

// A Cancel pressed while the box stands counts, also once the last sheet is with the printer: its
// click comes with the button's release, which may be still to come.
bool cancelledAtTheEnd(const QPointer<PRINTABORT>& box) {
  QCoreApplication::processEvents();
  QPointer<QEventLoop> pause;
  while (box && !box->cancelled() && box->cancelHeld()) letEventsThrough(20, pause);
  return box && box->cancelled();
}

}  // namespace

std::optional<long> rebuildSeatListUnderAbortBox(PrintRunContext& run, const std::vector<SeatBlock>& blocks,
                                                 QPointer<PRINTABORT>& box) {
  CancelPoll poll;
  bool asked = false;
  const long seats = run.SEATLIST(blocks, [&] {
    // Asked once the first thousand seats are written: a rebuild that takes no time shows no box.
    if (!asked && !box) {
      box = new PRINTABORT(run, nullptr);
      box->SHOW();
    }
    asked = true;
    poll.poll();
    return box && !box->cancelled();
  });
  if (box && box->cancelled()) return std::nullopt;
  return seats;
}

void RUNPRINTJOBS(const PrintJobLoop& loop, const std::function<std::unique_ptr<PRINTER>()>& makeJob) {
  PrintRunCache shared;  // what the jobs of the run work out once (pictures, text blocks)
  // One box for the whole run; a modeless box deletes itself once destroyed.
  QPointer<PRINTABORT> box = loop.box;
  bool cancelled = box && box->cancelled();
  bool stopped = false;  // a job ended the run itself
  std::string failure;
  std::vector<std::vector<long>> jobNumbers;  // the numbers each job that reached the device printed
  while (loop.NLEFT > 0) {
    std::unique_ptr<PRINTER> job = makeJob();
    if (!job) break;
    loop.OPRNTR = job.get();
    if (!job->ISVALID()) {
      job->DESTROY();
      loop.OPRNTR = nullptr;
      break;
    }
    if (!box) {
      box = new PRINTABORT(loop.run, job.get());
      box->SHOW();
    } else {
      box->setJob(job.get());
      // A click or Escape made while the last job ended reaches the box now.
      QCoreApplication::processEvents();
    }
    if (loop.NLEFT <= 0 || (box && box->cancelled())) {
      cancelled = true;
      job->DESTROY();
      loop.OPRNTR = nullptr;
      break;
    }
    const long before = loop.NLEFT;
    const bool printed = job->START();
    const bool aborted = job->ISABORTED();
    const std::string error = job->error();
    const auto* stopping = dynamic_cast<const StoppingJob*>(job.get());
    const std::string stoppedBecause = stopping ? stopping->STOPPEDBECAUSE() : std::string();
    // A job the printer may have taken though it did not end well (cancelled as it went over) is
    // counted with those the printer took.
    if (printed || loop.device.handedJobs() > jobNumbers.size()) {
      if (const auto* numbers = dynamic_cast<const PrintedNumbers*>(job.get())) jobNumbers.push_back(numbers->NUMBERSPRINTED());
      else jobNumbers.emplace_back();
    }
    if (box) box->setJob(nullptr);
    // A Cancel made while the job went to the printer counts: the job is withdrawn with the rest.
    QCoreApplication::processEvents();
    job->DESTROY();
    job.reset();
    loop.OPRNTR = nullptr;
    if (!stoppedBecause.empty()) {
      failure = loop.failure + "\n" + stoppedBecause;
      stopped = true;
      break;
    }
    if (aborted || (box && box->cancelled())) {
      cancelled = true;
      break;
    }
    if (!printed) {
      failure = loop.failure + (error.empty() ? std::string() : "\n" + error);
      break;
    }
    if (loop.NLEFT >= before) break;
  }
  // Until the box is gone and the device has ended the run, the run holds the designer as a job
  // does: it does not close under the box's last waits, and no second run starts.
  QObject ending;
  loop.OPRNTR = &ending;
  const bool onPrinter = loop.device.OUTPUTFILE().empty() && !loop.device.PRINTERNAME().empty();
  if (box && onPrinter && !cancelled && failure.empty()) {
    // The queue is asked once more as the box closes: sheets it stopped meanwhile are told.
    std::string error;
    const QPointer<PRINTABORT> waiting = box;
    const auto wait = [waiting](int milliseconds, Waiting what) { return waiting && waiting->wait(milliseconds, what); };
    if (!loop.device.checkRun(wait, &error)) {
      if (!box || box->cancelled()) cancelled = true;
      else failure = loop.failure + (error.empty() ? std::string() : "\n" + error);
    }
  }
  if (box && onPrinter && !cancelled && failure.empty()) cancelled = cancelledAtTheEnd(box);
  if (box) box->DESTROY();

  // A run that failed on a printer names what the printer had taken of it, and what it stopped,
  // and the empty jobs it may have left there.
  if (!failure.empty() && onPrinter) {
    // A job that ended the run itself keeps its own reason, before what the queue stopped.
    if (const std::optional<QueueStop> stop = loop.device.stopped())
      failure = (stopped ? failure : loop.failure) + "\n" + stoppedText(loop.device.handedOver(), *stop, jobNumbers, loop);
    else
      failure += handedOverText(loop.device.handedOver(), jobNumbers, loop);
    failure += emptyJobsText(loop.device.emptyJobsLeft(), loop, "\n", loop.device.keepsNoMarks());
  }
  const bool nothingHanded = loop.device.handedOver().empty();
  std::optional<Withdrawal> withdrawal;
  if (cancelled && onPrinter) {
    // The windows repaint while the jobs are withdrawn; what the user does waits for the message.
    withdrawal = loop.device.WITHDRAW(repaintOnly);
    // The program asks before it exits while the withdrawal waits: these sheets may print then.
    if (withdrawal->lateWithdrawal != 0 &&
        std::any_of(withdrawal->jobs.begin(), withdrawal->jobs.end(), mayStillPrint))
      describeLateWithdrawal(withdrawal->lateWithdrawal, loop.device.PRINTERNAME(),
                             sheetsOf(*withdrawal, jobNumbers, loop, mayStillPrint, true), withdrawal->serverBusy);
  }
  const PdfOutcome file = loop.device.ENDRUN();
  loop.OPRNTR = nullptr;
  // A run a job ended itself says what of it reached the paper.
  if (stopped && file.error.empty()) {
    if (!loop.device.OUTPUTFILE().empty() && file.pages > 0)
      failure += "\nThe PDF file " + loop.device.OUTPUTFILE() + " holds " + sheetsText(file.pages) + " of the run's " +
                 std::to_string(std::max<long>(loop.sheets, file.pages)) + ".";
    else if (!loop.device.OUTPUTFILE().empty() || (onPrinter && nothingHanded))
      failure += "\nNothing was printed.";
  }
  platform::gui::Window* owner = loop.run.designer();
  if (!failure.empty()) {
    // The file's own failure, when any, is the job's: one message says it.
    platform::gui::WARNINGBOX(owner, loop.title, failure).SHOW();
  } else if (!file.error.empty()) {
    platform::gui::WARNINGBOX(owner, loop.title, loop.failure + "\n" + file.error).SHOW();
  } else if (cancelled && !loop.device.OUTPUTFILE().empty()) {
    const std::string text =
        file.pages == 0 ? "Printing was cancelled before the first sheet was complete. Nothing was printed."
                        : "Printing was cancelled. The PDF file " + loop.device.OUTPUTFILE() + " holds " + sheetsText(file.pages) +
                              " of the run's " + std::to_string(std::max<long>(loop.sheets, file.pages)) + ".";
    platform::gui::INFOBOX(owner, loop.title, text).SHOW();
  } else if (withdrawal) {
    platform::gui::INFOBOX(owner, loop.title, withdrawalText(*withdrawal, jobNumbers, loop)).SHOW();
  }
}
