// The CUPS run's bookkeeping of the jobs it hands to its queue (printing_device.h): handing a sheet
// over, looking at the queue, the marks of the run's jobs, the empty jobs it may leave, and the
// withdrawal of a cancelled run.
#include "platform/printing/printing_device.h"

#include <QString>

#include <cups/cups.h>
#include <cups/pwg.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string_view>

#include "platform/printing/late_withdrawal.h"

namespace platform::printing {
namespace {

// A length in points as CUPS reads it: up to two decimals, without trailing zeros.
std::string pointsText(double points) {
  QString text = QString::number(points, 'f', 2);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text.toStdString();
}

}  // namespace

std::string cupsMedia(const QPageSize& paper) {
  const QSizeF mm = paper.size(QPageSize::Millimeter);
  const int width = static_cast<int>(std::lround(mm.width() * 100)), length = static_cast<int>(std::lround(mm.height() * 100));
  // A size that is a standard medium to the hundredth of a millimetre goes by its name; one that
  // only comes near it is sent as it is, so that the queue neither scales nor cuts the pages.
  if (const pwg_media_t* standard = pwgMediaForSize(width, length);
      standard != nullptr && standard->pwg != nullptr && std::string_view(standard->pwg).rfind("custom_", 0) != 0 &&
      standard->width == width && standard->length == length)
    return standard->pwg;
  // From millimetres: the page size keeps its points whole.
  return "Custom." + pointsText(mm.width() * 72 / 25.4) + "x" + pointsText(mm.height() * 72 / 25.4);
}

// Draws the job into a PDF file of its own at the printer's resolution and hands it to the queue
// when the job ends (PRINTINGDEVICE::handOver), titled with the job's name and asking for the

namespace {

// The most jobs of a run left unfinished in its queue. A printer takes seconds a sheet and the run
// draws one in tens of milliseconds, so ten keep any printer fed, and a queue that takes each
// sheet at once too (the server starts a job as it arrives); far below the server's limits on
// active jobs (500 at its defaults, shared by every program and user), which the run would
// otherwise fill, to be refused the rest. A cancelled run has no more than these to withdraw.
constexpr std::size_t kMostJobsUnfinished = 10;
// Between looks at a queue that has no room: at first soon, as a queue that keeps up has room
// again within milliseconds, then less and less often, as a printer frees a place in seconds.
constexpr int kFirstLookAfter = 5, kLookAtLeastEvery = 250;
// A cancelled run tries this long to withdraw its jobs from a print server that does not answer;
// what is left is withdrawn once it answers (late_withdrawal.h). A server that had been silent for
// a while when the run was cancelled is given a moment only, so the user is told at once.
constexpr std::chrono::seconds kWithdrawWithin{4};
constexpr std::chrono::seconds kSilentWhenCancelled{1}, kWithdrawFromSilentWithin{1};
// A server that loses the answers to a sheet's requests over and over while it answers the run's
// questions is taken for one that is away after this many.
constexpr int kMostLostAnswers = 3;

using Kind = PrintServer::Reply::Kind;
using Repeat = PrintServer::Repeat;

// A refusal that goes once the queue has finished some of its jobs: too many jobs are active (on
// the server, the printer, or for the user), or the server is too busy for now.
bool forLackOfRoom(ipp_status_t status) {
  return status == IPP_STATUS_ERROR_NOT_POSSIBLE || status == IPP_STATUS_ERROR_TOO_MANY_JOBS ||
         status == IPP_STATUS_ERROR_BUSY;
}

// Asks the queue about these jobs, all at once. A server that keeps few finished jobs or none
// refuses that when it knows one of them no more, and is asked about each: one it does not know
// has finished, and is left out of `jobs`. The reply that ended the asking, OK when it was told of
// every job it knows.
PrintServer::Reply askAboutJobs(PrintServer& server, const queue::Asker& asker, const std::vector<int>& ids, Pace& pace,
                                std::optional<PrintServer::Clock::time_point> until, std::map<int, queue::Job>* jobs) {
  const auto notKnown = [](const PrintServer::Reply& reply) {
    return reply.kind == Kind::Answered && reply.trouble == PrintServer::Reply::Trouble::None &&
           reply.status == IPP_STATUS_ERROR_NOT_FOUND;
  };
  PrintServer::Reply reply = server.ask([&] { return queue::jobsRequest(asker, ids); }, "/", {}, pace, Repeat::Always, until);
  if (reply.ok()) jobs->merge(queue::jobsIn(reply.response.get()));
  if (!notKnown(reply) || ids.size() < 2) return reply;
  for (int id : ids) {
    reply = server.ask([&] { return queue::jobsRequest(asker, {id}); }, "/", {}, pace, Repeat::Always, until);
    if (reply.ok()) jobs->merge(queue::jobsIn(reply.response.get()));
    else if (!notKnown(reply)) return reply;
  }
  reply.status = IPP_STATUS_OK;
  return reply;
}

}  // namespace

PrintServer& PRINTINGDEVICE::server() {
  if (!server_) server_ = std::make_unique<PrintServer>(patience_);
  return *server_;
}

queue::Asker PRINTINGDEVICE::asker() const { return queue::Asker{printerName_, cupsUser(), ippPort()}; }

// What a print server's answer of one of these troubles says of the server, after its name:
// its encryption, or an answer too long or not to be read.
std::string PRINTINGDEVICE::troubleWords(const PrintServer::Reply& reply) {
  using Trouble = PrintServer::Reply::Trouble;
  switch (reply.trouble) {
    case Trouble::NoEncryption:
      return " asks for an encrypted connection, which could not be made" +
             (reply.message.empty() ? std::string() : " (" + reply.message + ")");
    case Trouble::TooLong: return " sent an answer far longer than any the program asks for";
    case Trouble::Unreadable: return " sent an answer that could not be read";
    case Trouble::BrokenOff: return " closed the connection in the middle of its answer";
    case Trouble::NotTheRequests: return " sent an answer to another request";
    default: return {};
  }
}

bool PRINTINGDEVICE::hidesJobs(ipp_status_t status) {
  return status == IPP_STATUS_ERROR_FORBIDDEN || status == IPP_STATUS_ERROR_NOT_AUTHORIZED ||
         status == IPP_STATUS_ERROR_NOT_AUTHENTICATED;
}

bool PRINTINGDEVICE::answered(const PrintServer::Reply& reply, std::string* error) const {
  using Trouble = PrintServer::Reply::Trouble;
  if (reply.kind == Kind::Ended) {
    error->clear();
    return false;
  }
  if (reply.kind == Kind::Away) {
    *error = "The printer " + printerName_ + " cannot be reached: its print server does not answer.";
    return false;
  }
  const std::string itsServer = "The print server of the printer " + printerName_;
  switch (reply.trouble) {
    case Trouble::None: return true;
    case Trouble::NoPassword:
      *error = "The printer " + printerName_ + " needs a user name and password: none that its print server accepts was given.";
      break;
    case Trouble::NoEncryption:
    case Trouble::TooLong:
    case Trouble::Unreadable:
    case Trouble::BrokenOff:
    case Trouble::NotTheRequests: *error = itsServer + troubleWords(reply) + "."; break;
  }
  return false;
}

bool PRINTINGDEVICE::answersLost(int lost, std::string* error) const {
  *error = "The print server of the printer " + printerName_ + " lost its answers to " + std::to_string(lost) +
           " requests of the run in a row.";
  return false;
}

std::size_t PRINTINGDEVICE::emptyJobsLeft() const { return marksKept_ == true ? 0 : strays_.size(); }

std::size_t PRINTINGDEVICE::unfinishedJobs() const {
  return static_cast<std::size_t>(std::count_if(sentJobs_.begin(), sentJobs_.end(), [](const SentJob& job) {
    return job.end == SentJob::End::Unfinished;
  }));
}

void PRINTINGDEVICE::learnMarks(const std::map<int, queue::Job>& shown, const std::vector<SentJob>& jobs) {
  if (marksKept_ == true) return;
  for (const SentJob& job : jobs)
    if (const auto seen = shown.find(job.id); seen != shown.end() && seen->second.mark == job.mark) {
      marksKept_ = true;
      return;
    }
}

bool PRINTINGDEVICE::learnMarksOfNewJob(const SentJob& job, Pace& pace, std::string* error) {
  if (marksKept_ || jobsHidden_ || newJobsUnlooked_) return true;
  std::map<int, queue::Job> told;
  const PrintServer::Reply look = askAboutJobs(server(), asker(), {job.id}, pace, std::nullopt, &told);
  // The run cancelled: the document goes as it would have, and finds out.
  if (look.kind == Kind::Ended) return true;
  // Not answered whole (or busy for as long as the run waits), or not as the answer to the look:
  // the run looks at no new job again (each look would cost it as much) and learns the marks from
  // its looks at the queue; the document goes as it would have. Nothing of that answer is read as
  // news of the job.
  if (look.kind != Kind::Answered || look.unread() || look.busy()) {
    newJobsUnlooked_ = true;
    return true;
  }
  if (!answered(look, error)) return false;
  if (look.ok()) {
    if (const auto shown = told.find(job.id); shown != told.end()) marksKept_ = shown->second.mark == job.mark;
  } else if (hidesJobs(look.status)) {
    jobsHidden_ = true;
  }
  return true;
}

bool PRINTINGDEVICE::isTheJob(const SentJob& sent, const queue::Job& shown) const {
  if (shown.mark == sent.mark || marksKept_ == false) return true;
  // Another mark under the run's id: the server gave the id anew (it lost its jobs). A server not
  // yet known to keep marks that shows none is taken at its id.
  return !marksKept_ && shown.mark.empty();
}

bool PRINTINGDEVICE::lookAtQueue(Pace& pace, std::string* error) {
  std::vector<int> ids;
  for (const SentJob& job : sentJobs_)
    if (job.end == SentJob::End::Unfinished) ids.push_back(job.id);
  if (ids.empty() || jobsHidden_) return true;
  std::map<int, queue::Job> jobs;
  const PrintServer::Reply reply = askAboutJobs(server(), asker(), ids, pace, std::nullopt, &jobs);
  if (!answered(reply, error)) return false;
  if (!reply.ok()) {
    // A queue that keeps its jobs from the user cannot tell what it has finished: the run goes
    // on without knowing.
    if (hidesJobs(reply.status)) {
      jobsHidden_ = true;
      return true;
    }
    *error = "The printer " + printerName_ + " could not be asked about the sheets it holds: " + reply.message;
    return false;
  }
  learnMarks(jobs, sentJobs_);
  for (SentJob& sent : sentJobs_) {
    if (sent.end != SentJob::End::Unfinished) continue;
    auto job = jobs.find(sent.id);
    if (job != jobs.end() && !isTheJob(sent, job->second)) {
      // The server keeps marks and shows another under the run's id: it was started again without
      // its jobs and gave the id anew. The sheet was not finished when last seen and may not have
      // printed; the run stops there and names it.
      if (marksKept_ == true) {
        sent.end = SentJob::End::Stopped;
        if (!stop_) stop_ = QueueStop{false, {}, true};
        continue;
      }
      job = jobs.end();
    }
    // One the server no longer keeps has finished.
    if (job == jobs.end() || job->second.state == IPP_JSTATE_COMPLETED) {
      sent.end = SentJob::End::Completed;
    } else if (job->second.state >= IPP_JSTATE_CANCELED) {
      sent.end = SentJob::End::Stopped;
      if (!stop_) stop_ = QueueStop{job->second.state == IPP_JSTATE_ABORTED, job->second.message};
    }
  }
  if (!stop_) return true;
  error->clear();
  return false;
}

bool PRINTINGDEVICE::waitForRoom(std::size_t most, Pace& pace, std::string* error) {
  int after = kFirstLookAfter;
  while (!jobsHidden_ && unfinishedJobs() >= most) {
    if (!lookAtQueue(pace, error)) return false;
    if (jobsHidden_ || unfinishedJobs() < most) break;
    if (!pace.pause(after, Waiting::ForPrinter)) {
      error->clear();
      return false;
    }
    after = std::min(after * 2, kLookAtLeastEvery);
  }
  return true;
}

PrintServer::Reply PRINTINGDEVICE::findMarked(const std::string& mark, Pace& pace, int* id) {
  *id = 0;
  const queue::Asker who = asker();
  PrintServer::Reply reply =
      server().ask([&] { return queue::unfinishedJobsRequest(who); }, "/", {}, pace, Repeat::Always);
  if (reply.ok()) {
    const std::map<int, queue::Job> jobs = queue::jobsIn(reply.response.get());
    learnMarks(jobs, sentJobs_);
    for (const auto& [shown, job] : jobs)
      if (job.mark == mark && job.waitsForDocument()) *id = shown;
    if (*id > 0) marksKept_ = true;
  } else if (reply.kind == Kind::Answered && reply.trouble == PrintServer::Reply::Trouble::None &&
             hidesJobs(reply.status)) {
    jobsHidden_ = true;
  }
  return reply;
}

bool PRINTINGDEVICE::endedUnbegun(const SentJob& job, const queue::Job& shown) {
  return shown.mark == job.mark && shown.state >= IPP_JSTATE_CANCELED && (!shown.processed || shown.documents == 0);
}

bool PRINTINGDEVICE::withdrawShown(const SentJob& job, const queue::Job& shown, Pace& pace, PrintServer::Reply* last) {
  const queue::Asker who = asker();
  *last = server().ask([&] { return queue::cancelJob(who, job.id); }, "/jobs/", {}, pace, Repeat::Always);
  if (!last->ok()) return false;
  std::map<int, queue::Job> told;
  *last = askAboutJobs(server(), who, {job.id}, pace, std::nullopt, &told);
  if (last->ok()) return told.count(job.id) > 0 && endedUnbegun(job, told.at(job.id));
  // A server that keeps no history forgets the job at once: one that had no document printed nothing.
  return last->kind == Kind::Answered && last->status == IPP_STATUS_ERROR_NOT_FOUND && shown.waitsForDocument();
}

void PRINTINGDEVICE::withdrawOwn(SentJob& job, Pace& pace) {
  std::map<int, queue::Job> told;
  const PrintServer::Reply look = askAboutJobs(server(), asker(), {job.id}, pace, std::nullopt, &told);
  const auto shown = told.find(job.id);
  if (!look.ok() || shown == told.end() || shown->second.mark != job.mark) return;  // not shown as the run's
  PrintServer::Reply last;
  if (shown->second.state < IPP_JSTATE_CANCELED ? withdrawShown(job, shown->second, pace, &last)
                                                 : endedUnbegun(job, shown->second))
    job.end = SentJob::End::Withdrawn;
}

bool PRINTINGDEVICE::handOver(const std::string& file, const std::string& title, int copies, const QPageSize& paper,
                              int sheets, const QueueWait& wait, std::string* error) {
  error->clear();
  Pace pace(wait);
  if (stop_ || !waitForRoom(kMostJobsUnfinished, pace, error)) return false;
  // Always the medium: left out, the queue's default (often A4) would cut or shift the sheets.
  // The pages carry their orientation; the medium is named as the paper is fed.
  const std::string media = cupsMedia(paper);
  const std::string resource = "/printers/" + printerName_;
  const queue::Asker who = asker();
  int after = kFirstLookAfter, lost = 0;
  for (;;) {
    // The job, then its document. Neither is ever asked for twice blind.
    SentJob job{0, queue::newMark(), sheets};
    const PrintServer::Reply made = server().ask([&] { return queue::createJob(who, title, copies, media, job.mark); },
                                                 resource, {}, pace, Repeat::UnlessReached);
    if (made.kind != Kind::Answered) {
      // The server may have made it: until the run has found it, its mark is one the run withdraws
      // as it ends.
      if (made.reached) strays_.push_back(job.mark);
      if (made.kind == Kind::Ended || server().gone()) return answered(made, error);
      if (++lost > kMostLostAnswers) return answersLost(lost, error);
      // Its answer was lost. Once the server answers again, it shows the job among the user's
      // unfinished ones by its mark, still waiting for its document, and the sheet goes to that job;
      // when it shows none, it made none, and the job is asked for again. A queue that hides its
      // jobs, or a server that keeps no marks, cannot show it: the job is asked for anew.
      if (!made.reached || jobsHidden_ || marksKept_ == false) continue;
      const PrintServer::Reply found = findMarked(job.mark, pace, &job.id);
      if (!answered(found, error)) return false;
      if (job.id == 0) continue;
      std::erase(strays_, job.mark);
    } else {
      // An answer that could not be read may come from a job the server made: its mark is one the run
      // withdraws as it ends, as a job's whose answer was lost.
      if (made.unread()) strays_.push_back(job.mark);
      if (!answered(made, error)) return false;
      if (!made.ok()) {
        const std::string refusal = "The printer " + printerName_ + " refused the print job: " + made.message;
        *error = refusal;
        if (!forLackOfRoom(made.status)) return false;
        // Refused for lack of room while the run's own jobs take some: asked again once one of
        // them has finished. A queue that holds none of them (other programs' jobs fill the server)
        // would refuse it again: the job fails with the queue's reason, nothing of the run sent. A
        // queue that does not tell what it has finished is asked again after a while, while the
        // run has handed it some.
        if (!lookAtQueue(pace, error)) return false;
        if (jobsHidden_ ? sentJobs_.empty() : unfinishedJobs() == 0) {
          *error = refusal;
          return false;
        }
        error->clear();
        if (jobsHidden_) {
          if (!pace.pause(after, Waiting::ForPrinter)) return false;
          after = std::min(after * 2, kLookAtLeastEvery);
        } else if (!waitForRoom(unfinishedJobs(), pace, error)) {
          return false;
        }
        continue;
      }
      job.id = queue::jobIdIn(made.response.get());
      if (job.id <= 0) {
        *error = "The print server of the printer " + printerName_ + " gave the sheet no print job.";
        return false;
      }
      // The job waits for its document: left so, it is withdrawn once found by its mark.
      if (!learnMarksOfNewJob(job, pace, error)) {
        strays_.push_back(job.mark);
        return false;
      }
    }
    const PrintServer::Reply sent = server().ask([&] { return queue::sendDocument(who, job.id); }, resource, file,
                                                 pace, Repeat::UnlessReached);
    if (sent.ok()) {
      sentJobs_.push_back(job);
      return true;
    }
    if (sent.kind == Kind::Answered) {
      // Refused: the job is withdrawn rather than left for the server to drop. An answer that could
      // not be read (too long, unreadable, broken off, to another request) came after the server
      // took the document, which may print, unless the withdrawal reached the job before the printer
      // began it.
      if (answered(sent, error)) *error = "The printer " + printerName_ + " refused the print job: " + sent.message;
      withdrawOwn(job, pace);
      if (sent.unread() && job.end != SentJob::End::Withdrawn) sentJobs_.push_back(job);
      return false;
    }
    // From here on the sheet counts as handed over (it may print), unless the server shows that
    // very job still waiting for its document. Cancelled while the document went over, or the
    // server gone: nothing more is asked.
    sentJobs_.push_back(job);
    if (sent.kind == Kind::Ended || server().gone()) return answered(sent, error);
    if (++lost > kMostLostAnswers) return answersLost(lost, error);
    // The answer was lost after the document went out: once the server answers again, it tells
    // whether it has the document. A job it no longer knows has finished.
    std::map<int, queue::Job> told;
    const PrintServer::Reply look = askAboutJobs(server(), who, {job.id}, pace, std::nullopt, &told);
    if (!answered(look, error)) return false;
    learnMarks(told, sentJobs_);
    const auto it = told.find(job.id);
    if (!look.ok() || it == told.end() || it->second.mark != job.mark || !it->second.waitsForDocument()) return true;
    // The document never came. The job, just shown with the run's mark, is withdrawn, and the
    // sheet goes again in a new job only once the server shows the job withdrawn before the printer
    // began it (or, keeping no history, has accepted the withdrawal of the job that waited).
    PrintServer::Reply last;
    const bool unbegun = withdrawShown(job, it->second, pace, &last);
    if (!answered(last, error)) return false;
    if (!unbegun) return true;
    sentJobs_.pop_back();
  }
}

bool PRINTINGDEVICE::checkRun(const QueueWait& wait, std::string* error) {
  error->clear();
  if (stop_) return false;
  if (!outputFile_.empty()) return true;
  Pace pace(wait);
  return lookAtQueue(pace, error);
}

LateWithdrawal PRINTINGDEVICE::lateWithdrawal() {
  LateWithdrawal late;
  late.server = cupsServer();
  late.port = ippPort();
  late.encryption = cupsEncryption();
  late.asker = asker();
  late.connection = server_ ? server_->release() : nullptr;
  late.patience = patience_;
  return late;
}


int Withdrawal::begunSheets() const {
  int sheets = 0;
  for (const Job& job : jobs)
    if (job.begun) sheets += job.sheets;
  return sheets;
}

Withdrawal PRINTINGDEVICE::WITHDRAW(const QueueWait& wait) {
  Withdrawal result;
  const std::vector<SentJob> sent = std::exchange(sentJobs_, {});
  const std::vector<std::string> strays = std::exchange(strays_, {});
  if (sent.empty() && strays.empty()) return result;
  Pace pace(wait);
  PrintServer& server = this->server();
  const queue::Asker who = asker();
  const auto until = PrintServer::Clock::now() +
                     (server.silentFor() >= kSilentWhenCancelled ? kWithdrawFromSilentWithin : kWithdrawWithin);
  // A server that says it is busy did not act on the request: it is waited for as one that does
  // not answer.
  bool away = false, busy = false;
  const auto unanswered = [&](const PrintServer::Reply& reply) {
    if (reply.kind == Kind::Answered && !reply.busy()) return false;
    away = true;
    busy = reply.busy();
    return true;
  };
  const auto ask = [&](const std::function<ipp_t*()>& make, const char* resource) {
    PrintServer::Reply reply = server.ask(make, resource, {}, pace, Repeat::Always, until);
    unanswered(reply);
    return reply;
  };
  // On a server that keeps no marks nothing shows which jobs are the run's: none is withdrawn, now
  // or later, and the empty jobs the run may have left stay there.
  const bool unmarked = marksKept_ == false;
  result.marksNotKept = unmarked;
  if (unmarked) result.emptyJobs = strays.size();
  // What is withdrawn is what the queue shows with one of the run's marks: the run's jobs it had
  // not finished when last looked at, and the new jobs the run may have left empty.
  std::vector<int> open;
  std::vector<std::string> marks = strays;
  std::vector<std::pair<int, std::string>> known;
  for (const SentJob& job : sent) {
    if (job.end != SentJob::End::Unfinished) continue;
    open.push_back(job.id);
    marks.push_back(job.mark);
    known.emplace_back(job.id, job.mark);
  }
  std::vector<int> withdrawn;
  if (!marks.empty() && !unmarked) {
    const PrintServer::Reply list = ask([&] { return queue::unfinishedJobsRequest(who); }, "/");
    if (list.ok()) {
      const std::map<int, queue::Job> shown = queue::jobsIn(list.response.get());
      learnMarks(shown, sent);
      for (const auto& [id, job] : queue::jobsMarked(shown, marks))
        if (job.state < IPP_JSTATE_CANCELED) withdrawn.push_back(id);
    } else if (list.kind == Kind::Answered && list.trouble == PrintServer::Reply::Trouble::None &&
               hidesJobs(list.status)) {
      // A queue that keeps the list from the user is asked about each of the run's jobs; the empty
      // jobs the run may have left cannot be found there.
      for (const auto& [id, mark] : known) {
        std::map<int, queue::Job> one;
        if (unanswered(askAboutJobs(server, who, {id}, pace, until, &one))) break;
        if (const auto job = one.find(id); job != one.end() && job->second.mark == mark &&
                                           job->second.state < IPP_JSTATE_CANCELED)
          withdrawn.push_back(id);
      }
    } else if (!away) {
      result.error = "The printer " + printerName_ + " could not be asked for the run's sheets: " + list.message;
    }
  }
  // Jobs that could not be withdrawn before the time ran out may still print.
  std::vector<int> left;
  if (!withdrawn.empty()) {
    const PrintServer::Reply reply = ask([&] { return queue::cancelJobs(who, withdrawn); }, "/jobs/");
    if (reply.kind == Kind::Answered && !reply.ok()) {
      // Oldest first: the queue takes its jobs in order, so the ones it could start next go first.
      for (std::size_t i = 0; i < withdrawn.size(); ++i) {
        if (away || PrintServer::Clock::now() >= until) {
          left.assign(withdrawn.begin() + static_cast<std::ptrdiff_t>(i), withdrawn.end());
          break;
        }
        ask([&] { return queue::cancelJob(who, withdrawn[i]); }, "/jobs/");
      }
    }
  }
  std::map<int, queue::Job> jobs;
  if (!away && !open.empty()) {
    const PrintServer::Reply reply = askAboutJobs(server, who, open, pace, until, &jobs);
    if (!unanswered(reply) && !reply.ok() && result.error.empty())
      result.error = "The printer " + printerName_ + " could not be asked which sheets it printed: " + reply.message;
  }
  result.serverAway = away;
  result.serverBusy = away && busy;
  if (away && !unmarked) {
    // The server did not answer in time: the withdrawal goes on off the window's thread, on the
    // run's connection with the credentials its server took, until the server answers.
    LateWithdrawal late = lateWithdrawal();
    late.marks = marks;
    late.known = known;
    result.lateWithdrawal = withdrawLater(std::move(late));
  }
  for (const SentJob& job : sent) {
    bool begun = job.end == SentJob::End::Completed;
    if (job.end == SentJob::End::Unfinished) {
      // A job that went to processing before the withdrawal landed may be on paper, whole or in
      // part; one the queue no longer knows is counted as such too, and so is every one that was
      // not withdrawn.
      auto told = jobs.find(job.id);
      if (told != jobs.end() && !isTheJob(job, told->second)) told = jobs.end();
      begun = away || told == jobs.end() || told->second.processed || told->second.state < IPP_JSTATE_CANCELED ||
              told->second.state == IPP_JSTATE_COMPLETED || std::find(left.begin(), left.end(), job.id) != left.end();
    }
    result.jobs.push_back(Withdrawal::Job{job.sheets, begun, job.end == SentJob::End::Completed});
  }
  return result;
}

std::vector<HandedJob> PRINTINGDEVICE::handedOver() const {
  std::vector<HandedJob> jobs;
  for (const SentJob& job : sentJobs_) jobs.push_back(HandedJob{job.sheets, job.end == SentJob::End::Stopped});
  return jobs;
}

std::optional<QueueStop> PRINTINGDEVICE::stopped() const { return stop_; }

}  // namespace platform::printing
