// The stand-in print server in front of the private cupsd, asked with plain libcups calls: what
// each of its actions gives the client, what it passes on, and that it stops at once whatever its
// clients are waiting for.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/platform/gui/gui_fixture.h"
#include "tests/platform/printing/private_cups.h"
#include "tests/platform/printing/stand_in_server.h"

using printingtest::StandInAction;
using printingtest::StandInRequest;
using printingtest::StandInServer;
using printingtest::printerRequest;
using Kind = StandInAction::Kind;

namespace {

const char* passwordOf(const char*, http_t*, const char*, const char*, void* password) {
  return static_cast<const char*>(password);
}

ipp_t* jobRequest(ipp_op_t operation, const char* name) {
  ipp_t* request = printerRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, name);
  return request;
}

std::string printerName(ipp_t* response) {
  ipp_attribute_t* name = response ? ippFindAttribute(response, "printer-name", IPP_TAG_NAME) : nullptr;
  const char* text = name ? ippGetString(name, 0, nullptr) : nullptr;
  return text ? text : "";
}

// A client that speaks HTTP by hand: sends one request and reads what comes back.
class RawClient {
 public:
  explicit RawClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  // Posts that IPP request, announcing `more` bytes of document it does not send.
  bool post(ipp_t* request, std::size_t more = 0) {
    const std::string body = printingtest::ippBytes(request);
    ippDelete(request);
    const std::string head = "POST /printers/Q HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/ipp\r\n"
                             "Expect: 100-continue\r\nContent-Length: " +
                             std::to_string(body.size() + more) + "\r\n\r\n";
    const std::string all = head + body;
    return ::send(fd_, all.data(), all.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(all.size());
  }
  // Reads until `bytes` came (or the connection ended); what came.
  std::string read(std::size_t bytes) {
    std::string got;
    char chunk[65536];
    while (got.size() < bytes) {
      const ssize_t n = ::recv(fd_, chunk, std::min(sizeof chunk, bytes - got.size()), 0);
      if (n <= 0) break;
      got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// A print server of the test's own on a Unix socket, in the cupsd's place: it answers every request
// with a successful IPP answer that names job 7, "100 Continue" and the head of the answer at once
// and its body only after `pause`, as a cupsd under load may send them.
class PausingServer {
 public:
  PausingServer(const std::string& path, std::chrono::milliseconds pause) : pause_(pause) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(listener_, 4) == 0)
      thread_ = std::thread([this] { serve(); });
  }
  ~PausingServer() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  bool ready() const { return thread_.joinable(); }

 private:
  // Waits up to a tick for something to read; FALSE once the server stops.
  bool wait(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (!stopping_)
      if (::poll(&p, 1, 50) > 0) return true;
    return false;
  }
  void serve() {
    while (wait(listener_)) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::string in;
      while (answer(client, in)) {
      }
      ::close(client);
    }
  }
  // Reads one request and answers it; FALSE when the client closed or the server stops.
  bool answer(int client, std::string& in) {
    std::size_t end;
    char chunk[4096];
    while ((end = in.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t n = wait(client) ? ::recv(client, chunk, sizeof chunk, 0) : 0;
      if (n <= 0) return false;
      in.append(chunk, static_cast<std::size_t>(n));
    }
    const std::string head = in.substr(0, end + 4);
    const auto length = head.find("Content-Length: ");
    const std::size_t bodyLength = length == std::string::npos ? 0 : std::stoul(head.substr(length + 16));
    if (head.find("Expect: 100-continue") != std::string::npos)
      ::send(client, "HTTP/1.1 100 Continue\r\n\r\n", 25, MSG_NOSIGNAL);
    while (in.size() < end + 4 + bodyLength) {
      const ssize_t n = wait(client) ? ::recv(client, chunk, sizeof chunk, 0) : 0;
      if (n <= 0) return false;
      in.append(chunk, static_cast<std::size_t>(n));
    }
    int requestId = 0;
    for (std::size_t i = 0; i < 4 && bodyLength >= 8; ++i)
      requestId = (requestId << 8) | static_cast<unsigned char>(in[end + 8 + i]);
    in.erase(0, end + 4 + bodyLength);

    ipp_t* made = printingtest::statusAnswer(IPP_STATUS_OK);
    ippSetRequestId(made, requestId);
    ippAddInteger(made, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 7);
    const std::string body = printingtest::ippBytes(made);
    ippDelete(made);
    const std::string answerHead = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\n\r\n";
    if (::send(client, answerHead.data(), answerHead.size(), MSG_NOSIGNAL) < 0) return false;
    std::this_thread::sleep_for(pause_);
    return ::send(client, body.data(), body.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(body.size());
  }

  std::chrono::milliseconds pause_;
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

class StandIn : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    const std::string why = cups_.start();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(cups_.addQueue("Q")) << cups_.log();
  }
  void TearDown() override {
    cupsSetPasswordCB2(nullptr, nullptr);
    cups_.stop();
    guitest::GuiTest::TearDown();
  }
  static http_t* connect(const StandInServer& server) {
    return httpConnect2("127.0.0.1", server.port(), nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
  }
  // A file of that many bytes in the test's folder.
  std::string document(std::size_t bytes) {
    const std::string path = dir_.filePath("document").toStdString();
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'd');
    return path;
  }

  printingtest::PrivateCupsd cups_;
  QTemporaryDir dir_;
};

}  // namespace

// Each action on a first request, then a plain request on the same connection, which the cupsd
// answers: the stand-in read the first one whole, whatever it answered.
TEST_F(StandIn, EachActionGivesTheClientWhatItSays) {
  const StandInAction ownAnswer = StandInAction::answerIpp([] {
    ipp_t* answer = ippNew();
    ippSetVersion(answer, 2, 0);
    ippSetStatusCode(answer, IPP_STATUS_ERROR_NOT_FOUND);
    ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 42);
    return answer;
  });
  struct Case {
    const char* what;
    StandInAction action;
    std::function<ipp_t*()> request;
    std::size_t document;  // bytes after the request
    std::function<void(ipp_t* response, http_status_t status)> check;
  };
  const auto attributes = [] { return printerRequest(IPP_OP_GET_PRINTER_ATTRIBUTES); };
  const auto printJob = [] {
    ipp_t* request = jobRequest(IPP_OP_PRINT_JOB, "Tickets");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "application/octet-stream");
    return request;
  };
  const std::vector<Case> cases = {
      {"forwarded", {}, attributes, 0,
       [](ipp_t* response, http_status_t status) {
         EXPECT_EQ(status, HTTP_STATUS_OK);
         EXPECT_EQ(printerName(response), "Q");
       }},
      {"answered 500 after the document", StandInAction::answer(500), printJob, 70000,
       [](ipp_t* response, http_status_t status) {
         EXPECT_EQ(status, HTTP_STATUS_SERVER_ERROR);
         EXPECT_EQ(response, nullptr);
       }},
      {"answered 403 before the document", StandInAction::answer(403, {}, {}, true), printJob, 70000,
       [](ipp_t* response, http_status_t status) {
         EXPECT_EQ(status, HTTP_STATUS_FORBIDDEN);
         EXPECT_EQ(response, nullptr);
       }},
      {"answered with its own IPP message", ownAnswer, attributes, 0,
       [](ipp_t* response, http_status_t status) {
         EXPECT_EQ(status, HTTP_STATUS_OK);
         ASSERT_NE(response, nullptr);
         EXPECT_EQ(ippGetStatusCode(response), IPP_STATUS_ERROR_NOT_FOUND);
         ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER);
         EXPECT_EQ(id ? ippGetInteger(id, 0) : 0, 42);
       }},
      {"flooded with 300000 bytes", StandInAction::flood(300000), attributes, 0,
       [](ipp_t* response, http_status_t status) {
         EXPECT_EQ(status, HTTP_STATUS_OK);
         ASSERT_NE(response, nullptr);
         EXPECT_EQ(ippLength(response), 300000u);
       }},
      {"dropped", StandInAction::of(Kind::Drop), attributes, 0,
       [](ipp_t* response, http_status_t status) {
         EXPECT_NE(status, HTTP_STATUS_OK);
         EXPECT_EQ(response, nullptr);
       }},
      {"forwarded, its answer broken off", StandInAction::of(Kind::ForwardBrokenOff), attributes, 0,
       [](ipp_t* response, http_status_t) { EXPECT_EQ(response, nullptr); }},
      {"forwarded, its answer trickling", StandInAction::trickle(1), attributes, 0,
       [](ipp_t* response, http_status_t status) {
         EXPECT_EQ(status, HTTP_STATUS_OK);
         EXPECT_EQ(printerName(response), "Q");
       }},
      {"forwarded, its answer dropped", StandInAction::forwardThenDrop([] { return true; }), printJob, 5000,
       [this](ipp_t* response, http_status_t status) {
         EXPECT_NE(status, HTTP_STATUS_OK);
         EXPECT_EQ(response, nullptr);
         EXPECT_EQ(cups_.waitForJobs(1).size(), 1) << "the cupsd printed the job all the same";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInServer server(cups_.socket());
    ASSERT_TRUE(server.ready());
    std::atomic<bool> first{true};
    server.script([&c, &first](const StandInRequest& request) {
      return request.method == "POST" && first.exchange(false) ? c.action : StandInAction{};
    });
    http_t* http = connect(server);
    ASSERT_NE(http, nullptr);
    ipp_t* response = c.document > 0 ? cupsDoFileRequest(http, c.request(), "/printers/Q", document(c.document).c_str())
                                     : cupsDoRequest(http, c.request(), "/printers/Q");
    c.check(response, httpGetStatus(http));
    ippDelete(response);

    ipp_t* next = cupsDoRequest(http, printerRequest(IPP_OP_GET_PRINTER_ATTRIBUTES), "/printers/Q");
    EXPECT_EQ(printerName(next), "Q") << "the next request on the connection";
    ippDelete(next);
    httpClose(http);
  }
}

// A job made and printed through the stand-in, the cupsd's policy of credentials stood in for: a
// request without them is refused and goes no further, the same with them reaches the queue.
TEST_F(StandIn, PassesAJobOnAndAsksForCredentialsWhereTold) {
  StandInServer server(cups_.socket());
  ASSERT_TRUE(server.ready());
  server.requireBasic(cupsUser(), "secret", {IPP_OP_CREATE_JOB});
  std::mutex seenMutex;
  std::vector<StandInRequest> seen;
  server.script([&](const StandInRequest& request) {
    std::lock_guard lock(seenMutex);
    seen.push_back(request);
    seen.back().message = nullptr;
    return StandInAction{};
  });
  http_t* http = connect(server);
  ASSERT_NE(http, nullptr);

  cupsSetPasswordCB2(passwordOf, nullptr);
  EXPECT_EQ(cupsDoRequest(http, jobRequest(IPP_OP_CREATE_JOB, "Tickets"), "/printers/Q"), nullptr);
  EXPECT_EQ(cupsLastError(), IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED) << cupsLastErrorString();
  EXPECT_EQ(server.unauthorized(), 1);

  cupsSetPasswordCB2(passwordOf, const_cast<char*>("secret"));
  ipp_t* created = cupsDoRequest(http, jobRequest(IPP_OP_CREATE_JOB, "Tickets"), "/printers/Q");
  ipp_attribute_t* id = created ? ippFindAttribute(created, "job-id", IPP_TAG_INTEGER) : nullptr;
  ASSERT_NE(id, nullptr) << cupsLastErrorString();
  const int job = ippGetInteger(id, 0);
  ipp_attribute_t* uri = ippFindAttribute(created, "job-uri", IPP_TAG_URI);
  EXPECT_NE(std::string(uri ? ippGetString(uri, 0, nullptr) : "").find(":" + std::to_string(server.port()) + "/jobs/"),
            std::string::npos)
      << "the job's URI leads back to the stand-in";
  ippDelete(created);
  // The document in chunks, of a length told at its end.
  ASSERT_EQ(cupsStartDocument(http, "Q", job, "Tickets", "application/octet-stream", 1), HTTP_STATUS_CONTINUE);
  const std::string part(25000, 'd');
  for (int i = 0; i < 4; ++i) ASSERT_EQ(cupsWriteRequestData(http, part.data(), part.size()), HTTP_STATUS_CONTINUE);
  EXPECT_EQ(cupsFinishDocument(http, "Q"), IPP_STATUS_OK) << cupsLastErrorString();
  httpClose(http);

  const QStringList jobs = cups_.waitForJobs(1);
  ASSERT_EQ(jobs.size(), 1) << cups_.log();
  EXPECT_EQ(QFileInfo(cups_.outFolder() + "/" + jobs[0]).size(), 100000);
  EXPECT_EQ(cups_.titleOf(jobs[0]), "Tickets\n");
  EXPECT_EQ(cups_.allJobs().size(), 1u) << "the refused request made no job";

  std::lock_guard lock(seenMutex);
  ASSERT_EQ(seen.size(), 2u) << "the script saw the refused requests";
  EXPECT_EQ(seen[0].operation, IPP_OP_CREATE_JOB);
  EXPECT_EQ(seen[0].jobName, "Tickets");
  EXPECT_EQ(seen[1].operation, IPP_OP_SEND_DOCUMENT);
  EXPECT_EQ(seen[1].headers.at("transfer-encoding"), "chunked");
  EXPECT_EQ(seen[1].jobId, job);
  EXPECT_EQ(seen[1].nth, 1);
}

// Destroyed while its clients wait for a hung request, for an answer it will not give, and read an
// endless answer and an endless head, the stand-in stops at once and each client sees its
// connection end.
TEST_F(StandIn, StopsAtOnceWhateverItsClientsWaitFor) {
  auto server = std::make_unique<StandInServer>(cups_.socket());
  ASSERT_TRUE(server->ready());
  server->script([](const StandInRequest& request) {
    switch (request.operation) {
      case IPP_OP_CREATE_JOB: return StandInAction::of(Kind::Hang);
      case IPP_OP_GET_JOBS: return StandInAction::flood();
      case IPP_OP_GET_JOB_ATTRIBUTES: return StandInAction::endlessHead(0);
      case IPP_OP_GET_PRINTER_ATTRIBUTES: return StandInAction::forwardThenDrop([] { return false; });
      default: return StandInAction{};
    }
  });
  const int port = server->port();
  std::atomic<bool> answered{false};
  std::thread waiting([port, &answered] {
    http_t* http = httpConnect2("127.0.0.1", port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
    ipp_t* response =
        http ? cupsDoRequest(http, printerRequest(IPP_OP_GET_PRINTER_ATTRIBUTES), "/printers/Q") : nullptr;
    answered = response != nullptr;
    ippDelete(response);
    httpClose(http);
  });
  RawClient hung(port);
  ASSERT_TRUE(hung.connected());
  ASSERT_TRUE(hung.post(printerRequest(IPP_OP_CREATE_JOB), 1000));  // a document announced, never sent
  RawClient flooded(port);
  ASSERT_TRUE(flooded.connected());
  ASSERT_TRUE(flooded.post(printerRequest(IPP_OP_GET_JOBS)));
  const std::string start = flooded.read(300000);
  EXPECT_EQ(start.rfind("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n", 0), 0u) << start.substr(0, 200);
  EXPECT_NE(start.find("Transfer-Encoding: chunked"), std::string::npos);
  EXPECT_EQ(start.size(), 300000u);
  RawClient headed(port);
  ASSERT_TRUE(headed.connected());
  ASSERT_TRUE(headed.post(printerRequest(IPP_OP_GET_JOB_ATTRIBUTES)));
  const std::string head = headed.read(300000);
  EXPECT_EQ(head.rfind("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n", 0), 0u) << head.substr(0, 200);
  EXPECT_EQ(head.find("\r\n\r\n", 25), std::string::npos) << "the head ended";
  EXPECT_EQ(head.size(), 300000u);
  QElapsedTimer waited;
  waited.start();
  while ((server->requests(IPP_OP_CREATE_JOB) < 1 || server->requests(IPP_OP_GET_PRINTER_ATTRIBUTES) < 1) &&
         waited.elapsed() < 30000)
    QThread::msleep(20);
  QThread::msleep(200);  // the lost answer on its way from the cupsd

  QElapsedTimer stopping;
  stopping.start();
  server.reset();
  EXPECT_LT(stopping.elapsed(), 5000);
  waiting.join();
  EXPECT_FALSE(answered);
  EXPECT_EQ(hung.read(1), "");
  EXPECT_LT(flooded.read(std::size_t{1} << 30).size(), std::size_t{1} << 30);
  EXPECT_LT(headed.read(std::size_t{1} << 30).size(), std::size_t{1} << 30);
}

// In front of a server that pauses for a second between the head of each answer and its body (a
// cupsd under load): the stand-in waits for the body and passes each answer on whole, the next
// request on the same connection too.
TEST_F(StandIn, PassesOnAnAnswerWhoseBodyComesLate) {
  const std::string socket = dir_.filePath("pausing.sock").toStdString();
  PausingServer pausing(socket, std::chrono::seconds(1));
  ASSERT_TRUE(pausing.ready());
  StandInServer server(socket);
  ASSERT_TRUE(server.ready());
  http_t* http = connect(server);
  ASSERT_NE(http, nullptr);
  for (const ipp_op_t operation : {IPP_OP_CREATE_JOB, IPP_OP_GET_JOB_ATTRIBUTES}) {
    SCOPED_TRACE(ippOpString(operation));
    ipp_t* response = cupsDoRequest(http, jobRequest(operation, "Tickets"), "/printers/Q");
    EXPECT_EQ(httpGetStatus(http), HTTP_STATUS_OK);
    ipp_attribute_t* id = response ? ippFindAttribute(response, "job-id", IPP_TAG_INTEGER) : nullptr;
    EXPECT_EQ(id ? ippGetInteger(id, 0) : 0, 7) << cupsLastErrorString();
    ippDelete(response);
  }
  httpClose(http);
}
