// Ticket runs whose print server does more than take the sheets: it asks who prints, stalls for
// good on a busy machine, or misses a Cancel while it stalls. What comes out of the queue, what
// is left in it and what the user is told are what the tests look at.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <cups/cups.h>

#include <QPointer>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <atomic>
#include <map>

#include "platform/printing/late_withdrawal.h"
#include "tests/platform/printing/stand_in_server.h"
#include "tests/printing/cancel_soon.h"
#include "tests/printing/cups_fixture.h"

using namespace cupstest;

namespace {

// The password callback of the tests: counts the times it is asked and gives the answers it is
// set, one a time (none once they run out: the user cancelled).
struct PasswordPrompt {
  static inline int asked = 0;
  static inline std::vector<std::string> answers;
  static const char* answer(const char*, http_t*, const char*, const char*, void*) {
    const std::size_t at = static_cast<std::size_t>(asked++);
    return at < answers.size() ? answers[at].c_str() : nullptr;
  }
  static void set(std::vector<std::string> given) {
    asked = 0;
    answers = std::move(given);
    cupsSetPasswordCB2(&PasswordPrompt::answer, nullptr);
  }
};

// A server whose policy asks who prints (Basic authentication on the job operations), as a
// site's does; the run reaches it over its own socket.
class TicketsOnAServerThatAsksWhoPrints : public TicketsOnASlowPrinter {
 protected:
  std::string serverPolicy() const override {
    return "  <Limit Create-Job Send-Document Print-Job>\n    AuthType Basic\n    Require valid-user\n  </Limit>";
  }
  void TearDown() override {
    PasswordPrompt::set({});
    TicketsOnASlowPrinter::TearDown();
  }
};

// Runs whose print server is reached over TCP through a stand-in that passes every request on to
// the private daemon, except where the test's script has it answer as a server may: an answer lost
// after the server acted, an HTTP answer that is not IPP, an IPP answer of its own, an endless
// answer, none at all.
class TicketsThroughAStandIn : public TicketsOnASlowPrinter {
 protected:
  using Action = printingtest::StandInAction;
  using Request = printingtest::StandInRequest;

  void SetUp() override {
    TicketsOnASlowPrinter::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    standIn_ = std::make_unique<printingtest::StandInServer>(cups_.socket());
    ASSERT_TRUE(standIn_->ready());
    cupsSetServer(standIn_->address().c_str());
  }
  void TearDown() override {
    if (standIn_) cupsSetServer(cups_.socket().c_str());
    PasswordPrompt::set({});
    TicketsOnASlowPrinter::TearDown();
    standIn_.reset();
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

  std::unique_ptr<printingtest::StandInServer> standIn_;
};

// The heap in use, in bytes.
std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// An IPP answer of a Create-Job that went well, giving the job id `id` (none when negative).
ipp_t* jobMade(int id) {
  ipp_t* answer = ippNew();
  ippSetVersion(answer, 2, 0);
  ippSetStatusCode(answer, IPP_STATUS_OK);
  ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
  ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr, "en");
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
// message that says so.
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
            "the program asks for.");
  EXPECT_LT(longestGap, 1500) << "the window handled no events for " << longestGap << " ms";
  EXPECT_LT(most, refused + (std::size_t{4} << 20)) << "the answer took " << ((most - refused) >> 10) << " kB";
  EXPECT_TRUE(cups_.allJobs().empty());
}

// A server reached over TCP that asks for a password on job operations: the password callback
// (the desktop's dialog) is asked once, and the run prints every number once. A password it
// refuses, or none given, ends the run with a message that says so, nothing sent.
TEST_F(TicketsThroughAStandIn, AServerThatAsksForAPasswordIsGivenOneOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;  // the user's answers to the password dialog, in turn
    bool prints;
  } cases[] = {
      {"the password", {"secret"}, true},
      {"a wrong password, then cancelled", {"wrong"}, false},
      {"cancelled", {}, false},
  };
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  standIn_->requireBasic(cupsUser(), "secret", {IPP_OP_CREATE_JOB, IPP_OP_SEND_DOCUMENT});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t shown = seam::boxes().size();
    PasswordPrompt::set(c.answers);
    print(t, 9, {}, !c.prints);
    if (c.prints) {
      EXPECT_EQ(seam::boxes().size(), shown) << seam::boxes().back().text;
      EXPECT_EQ(PasswordPrompt::asked, 1);
      ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
      expectEveryNumberOnce(3, 9);
    } else {
      ASSERT_EQ(seam::boxes().size(), shown + 1);
      EXPECT_EQ(seam::boxes().back().text,
                "The tickets could not be printed.\nThe printer Slow needs a user name and password: none that its "
                "print server accepts was given.");
      EXPECT_EQ(PasswordPrompt::asked, static_cast<int>(c.answers.size()) + 1);
      EXPECT_EQ(cups_.allJobs().size(), 3u) << "a sheet went to the printer";  // the first case's
    }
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
