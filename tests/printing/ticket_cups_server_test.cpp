// Ticket runs whose print server does more than take the sheets: it asks who prints, stalls for
// good on a busy machine, misses a Cancel while it stalls, loses answers, breaks them off or lets
// them trickle, says it is busy, or restarts without its jobs while another program of the same
// user makes jobs titled as the run's. What comes out of the queue, what is left in it and what
// the user is told are what the tests look at.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <cups/cups.h>

#include <QPointer>

#include <algorithm>
#include <atomic>
#include <map>

#include "platform/printing/late_withdrawal.h"
#include "platform/printing/password_question.h"
#include "shell/standardshellwindow.h"
#include "tests/platform/printing/stand_in_server.h"
#include "tests/printing/cancel_soon.h"
#include "tests/printing/cups_fixture.h"

using namespace cupstest;
using printingtest::heapInUse;
using printingtest::statusAnswer;

namespace {

// The user asked for the print server's password: counts the questions, keeps whether each said
// that the last password was refused, and gives the answers it is set, one a time (none once they
// run out: the user cancelled).
struct PasswordPrompt {
  static inline int asked = 0;
  static inline std::vector<std::string> answers;
  static inline std::vector<bool> saidRefused;
  static void set(std::vector<std::string> given) {
    asked = 0;
    answers = std::move(given);
    saidRefused.clear();
    platform::printing::setPasswordQuestion(
        [](const std::string&, const std::string&, const std::string&, bool refused) {
          saidRefused.push_back(refused);
          const std::size_t at = static_cast<std::size_t>(asked++);
          return at < answers.size() ? std::optional<std::string>(answers[at]) : std::nullopt;
        });
  }
  static void reset() {
    set({});
    platform::printing::setPasswordQuestion({});
  }
};

// The longest the window's thread went without its events while it stands: a timer that ticks
// every 20 ms notes the time between its ticks.
class LongestEventGap {
 public:
  LongestEventGap() {
    clock_.start();
    QObject::connect(&ticker_, &QTimer::timeout, [this] {
      longest_ = std::max(longest_, clock_.elapsed() - lastTick_);
      lastTick_ = clock_.elapsed();
    });
    ticker_.start(20);
  }
  // Stops the timer; the longest gap, ms.
  qint64 stop() {
    ticker_.stop();
    return longest_;
  }

 private:
  QElapsedTimer clock_;
  QTimer ticker_;
  qint64 lastTick_ = 0, longest_ = 0;
};

// A server whose policy asks who prints (Basic authentication on the job operations), as a
// site's does; the run reaches it over its own socket.
class TicketsOnAServerThatAsksWhoPrints : public TicketsOnASlowPrinter {
 protected:
  std::string serverPolicy() const override {
    return "  <Limit Create-Job Send-Document Print-Job>\n    AuthType Basic\n    Require valid-user\n  </Limit>";
  }
  void TearDown() override {
    PasswordPrompt::reset();
    TicketsOnASlowPrinter::TearDown();
  }
};

// Runs whose print server is reached over TCP through a stand-in that passes every request on to
// the private daemon, except where the test's script has it answer as a server may: an answer lost
// after the server acted, an HTTP answer that is not IPP, an IPP answer of its own, an endless
// answer, none at all.
class TicketsThroughAStandIn : public TicketsBehindAStandIn {
 protected:
  using Action = printingtest::StandInAction;
  using Request = printingtest::StandInRequest;

  void TearDown() override {
    PasswordPrompt::reset();
    TicketsBehindAStandIn::TearDown();
  }
  // A stand-in of its own for the next case: libcups's own connections (Qt Print Support's) are made
  // anew, keeping no password an earlier case gave them.
  void freshStandIn() {
    standIn_ = std::make_unique<printingtest::StandInServer>(cups_.socket());
    ASSERT_TRUE(standIn_->ready());
    cupsSetServer(standIn_->address().c_str());
  }
  // The script answers requests of that operation as `act` says (the rest are passed on).
  void answer(ipp_op_t operation, std::function<Action(const Request&)> act) {
    standIn_->script([operation, act](const Request& r) { return r.operation == operation ? act(r) : Action{}; });
  }
  // The job's sheet came out of the printer, and the server keeps it as completed or forgets it.
  bool printedAndDone(int id) const {
    if (!QFile::exists(cups_.outFolder() + "/job-" + QString::number(id) + ".pdf")) return false;
    const std::map<int, ipp_jstate_t> jobs = cups_.allJobs();
    const auto it = jobs.find(id);
    return it == jobs.end() || it->second == IPP_JSTATE_COMPLETED;
  }
  // Presses Escape once the server is away and the box says that the run waits for it. The server
  // goes away (`away` is set) once the box says that the run waits for the printer and `goAway`,
  // asked then, holds.
  static std::unique_ptr<printingtest::CancelLater> escapeWhileAway(std::shared_ptr<std::atomic<bool>> away,
                                                                    std::function<bool()> goAway) {
    return std::make_unique<printingtest::CancelLater>(
        [away, goAway] {
          if (!away->load() && printingtest::abortBoxSaysWaiting() && goAway()) *away = true;
          return away->load() && printingtest::abortBoxSaysWaiting("Waiting for the server . .");
        },
        printingtest::CancelLater::How::Escape);
  }
  // Prints a long run and presses Escape while the server is away (or busy: `away` set), once the
  // queue has taken some of its sheets; `taken` is how many.
  void cancelWhileAway(TICKETS* t, const std::shared_ptr<std::atomic<bool>>& away, std::size_t* taken) {
    const auto cancel = escapeWhileAway(away, [&] {
      *taken = cups_.unfinishedJobs().size();
      return true;
    });
    print(t, 300, {}, true);
    ASSERT_TRUE(cancel->done());
    ASSERT_GE(*taken, 1u);
  }
  // The server answers again: the withdrawal that waited for it takes the run's jobs, and none of
  // them prints.
  void expectWithdrawnOnceCalm(std::atomic<bool>& away) {
    away = false;
    EXPECT_TRUE(waitForLateWithdrawals()) << "the server was never asked again";
    EXPECT_TRUE(cups_.unfinishedJobs().empty()) << "jobs of the run are still queued";
    ASSERT_TRUE(cups_.resume("Slow"));
    ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
    EXPECT_TRUE(printedFiles().empty()) << printedFiles().size() << " sheets printed after the Cancel";
  }
  // While set, the stand-in drops every request: the server is away.
  void awayWhile(std::shared_ptr<std::atomic<bool>> away, std::function<Action(const Request&)> otherwise = {}) {
    standIn_->script([away, otherwise](const Request& r) {
      if (away->load()) return Action::of(Action::Kind::Drop);
      return otherwise ? otherwise(r) : Action{};
    });
  }

  // What another program of the same user does on the queue, over the server's own socket.
  struct JobSeen {
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    int documents = -1;  // -1: the server does not know the job
  };
  // Makes a job titled as the run's, asking for that many copies, whose document never comes.
  int othersJob(int copies = 1) const {
    http_t* http = direct();
    if (http == nullptr) return 0;
    cups_option_t* options = nullptr;
    const int count = cupsAddOption("copies", std::to_string(copies).c_str(), 0, &options);
    const int id = cupsCreateJob(http, "Slow", "Print Tickets", count, options);
    cupsFreeOptions(count, options);
    httpClose(http);
    return id;
  }
  JobSeen jobSeen(int id) const {
    JobSeen seen;
    http_t* http = direct();
    if (http == nullptr) return seen;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/printers/Slow");
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
    ipp_t* response = cupsDoRequest(http, request, "/");
    if (response != nullptr && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
      if (ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
        seen.state = static_cast<ipp_jstate_t>(ippGetInteger(state, 0));
      ipp_attribute_t* documents = ippFindAttribute(response, "number-of-documents", IPP_TAG_INTEGER);
      seen.documents = documents != nullptr ? ippGetInteger(documents, 0) : 0;
    }
    ippDelete(response);
    httpClose(http);
    return seen;
  }
  void cancelJob(int id) const {
    if (http_t* http = direct()) {
      cupsCancelJob2(http, "Slow", id, 0);
      httpClose(http);
    }
  }
  // Waits until the server's unfinished jobs are these (at most 30 seconds); TRUE when they are.
  bool waitUntilUnfinishedAre(std::vector<int> ids) const {
    std::sort(ids.begin(), ids.end());
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
      std::vector<int> unfinished = cups_.unfinishedJobs();
      std::sort(unfinished.begin(), unfinished.end());
      if (unfinished == ids) return true;
      QThread::msleep(100);
    }
    return false;
  }
  // Waits until no withdrawal waits for its server (at most 30 seconds); TRUE when none does.
  static bool waitForLateWithdrawals() {
    QElapsedTimer waited;
    waited.start();
    while (platform::printing::lateWithdrawalsPending() > 0 && waited.elapsed() < 30000) QThread::msleep(50);
    return platform::printing::lateWithdrawalsPending() == 0;
  }
  // The folder the printer writes its sheets into, emptied, once the server has finished its jobs.
  void freshOutFolder() {
    QDir(cups_.outFolder()).removeRecursively();
    QDir().mkpath(cups_.outFolder());
    QFile::setPermissions(cups_.outFolder(), QFileDevice::Permissions(0x7777));
  }
  // The request is the run's look among the user's unfinished jobs (not one at its own jobs by id).
  static bool looksForTheUsersJobs(const Request& r) {
    return r.operation == IPP_OP_GET_JOBS && r.message != nullptr &&
           ippFindAttribute(r.message, "my-jobs", IPP_TAG_BOOLEAN) != nullptr;
  }

 private:
  http_t* direct() const {
    return httpConnect2(cups_.socket().c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
  }
};

// An answer that says it is IPP and is not.
printingtest::StandInAction garbage() {
  return printingtest::StandInAction::answer(200, "Content-Type: application/ipp", "<html>no IPP at all</html>");
}

// An IPP answer of a Create-Job that went well, giving the job id `id` (none when negative).
ipp_t* jobMade(int id) {
  ipp_t* answer = statusAnswer(IPP_STATUS_OK);
  if (id >= 0) ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", id);
  return answer;
}

}  // namespace

// Over the server's own socket the user's local credentials answer the server's question: every
// sheet prints, once, and no password is asked.
TEST_F(TicketsOnAServerThatAsksWhoPrints, TheLocalUserPrintsWithoutAPassword) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  PasswordPrompt::set({});
  print(t, 15);
  EXPECT_TRUE(seam::boxes().empty()) << seam::boxes().front().text;
  EXPECT_EQ(PasswordPrompt::asked, 0);
  ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
  expectEveryNumberOnce(5, 15);
}

// The print server stalls for good while the run waits for its paused printer, on a machine so
// busy that the program handles an event of half a second now and then: once the server has been
// silent for as long as the run waits for it (here three seconds), the run ends, naming the
// sheets it had handed over, however late its own waits ran.
TEST_F(TicketsOnASlowPrinter, AServerStalledForGoodEndsTheRunOnABusyMachine) {
  patience_ = std::chrono::seconds(3);
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(cups_.pause("Slow"));
  QTimer busy;
  QObject::connect(&busy, &QTimer::timeout, [] { QThread::msleep(500); });
  busy.start(700);
  QElapsedTimer stalled;
  QTimer staller;
  QObject::connect(&staller, &QTimer::timeout, [&] {
    if (!stalled.isValid() && printingtest::abortBoxSaysWaiting()) {
      cups_.stall();
      stalled.start();
    }
  });
  staller.start(20);
  // A run that waits on past half a minute is cancelled by hand, failing the test.
  printingtest::CancelLater byHand([&] { return stalled.isValid() && stalled.elapsed() > 30000; },
                                   printingtest::CancelLater::How::Escape);
  print(t, 300, {}, true);
  const qint64 endedAfter = stalled.isValid() ? stalled.elapsed() : -1;
  busy.stop();
  staller.stop();
  cups_.wake();
  ASSERT_GE(endedAfter, 0) << "the run never waited for the printer";
  EXPECT_FALSE(byHand.done()) << "the run waited for the stalled server until it was cancelled";
  EXPECT_GE(endedAfter, 3000);
  ASSERT_FALSE(seam::boxes().empty());
  const std::string message = seam::boxes().back().text;
  EXPECT_EQ(message.rfind("The tickets could not be printed.\nThe printer Slow cannot be reached", 0), 0u) << message;
  EXPECT_GT(handedSheets(message), 0) << message;
}

// Escape while the print server stalls: the box closes within seconds, the message says that the
// sheets the server was handed will be withdrawn once it answers. Once it is back, they are, and
// nothing of the run prints when the printer goes on.
TEST_F(TicketsOnASlowPrinter, ACancelTheStalledServerMissedIsCarriedOutOnceItIsBack) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(cups_.pause("Slow"));
  std::size_t taken = 0;
  QElapsedTimer stalled;
  QTimer staller;
  QObject::connect(&staller, &QTimer::timeout, [&] {
    if (!stalled.isValid() && printingtest::abortBoxSaysWaiting()) {
      taken = cups_.unfinishedJobs().size();
      cups_.stall();
      stalled.start();
    }
  });
  staller.start(20);
  qint64 escapeAt = -1;
  printingtest::CancelLater cancel(
      [&] {
        if (!stalled.isValid() || stalled.elapsed() < 1500) return false;
        escapeAt = stalled.elapsed();
        return true;
      },
      printingtest::CancelLater::How::Escape);
  print(t, 300, {}, true);
  const qint64 endedAt = stalled.elapsed();
  staller.stop();
  ASSERT_TRUE(cancel.done());
  ASSERT_GE(taken, 1u);
  EXPECT_LT(endedAt - escapeAt, 10000) << "the run ended " << endedAt - escapeAt << " ms after Escape";
  ASSERT_FALSE(seam::boxes().empty());
  const std::string message = seam::boxes().back().text;
  EXPECT_EQ(message.rfind("Printing was cancelled, but the print server of the printer Slow does not answer.", 0), 0u)
      << message;
  EXPECT_NE(message.find("They will be withdrawn once it answers"), std::string::npos) << message;
  EXPECT_EQ(platform::printing::lateWithdrawalsPending(), 1u);

  cups_.wake();
  QElapsedTimer waited;
  waited.start();
  while ((platform::printing::lateWithdrawalsPending() > 0 || !cups_.unfinishedJobs().empty()) && waited.elapsed() < 30000)
    QThread::msleep(100);
  EXPECT_EQ(platform::printing::lateWithdrawalsPending(), 0u) << "the server was never asked again";
  EXPECT_TRUE(cups_.unfinishedJobs().empty()) << "jobs of the run are still queued";
  ASSERT_TRUE(cups_.resume("Slow"));
  ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
  EXPECT_TRUE(printedFiles().empty()) << printedFiles().size() << " sheets printed after the Cancel";
}

// The answer to a Send-Document is lost after the server took the document (the connection breaks
// as it comes), and the run asks about the job only once its sheet has printed: on a server that
// keeps its finished jobs and on one that forgets them at once. The sheet counts as handed over
// and is not sent again: every number comes out once, with no message.
TEST_F(TicketsThroughAStandIn, ASheetWhoseAnswerWasLostIsNotSentAgain) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  for (const bool history : {true, false}) {
    SCOPED_TRACE(history ? "the server keeps its finished jobs" : "the server forgets its finished jobs");
    cups_.stop();
    ASSERT_EQ(cups_.start(history ? "" : "PreserveJobHistory No"), "");
    cupsSetServer(standIn_->address().c_str());
    QDir(cups_.outFolder()).removeRecursively();
    QDir().mkpath(cups_.outFolder());
    QFile::setPermissions(cups_.outFolder(), QFileDevice::Permissions(0x7777));
    const int sentBefore = standIn_->requests(IPP_OP_SEND_DOCUMENT);
    answer(IPP_OP_SEND_DOCUMENT, [this, sentBefore](const Request& r) {
      if (r.nth != sentBefore + 3) return Action{};
      const int id = r.jobId;
      return Action::forwardThenDrop([this, id] { return printedAndDone(id); });
    });
    print(t, 15);
    EXPECT_TRUE(seam::boxes().empty()) << seam::boxes().front().text;
    EXPECT_EQ(standIn_->requests(IPP_OP_SEND_DOCUMENT) - sentBefore, 5);
    ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
    expectEveryNumberOnce(5, 15);
  }
}

// The answer to a Create-Job is lost after the server made the job: the run finds that job, still
// waiting for its document, and sends the sheet to it. Every number comes out once, and the server
// is left no job without a document.
TEST_F(TicketsThroughAStandIn, AJobWhoseAnswerWasLostIsUsedNotLeftEmpty) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  answer(IPP_OP_CREATE_JOB, [](const Request& r) { return r.nth == 2 ? Action::forwardThenDrop({}) : Action{}; });
  print(t, 15);
  EXPECT_TRUE(seam::boxes().empty()) << seam::boxes().front().text;
  EXPECT_EQ(standIn_->requests(IPP_OP_CREATE_JOB), 5) << "a job was asked for again";
  ASSERT_TRUE(cups_.waitUntilIdle(30)) << "a job of the run was left waiting for its document";
  const std::map<int, ipp_jstate_t> jobs = cups_.allJobs();
  EXPECT_EQ(jobs.size(), 5u);
  for (const auto& [id, state] : jobs) EXPECT_EQ(state, IPP_JSTATE_COMPLETED) << id;
  expectEveryNumberOnce(5, 15);
}

// A server that answers at once, without "100 Continue" (as HTTP lets it when it has its answer):
// its answers are read whole, and the run prints.
TEST_F(TicketsThroughAStandIn, AServerThatAnswersBeforeContinueIsPrintedTo) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  standIn_->script([](const Request&) { return Action::of(Action::Kind::ForwardNoContinue); });
  print(t, 9);
  EXPECT_TRUE(seam::boxes().empty()) << seam::boxes().front().text;
  EXPECT_EQ(standIn_->requests(IPP_OP_CREATE_JOB), 3);
  ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
  expectEveryNumberOnce(3, 9);
}

// Answers to the first Create-Job that end the run at once with what the server said, the request
// sent once and nothing printed; no message names a status such as "successful-ok".
TEST_F(TicketsThroughAStandIn, AnswersThatAreNoJobEndTheRunWithTheServersWords) {
  const std::string failed = "The tickets could not be printed.\n";
  const std::string encryption =
      failed + "The print server of the printer Slow asks for an encrypted connection, which could not be made";
  struct Case {
    const char* name;
    Action action;
    std::string message;  // the message, or its beginning
  } cases[] = {
      {"a server error", Action::answer(500), failed + "The printer Slow refused the print job: Internal Server Error"},
      {"forbidden before IPP", Action::answer(403), failed + "The printer Slow refused the print job: Forbidden"},
      {"encryption asked for at once",
       Action::answer(426, "Upgrade: TLS/1.2,TLS/1.1,TLS/1.0\r\nConnection: Upgrade", {}, true), encryption},
      {"encryption asked for after the request", Action::answer(426, "Upgrade: TLS/1.2,TLS/1.1,TLS/1.0"), encryption},
      {"no job id", Action::answerIpp([] { return jobMade(-1); }),
       failed + "The print server of the printer Slow gave the sheet no print job."},
      {"job id 0", Action::answerIpp([] { return jobMade(0); }),
       failed + "The print server of the printer Slow gave the sheet no print job."},
  };
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t shown = seam::boxes().size();
    const int before = standIn_->requests(IPP_OP_CREATE_JOB);
    const Action action = c.action;
    answer(IPP_OP_CREATE_JOB, [action](const Request&) { return action; });
    print(t, 15, {}, true);
    ASSERT_EQ(seam::boxes().size(), shown + 1);
    const std::string message = seam::boxes().back().text;
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    EXPECT_EQ(message.find("successful-ok"), std::string::npos) << message;
    EXPECT_EQ(message.find("Success"), std::string::npos) << message;
    EXPECT_EQ(standIn_->requests(IPP_OP_CREATE_JOB) - before, 1) << "the job was asked for again";
    EXPECT_TRUE(cups_.allJobs().empty()) << "the server got a job";
  }
}

// A server that answers a Create-Job with an endless answer, as fast as the program takes it: the
// window goes on handling events, the program's memory stays bounded, and the run ends with a
// message that says so, and that the server may hold the job it may have made (which the run
// withdraws once found by its mark).
TEST_F(TicketsThroughAStandIn, AnEndlessAnswerEndsTheRunWithBoundedMemory) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  // The most the heap holds during a run refused at once, beside that of one answered endlessly.
  answer(IPP_OP_CREATE_JOB, [](const Request&) { return Action::answer(500); });
  std::size_t most = heapInUse();
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] { most = std::max(most, heapInUse()); });
  sampler.start(20);
  print(t, 15, {}, true);
  const std::size_t refused = most;
  answer(IPP_OP_CREATE_JOB, [](const Request&) { return Action::flood(); });
  QElapsedTimer clock;
  clock.start();
  qint64 lastTick = -1, longestGap = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    if (lastTick >= 0 && printingtest::abortBox() != nullptr) longestGap = std::max(longestGap, now - lastTick);
    lastTick = now;
  });
  ticker.start(50);
  print(t, 15, {}, true);
  ticker.stop();
  sampler.stop();
  ASSERT_FALSE(seam::boxes().empty());
  EXPECT_EQ(seam::boxes().back().text,
            "The tickets could not be printed.\nThe print server of the printer Slow sent an answer far longer than any "
            "the program asks for.\nThe print server of the printer Slow may hold 1 empty print job of the run, titled "
            "\"Print Tickets\".");
  EXPECT_LT(longestGap, 1500) << "the window handled no events for " << longestGap << " ms";
  EXPECT_LT(most, refused + (std::size_t{4} << 20)) << "the answer took " << ((most - refused) >> 10) << " kB";
  EXPECT_TRUE(cups_.allJobs().empty());
}

// A server reached over TCP that asks for a password on job operations, or on every request, its
// list of printers included, and locks the account after three failed logins: the user is asked
// once a print run, however many requests the looks at the printers and the run make, and the run
// prints every number once. A password the server refuses is sent once: the user is asked again at
// once, the question saying that it was refused, and one refused already that the user types again
// is not sent. A Cancel ends the run with a message that says so, nothing sent; where the list of
// printers needs it, before the first sheet is drawn. The window takes its events all along.
TEST_F(TicketsThroughAStandIn, AServerThatAsksForAPasswordIsGivenOneOnce) {
  const std::string jobsRefused =
      "The tickets could not be printed.\nThe printer Slow needs a user name and password: none that its print server "
      "accepts was given.";
  const std::string listRefused =
      "The list of printers cannot be read: its print server asks for a user name and password, and none that it "
      "accepts was given. Choose a printer or a PDF file in the printer setup.";
  struct Case {
    const char* name;
    bool everyRequest;                 // else the job operations only
    std::vector<std::string> answers;  // the user's answers to the password dialog, in turn
    std::vector<bool> saidRefused;     // each question said that the last password was refused
    int failedLogins;                  // as the server counts them
    std::string message;               // "" when it prints
  } cases[] = {
      {"job operations: the password", false, {"secret"}, {false}, 0, ""},
      {"job operations: a wrong password, then the password", false, {"wrong", "secret"}, {false, true}, 1, ""},
      {"job operations: a wrong password, then cancelled", false, {"wrong"}, {false, true}, 1, jobsRefused},
      {"job operations: cancelled", false, {}, {false}, 0, jobsRefused},
      {"every request: the password", true, {"secret"}, {false}, 0, ""},
      {"every request: a wrong password, then the password", true, {"wrong", "secret"}, {false, true}, 1, ""},
      {"every request: refused each time, one typed twice", true, {"wrong", "wrong", "other"},
       {false, true, true, true}, 2, listRefused},
      {"every request: cancelled", true, {}, {false}, 0, listRefused},
  };
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshOutFolder();
    freshStandIn();
    standIn_->requireBasic(cupsUser(), "secret",
                           c.everyRequest ? std::vector<ipp_op_t>{}
                                          : std::vector<ipp_op_t>{IPP_OP_CREATE_JOB, IPP_OP_SEND_DOCUMENT});
    standIn_->lockAfter(3);
    const std::size_t shown = seam::boxes().size();
    const std::size_t jobs = cups_.allJobs().size();
    PasswordPrompt::set(c.answers);
    LongestEventGap gaps;
    print(t, 9, {}, !c.message.empty());
    const qint64 longestGap = gaps.stop();
    EXPECT_EQ(PasswordPrompt::saidRefused, c.saidRefused);
    EXPECT_EQ(standIn_->failedLogins(), c.failedLogins);
    EXPECT_LT(longestGap, 3000) << "the window handled no events for " << longestGap << " ms";
    if (c.message.empty()) {
      EXPECT_EQ(seam::boxes().size(), shown) << seam::boxes().back().text;
      ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
      expectEveryNumberOnce(3, 9);
    } else {
      ASSERT_EQ(seam::boxes().size(), shown + 1);
      EXPECT_EQ(seam::boxes().back().text, c.message);
      EXPECT_EQ(cups_.allJobs().size(), jobs) << "a sheet went to the printer";
    }
  }
}

// The printer setup on a server that asks for a password on every request, as the program's look
// at it and Qt Print Support's own look after it make them, or on Qt Print Support's requests only
// (a look at a printer's attributes), and that locks the account after three failed logins. A
// password the server refused is not given again, and the user is asked again at once, saying so:
// the program sends it once; libcups sends it twice on Qt Print Support's connections, before it
// asks again. The password the server takes answers Qt Print Support's requests too, so the setup
// shows the server's default printer; after a Cancel the setup opens without asking more, for a PDF
// file to be chosen, and nothing is sent again. The window takes its events all along.
TEST_F(TicketsThroughAStandIn, ThePrinterSetupSendsARefusedPasswordOnce) {
  const std::vector<ipp_op_t> everyRequest, qtsOwn{IPP_OP_GET_PRINTER_ATTRIBUTES};
  struct Case {
    const char* name;
    std::vector<ipp_op_t> operations;  // those the server asks a password for (none: every one)
    std::vector<std::string> answers;  // the user's answers to the password dialog, in turn
    std::vector<bool> saidRefused;     // each question said that the last password was refused
    int failedLogins;                  // as the server counts them
    std::string printer;               // the printer the setup shows
  } cases[] = {
      {"every request: cancelled", everyRequest, {}, {false}, 0, ""},
      {"every request: a wrong password, then cancelled", everyRequest, {"wrong"}, {false, true}, 1, ""},
      {"every request: a wrong password, then the password", everyRequest, {"wrong", "secret"}, {false, true}, 1,
       "Slow"},
      {"Qt's requests: a wrong password, then cancelled", qtsOwn, {"wrong"}, {false, true}, 2, "Slow"},
      {"Qt's requests: a wrong password, then the password", qtsOwn, {"wrong", "secret"}, {false, true}, 2, "Slow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshStandIn();
    standIn_->requireBasic(cupsUser(), "secret", c.operations);
    standIn_->lockAfter(3);
    PasswordPrompt::set(c.answers);
    const std::size_t shown = seam::boxes().size();
    std::optional<std::string> opened;
    seam::answerPrinterSetup([&](QPrinter& settings) {
      opened = settings.printerName().toStdString();
      return false;
    });
    LongestEventGap gaps;
    platform::printing::PRINTINGDEVICE device;
    EXPECT_FALSE(device.SETUP());
    const qint64 longestGap = gaps.stop();
    EXPECT_EQ(PasswordPrompt::saidRefused, c.saidRefused);
    EXPECT_EQ(standIn_->failedLogins(), c.failedLogins);
    EXPECT_LT(longestGap, 3000) << "the window handled no events for " << longestGap << " ms";
    EXPECT_EQ(seam::boxes().size(), shown) << seam::boxes().back().text;
    ASSERT_TRUE(opened.has_value()) << "the setup did not open";
    EXPECT_EQ(*opened, c.printer);
  }
}

// The print server takes connections and answers nothing (stalled). The program's look at it, at
// Print and at the printer setup, says after a moment in a box that it waits for the server, the
// windows taking their events; Escape ends the look at once: nothing more is asked of the server,
// nothing is said, nothing is printed and the setup does not open.
TEST_F(TicketsThroughAStandIn, EscapeEndsTheLookAtAStalledServer) {
  patience_ = std::chrono::seconds(20);
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  struct Case {
    const char* name;
    QString caption;  // the box's
    std::function<void()> look;
  } cases[] = {
      {"Print", "Printing . . .", [&] { print(t, 15); }},
      {"Setup", "Print Setup",
       [&] {
         seam::driveDialog(
             [](DIALOGWINDOW& d) {
               d.clickButton(101);  // Setup
               d.clickButton(102);  // Cancel
             },
             "TKStdPrintDlg");
         t->PRINTIT();
       }},
  };
  using SteadyClock = std::chrono::steady_clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto firstAsked = std::make_shared<std::atomic<SteadyClock::rep>>(0);
    standIn_->script([firstAsked](const Request&) {
      SteadyClock::rep none = 0;
      firstAsked->compare_exchange_strong(none, SteadyClock::now().time_since_epoch().count());
      return Action::of(Action::Kind::Hang);
    });
    const std::size_t shown = seam::boxes().size();
    std::optional<SteadyClock::time_point> escaped;
    std::size_t askedBefore = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      longestGap = std::max(longestGap, clock.elapsed() - lastTick);
      lastTick = clock.elapsed();
      if (escaped) return;
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowTitle() != c.caption) continue;
        for (QLabel* label : w->findChildren<QLabel*>()) {
          if (label->text() != "Waiting for the server . .") continue;
          escaped = SteadyClock::now();
          askedBefore = standIn_->methods().size();
          QTest::keyClick(w, Qt::Key_Escape);
          return;
        }
      }
    });
    ticker.start(20);
    c.look();
    const SteadyClock::time_point ended = SteadyClock::now();
    ticker.stop();
    ASSERT_TRUE(escaped.has_value()) << "no box said that the look waits for the server";
    const auto since = [](SteadyClock::time_point from, SteadyClock::time_point to) {
      return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    };
    const SteadyClock::time_point asked{SteadyClock::duration(firstAsked->load())};
    EXPECT_GE(since(asked, *escaped), 800) << "the box came before the server had been silent a moment";
    EXPECT_LT(since(*escaped, ended), 5000) << "the look went on after Escape";
    EXPECT_EQ(standIn_->methods().size(), askedBefore) << "the server was asked more after Escape";
    EXPECT_LT(longestGap, 1500) << "the window handled no events for " << longestGap << " ms";
    EXPECT_EQ(seam::boxes().size(), shown) << seam::boxes().back().text;
    EXPECT_EQ(standIn_->requests(IPP_OP_CREATE_JOB), 0);
    EXPECT_EQ(standIn_->failedLogins(), 0);
  }
}

// The designer is asked to close (as a test closes a window) while the run's last look at the
// queue waits on a server that does not answer: it does not close while the box stands, and the
// run ends as the server stays silent, naming the sheet it handed over; after the run the
// designer closes.
TEST_F(TicketsThroughAStandIn, TheDesignerStaysWhileTheLastLookWaits) {
  patience_ = std::chrono::seconds(3);
  QPointer<TICKETS> t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(cups_.pause("Slow"));
  standIn_->script([](const Request& r) {
    return r.operation == IPP_OP_GET_JOB_ATTRIBUTES || r.operation == IPP_OP_GET_JOBS ? Action::of(Action::Kind::Hang)
                                                                                       : Action{};
  });
  bool asked = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (asked || !t || !printingtest::abortBoxSaysWaiting("Waiting for the server . .")) return;
    asked = true;
    t->ENDWINDOW();
  });
  closer.start(20);
  print(t, 3, {}, true);
  closer.stop();
  ASSERT_TRUE(asked) << "the last look never waited for the server";
  ASSERT_FALSE(t.isNull()) << "the designer closed under the run";
  ASSERT_FALSE(seam::boxes().empty());
  const std::string message = seam::boxes().back().text;
  EXPECT_EQ(message.rfind("The tickets could not be printed.\nThe printer Slow cannot be reached", 0), 0u) << message;
  EXPECT_EQ(handedSheets(message), 1) << message;
  EXPECT_EQ(t->OPRNTR, nullptr);
  EXPECT_TRUE(t->QUERYCLOSE()) << "the designer does not close after the run";
}

// Another program of the same user has jobs titled as the run's on the queue: an empty one asking
// for three copies waits from before while the run's second new job is lost before it reaches the
// server, or one is made while the answer to the run's second new job is lost. The run never takes
// that job for its own: it keeps no document and is not withdrawn. The run's sheets come out
// once each, and no job of the run is left unfinished.
TEST_F(TicketsThroughAStandIn, AnotherProgramsJobOfTheSameTitleIsNeverTheRuns) {
  struct Case {
    const char* name;
    bool reaches;     // the second Create-Job reaches the server, which makes the job
    int createJobs;   // the Create-Jobs the run sends for its five sheets
  } cases[] = {
      {"an empty job waits from before; the second new job never reaches the server", false, 6},
      {"another program makes a job while the answer to the second new job is lost", true, 5},
  };
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshOutFolder();
    auto other = std::make_shared<std::atomic<int>>(0);
    if (!c.reaches) *other = othersJob(3);
    const int before = standIn_->requests(IPP_OP_CREATE_JOB);
    const bool reaches = c.reaches;
    answer(IPP_OP_CREATE_JOB, [this, other, before, reaches](const Request& r) {
      if (r.nth != before + 2) return Action{};
      if (!reaches) return Action::of(Action::Kind::Drop);
      return Action::forwardThenDrop([this, other] {
        *other = othersJob();
        return true;
      });
    });
    print(t, 15);
    EXPECT_TRUE(seam::boxes().empty()) << seam::boxes().front().text;
    EXPECT_EQ(standIn_->requests(IPP_OP_CREATE_JOB) - before, c.createJobs);
    ASSERT_GT(other->load(), 0);
    ASSERT_TRUE(waitUntilUnfinishedAre({other->load()})) << "a job of the run was left unfinished";
    expectEveryNumberOnce(5, 15);
    const JobSeen seen = jobSeen(*other);
    EXPECT_EQ(seen.documents, 0) << "a sheet of the run went into the other program's job";
    EXPECT_LT(seen.state, IPP_JSTATE_CANCELED) << "the other program's job was withdrawn";
    cancelJob(*other);
    ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
  }
}

// Cancel while the run looks for the job whose answer was lost, as another program makes a job of
// the same title: the run's own jobs are withdrawn, the empty one among them, and the other
// program's job is left as it was.
TEST_F(TicketsThroughAStandIn, ACancelWhileTheRunLooksForItsJobLeavesAnotherProgramsJob) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(cups_.pause("Slow"));
  auto other = std::make_shared<std::atomic<int>>(0);
  auto looking = std::make_shared<std::atomic<bool>>(false);
  standIn_->script([this, other, looking](const Request& r) {
    if (r.operation == IPP_OP_CREATE_JOB && r.nth == 2)
      return Action::forwardThenDrop([this, other] {
        *other = othersJob();
        return true;
      });
    if (looksForTheUsersJobs(r) && !looking->exchange(true)) return Action::of(Action::Kind::Hang);
    return Action{};
  });
  printingtest::CancelLater cancel([looking] { return looking->load(); }, printingtest::CancelLater::How::Escape);
  print(t, 15, {}, true);
  ASSERT_TRUE(cancel.done()) << "the run never looked for its job";
  ASSERT_GT(other->load(), 0);
  ASSERT_FALSE(seam::boxes().empty());
  EXPECT_EQ(seam::boxes().back().text,
            "Printing was cancelled before the printer Slow began the first sheet. Nothing was printed.");
  EXPECT_TRUE(waitUntilUnfinishedAre({other->load()})) << "a job of the run is still queued";
  const JobSeen seen = jobSeen(*other);
  EXPECT_EQ(seen.documents, 0);
  EXPECT_LT(seen.state, IPP_JSTATE_CANCELED) << "the other program's job was withdrawn";
}

// Cancel while the print server is away; it comes back having kept its jobs, or having lost them
// all (a crash, with no history kept) so that another program's new jobs get the ids the run's
// had. Once it answers, the run's jobs are withdrawn where it kept them, and the other program's
// are left as they were.
TEST_F(TicketsThroughAStandIn, AWithdrawalThatWaitedForTheServerTouchesOnlyTheRunsJobs) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  for (const bool keeps : {true, false}) {
    SCOPED_TRACE(keeps ? "the server kept its jobs" : "the server lost its jobs and gives their ids anew");
    ASSERT_TRUE(cups_.pause("Slow"));
    auto away = std::make_shared<std::atomic<bool>>(false);
    awayWhile(away);
    std::vector<int> runs;
    const auto cancel = escapeWhileAway(away, [&] {
      runs = cups_.unfinishedJobs();
      return true;
    });
    print(t, 300, {}, true);
    ASSERT_TRUE(cancel->done());
    ASSERT_FALSE(runs.empty());
    ASSERT_FALSE(seam::boxes().empty());
    EXPECT_NE(seam::boxes().back().text.find("They will be withdrawn once it answers, while the program stays open"),
              std::string::npos)
        << seam::boxes().back().text;
    ASSERT_EQ(platform::printing::lateWithdrawalsPending(), 1u);

    std::vector<int> others;
    if (keeps) {
      cups_.stop();
    } else {
      cups_.crashAndForgetJobs();
    }
    ASSERT_EQ(cups_.start(), "");
    cupsSetServer(standIn_->address().c_str());
    if (!keeps) {
      while (others.size() < static_cast<std::size_t>(*std::max_element(runs.begin(), runs.end())))
        others.push_back(othersJob());
      for (int id : runs)
        ASSERT_TRUE(std::find(others.begin(), others.end(), id) != others.end()) << "the id " << id << " was not given anew; others: " << testing::PrintToString(others) << " runs: " << testing::PrintToString(runs);
    }
    *away = false;
    EXPECT_TRUE(waitForLateWithdrawals()) << "the server was never asked again";
    EXPECT_TRUE(waitUntilUnfinishedAre(others)) << "jobs of the run are still queued, or others were withdrawn";
    for (int id : others) EXPECT_LT(jobSeen(id).state, IPP_JSTATE_CANCELED) << "the other program's job " << id;
    for (int id : others) cancelJob(id);
    ASSERT_TRUE(cups_.resume("Slow"));
    ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
    EXPECT_TRUE(printedFiles().empty()) << printedFiles().size() << " sheets printed after the Cancel";
  }
}

// The print server crashes once the run has handed over its last sheet and comes back without its
// jobs before the run's last look at the queue has its answer; another program's new jobs get the
// run's ids, and one of them is cancelled. None of them is taken for the run's, each is left as it
// was, and the run names the sheets the server lost unprinted.
TEST_F(TicketsThroughAStandIn, JobsGivenTheRunsIdsAnewAreNotTheRunsAndItsSheetsAreNamedLost) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(cups_.pause("Slow"));
  // Stopped, the server writes down its queues, which it then finds again after the crash.
  cups_.stop();
  ASSERT_EQ(cups_.start(), "");
  cupsSetServer(standIn_->address().c_str());
  auto looking = std::make_shared<std::atomic<bool>>(false), back = std::make_shared<std::atomic<bool>>(false);
  standIn_->script([looking, back](const Request& r) {
    // The run's last look names its jobs; its answer is held until the server is back, and lost.
    if (r.operation == IPP_OP_GET_JOBS && ippFindAttribute(r.message, "job-ids", IPP_TAG_INTEGER) != nullptr &&
        !looking->exchange(true))
      return Action::forwardThenDrop([back] { return back->load(); });
    return Action{};
  });
  std::vector<int> runs, others;
  QTimer crasher;
  QObject::connect(&crasher, &QTimer::timeout, [&] {
    if (!looking->load() || back->load()) return;
    crasher.stop();
    runs = cups_.unfinishedJobs();
    cups_.crashAndForgetJobs();
    if (cups_.start() == "") {
      cupsSetServer(standIn_->address().c_str());
      while (others.size() < runs.size()) others.push_back(othersJob());
      cancelJob(others[2]);
    }
    *back = true;
  });
  crasher.start(20);
  print(t, 15, {}, true);
  crasher.stop();
  ASSERT_TRUE(back->load()) << "the run's last look was never held";
  std::sort(runs.begin(), runs.end());
  ASSERT_EQ(runs.size(), 5u);
  ASSERT_EQ(others, runs) << "the run's ids were not given anew";
  ASSERT_EQ(seam::boxes().size(), 1u);
  EXPECT_EQ(seam::boxes().back().text,
            "The tickets could not be printed.\nThe printer Slow may not have printed 5 sheets of the run's 5, numbers "
            "0001 to 0015: its print server was started again without them.");
  for (std::size_t i = 0; i < others.size(); ++i) {
    const JobSeen seen = jobSeen(others[i]);
    EXPECT_EQ(seen.documents, 0) << others[i];
    if (i == 2) {
      EXPECT_EQ(seen.state, IPP_JSTATE_CANCELED) << others[i];
    } else {
      EXPECT_LT(seen.state, IPP_JSTATE_CANCELED) << "the other program's job " << others[i] << " was withdrawn";
    }
  }
  for (int id : others) cancelJob(id);
}

// The answer to the run's second new job is lost, and the run's look for that job fails: the
// server answers it with something that is not IPP, or goes away for good. The run ends with its
// message, and once the server answers again, the empty job it made is withdrawn.
TEST_F(TicketsThroughAStandIn, ARunThatFailsWhileItLooksForItsJobLeavesNoEmptyJob) {
  patience_ = std::chrono::seconds(2);
  const std::string failed = "The tickets could not be printed.\n";
  struct Case {
    const char* name;
    bool goesAway;
    std::string message;
  } cases[] = {
      {"the look answered with garbage", false,
       failed + "The print server of the printer Slow sent an answer that could not be read."},
      {"the server gone", true, failed + "The printer Slow cannot be reached: its print server does not answer."},
  };
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto away = std::make_shared<std::atomic<bool>>(false);
    auto looked = std::make_shared<std::atomic<bool>>(false);
    const int before = standIn_->requests(IPP_OP_CREATE_JOB);
    const bool goesAway = c.goesAway;
    awayWhile(away, [away, looked, before, goesAway](const Request& r) {
      if (r.operation == IPP_OP_CREATE_JOB && r.nth == before + 2)
        return Action::forwardThenDrop([away, goesAway] {
          if (goesAway) *away = true;
          return true;
        });
      if (!goesAway && looksForTheUsersJobs(r) && !looked->exchange(true)) return garbage();
      return Action{};
    });
    print(t, 15, {}, true);
    ASSERT_FALSE(seam::boxes().empty());
    const std::string message = seam::boxes().back().text;
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    EXPECT_EQ(handedSheets(message), 1) << message;
    *away = false;
    EXPECT_TRUE(waitForLateWithdrawals()) << "the server was never asked again";
    EXPECT_TRUE(waitUntilUnfinishedAre({})) << "an empty job of the run was left on the server";
  }
}

// Every answer to the run's look at its queue breaks off halfway, or comes a byte every half
// second: the run has no whole answer, and ends with its message once the server has been without
// one for as long as the run waits for it (here two seconds), by itself.
TEST_F(TicketsThroughAStandIn, AnswersThatNeverComeWholeEndTheRun) {
  patience_ = std::chrono::seconds(2);
  const Action cases[] = {Action::of(Action::Kind::ForwardBrokenOff), Action::trickle(500)};
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(cups_.pause("Slow"));
  for (const Action& looks : cases) {
    SCOPED_TRACE(looks.kind == Action::Kind::ForwardBrokenOff ? "broken off" : "trickling");
    standIn_->script([looks](const Request& r) {
      return r.operation == IPP_OP_GET_JOBS || r.operation == IPP_OP_GET_JOB_ATTRIBUTES ? looks : Action{};
    });
    QElapsedTimer clock;
    clock.start();
    printingtest::CancelLater byHand([&] { return clock.elapsed() > 60000; }, printingtest::CancelLater::How::Escape);
    print(t, 33, {}, true);
    EXPECT_FALSE(byHand.done()) << "the run waited for a whole answer until it was cancelled";
    ASSERT_FALSE(seam::boxes().empty());
    const std::string message = seam::boxes().back().text;
    EXPECT_EQ(message.rfind("The tickets could not be printed.\nThe printer Slow cannot be reached", 0), 0u) << message;
    EXPECT_EQ(handedSheets(message), 10) << message;
    standIn_->script({});
    for (int id : cups_.unfinishedJobs()) cancelJob(id);
  }
}

// A print server that says for a while that it is busy, to new jobs or to documents: HTTP 503
// (once the request is in, or as soon as it begins), IPP server-error-busy or
// server-error-service-unavailable. It did not act on them: the run asks again, and every number
// comes out once, with no message.
TEST_F(TicketsThroughAStandIn, ABusyServerIsWaitedFor) {
  const Action busy[] = {Action::answer(503), Action::answer(503, "Connection: close", {}, true),
                         Action::answerIpp([] { return statusAnswer(IPP_STATUS_ERROR_BUSY); }),
                         Action::answerIpp([] { return statusAnswer(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE); })};
  const char* busyNames[] = {"HTTP 503", "HTTP 503 at once", "server-error-busy", "server-error-service-unavailable"};
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  for (const ipp_op_t operation : {IPP_OP_CREATE_JOB, IPP_OP_SEND_DOCUMENT}) {
    for (std::size_t b = 0; b < std::size(busy); ++b) {
      SCOPED_TRACE(std::string(ippOpString(operation)) + ", " + busyNames[b]);
      freshOutFolder();
      const int before = standIn_->requests(operation);
      const Action action = busy[b];
      answer(operation, [before, action](const Request& r) {
        return r.nth >= before + 2 && r.nth <= before + 4 ? action : Action{};
      });
      print(t, 15);
      EXPECT_TRUE(seam::boxes().empty()) << seam::boxes().front().text;
      EXPECT_EQ(standIn_->requests(operation) - before, 8);
      ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
      expectEveryNumberOnce(5, 15);
    }
  }
}

// Cancel while the print server is away: the message says that the sheets will be withdrawn once
// it answers while the program stays open, and Exit asks first, naming the printer and the sheets.
// Escape keeps the program; once the server is back, the sheets are withdrawn and none prints.
TEST_F(TicketsThroughAStandIn, ExitAsksWhileAWithdrawalWaitsForTheServer) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(cups_.pause("Slow"));
  auto away = std::make_shared<std::atomic<bool>>(false);
  awayWhile(away);
  std::size_t taken = 0;
  ASSERT_NO_FATAL_FAILURE(cancelWhileAway(t, away, &taken));
  const std::string message = seam::boxes().back().text;
  EXPECT_NE(message.find("They will be withdrawn once it answers, while the program stays open"), std::string::npos)
      << message;

  seam::answerBox(BOXREPLYCANCEL);  // Escape
  shell->FILEEXIT();
  designertest::flushEvents();
  ASSERT_FALSE(shell.isNull());
  EXPECT_FALSE(shell->isDestroyed()) << "the program exited";
  const auto& question = seam::boxes().back();
  EXPECT_EQ(question.title, "Exit");
  EXPECT_EQ(question.style, BOXOKCANCEL + BOXICONQUESTION + BOXDEFBUTTON2);
  EXPECT_EQ(question.text.rfind("The print server of the printer Slow has not yet answered the Cancel of a print run: " +
                                    std::to_string(taken) + " sheet",
                                0),
            0u)
      << question.text;
  EXPECT_EQ(namedNumbers(question.text), namedNumbers(message)) << question.text;
  EXPECT_EQ(platform::printing::lateWithdrawalsPending(), 1u);

  ASSERT_NO_FATAL_FAILURE(expectWithdrawnOnceCalm(*away));
  // Nothing waits now: Exit exits without asking.
  const std::size_t shown = seam::boxes().size();
  shell->FILEEXIT();
  designertest::flushEvents();
  EXPECT_EQ(seam::boxes().size(), shown);
  EXPECT_TRUE(shell.isNull() || shell->isDestroyed());
}

// The print server stalls while the run looks at its queue, and is woken while the window's
// events run for longer than the run waits for a server (a dialog can hold them that long): the
// answer that came meanwhile is read, and the run goes on. Every number comes out once.
TEST_F(TicketsOnASlowPrinter, AnAnswerThatCameWhileEventsRanIsRead) {
  patience_ = std::chrono::seconds(3);
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(cups_.pause("Slow"));
  enum class Step { Printing, Stalled, Held, Resumed } step = Step::Printing;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (step == Step::Printing && printingtest::abortBoxSaysWaiting()) {
      cups_.stall();
      step = Step::Stalled;
    } else if (step == Step::Stalled && printingtest::abortBoxSaysWaiting("Waiting for the server . .")) {
      step = Step::Held;
      cups_.wake();
      QThread::msleep(4000);
    } else if (step == Step::Held) {
      step = Step::Resumed;
      cups_.resume("Slow");
    }
  });
  driver.start(20);
  print(t, 33);
  driver.stop();
  EXPECT_EQ(step, Step::Resumed) << "the run never waited for the stalled server";
  EXPECT_TRUE(seam::boxes().empty()) << seam::boxes().front().text;
  ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
  expectEveryNumberOnce(11, 33);
}

// A document answered with something that is not IPP: the run withdraws that job before the
// printer begins it and ends with a message that names only the sheet the printer had before.
TEST_F(TicketsThroughAStandIn, ASheetTheRunWithdrewIsNotNamedAsPrinted) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  answer(IPP_OP_SEND_DOCUMENT, [](const Request& r) { return r.nth == 2 ? garbage() : Action{}; });
  print(t, 15, {}, true);
  ASSERT_FALSE(seam::boxes().empty());
  const std::string message = seam::boxes().back().text;
  EXPECT_EQ(message.rfind("The tickets could not be printed.\nThe print server of the printer Slow sent an answer that "
                          "could not be read.\nBefore that, the printer Slow was handed 1 sheet of the run's 5",
                          0),
            0u)
      << message;
  EXPECT_EQ(namedNumbers(message), (std::set<long>{1, 6, 11})) << message;
  ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
  const std::vector<std::string> printed = printedFiles();
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(numbersOn(printed.front()), (std::set<long>{1, 6, 11}));
}

// A print server that demands an encrypted connection it cannot provide, for every request: the
// program cannot read its list of printers, and says why rather than that no printer is installed.
TEST_F(TicketsThroughAStandIn, APrinterListKeptBehindEncryptionIsNamedSo) {
  standIn_->script([](const Request&) { return Action::answer(426, "Upgrade: TLS/1.2,TLS/1.1,TLS/1.0"); });
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  print(t, 15, {}, true);
  ASSERT_FALSE(seam::boxes().empty());
  EXPECT_EQ(seam::boxes().back().title, "Printer");
  EXPECT_EQ(seam::boxes().back().text.rfind("The list of printers cannot be read: its print server asks for an "
                                            "encrypted connection, which could not be made",
                                            0),
            0u)
      << seam::boxes().back().text;
  EXPECT_TRUE(cups_.allJobs().empty());
}

// The print server takes connections and answers nothing (stalled). The main window is made
// without asking it anything. A print run asks it once the tickets are chosen, the windows going on
// meanwhile, and says, once the server has been silent for as long as a run waits for it, that it
// does not answer, naming it with its port: nothing is sent. So does a run on a printer chosen
// before the server stalled. The printer setup does not open, and says so.
TEST_F(TicketsThroughAStandIn, AStalledServerIsToldOfAtPrintAndNotWaitedForAtStartUp) {
  patience_ = std::chrono::seconds(3);
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  auto chosen = std::make_shared<platform::printing::PRINTINGDEVICE>("Slow");
  ASSERT_EQ(chosen->PRINTERNAME(), "Slow");
  chosen->setServerPatience(*patience_);
  standIn_->script([](const Request&) { return Action::of(Action::Kind::Hang); });
  const std::string silent = "its print server " + standIn_->address() + " does not answer.";

  const std::size_t asked = standIn_->methods().size();
  QPointer<STANDARDSHELLWINDOW> started = new STANDARDSHELLWINDOW(nullptr);
  started->SHOW();
  designertest::flushEvents();
  EXPECT_EQ(standIn_->methods().size(), asked) << "the main window asked the print server";
  started->DESTROY();

  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(50);
  print(t, 15, {}, true);
  ticker.stop();
  EXPECT_GT(ticks, 0) << "the window's events stood still while the print server was asked";
  ASSERT_FALSE(seam::boxes().empty());
  EXPECT_EQ(seam::boxes().back().title, "Printer");
  EXPECT_EQ(seam::boxes().back().text, "The list of printers cannot be read: " + silent);
  const PrintingDeviceFactory ours = setPrintingDeviceFactory([chosen] { return chosen; });
  print(t, 15, {}, true);
  setPrintingDeviceFactory(ours);
  EXPECT_EQ(seam::boxes().back().text, "The printer Slow cannot be reached: " + silent);
  EXPECT_EQ(standIn_->requests(IPP_OP_CREATE_JOB), 0) << "a sheet went to the printer";

  seam::driveDialog(
      [](DIALOGWINDOW& d) {
        seam::answerBox(BOXREPLYOK);
        d.clickButton(101);  // Setup
        d.clickButton(102);  // Cancel
      },
      "TKStdPrintDlg");
  t->PRINTIT();
  EXPECT_EQ(seam::boxes().back().title, "Print Setup");
  EXPECT_EQ(seam::boxes().back().text, "The printer setup cannot be opened: " + silent);
}

// A print server that keeps no job-uuid of its clients' (here the stand-in takes it out of each
// new job): nothing shows which jobs are the run's. A Cancel it answers, or one it misses while it
// is away, withdraws none of them and promises nothing: the message names the sheets it had been
// handed, with their numbers, nothing waits for the server and Exit asks nothing. When it loses the
// answer to every new job, the run ends saying so and names the empty jobs it may have made.
// Another program's job of the same title is left as it was.
TEST_F(TicketsThroughAStandIn, OnAServerThatKeepsNoMarksNothingIsPromised) {
  const std::string noMarks =
      "Printing was cancelled. The print server of the printer Slow does not keep the job-uuid the program gives each "
      "print job, so the run's print jobs could not be told from others' and none was withdrawn.\nIt had been handed "
      "10 sheets of the run's 100, numbers ";
  enum class Server { Answers, AwayAtCancel, LosesEveryNewJob };
  struct Case {
    const char* name;
    Server server;
    std::string message;  // the message, or its beginning
  } cases[] = {
      {"the Cancel answered", Server::Answers, noMarks},
      {"the server away at Cancel", Server::AwayAtCancel, noMarks},
      {"every new job's answer lost", Server::LosesEveryNewJob,
       "The tickets could not be printed.\nThe print server of the printer Slow lost its answers to 4 requests of the "
       "run in a row.\nThe print server of the printer Slow may hold 4 empty print jobs of the run, titled \"Print "
       "Tickets\"."},
  };
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(cups_.pause("Slow"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int other = othersJob();
    ASSERT_GT(other, 0);
    auto away = std::make_shared<std::atomic<bool>>(false);
    const bool losesNewJobs = c.server == Server::LosesEveryNewJob;
    awayWhile(away, [losesNewJobs](const Request& r) {
      if (r.operation != IPP_OP_CREATE_JOB) return Action{};
      if (ipp_attribute_t* mark = ippFindAttribute(r.message, "job-uuid", IPP_TAG_ZERO)) ippDeleteAttribute(r.message, mark);
      return losesNewJobs ? Action::forwardThenDrop({}) : Action{};
    });
    std::vector<int> runs;
    std::unique_ptr<printingtest::CancelLater> cancel;
    if (c.server == Server::Answers) {
      cancel = std::make_unique<printingtest::CancelLater>([&] {
        if (!printingtest::abortBoxSaysWaiting()) return false;
        runs = cups_.unfinishedJobs();
        return true;
      });
    } else if (c.server == Server::AwayAtCancel) {
      cancel = escapeWhileAway(away, [&] {
        runs = cups_.unfinishedJobs();
        return true;
      });
    }
    print(t, 300, {}, true);
    *away = false;
    ASSERT_FALSE(seam::boxes().empty());
    const std::string message = seam::boxes().back().text;
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    EXPECT_EQ(message.find("withdrawn once"), std::string::npos) << message;
    EXPECT_TRUE(platform::printing::promisedWithdrawals().empty()) << "Exit would ask about sheets";
    std::vector<int> left = cups_.unfinishedJobs();
    std::erase(left, other);
    if (losesNewJobs) {
      EXPECT_EQ(left.size(), 4u) << "the server made other jobs than the message names";
    } else {
      ASSERT_TRUE(cancel->done());
      EXPECT_EQ(namedNumbers(message).size(), 30u) << message;
      std::erase(runs, other);
      EXPECT_EQ(left, runs) << "jobs were withdrawn";
      EXPECT_EQ(platform::printing::lateWithdrawalsPending(), 0u) << "a withdrawal waits for the server";
    }
    EXPECT_LT(jobSeen(other).state, IPP_JSTATE_CANCELED) << "the other program's job was withdrawn";
    EXPECT_TRUE(waitForLateWithdrawals());
    for (int id : cups_.unfinishedJobs()) cancelJob(id);
  }
  // Exit asks nothing.
  const std::size_t shown = seam::boxes().size();
  shell->FILEEXIT();
  designertest::flushEvents();
  EXPECT_EQ(seam::boxes().size(), shown) << seam::boxes().back().text;
  EXPECT_TRUE(shell.isNull() || shell->isDestroyed());
}

// A Cancel the print server answers with HTTP 503 or server-error-busy for longer than the Cancel
// tries it: the message names the sheets it had been handed, which it withdraws once calm, and
// Exit asks about them meanwhile, saying that the server was busy. Nothing of the run prints when
// the printer goes on.
TEST_F(TicketsThroughAStandIn, ACancelABusyServerMissedIsCarriedOutOnceItIsCalm) {
  struct Case {
    const char* name;
    Action busy;
  } cases[] = {
      {"HTTP 503", Action::answer(503)},
      {"server-error-busy", Action::answerIpp([] { return statusAnswer(IPP_STATUS_ERROR_BUSY); })},
  };
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshOutFolder();
    ASSERT_TRUE(cups_.pause("Slow"));
    auto busy = std::make_shared<std::atomic<bool>>(false);
    const Action action = c.busy;
    standIn_->script([busy, action](const Request&) { return busy->load() ? action : Action{}; });
    std::size_t taken = 0;
    ASSERT_NO_FATAL_FAILURE(cancelWhileAway(t, busy, &taken));
    const std::string message = seam::boxes().back().text;
    EXPECT_EQ(message.rfind("Printing was cancelled, but the print server of the printer Slow is busy. It had been "
                            "handed " + std::to_string(taken) + " sheet",
                            0),
              0u)
        << message;
    EXPECT_NE(message.find("They will be withdrawn once it answers, while the program stays open"), std::string::npos)
        << message;
    EXPECT_EQ(namedNumbers(message).size(), 3 * taken) << message;

    seam::answerBox(BOXREPLYCANCEL);
    shell->FILEEXIT();
    designertest::flushEvents();
    ASSERT_FALSE(shell.isNull());
    EXPECT_EQ(seam::boxes().back().title, "Exit");
    EXPECT_EQ(seam::boxes().back().text.rfind("The print server of the printer Slow was busy when a print run was "
                                              "cancelled: " + std::to_string(taken) + " sheet",
                                              0),
              0u)
        << seam::boxes().back().text;
    EXPECT_EQ(namedNumbers(seam::boxes().back().text), namedNumbers(message)) << seam::boxes().back().text;

    ASSERT_NO_FATAL_FAILURE(expectWithdrawnOnceCalm(*busy));
  }
}

namespace {

// The same, on a printer that takes half a second a sheet.
class TicketsThroughAStandInToAPrinterThatTakesItsTime : public TicketsThroughAStandIn {
 protected:
  bool addPrinter() override { return cups_.addQueue("Slow", {}, 0.5) && cups_.makeDefault("Slow"); }
};

}  // namespace

// Cancel while the print server is away, after the printer has printed some of the run's sheets:
// the message names apart the sheets it had printed and those that will be withdrawn once it
// answers, and Exit asks about those alone. Every sheet that prints was named.
TEST_F(TicketsThroughAStandInToAPrinterThatTakesItsTime, ACancelTheServerMissedNamesApartWhatHadPrinted) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  auto away = std::make_shared<std::atomic<bool>>(false);
  awayWhile(away);
  // The printer holds the sheets until the run waits for it, prints three of them and holds the
  // rest again: the run then waits for it once more, having seen those three printed, however fast
  // the machine runs the program. Then the server goes away and Escape is pressed.
  ASSERT_TRUE(cups_.pause("Slow"));
  enum class Step { Held, Printing, HeldAgain, Away } step = Step::Held;
  const auto cancel = std::make_unique<printingtest::CancelLater>(
      [&] {
        switch (step) {
          case Step::Held:
            if (printingtest::abortBoxSaysWaiting() && cups_.resume("Slow")) step = Step::Printing;
            return false;
          case Step::Printing:
            if (printedFiles().size() >= 3 && cups_.pause("Slow")) step = Step::HeldAgain;
            return false;
          case Step::HeldAgain:
            if (printingtest::abortBoxSaysWaiting()) {
              *away = true;
              step = Step::Away;
            }
            return false;
          case Step::Away: return printingtest::abortBoxSaysWaiting("Waiting for the server . .");
        }
        return false;
      },
      printingtest::CancelLater::How::Escape);
  print(t, 300, {}, true);
  ASSERT_TRUE(cancel->done());
  std::set<long> printedThen;
  for (const std::string& file : printedFiles()) printedThen.merge(numbersOn(file));
  const std::string message = seam::boxes().back().text;
  const std::string start = "Printing was cancelled, but the print server of the printer Slow does not answer. It had "
                            "printed ";
  ASSERT_EQ(message.rfind(start, 0), 0u) << message;
  const std::size_t handed = message.find(", and been handed ");
  ASSERT_NE(handed, std::string::npos) << message;
  EXPECT_NE(message.find(", which will be withdrawn once it answers, while the program stays open"), std::string::npos)
      << message;
  const std::set<long> printed = namedNumbers(message.substr(0, handed)), withdrawn = namedNumbers(message.substr(handed));
  EXPECT_FALSE(printed.empty()) << message;
  EXPECT_FALSE(withdrawn.empty()) << message;
  for (long n : printed) EXPECT_EQ(printedThen.count(n), 1u) << n << " named as printed: " << message;

  seam::answerBox(BOXREPLYCANCEL);
  shell->FILEEXIT();
  designertest::flushEvents();
  ASSERT_FALSE(shell.isNull());
  EXPECT_EQ(namedNumbers(seam::boxes().back().text), withdrawn) << seam::boxes().back().text;

  *away = false;
  EXPECT_TRUE(waitForLateWithdrawals()) << "the server was never asked again";
  ASSERT_TRUE(cups_.resume("Slow"));
  ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
  std::set<long> named = printed;
  named.merge(std::set<long>(withdrawn));
  for (const std::string& file : printedFiles())
    for (long n : numbersOn(file)) EXPECT_EQ(named.count(n), 1u) << n << " printed but not named: " << message;
}
