// The one exchange of the program with its print server: against a stand-in server on a socket of
// the test's own that answers as a busy print server may (the head of its answer at once, the body
// a moment later), and against a stand-in in front of a private cupsd that lets the heads of its
// answers trickle or never end, says it is busy for good, or asks for a password.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cups/cups.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/printing/late_withdrawal.h"
#include "platform/printing/print_server.h"
#include "platform/printing/queue_requests.h"
#include "tests/platform/gui/gui_fixture.h"
#include "tests/platform/printing/private_cups.h"
#include "tests/platform/printing/stand_in_server.h"

using namespace platform::printing;

namespace {

// Answers every IPP request with one completed job, number 7: the head of the answer as soon as
// the request is in, its body (to the request's id) `pause` milliseconds later.
class SlowBodiedServer {
 public:
  explicit SlowBodiedServer(int pause) : pause_(pause) {
    path_ = dir_.path().toStdString() + "/ipp.sock";
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path_.copy(address.sun_path, sizeof address.sun_path - 1);
    ready_ = listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(listener_, 4) == 0;
    accepting_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
    QObject::connect(accepting_.get(), &QSocketNotifier::activated, [this] { accept(); });
  }
  ~SlowBodiedServer() {
    reading_.reset();
    accepting_.reset();
    if (client_ >= 0) ::close(client_);
    if (listener_ >= 0) ::close(listener_);
  }
  bool ready() const { return ready_; }
  const std::string& path() const { return path_; }
  int requests() const { return requests_; }

 private:
  void accept() {
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    reading_.reset();
    if (client_ >= 0) ::close(client_);
    client_ = client;
    received_.clear();
    reading_ = std::make_unique<QSocketNotifier>(client_, QSocketNotifier::Read);
    QObject::connect(reading_.get(), &QSocketNotifier::activated, [this] { read(); });
  }
  void read() {
    char buffer[4096];
    const ssize_t got = ::read(client_, buffer, sizeof buffer);
    if (got <= 0) {
      reading_->setEnabled(false);
      return;
    }
    received_.append(buffer, got);
    const qsizetype headEnd = received_.indexOf("\r\n\r\n");
    if (headEnd < 0) return;
    const QByteArray head = received_.left(headEnd).toLower();
    const qsizetype at = head.indexOf("content-length:");
    const long length = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLong();
    if (received_.size() < headEnd + 4 + length) return;
    int id = 0;
    for (qsizetype i = headEnd + 8; i < headEnd + 12 && i < received_.size(); ++i)
      id = (id << 8) | static_cast<unsigned char>(received_[i]);
    received_.clear();
    ++requests_;
    const QByteArray body = answer(id);
    send("HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\n\r\n");
    QTimer::singleShot(pause_, [this, body] { send(body); });
  }
  void send(const QByteArray& bytes) {
    if (client_ >= 0) (void)::write(client_, bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
  static QByteArray answer(int id) {
    ipp_t* response = ippNew();
    ippSetVersion(response, 2, 0);
    ippSetStatusCode(response, IPP_STATUS_OK);
    ippSetRequestId(response, id);
    ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
    ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr, "en");
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 7);
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_COMPLETED);
    QByteArray bytes;
    ippWriteIO(
        &bytes,
        [](void* target, ipp_uchar_t* data, std::size_t size) -> ssize_t {
          static_cast<QByteArray*>(target)->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
          return static_cast<ssize_t>(size);
        },
        1, nullptr, response);
    ippDelete(response);
    return bytes;
  }

  int pause_;
  QTemporaryDir dir_;
  std::string path_;
  int listener_ = -1, client_ = -1;
  bool ready_ = false;
  std::unique_ptr<QSocketNotifier> accepting_, reading_;
  QByteArray received_;
  int requests_ = 0;
};

class PrintServerTest : public guitest::GuiTest {
 protected:
  void TearDown() override {
    cupsSetServer(nullptr);
    guitest::GuiTest::TearDown();
  }
};

}  // namespace

// A print server busy between the head of its answer and its body (as the server is while it ends
// an aborted job): the answer is read whole once the body comes, the window's events going on
// meanwhile, and the request is not taken for one the server never answered, nor sent again.
TEST_F(PrintServerTest, AnAnswerWhoseBodyComesLaterIsReadWhole) {
  SlowBodiedServer stand_in(400);
  ASSERT_TRUE(stand_in.ready());
  cupsSetServer(stand_in.path().c_str());
  PrintServer server(std::chrono::seconds(5));
  int waits = 0;
  const QueueWait wait = [&waits](int milliseconds, Waiting) {
    ++waits;
    QCoreApplication::processEvents();
    if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
    return true;
  };
  Pace pace(wait);
  const PrintServer::Reply reply = server.ask(
      [] {
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/printers/Q");
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", 7);
        return request;
      },
      "/", {}, pace, PrintServer::Repeat::Always);
  ASSERT_EQ(reply.kind, PrintServer::Reply::Kind::Answered);
  EXPECT_TRUE(reply.ok()) << reply.message;
  EXPECT_EQ(stand_in.requests(), 1);
  EXPECT_GE(waits, 2) << "the events waited while the server took its time";
  ipp_attribute_t* id = reply.response ? ippFindAttribute(reply.response.get(), "job-id", IPP_TAG_INTEGER) : nullptr;
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(ippGetInteger(id, 0), 7);
}

namespace {

using printingtest::StandInAction;
using printingtest::StandInRequest;
using printingtest::StandInServer;
using printingtest::heapInUse;
using printingtest::printerRequest;
using printingtest::statusAnswer;
using Reply = PrintServer::Reply;
using Clock = PrintServer::Clock;

ipp_t* printJob() {
  ipp_t* request = printerRequest(IPP_OP_PRINT_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "Tickets");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "application/octet-stream");
  return request;
}

std::string stringIn(const Reply& reply, const char* name) {
  ipp_attribute_t* a = reply.response ? ippFindAttribute(reply.response.get(), name, IPP_TAG_ZERO) : nullptr;
  const char* text = a != nullptr ? ippGetString(a, 0, nullptr) : nullptr;
  return text != nullptr ? text : "";
}

// The wait of a request's Pace, as the window's wait: lets the events through (and waits as long as
// asked), and keeps what each call said it waits for and how many bytes the stand-in had sent by
// then. Says to stop once `stopWhen` holds.
class Watch {
 public:
  Watch() = default;
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  QueueWait wait() {
    return [this](int milliseconds, Waiting what) {
      looks_.push_back(Look{bytes_->load(), milliseconds, what});
      QCoreApplication::processEvents();
      if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
      return !(stopWhen && stopWhen());
    };
  }
  // Counts a byte the stand-in sent.
  std::function<void()> counter() {
    return [bytes = bytes_] { ++*bytes; };
  }
  int bytes() const { return bytes_->load(); }
  int looks() const { return static_cast<int>(looks_.size()); }
  // The most bytes the stand-in sent between two looks at the events (or before the first, or after
  // the last).
  int mostBytesBetweenLooks() const {
    int most = 0, before = 0;
    for (const Look& look : looks_) {
      most = std::max(most, look.bytes - before);
      before = look.bytes;
    }
    return std::max(most, bytes() - before);
  }
  // What the first wait longer than a look said the request waits for.
  std::optional<Waiting> firstPause() const {
    for (const Look& look : looks_)
      if (look.milliseconds > 0) return look.what;
    return std::nullopt;
  }

  std::function<bool()> stopWhen;

 private:
  struct Look {
    int bytes;
    int milliseconds;
    Waiting what;
  };
  std::shared_ptr<std::atomic<int>> bytes_ = std::make_shared<std::atomic<int>>(0);
  std::vector<Look> looks_;
};

// A stand-in server in front of a private cupsd with a queue Q, the server libcups is set to use.
class Exchange : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    const std::string why = cups_.start();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(cups_.addQueue("Q")) << cups_.log();
    freshStandIn();
  }
  void TearDown() override {
    cupsSetPasswordCB2(nullptr, nullptr);
    cupsSetServer(nullptr);
    standIn_.reset();
    cups_.stop();
    guitest::GuiTest::TearDown();
  }
  void freshStandIn() {
    standIn_ = std::make_unique<StandInServer>(cups_.socket());
    ASSERT_TRUE(standIn_->ready());
    cupsSetServer(standIn_->address().c_str());
  }
  // The stand-in does `action` with every request of that operation, and passes the rest on.
  void answer(ipp_op_t operation, StandInAction action) {
    standIn_->script([operation, action](const StandInRequest& r) { return r.operation == operation ? action : StandInAction{}; });
  }
  std::string document(std::size_t bytes) {
    const std::string path = dir_.filePath("document").toStdString();
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'd');
    return path;
  }

  printingtest::PrivateCupsd cups_;
  std::unique_ptr<StandInServer> standIn_;
  QTemporaryDir dir_;
};

}  // namespace

// The head of an answer that trickles in a byte at a time, that never ends at a trickle, that never
// ends as fast as the program takes it, or that the user stops waiting for, and interim heads ("100
// Continue") that come for longer than the patience, at a trickle, as fast as the program takes
// them, or until the user stops waiting, on a request without a document and on one with its
// document: the events go on while it comes (the stand-in sends few bytes, or heads, between two
// looks at them, at its own pace, whatever the machine's load), a head that comes whole is read
// whole, one that never ends (or a flood of heads) is given up once the server has been silent for
// the patience (or at once, when longer than all the heads of an answer may be), the user's stop
// ends the request, and the request is sent once.
TEST_F(Exchange, AHeadThatTricklesLetsEventsThroughAndEndsWithinThePatience) {
  struct Request {
    const char* what;
    ipp_op_t operation;
    std::function<ipp_t*()> make;
    std::size_t document;
  };
  const Request requests[] = {
      {"a look at the printer", IPP_OP_GET_PRINTER_ATTRIBUTES,
       [] {
         ipp_t* request = printerRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
         ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
         return request;
       },
       0},
      {"a job and its document", IPP_OP_PRINT_JOB, printJob, 100000},
  };
  enum class Ends { Whole, AtThePatience, TooLong, Stopped };
  struct Case {
    const char* what;
    std::function<StandInAction(Watch&)> action;
    int trickleMs;  // the stand-in's pace
    Ends ends;
  };
  // The patience: a head that comes whole before it runs out (the whole answer trickles in a few
  // seconds), or one that never does.
  const std::chrono::milliseconds patience[] = {std::chrono::seconds(30), std::chrono::milliseconds(1500)};
  const Case cases[] = {
      {"trickling", [](Watch& w) { StandInAction a = StandInAction::trickle(5); a.sentByte = w.counter(); return a; }, 5,
       Ends::Whole},
      {"endless at a trickle", [](Watch& w) { return StandInAction::endlessHead(20, w.counter()); }, 20,
       Ends::AtThePatience},
      {"endless and fast", [](Watch&) { return StandInAction::endlessHead(0); }, 0, Ends::TooLong},
      {"endless, the user stops", [](Watch& w) { return StandInAction::endlessHead(20, w.counter()); }, 20,
       Ends::Stopped},
      {"interim heads at a trickle",
       [](Watch& w) {
         StandInAction a = StandInAction::interimFlood(20, 20000);
         a.sentByte = w.counter();
         return a;
       },
       20, Ends::AtThePatience},
      {"interim heads as fast as taken", [](Watch&) { return StandInAction::interimFlood(0, 20000); }, 0, Ends::TooLong},
      {"interim heads, the user stops",
       [](Watch& w) {
         StandInAction a = StandInAction::interimFlood(20, 20000);
         a.sentByte = w.counter();
         return a;
       },
       20, Ends::Stopped},
  };
  for (const Request& r : requests) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(r.what) + ", " + c.what);
      freshStandIn();
      Watch watch;
      if (c.ends == Ends::Stopped) watch.stopWhen = [&watch] { return watch.bytes() >= 40; };
      answer(r.operation, c.action(watch));
      const std::string file = r.document > 0 ? document(r.document) : std::string();
      PrintServer server(patience[c.ends == Ends::Whole ? 0 : 1]);
      const QueueWait wait = watch.wait();
      Pace pace(wait);
      QElapsedTimer asked;
      asked.start();
      const Reply reply = server.ask(r.make, "/printers/Q", file, pace, PrintServer::Repeat::UnlessReached);
      const qint64 took = asked.elapsed();
      EXPECT_EQ(standIn_->requests(r.operation), 1) << "the request was sent again";
      if (c.trickleMs > 0) {
        EXPECT_LE(watch.mostBytesBetweenLooks(), 400 / c.trickleMs) << "the events waited while the head came";
      }
      switch (c.ends) {
        case Ends::Whole:
          ASSERT_TRUE(reply.ok()) << reply.message;
          if (r.document == 0) {
            EXPECT_EQ(stringIn(reply, "printer-name"), "Q");
          } else {
            EXPECT_EQ(queue::jobIdIn(reply.response.get()) > 0, true);
          }
          break;
        case Ends::AtThePatience:
          EXPECT_EQ(reply.kind, Reply::Kind::Away);
          EXPECT_TRUE(reply.reached);
          EXPECT_GE(took, patience[1].count());
          EXPECT_LT(took, 4 * patience[1].count()) << "the request outlasted the patience";
          break;
        case Ends::TooLong:
          EXPECT_EQ(reply.kind, Reply::Kind::Answered);
          EXPECT_EQ(reply.trouble, Reply::Trouble::TooLong);
          break;
        case Ends::Stopped: EXPECT_EQ(reply.kind, Reply::Kind::Ended); break;
      }
    }
  }
}

// A server that says it is busy, for good, on a look at the queue, a new job and a document, with
// HTTP 503 (after the request, or at once, before "100 Continue") or the IPP busy statuses: it is
// asked again and again, the document sent again each time, the box saying at once that the run
// waits for the server; none of that is the server heard from, so the request ends once it has
// been silent for the patience, with its busy answer and its words.
TEST_F(Exchange, AServerBusyForGoodEndsTheRequestAtThePatience) {
  const auto patience = std::chrono::milliseconds(800);
  const queue::Asker asker{"Q", cupsUser(), ippPort()};
  struct Request {
    const char* what;
    ipp_op_t operation;
    std::function<ipp_t*()> make;
    const char* resource;
    bool document;
    PrintServer::Repeat repeat;
  };
  const Request requests[] = {
      {"Get-Jobs", IPP_OP_GET_JOBS, [&] { return queue::unfinishedJobsRequest(asker); }, "/", false,
       PrintServer::Repeat::Always},
      {"Create-Job", IPP_OP_CREATE_JOB, [&] { return queue::createJob(asker, "Tickets", 1, "na_letter_8.5x11in", queue::newMark()); },
       "/printers/Q", false, PrintServer::Repeat::UnlessReached},
      {"Send-Document", IPP_OP_SEND_DOCUMENT, [&] { return queue::sendDocument(asker, 1); }, "/printers/Q", true,
       PrintServer::Repeat::UnlessReached},
  };
  struct Case {
    const char* what;
    StandInAction action;
    std::string words;
  };
  const Case cases[] = {
      {"HTTP 503", StandInAction::answer(503), "Service Unavailable"},
      {"HTTP 503 before 100 Continue", StandInAction::answer(503, {}, {}, true), "Service Unavailable"},
      {"server-error-busy", StandInAction::answerIpp([] { return statusAnswer(IPP_STATUS_ERROR_BUSY); }),
       "server-error-busy"},
      {"server-error-service-unavailable",
       StandInAction::answerIpp([] { return statusAnswer(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE); }),
       "server-error-service-unavailable"},
  };
  const std::string file = document(70000);
  for (const Request& r : requests) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(r.what) + ", " + c.what);
      freshStandIn();
      answer(r.operation, c.action);
      PrintServer server(patience);
      Watch watch;
      const QueueWait wait = watch.wait();
      Pace pace(wait);
      QElapsedTimer asked;
      asked.start();
      const Reply reply = server.ask(r.make, r.resource, r.document ? file : std::string(), pace, r.repeat);
      EXPECT_TRUE(reply.busy()) << static_cast<int>(reply.kind) << " " << reply.message;
      EXPECT_EQ(reply.message, c.words);
      EXPECT_GE(asked.elapsed(), patience.count());
      EXPECT_GE(standIn_->requests(r.operation), 2) << "the busy server was not asked again";
      EXPECT_EQ(watch.firstPause(), Waiting::ForServer) << "the box did not say at once that the run waits";
    }
  }
}

// The program's own look at the print server's queues and default: what a server with queues,
// without any, stalled, asking for a password the user does not give, or refusing, gives it.
TEST_F(Exchange, TheProgramsOwnLookAtThePrintersSaysWhatTheServerDid) {
  ASSERT_TRUE(cups_.addQueue("R") && cups_.makeDefault("R")) << cups_.log();
  const auto patience = std::chrono::milliseconds(1500);
  struct Case {
    const char* what;
    std::function<void(StandInServer&)> serve;
    std::function<void(const PrinterLook&)> check;
  };
  const Case cases[] = {
      {"with queues", [](StandInServer&) {},
       [](const PrinterLook& look) {
         ASSERT_TRUE(look.reply.ok()) << look.reply.message;
         EXPECT_EQ(look.printers, (std::vector<std::string>{"Q", "R"}));
         EXPECT_EQ(look.defaultPrinter, "R");
       }},
      {"without queues",
       [](StandInServer& s) {
         s.script([](const StandInRequest& r) {
           return r.operation == IPP_OP_CUPS_GET_PRINTERS
                      ? StandInAction::answerIpp([] { return statusAnswer(IPP_STATUS_ERROR_NOT_FOUND); })
                      : StandInAction{};
         });
       },
       [](const PrinterLook& look) {
         EXPECT_TRUE(look.reply.ok()) << look.reply.message;
         EXPECT_TRUE(look.printers.empty());
         EXPECT_EQ(look.defaultPrinter, "");
       }},
      {"stalled", [](StandInServer& s) { s.script([](const StandInRequest&) { return StandInAction::of(StandInAction::Kind::Hang); }); },
       [](const PrinterLook& look) { EXPECT_EQ(look.reply.kind, Reply::Kind::Away); }},
      {"asking for a password, none given",
       [](StandInServer& s) { s.requireBasic(cupsUser(), "secret", {IPP_OP_CUPS_GET_PRINTERS}); },
       [](const PrinterLook& look) { EXPECT_EQ(look.reply.trouble, Reply::Trouble::NoPassword); }},
      {"refusing", [](StandInServer& s) { s.script([](const StandInRequest&) { return StandInAction::answer(403); }); },
       [](const PrinterLook& look) {
         EXPECT_EQ(look.reply.kind, Reply::Kind::Answered);
         EXPECT_EQ(look.reply.status, IPP_STATUS_ERROR_FORBIDDEN);
         EXPECT_EQ(look.reply.message, "Forbidden");
       }},
  };
  cupsSetPasswordCB2([](const char*, http_t*, const char*, const char*, void*) -> const char* { return nullptr; }, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshStandIn();
    c.serve(*standIn_);
    Watch watch;
    const QueueWait wait = watch.wait();
    Pace pace(wait);
    QElapsedTimer looked;
    looked.start();
    const PrinterLook look = lookAtPrinters(pace, patience);
    c.check(look);
    if (look.reply.kind == Reply::Kind::Away) {
      EXPECT_GE(looked.elapsed(), patience.count());
      EXPECT_GE(watch.looks(), 2) << "the events waited for the server";
    }
  }
}

// A server that asks for a password on every request, answered by a password callback that gives
// the passwords it is set in turn, repeating the last: a password the server refused is sent once,
// whether the callback gives another or the same again, and the look at the printers ends with the
// first that the server takes, or as refused once the callback has nothing new to give.
TEST_F(Exchange, APasswordTheServerRefusedIsNotSentAgain) {
  struct Case {
    const char* what;
    std::vector<const char*> passwords;  // the callback's answers, in turn, the last one for good
    bool answered;                       // the look ends with the server's printers
    int failedLogins;
  } cases[] = {
      {"the password", {"secret"}, true, 0},
      {"a wrong one, then the password", {"wrong", "secret"}, true, 1},
      {"the same wrong one each time", {"wrong"}, false, 1},
      {"two wrong ones, then the same again", {"wrong", "other"}, false, 2},
  };
  static std::vector<const char*> given;
  static std::size_t asked = 0;
  cupsSetPasswordCB2(
      [](const char*, http_t*, const char*, const char*, void*) -> const char* {
        return given[std::min(asked++, given.size() - 1)];
      },
      nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshStandIn();
    standIn_->requireBasic(cupsUser(), "secret");
    given = c.passwords;
    asked = 0;
    const QueueWait wait;
    Pace pace(wait);
    const PrinterLook look = lookAtPrinters(pace, std::chrono::seconds(5));
    EXPECT_EQ(look.reply.ok(), c.answered) << look.reply.message;
    if (c.answered) {
      EXPECT_EQ(look.printers, std::vector<std::string>{"Q"});
    } else {
      EXPECT_EQ(look.reply.trouble, Reply::Trouble::NoPassword);
    }
    EXPECT_EQ(standIn_->failedLogins(), c.failedLogins);
  }
}

namespace {

// Jobs of the run's and another program's on the paused queue Q, and a withdrawal that waits for
// the stand-in in front of the server.
class LateWithdrawals : public Exchange {
 protected:
  void SetUp() override {
    Exchange::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(cups_.pause("Q"));
  }
  void TearDown() override {
    endLateWithdrawals();
    Exchange::TearDown();
  }
  // A job made on the server's own socket, marked so, with a document: it waits in the paused queue.
  int job(const std::string& mark) {
    http_t* http = httpConnect2(cups_.socket().c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (http == nullptr) return 0;
    const queue::Asker asker{"Q", cupsUser(), ippPort()};
    ipp_t* made = cupsDoRequest(http, queue::createJob(asker, "Tickets", 1, "na_letter_8.5x11in", mark), "/printers/Q");
    const int id = queue::jobIdIn(made);
    ippDelete(made);
    if (id > 0) ippDelete(cupsDoFileRequest(http, queue::sendDocument(asker, id), "/printers/Q", document(1000).c_str()));
    httpClose(http);
    return id;
  }
  // The withdrawal of these jobs through the stand-in, each request waiting `patience` at most.
  LateWithdrawal withdrawal(const std::vector<std::pair<int, std::string>>& jobs, std::chrono::milliseconds patience) {
    LateWithdrawal w;
    w.server = "127.0.0.1";
    w.port = standIn_->port();
    w.encryption = HTTP_ENCRYPTION_NEVER;
    w.asker = queue::Asker{"Q", cupsUser(), standIn_->port()};
    for (const auto& [id, mark] : jobs) {
      w.marks.push_back(mark);
      w.known.emplace_back(id, mark);
    }
    w.patience = patience;
    return w;
  }
  ipp_jstate_t state(int id) const {
    const std::map<int, ipp_jstate_t> all = cups_.allJobs();
    const auto it = all.find(id);
    return it == all.end() ? IPP_JSTATE_CANCELED : it->second;
  }
  // Waits (at most 30 seconds) until `done` holds, sampling the heap meanwhile; TRUE once it does.
  bool waitUntil(const std::function<bool()>& done, std::size_t* mostHeap = nullptr) const {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
      if (mostHeap != nullptr) *mostHeap = std::max(*mostHeap, heapInUse());
      if (waited.elapsed() > 30000) return false;
      QThread::msleep(20);
    }
    return true;
  }
};

}  // namespace

// The withdrawal that waits for the server after the run, on its own thread, while the server lets
// its answers trickle, answers without end, answers 30 MB, stalls its connections, never ends the
// head of an answer, or says it is busy: each answer is given up within the patience, with bounded
// memory, and the server asked again over a new connection; the program's end is not held up by
// it; and once the server answers, the run's jobs are withdrawn, another program's left.
TEST_F(LateWithdrawals, AServerThatAnswersNothingWholeIsAskedAgainUntilItDoes) {
  const std::pair<const char*, StandInAction> cases[] = {
      {"trickling", StandInAction::trickle(100)},
      {"endless", StandInAction::flood()},
      {"30 MB", StandInAction::flood(30 << 20)},
      {"stalled", StandInAction::of(StandInAction::Kind::Hang)},
      {"an endless head", StandInAction::endlessHead(50)},
      {"HTTP 503", StandInAction::answer(503)},
      {"server-error-busy", StandInAction::answerIpp([] { return statusAnswer(IPP_STATUS_ERROR_BUSY); })},
  };
  for (const auto& [what, action] : cases) {
    SCOPED_TRACE(what);
    freshStandIn();
    cupsSetServer(cups_.socket().c_str());  // the test's own looks at the queue go straight to the server
    const std::string first = queue::newMark(), second = queue::newMark();
    const int one = job(first), two = job(second), others = job(queue::newMark());
    ASSERT_GT(one, 0);
    ASSERT_GT(two, 0);
    ASSERT_GT(others, 0);
    auto calm = std::make_shared<std::atomic<bool>>(false);
    standIn_->script([calm, action = action](const StandInRequest&) { return calm->load() ? StandInAction{} : action; });

    // The program ends while the withdrawal waits for the server: at once, whatever the server does.
    const auto patience = std::chrono::seconds(30);
    withdrawLater(withdrawal({{one, first}, {two, second}}, patience));
    ASSERT_TRUE(waitUntil([this] { return standIn_->requests(IPP_OP_GET_JOBS) >= 1; }));
    QThread::msleep(200);  // the stand-in's answer under way
    QElapsedTimer ending;
    ending.start();
    endLateWithdrawals();
    EXPECT_LT(ending.elapsed(), std::chrono::milliseconds(patience).count() / 2)
        << "the program's end waited for the server";
    EXPECT_EQ(lateWithdrawalsPending(), 0u);
    EXPECT_EQ(state(one), IPP_JSTATE_PENDING);

    // With a short patience, the server is asked again over a new connection, memory bounded;
    // calm, it is answered.
    const std::size_t before = heapInUse();
    std::size_t most = before;
    const int asked = standIn_->requests(IPP_OP_GET_JOBS);
    withdrawLater(withdrawal({{one, first}, {two, second}}, std::chrono::milliseconds(1000)));
    EXPECT_TRUE(waitUntil([&] { return standIn_->requests(IPP_OP_GET_JOBS) >= asked + 2; }, &most))
        << "the server was not asked again";
    EXPECT_LT(most, before + (std::size_t{8} << 20)) << "the answers took " << ((most - before) >> 10) << " kB";
    EXPECT_EQ(lateWithdrawalsPending(), 1u);
    *calm = true;
    EXPECT_TRUE(waitUntil([] { return lateWithdrawalsPending() == 0; })) << "the withdrawal never ended";
    EXPECT_EQ(state(one), IPP_JSTATE_CANCELED);
    EXPECT_EQ(state(two), IPP_JSTATE_CANCELED);
    EXPECT_EQ(state(others), IPP_JSTATE_PENDING);
  }
}
