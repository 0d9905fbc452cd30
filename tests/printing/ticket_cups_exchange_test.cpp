// Ticket runs whose print server says it is busy, for good, on one kind of the run's requests: the
// run does not wait for it past its patience, and ends with the server's words. Ticket runs whose
// print server breaks its answers to one kind of the run's requests: the run ends at once, says
// what the server did, and leaves no job of its own on the server.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/printing/stand_in_server.h"
#include "tests/printing/cups_fixture.h"

using namespace cupstest;

namespace {

// The run's print server is reached through a stand-in in front of the private daemon.
using TicketsOnABusyServer = TicketsBehindAStandIn;

}  // namespace

// A server busy for good on the run's new jobs, on its documents, or on its looks at the queue
// (answering the rest): the run ends once the server has been busy for the run's patience, the
// message giving the server's words.
TEST_F(TicketsOnABusyServer, ARunEndsAtItsPatienceWithTheServersWords) {
  patience_ = std::chrono::seconds(3);
  using Action = printingtest::StandInAction;
  struct Case {
    const char* what;
    std::vector<ipp_op_t> busy;
  } cases[] = {
      {"new jobs", {IPP_OP_CREATE_JOB}},
      {"documents", {IPP_OP_SEND_DOCUMENT}},
      {"looks at the queue", {IPP_OP_GET_JOBS, IPP_OP_GET_JOB_ATTRIBUTES}},
  };
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ipp_op_t> busy = c.busy;
    standIn_->script([busy](const printingtest::StandInRequest& r) {
      return std::find(busy.begin(), busy.end(), r.operation) != busy.end() ? Action::answer(503) : Action{};
    });
    const std::size_t shown = seam::boxes().size();
    QElapsedTimer ran;
    ran.start();
    print(t, 15, {}, true);
    EXPECT_GE(ran.elapsed(), 3000);
    ASSERT_EQ(seam::boxes().size(), shown + 1);
    const std::string message = seam::boxes().back().text;
    EXPECT_NE(message.find("Service Unavailable"), std::string::npos) << message;
    standIn_->script({});
    ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
  }
}

namespace {

// Runs whose print server breaks its answers to one kind of the run's requests: reached through the
// stand-in, which answers those as the test's table says and passes the rest on.
class TicketsOnAServerThatBreaksItsAnswers : public TicketsBehindAStandIn {
 protected:
  using Action = printingtest::StandInAction;
  using Request = printingtest::StandInRequest;

  // An answer the server breaks, as the stand-in sends it (with `forwardFirst`, once the server has
  // acted on the request), and what the message says the server did.
  struct Fault {
    const char* what;
    std::function<Action(bool forwardFirst)> action;
    std::string words;  // after "The print server of the printer Slow" or "its print server"
  };
  // A kind of the run's requests, which of them gets the broken answer, and what the user then sees.
  struct Kind {
    const char* what;
    ipp_op_t operation;
    // The request gets the broken answer (`nth` counts those of its operation in this run).
    std::function<bool(const Request&, int nth)> broken;
    bool forwardFirst;  // the server acts on the request before its answer breaks
    // The message once the answer broke, `words` said; "" for none (the run prints).
    std::function<std::string(const std::string& words)> message;
    std::size_t sheets;  // the sheets the printer prints
  };

  // Prints 15 tickets (5 sheets); the message the run ends with, "" for none.
  std::string printTold(TICKETS* t) {
    print(t, 15, {}, true);
    const std::string told = seam::pending() == 0 ? seam::boxes().back().text : std::string();
    seam::reset();  // the answer no message took
    return told;
  }
  static std::string failed(const std::string& words, const std::string& handed) {
    return "The tickets could not be printed.\nThe print server of the printer Slow" + words +
           ".\nBefore that, the printer Slow was handed " + handed + ", which have printed or may still print.";
  }
  // The same IPP answer under another request id, or another version.
  static std::string withRequestId(std::string ipp, int id) {
    for (int i = 0; i < 4 && ipp.size() >= 8; ++i) ipp[4 + i] = static_cast<char>((id >> (24 - 8 * i)) & 0xff);
    return ipp;
  }
  static int requestIdOf(const std::string& ipp) {
    int id = 0;
    for (int i = 0; i < 4 && ipp.size() >= 8; ++i) id = (id << 8) | static_cast<unsigned char>(ipp[4 + i]);
    return id;
  }
  static std::string withVersion(std::string ipp, int major, int minor) {
    if (ipp.size() >= 2) ipp[0] = static_cast<char>(major), ipp[1] = static_cast<char>(minor);
    return ipp;
  }
  // An HTTP answer carrying that body, with these further header lines.
  static std::string httpAnswer(const std::string& body, const std::string& lines = {}) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n" + lines + "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  // The broken answers of the table, each on every kind of request.
  static std::vector<Fault> faults() {
    const std::string brokenOff = " closed the connection in the middle of its answer";
    const std::string tooLong = " sent an answer far longer than any the program asks for";
    const std::string unreadable = " sent an answer that could not be read";
    const std::string another = " sent an answer to another request";
    const auto raw = [](std::function<std::string(const std::string&)> frame, bool reset = false) {
      return [frame, reset](bool forwardFirst) { return Action::raw(frame, forwardFirst, reset); };
    };
    const auto cut = [](const std::string&) { return std::string("HTTP/1.1 200 OK\r\nContent-Type: applica"); };
    return {
        {"its head cut off", raw(cut), brokenOff},
        {"its head cut off by a reset", raw(cut, true), brokenOff},
        {"interim heads without end",
         [](bool forwardFirst) { return Action::interimFlood(0, 40000, forwardFirst); }, tooLong},
        {"a head of 20 KB",
         raw([](const std::string& ipp) { return httpAnswer(ipp, "X-Padding: " + std::string(20000, 'p') + "\r\n"); }),
         tooLong},
        {"a head without end",
         [](bool forwardFirst) {
           Action a = Action::endlessHead(0);
           a.forwardFirst = forwardFirst;
           return a;
         },
         tooLong},
        {"another request's id",
         raw([](const std::string& ipp) { return httpAnswer(withRequestId(ipp, requestIdOf(ipp) - 1)); }), another},
        {"request id 0", raw([](const std::string& ipp) { return httpAnswer(withRequestId(ipp, 0)); }), another},
        {"IPP version 9.9", raw([](const std::string& ipp) { return httpAnswer(withVersion(ipp, 9, 9)); }), unreadable},
        {"IPP version 0.0", raw([](const std::string& ipp) { return httpAnswer(withVersion(ipp, 0, 0)); }), unreadable},
        {"a body that is no IPP", raw([](const std::string&) { return httpAnswer("<html>no IPP at all</html>"); }),
         unreadable},
        {"a body of 2 MB",
         [](bool forwardFirst) {
           Action a = Action::flood(2 << 20);
           a.forwardFirst = forwardFirst;
           return a;
         },
         tooLong},
    };
  }

  // Prints 15 tickets (5 sheets) with each fault of `faults` on the requests `kind` names: the run
  // ends well within its patience, the message says what the server did (or nothing is said), the
  // printer prints the sheets it should, and no job of the run is left on the server, held or
  // empty.
  void printThrough(const Kind& kind, const std::vector<Fault>& faultsTried) {
    patience_ = std::chrono::seconds(30);
    TICKETS* t = openSpringRaffle();
    ASSERT_NE(t, nullptr);
    for (const Fault& fault : faultsTried) {
      SCOPED_TRACE(std::string(kind.what) + ": " + fault.what);
      QDir(cups_.outFolder()).removeRecursively();
      QDir().mkpath(cups_.outFolder());
      QFile::setPermissions(cups_.outFolder(), QFileDevice::Permissions(0x7777));
      const int before = standIn_->requests(kind.operation);
      const Action action = fault.action(kind.forwardFirst);
      const auto broken = kind.broken;
      const ipp_op_t operation = kind.operation;
      standIn_->script([=](const Request& r) {
        return r.operation == operation && broken(r, r.nth - before) ? action : Action{};
      });
      QElapsedTimer ran;
      ran.start();
      const std::string told = printTold(t);
      const qint64 took = ran.elapsed();
      standIn_->script({});
      EXPECT_LT(took, 15000) << "the run waited for the server after it broke its answer";
      EXPECT_EQ(told, kind.message(fault.words));
      QElapsedTimer waited;
      waited.start();
      while (platform::printing::lateWithdrawalsPending() > 0 && waited.elapsed() < 30000) QThread::msleep(50);
      const bool idle = cups_.waitUntilIdle(30);
      EXPECT_TRUE(idle) << "a job of the run was left on the server";
      EXPECT_EQ(printedFiles().size(), kind.sheets);
      // A job the case left goes, so that the next case begins on an idle server and is held to its
      // own faults only.
      if (!idle) {
        ASSERT_TRUE(cups_.withdrawEveryJob()) << cups_.log();
      }
    }
  }
  // The run's second request of that operation gets the broken answer.
  static bool second(const Request&, int nth) { return nth == 2; }
};

}  // namespace

// The printer list, the run's new jobs, their documents, its look at a new job, and its last look at
// its jobs, each answered with a head cut off (closed or reset), interim heads without end, a head
// too long or without end, an answer to another request (its id, or 0) or in an IPP version the
// program does not speak, a body that is no IPP or far too long. The program does not wait for the
// server past what it sent: the run ends at once with the server's fault named (a look at a new job
// that is never answered whole only leaves the run without it), a job the server may have made for
// it is withdrawn, and the sheets that print are those named.
TEST_F(TicketsOnAServerThatBreaksItsAnswers, TheListOfPrinters) {
  printThrough({"the list of printers", IPP_OP_CUPS_GET_PRINTERS, [](const Request&, int) { return true; }, true,
                [](const std::string& words) {
                  return "The list of printers cannot be read: its print server" + words +
                         ". Choose a printer or a PDF file in the printer setup.";
                },
                0},
               faults());
}

TEST_F(TicketsOnAServerThatBreaksItsAnswers, ANewJob) {
  printThrough({"a new job", IPP_OP_CREATE_JOB, second, true,
                [](const std::string& words) { return failed(words, "1 sheet of the run's 5, numbers 0001, 0006, 0011"); },
                1},
               faults());
}

TEST_F(TicketsOnAServerThatBreaksItsAnswers, ADocument) {
  printThrough({"a document", IPP_OP_SEND_DOCUMENT, second, false,
                [](const std::string& words) { return failed(words, "1 sheet of the run's 5, numbers 0001, 0006, 0011"); },
                1},
               faults());
}

TEST_F(TicketsOnAServerThatBreaksItsAnswers, TheLookAtANewJob) {
  printThrough({"the look at a new job", IPP_OP_GET_JOB_ATTRIBUTES, [](const Request&, int) { return true; }, true,
                [](const std::string&) { return std::string(); }, 5},
               faults());
}

TEST_F(TicketsOnAServerThatBreaksItsAnswers, TheLastLookAtTheRunsJobs) {
  printThrough({"the last look at the run's jobs", IPP_OP_GET_JOBS,
                [](const Request& r, int) { return ippFindAttribute(r.message, "job-ids", IPP_TAG_INTEGER) != nullptr; },
                true,
                [](const std::string& words) { return failed(words, "5 sheets of the run's 5, numbers 0001 to 0015"); }, 5},
               faults());
}

// A new job whose answer frames its body wrongly (a chunk size below zero, past any number, with a
// space or "0x" in it, a chunk line of 2,000 characters; a length shorter than the answer, below
// zero, of 10^20, of 2,000,000,000, or two of them): the run ends saying so, and the job the server
// made is withdrawn, as one whose answer was lost.
TEST_F(TicketsOnAServerThatBreaksItsAnswers, ANewJobWhoseAnswerIsFramedWrongly) {
  const std::string unreadable = " sent an answer that could not be read";
  const auto chunked = [](std::function<std::string(const std::string& ipp)> size) {
    return [size](bool forwardFirst) {
      return Action::raw(
          [size](const std::string& ipp) {
            return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nTransfer-Encoding: chunked\r\n\r\n" + size(ipp) +
                   "\r\n" + ipp + "\r\n0\r\n\r\n";
          },
          forwardFirst);
    };
  };
  const auto lengths = [](std::function<std::string(const std::string& ipp)> lines) {
    return [lines](bool forwardFirst) {
      return Action::raw(
          [lines](const std::string& ipp) {
            return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n" + lines(ipp) + "\r\n" + ipp;
          },
          forwardFirst);
    };
  };
  const auto hex = [](std::size_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "%zx", n);
    return std::string(text);
  };
  const auto length = [](const std::string& value) { return "Content-Length: " + value + "\r\n"; };
  const std::vector<Fault> framings = {
      {"a chunk size below zero", chunked([&](const std::string& ipp) { return "-" + hex(ipp.size()); }), unreadable},
      {"a chunk size past any number", chunked([](const std::string&) { return std::string(24, 'f'); }), unreadable},
      {"a chunk size after a space", chunked([&](const std::string& ipp) { return " " + hex(ipp.size()); }), unreadable},
      {"a chunk size written 0x", chunked([&](const std::string& ipp) { return "0x" + hex(ipp.size()); }), unreadable},
      {"a chunk line of 2,000 characters",
       chunked([&](const std::string& ipp) { return hex(ipp.size()) + ";" + std::string(2000, 'x'); }), unreadable},
      {"a length shorter than the answer",
       lengths([&](const std::string& ipp) { return length(std::to_string(ipp.size() / 2)); }), unreadable},
      {"a length below zero", lengths([&](const std::string&) { return length("-5"); }), unreadable},
      {"a length of 10^20", lengths([&](const std::string&) { return length("100000000000000000000"); }), unreadable},
      {"a length of 2,000,000,000", lengths([&](const std::string&) { return length("2000000000"); }),
       " sent an answer far longer than any the program asks for"},
      {"two lengths",
       lengths([&](const std::string& ipp) {
         return length(std::to_string(ipp.size())) + length(std::to_string(ipp.size() + 7));
       }),
       unreadable},
  };
  printThrough({"a new job", IPP_OP_CREATE_JOB, second, true,
                [](const std::string& words) { return failed(words, "1 sheet of the run's 5, numbers 0001, 0006, 0011"); },
                1},
               framings);
}

// Every look at a new job stalls, or breaks off in its body, on a server that answers the rest: the
// run does not wait for it again sheet after sheet. It prints every sheet, once, within a few
// patiences of the first look, with no message.
TEST_F(TicketsOnAServerThatBreaksItsAnswers, LooksAtNewJobsThatNeverComeWholeCostOnePatience) {
  patience_ = std::chrono::seconds(4);
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  const std::pair<const char*, Action> cases[] = {
      {"stalled", Action::of(Action::Kind::Hang)},
      {"broken off in its body", Action::of(Action::Kind::ForwardBrokenOff)},
  };
  for (const auto& [what, action] : cases) {
    SCOPED_TRACE(what);
    QDir(cups_.outFolder()).removeRecursively();
    QDir().mkpath(cups_.outFolder());
    QFile::setPermissions(cups_.outFolder(), QFileDevice::Permissions(0x7777));
    const Action looks = action;
    standIn_->script([looks](const Request& r) { return r.operation == IPP_OP_GET_JOB_ATTRIBUTES ? looks : Action{}; });
    QElapsedTimer ran;
    ran.start();
    const std::string told = printTold(t);
    EXPECT_LT(ran.elapsed(), 3 * 4000) << "the run waited for each look at a new job";
    standIn_->script({});
    EXPECT_EQ(told, "");
    ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
    expectEveryNumberOnce(5, 15);
  }
}

// A print server that closes a connection it kept open without answering the next request on it,
// as one that closes idle connections may just as the request comes: twice (the program's own look
// at the printers, then the look of Qt Print Support, which reads their details), or every time. A
// look dropped once is taken again on a new connection, and the run prints on the default printer;
// one dropped every time is named for what it is.
TEST_F(TicketsOnAServerThatBreaksItsAnswers, KeptConnectionsClosedWithoutAnAnswer) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  const std::string dropped = "The list of printers cannot be read: its print server " + standIn_->address() +
                              " closed the connection without answering while its printers were looked at.";
  const std::pair<int, std::string> cases[] = {{2, ""}, {-1, dropped}};
  for (const auto& [drops, message] : cases) {
    SCOPED_TRACE(drops);
    standIn_->dropRequestsOnKeptConnections(drops);
    const int jobs = standIn_->requests(IPP_OP_CREATE_JOB);
    const std::string told = printTold(t);
    standIn_->dropRequestsOnKeptConnections(0);
    EXPECT_EQ(told, message);
    if (message.empty()) {
      ASSERT_NE(device_, nullptr);
      EXPECT_EQ(device_->PRINTERNAME(), "Slow") << "the run printed on another printer than the default";
      ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
      expectEveryNumberOnce(5, 15);
    } else {
      EXPECT_EQ(standIn_->requests(IPP_OP_CREATE_JOB), jobs) << "a sheet went to the printer";
    }
  }
}
