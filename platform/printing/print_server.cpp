#include "platform/printing/print_server.h"

#include <QFile>
#include <QThread>

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/printing/password_question.h"

namespace platform::printing {
namespace {

using Clock = PrintServer::Clock;
using Reply = PrintServer::Reply;
using std::chrono::milliseconds;

// A connection is made within a second or not at all (a local server takes it at once).
constexpr int kConnectWithin = 1000;
// A request with a document waits this long for "100 Continue" before the document goes, as
// libcups's request functions wait.
constexpr milliseconds kContinueWithin{1000};
// The box says that the run waits for the print server once the server has been silent this long.
constexpr milliseconds kShowAwayAfter{1000};
// A server that is away is asked again after these intervals, growing.
constexpr int kFirstAskAgainAfter = 250, kAskAgainAtLeastEvery = 2000;
// Credentials the server refused are not sent again. libcups offers the refused ones once or twice
// more (the same password, or the user's local credentials until it has tried them three times)
// before it turns to the password callback: its offers are asked for this many times at most
// until one is new.
constexpr int kMostRefusedCredentials = 4;

// What an HTTP status that is not an IPP answer says, as an IPP status.
ipp_status_t fromHttp(http_status_t status) {
  switch (status) {
    case HTTP_STATUS_UNAUTHORIZED:
    case HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED: return IPP_STATUS_ERROR_NOT_AUTHENTICATED;
    case HTTP_STATUS_FORBIDDEN: return IPP_STATUS_ERROR_FORBIDDEN;
    case HTTP_STATUS_NOT_FOUND: return IPP_STATUS_ERROR_NOT_FOUND;
    case HTTP_STATUS_BAD_REQUEST: return IPP_STATUS_ERROR_BAD_REQUEST;
    case HTTP_STATUS_REQUEST_TOO_LARGE: return IPP_STATUS_ERROR_REQUEST_VALUE;
    case HTTP_STATUS_NOT_IMPLEMENTED: return IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED;
    case HTTP_STATUS_NOT_SUPPORTED: return IPP_STATUS_ERROR_VERSION_NOT_SUPPORTED;
    case HTTP_STATUS_SERVICE_UNAVAILABLE: return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    default: return IPP_STATUS_ERROR_INTERNAL;
  }
}

// Whole milliseconds, rounded up: a wait until a time lasts until it has come.
int toMilliseconds(Clock::duration d) {
  return static_cast<int>(std::max<long long>(0, std::chrono::ceil<milliseconds>(d).count()));
}

std::string authString(http_t* http) {
  const char* text = httpGetAuthString(http);
  return text != nullptr ? text : "";
}

Reply troubled(Reply reply, Reply::Trouble trouble, std::string message = {}) {
  reply.kind = Reply::Kind::Answered;
  reply.trouble = trouble;
  reply.message = std::move(message);
  reply.response.reset();
  return reply;
}

// The thread's last libcups error is set back, so that what a request leaves there is its own:
// libcups tells a connection it could not upgrade to encryption only there (its request functions
// put an HTTP status's words over it). A request without a message fails at once, sending nothing,
// and leaves an error of its own.
void forgetLastError(http_t* http) { cupsSendRequest(http, nullptr, "/", 0); }

// The words of the thread's last libcups error, without the full stop a message puts after them.
std::string lastErrorWords() {
  std::string s = cupsLastErrorString() != nullptr ? cupsLastErrorString() : "";
  while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

bool Pace::poll() {
  if (ended_) return false;
  if (wait_ && !wait_(0, shown_)) ended_ = true;
  return !ended_;
}

bool Pace::pause(int milliseconds, Waiting what) {
  if (ended_) return false;
  shown_ = what;
  if (!wait_) {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
    return true;
  }
  if (!wait_(milliseconds, what)) ended_ = true;
  return !ended_;
}

void Pace::show(Waiting what) {
  if (shown_ == what) return;
  shown_ = what;
  poll();
}

PrintServer::PrintServer(std::chrono::milliseconds patience) : patience_(patience) {}

PrintServer::PrintServer(std::chrono::milliseconds patience, std::string server, int port,
                         http_encryption_t encryption, http_t* connection)
    : host_(std::move(server)), port_(port), encryption_(encryption), http_(connection), patience_(patience) {
  if (http_ != nullptr) {
    // Whoever had it may have left it anywhere in an exchange.
    httpSetTimeout(http_, std::chrono::duration<double>(kWaitStep).count(), &PrintServer::onWait, this);
    reader_.attach(httpGetFd(http_));
    reconnect_ = true;
  }
}

PrintServer::~PrintServer() {
  if (http_ != nullptr) httpClose(http_);
}

http_t* PrintServer::release() {
  http_t* http = http_;
  http_ = nullptr;
  return http;
}

bool PrintServer::connect() {
  if (http_ == nullptr) {
    http_ = host_.empty() ? httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                         kConnectWithin, nullptr)
                          : httpConnect2(host_.c_str(), port_, nullptr, AF_UNSPEC, encryption_, 1, kConnectWithin,
                                         nullptr);
    if (http_ == nullptr) return false;
    httpSetTimeout(http_, std::chrono::duration<double>(kWaitStep).count(), &PrintServer::onWait, this);
    reconnect_ = false;
    reader_.attach(httpGetFd(http_));
    return true;
  }
  // An idle connection with something to read was closed by the server (a reload closes every
  // idle one): it is made anew, rather than a request sent into the closed one. Made anew, the
  // connection keeps its credentials and its encryption.
  if (httpGetFd(http_) < 0) {
    reconnect_ = true;
  } else if (plain()) {
    pollfd ready{httpGetFd(http_), POLLIN, 0};
    if (reader_.leftOver() || ::poll(&ready, 1, 0) > 0) reconnect_ = true;
  } else if (httpGetState(http_) == HTTP_STATE_WAITING && httpWait(http_, 0)) {
    reconnect_ = true;
  }
  return !reconnect_ || remake();
}

bool PrintServer::remake() {
  reconnect_ = true;
  reader_.attach(-1);
  if (httpReconnect2(http_, kConnectWithin, nullptr) != 0) return false;
  httpClearFields(http_);
  reader_.attach(httpGetFd(http_));
  reconnect_ = false;
  return true;
}

bool PrintServer::spent(Clock::time_point now) const {
  return (silentSince_ && now - *silentSince_ >= patience_) || (until_ && now >= *until_);
}

bool PrintServer::gone() const { return spent(Clock::now()); }

void PrintServer::heard() {
  silentSince_ = Clock::now();
  request_.deadline = *silentSince_ + patience_;
  if (until_) request_.deadline = std::min(request_.deadline, *until_);
}

// --- The wait of a request ------------------------------------------------------------------------

bool PrintServer::goOn(bool more) {
  if (request_.gaveUp || request_.pace == nullptr) return false;
  const Clock::time_point now = Clock::now();
  if (now - request_.lastLook >= kWaitStep) {
    request_.lastLook = now;
    if (silentSince_ && now - *silentSince_ >= kShowAwayAfter) request_.pace->show(Waiting::ForServer);
    if (!request_.pace->poll()) request_.gaveUp = request_.ended = true;
  }
  // Past its deadline, a request reads what has come (an answer that came while events were let
  // through is read, however late), and never waits for more.
  if (!request_.gaveUp && now >= request_.deadline && !more) request_.gaveUp = true;
  return !request_.gaveUp;
}

int PrintServer::step(std::optional<Clock::time_point> until) const {
  const Clock::time_point now = Clock::now();
  Clock::duration wait = std::min<Clock::duration>(kWaitStep - (now - request_.lastLook), request_.deadline - now);
  if (until) wait = std::min(wait, *until - now);
  return std::min(toMilliseconds(wait), static_cast<int>(kWaitStep.count()));
}

int PrintServer::onWait(http_t*, void* self) { return static_cast<PrintServer*>(self)->waitOn() ? 1 : 0; }

bool PrintServer::waitOn() {
  if (request_.gaveUp || request_.pace == nullptr) return false;
  const bool more = answerWaiting();
  // An answer that comes while the request goes out stops it, to be read.
  if (request_.writing && more) {
    request_.answerFirst = true;
    return false;
  }
  // libcups has waited a whole step: events are let through now.
  request_.lastLook = Clock::now() - kWaitStep;
  return goOn(more) || fail(Fault::GivenUp);
}

bool PrintServer::answerWaiting() const {
  if (http_ == nullptr) return false;
  if (httpGetReady(http_) > 0 || (plain() && reader_.leftOver())) return true;
  // Not through libcups's own wait, which may write what it holds: this runs inside its waits.
  pollfd ready{httpGetFd(http_), POLLIN, 0};
  return ready.fd >= 0 && ::poll(&ready, 1, 0) > 0 && (ready.revents & (POLLIN | POLLHUP)) != 0;
}

// --- The heads of an answer -----------------------------------------------------------------------

PrintServer::Got PrintServer::nextHead(Head* head, std::optional<Clock::time_point> until) {
  if (!plain()) return nextHeadEncrypted(head, until);
  return reader_.head(head, until);
}

PrintServer::Got PrintServer::nextHeadEncrypted(Head* head, std::optional<Clock::time_point> until) {
  for (;;) {
    if (httpWait(http_, 0)) break;
    if (until && Clock::now() >= *until) return Got::NotYet;
    if (!goOn(false)) {
      fail(Fault::GivenUp);
      return Got::None;
    }
    pollfd ready{httpGetFd(http_), POLLIN, 0};
    ::poll(&ready, 1, step(until));
  }
  const http_status_t status = httpUpdate(http_);
  if (status == HTTP_STATUS_ERROR || (status == HTTP_STATUS_CONTINUE && httpGetState(http_) == HTTP_STATE_WAITING)) {
    fail(Fault::Lost);
    return Got::None;
  }
  // The budget of the answer's heads: libcups bounds each, and each counts at least as the shortest.
  if (++request_.heads > kLongestHead / AnswerReader::kShortestHead) {
    fail(Fault::TooLong);
    return Got::None;
  }
  *head = Head{};
  head->status = status;
  head->closes = !strcasecmp(httpGetField(http_, HTTP_FIELD_CONNECTION), "close");
  return Got::Whole;
}

// --- The body of an answer ------------------------------------------------------------------------

ssize_t PrintServer::readFromServer(void* self, ipp_uchar_t* buffer, std::size_t wanted) {
  auto* server = static_cast<PrintServer*>(self);
  std::size_t got = 0;
  while (got < wanted) {
    long long n = 0;
    if (server->plain()) {
      n = server->reader_.body(reinterpret_cast<char*>(buffer) + got, wanted - got);
    } else {
      // Its bytes are not the server heard from: only the whole answer is.
      if (!server->goOn(server->answerWaiting())) {
        server->fail(Fault::GivenUp);
        break;
      }
      n = httpRead2(server->http_, reinterpret_cast<char*>(buffer) + got, wanted - got);
      if (n > 0 && (server->request_.bodyBytes += static_cast<std::size_t>(n)) > kLongestAnswer) {
        server->fail(Fault::TooLong);
        break;
      }
    }
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

PrintServer::Reply PrintServer::readAnswer(const Head& head, int id) {
  Reply result;
  result.reached = true;
  if (plain() && !reader_.beginBody(head)) return failed(result);
  ipp_t* response = ippNew();
  if (ippReadIO(this, &PrintServer::readFromServer, 1, nullptr, response) != IPP_STATE_DATA) {
    ippDelete(response);
    // The connection broke or fell silent while the answer came: the server is away. An answer
    // that came whole but is no IPP is the server's fault.
    const Fault fault = plain() ? reader_.fault() : request_.fault;
    if (fault != Fault::None) return failed(result);
    if (!plain() && httpError(http_) != 0) return result;
    return troubled(result, Reply::Trouble::Unreadable);
  }
  // An answer to another request (an earlier one's, left on the connection by the server) or in a
  // version the program does not speak is not read as the answer: the server's fault, and the
  // connection is made anew.
  int minor = 0;
  const int major = ippGetVersion(response, &minor);
  const int answersTo = ippGetRequestId(response);
  if (major < 1 || major > 2 || answersTo != id) {
    ippDelete(response);
    return troubled(result, major < 1 || major > 2 ? Reply::Trouble::Unreadable : Reply::Trouble::NotTheRequests);
  }
  result.kind = Reply::Kind::Answered;
  result.response.reset(response, ippDelete);
  result.status = ippGetStatusCode(response);
  ipp_attribute_t* text = ippFindAttribute(response, "status-message", IPP_TAG_TEXT);
  result.message = text != nullptr && ippGetString(text, 0, nullptr) != nullptr ? ippGetString(text, 0, nullptr)
                                                                              : ippErrorString(result.status);
  // What follows the IPP answer in its body is read as far as it has come; should the body not end
  // there, the connection is made anew instead of waiting for it.
  bool goesOn = !head.closes;
  if (plain()) {
    goesOn = goesOn && reader_.finish();
  } else if (httpGetState(http_) != HTTP_STATE_WAITING) {
    char rest[256];
    goesOn = goesOn && httpWait(http_, 0) && httpRead2(http_, rest, sizeof rest) == 0 &&
             httpGetState(http_) == HTTP_STATE_WAITING;
  }
  if (goesOn) reconnect_ = false;
  return result;
}

// --- A request ------------------------------------------------------------------------------------

bool PrintServer::post(const std::string& resource, std::size_t length) {
  for (int tries = 0; tries < 2; ++tries) {
    if (tries > 0 && !remake()) return false;
    httpClearFields(http_);
    httpSetLength(http_, length);
    httpSetField(http_, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
    httpSetField(http_, HTTP_FIELD_AUTHORIZATION, authString(http_).c_str());
    httpSetExpect(http_, HTTP_STATUS_CONTINUE);
    request_.writing = true;
    const bool sent = httpPost(http_, resource.c_str()) == 0;
    request_.writing = false;
    if (sent) return true;
    if (request_.gaveUp || request_.answerFirst) return false;
  }
  return false;
}

bool PrintServer::sendDocument(QFile& document, Head* early, bool* whole) {
  *whole = false;
  // The server takes the document, the first time it goes out.
  const bool first = !documentOut_;
  document.seek(0);
  char buffer[32768];
  qint64 read = 0;
  while ((read = document.read(buffer, sizeof buffer)) > 0) {
    // An answer before the whole document: "100 Continue" late, or the server's answer.
    while (answerWaiting()) {
      if (nextHead(early, std::nullopt) != Got::Whole) return false;
      if (!early->interim()) return true;
    }
    request_.writing = true;
    const bool written = httpWrite2(http_, buffer, static_cast<std::size_t>(read)) == read;
    request_.writing = false;
    if (!written) {
      // Stopped by an answer that came meanwhile: the request cannot go on, the answer is read.
      if (!request_.answerFirst || request_.gaveUp) return false;
      do {
        if (nextHead(early, std::nullopt) != Got::Whole) return false;
      } while (early->interim());
      return true;
    }
    documentOut_ = true;
    if (first) heard();
    if (!goOn(false)) return fail(Fault::GivenUp);
  }
  *early = Head{};
  *whole = read == 0;
  return *whole;
}

PrintServer::Reply PrintServer::failed(Reply reply) const {
  switch (plain() && http_ != nullptr ? reader_.fault() : request_.fault) {
    case Fault::TooLong: return troubled(reply, Reply::Trouble::TooLong);
    case Fault::Unreadable: return troubled(reply, Reply::Trouble::Unreadable);
    // A closed connection is seen at once: in the middle of a head, it is the server's fault.
    case Fault::BrokenOff: return troubled(reply, Reply::Trouble::BrokenOff);
    default: return reply;
  }
}

PrintServer::Reply PrintServer::exchange(ipp_t* request, const std::string& resource, const std::string& file) {
  Reply result;
  QFile document(QString::fromStdString(file));
  if (!file.empty() && !document.open(QIODevice::ReadOnly)) {
    result.kind = Reply::Kind::Answered;
    result.status = IPP_STATUS_ERROR_NOT_FOUND;
    result.message = document.errorString().toStdString();
    return result;
  }
  const std::size_t length = ippLength(request) + static_cast<std::size_t>(file.empty() ? 0 : document.size());
  std::vector<std::string> refused;  // the credentials the server refused, as sent
  bool upgraded = false;
  for (;;) {
    if (!post(resource, length)) {
      reconnect_ = true;
      return result;
    }
    // Until its answer has been read whole, the connection stands in the middle of the request. Its
    // answer comes on the socket the request went out on (libcups makes the connection anew itself
    // after an answer that refused).
    reconnect_ = true;
    result.reached = true;
    reader_.attach(httpGetFd(http_));
    reader_.beginAnswer();
    request_.fault = Fault::None;
    request_.heads = request_.bodyBytes = 0;
    ippSetState(request, IPP_STATE_IDLE);
    ipp_state_t state = IPP_STATE_IDLE;
    request_.writing = true;
    while ((state = ippWrite(http_, request)) != IPP_STATE_DATA && state != IPP_STATE_ERROR) {
    }
    const bool requestOut = state == IPP_STATE_DATA && httpFlushWrite(http_) >= 0;
    request_.writing = false;
    Head head;
    if (!requestOut && !(request_.answerFirst && !request_.gaveUp)) return failed(result);
    bool whole = requestOut && file.empty();
    if (requestOut && !file.empty()) {
      // The document follows "100 Continue", or a second without an answer (a server may skip it):
      // unless the server answers first.
      switch (nextHead(&head, Clock::now() + kContinueWithin)) {
        case Got::None: return failed(result);
        case Got::NotYet: head = Head{}; break;
        case Got::Whole: break;
      }
      if ((head.status == 0 || head.interim()) && !sendDocument(document, &head, &whole)) return failed(result);
    }
    while (head.status == 0 || head.interim())
      if (nextHead(&head, std::nullopt) != Got::Whole) return failed(result);
    // libcups reads the head of an answer that asks for a password, left whole on the connection, to
    // answer it as it answers its own requests.
    if (head.status == HTTP_STATUS_UNAUTHORIZED && plain() && httpUpdate(http_) != HTTP_STATUS_UNAUTHORIZED)
      return failed(result);
    if (head.status == HTTP_STATUS_UNAUTHORIZED) {
      // As libcups answers it: the user's local credentials on the server's own socket, else the
      // password callback; then the request goes again on the connection made anew. The credentials
      // it carried (the connection's still) were refused: a password among them the callback gives
      // no more, and asks the user again.
      const std::string sent = authString(http_);
      if (!sent.empty()) refused.push_back(sent);
      const PasswordAsk ask(sent.starts_with("Basic ") || sent.starts_with("Digest "));
      bool fresh = false;
      for (int offers = 0; offers < kMostRefusedCredentials && !fresh; ++offers) {
        if (cupsDoAuthentication(http_, "POST", resource.c_str()) != 0) break;
        fresh = std::find(refused.begin(), refused.end(), authString(http_)) == refused.end();
      }
      if (!fresh) return troubled(result, Reply::Trouble::NoPassword);
      heard();
      if (!remake()) {
        result.reached = false;  // refused, so not acted upon
        return result;
      }
      continue;
    }
    if (head.status == HTTP_STATUS_UPGRADE_REQUIRED) {
      // As libcups answers it: the connection is made anew and upgraded to TLS, and the request goes
      // again.
      if (upgraded) return troubled(result, Reply::Trouble::NoEncryption, httpStatus(HTTP_STATUS_UPGRADE_REQUIRED));
      if (!remake()) {
        result.reached = false;
        return result;
      }
      forgetLastError(http_);
      if (httpEncryption(http_, HTTP_ENCRYPTION_REQUIRED) != 0) {
        reconnect_ = true;
        return troubled(result, Reply::Trouble::NoEncryption, lastErrorWords());
      }
      upgraded = true;
      continue;
    }
    if (head.status != HTTP_STATUS_OK) {
      // An answer that is not IPP (a server error, busy, a refusal before IPP): the server's words.
      // What it says after its head is not read; the connection is made anew.
      result.kind = Reply::Kind::Answered;
      result.status = fromHttp(static_cast<http_status_t>(head.status));
      result.message = httpStatus(static_cast<http_status_t>(head.status));
      return result;
    }
    Reply answer = readAnswer(head, ippGetRequestId(request));
    // An answer before the whole request leaves the request unfinished on the connection.
    if (!whole) reconnect_ = true;
    return answer.kind == Reply::Kind::Answered ? answer : failed(answer);
  }
}

PrintServer::Reply PrintServer::send(ipp_t* request, const std::string& resource, const std::string& file, Pace& pace) {
  const std::unique_ptr<ipp_t, void (*)(ipp_t*)> owned(request, ippDelete);
  if (pace.ended()) {
    Reply ended;
    ended.kind = Reply::Kind::Ended;
    return ended;
  }
  // The server's silence is counted from the request, unless it was silent already. Every request
  // waits at least a moment for its own answer (as long as libcups waits for "100 Continue"), and
  // one after a busy answer, which came whole, the whole patience.
  const Clock::time_point now = Clock::now();
  if (!silentSince_) silentSince_ = now;
  request_ = Underway{};
  request_.pace = &pace;
  request_.deadline = std::max(*silentSince_ + patience_, now + (lastBusy_ ? patience_ : kContinueWithin));
  if (until_) request_.deadline = std::min(request_.deadline, *until_);
  request_.lastLook = now;
  Reply reply;
  if (connect()) reply = exchange(request, resource, file);
  request_.pace = nullptr;
  lastBusy_ = reply.busy();
  if (reply.kind == Reply::Kind::Answered) {
    // A busy server is waited for as one that is away.
    if (!reply.busy()) silentSince_.reset();
  } else {
    // The connection stands where the request left it: the next request makes it anew.
    reconnect_ = true;
    if (request_.ended) reply.kind = Reply::Kind::Ended;
  }
  return reply;
}

PrintServer::Reply PrintServer::ask(const std::function<ipp_t*()>& make, const std::string& resource,
                                    const std::string& file, Pace& pace, Repeat repeat,
                                    std::optional<Clock::time_point> until) {
  until_ = until;
  documentOut_ = false;
  int after = kFirstAskAgainAfter;
  for (;;) {
    Reply reply = send(make(), resource, file, pace);
    if (reply.kind == Reply::Kind::Answered && !reply.busy()) {
      if (pace.shown() == Waiting::ForServer) pace.show(Waiting::Nothing);
      return reply;
    }
    const Clock::time_point now = Clock::now();
    if (reply.kind == Reply::Kind::Ended || spent(now)) return reply;
    // A busy server did not act on the request: it is asked again whatever the request.
    if (!reply.busy() && reply.reached && repeat == Repeat::UnlessReached) return reply;
    int wait = after;
    if (silentSince_) wait = std::min(wait, toMilliseconds(*silentSince_ + patience_ - now));
    if (until_) wait = std::min(wait, toMilliseconds(*until_ - now));
    const bool showAway = reply.busy() || (silentSince_ && now - *silentSince_ >= kShowAwayAfter);
    if (!pace.pause(wait, showAway ? Waiting::ForServer : pace.shown())) {
      reply.kind = Reply::Kind::Ended;
      return reply;
    }
    // The silence ran out while the request waited to be asked again.
    if (spent(Clock::now())) return reply;
    after = std::min(after * 2, kAskAgainAtLeastEvery);
  }
}

PrinterLook lookAtPrinters(Pace& pace, std::chrono::milliseconds patience) {
  PrinterLook look;
  PrintServer server(patience);
  const auto ask = [&](ipp_op_t operation) {
    PrintServer::Reply reply = server.ask(
        [operation] {
          ipp_t* request = ippNewRequest(operation);
          ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
          return request;
        },
        "/", {}, pace, PrintServer::Repeat::Always);
    // A server without queues, or without a default, says so by not finding any.
    if (reply.kind == Reply::Kind::Answered && reply.trouble == Reply::Trouble::None &&
        reply.status == IPP_STATUS_ERROR_NOT_FOUND) {
      reply.status = IPP_STATUS_OK;
      reply.response.reset();
    }
    return reply;
  };
  const auto names = [](const Reply& reply) {
    std::vector<std::string> found;
    ipp_t* response = reply.response.get();
    for (ipp_attribute_t* name = response != nullptr ? ippFindAttribute(response, "printer-name", IPP_TAG_NAME) : nullptr;
         name != nullptr; name = ippFindNextAttribute(response, "printer-name", IPP_TAG_NAME))
      if (const char* text = ippGetString(name, 0, nullptr); text != nullptr && *text != '\0') found.emplace_back(text);
    return found;
  };
  look.reply = ask(IPP_OP_CUPS_GET_PRINTERS);
  if (!look.reply.ok()) return look;
  look.printers = names(look.reply);
  if (look.printers.empty()) return look;
  look.reply = ask(IPP_OP_CUPS_GET_DEFAULT);
  if (const std::vector<std::string> named = names(look.reply); look.reply.ok() && !named.empty())
    look.defaultPrinter = named.front();
  return look;
}

}  // namespace platform::printing
