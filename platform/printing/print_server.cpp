#include "platform/printing/print_server.h"

#include <QFile>
#include <QThread>

#include <cstring>
#include <poll.h>
#include <strings.h>

#include <algorithm>
#include <utility>

namespace platform::printing {
namespace {

using Clock = PrintServer::Clock;
using Reply = PrintServer::Reply;
using std::chrono::milliseconds;

// A connection is made within a second or not at all (a local server takes it at once).
constexpr int kConnectWithin = 1000;
// The box says that the run waits for the print server once the server has been silent this long.
constexpr milliseconds kShowAwayAfter{1000};
// A server that is away is asked again after these intervals, growing.
constexpr int kFirstAskAgainAfter = 250, kAskAgainAtLeastEvery = 2000;
// A server that refuses the credentials it is given asks again for a password; libcups asks the
// user every other time (it tries the last password once more). After this many refusals of one
// request the user is asked no more.
constexpr int kMostRefusedCredentials = 6;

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

int toMilliseconds(Clock::duration d) {
  return static_cast<int>(std::max<long long>(0, std::chrono::duration_cast<milliseconds>(d).count()));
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

}  // namespace

ipp_status_t forgetLastError(http_t* http) {
  cupsSendRequest(http, nullptr, "/", 0);
  return cupsLastError();
}

std::string lastErrorWords() {
  std::string s = cupsLastErrorString() != nullptr ? cupsLastErrorString() : "";
  while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
  return s;
}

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
    httpSetTimeout(http_, std::chrono::duration<double>(kWaitStep).count(), &PrintServer::onWait, this);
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
    return true;
  }
  // An idle connection with something to read was closed by the server (a reload closes every
  // idle one): it is made anew, rather than a request sent into the closed one. Made anew, the
  // connection keeps its credentials and its encryption.
  if (httpGetFd(http_) < 0 || (httpGetState(http_) == HTTP_STATE_WAITING && httpWait(http_, 0))) reconnect_ = true;
  return !reconnect_ || remake();
}

bool PrintServer::remake() {
  reconnect_ = true;
  if (httpReconnect2(http_, kConnectWithin, nullptr) != 0) return false;
  httpClearFields(http_);
  reconnect_ = false;
  return true;
}

bool PrintServer::spent(Clock::time_point now) const {
  return (silentSince_ && now - *silentSince_ >= patience_) || (until_ && now >= *until_);
}

bool PrintServer::gone() const { return spent(Clock::now()); }

int PrintServer::onWait(http_t*, void* self) { return static_cast<PrintServer*>(self)->waitOn() ? 1 : 0; }

bool PrintServer::waitOn() {
  if (gaveUp_ || pace_ == nullptr) return false;
  if (silentSince_ && Clock::now() - *silentSince_ >= kShowAwayAfter) pace_->show(Waiting::ForServer);
  if (!pace_->poll()) {
    gaveUp_ = ended_ = true;
    return false;
  }
  lastLook_ = Clock::now();
  if (spent(lastLook_)) return lastLook();
  return true;
}

bool PrintServer::answerWaiting() const {
  if (http_ == nullptr) return false;
  if (httpGetReady(http_) > 0) return true;
  // Not through libcups's own wait, which may write what it holds: this runs inside its waits.
  pollfd ready{httpGetFd(http_), POLLIN, 0};
  return ready.fd >= 0 && ::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0;
}

bool PrintServer::lastLook() {
  if (!lastLookTaken_ && answerWaiting()) {
    lastLookTaken_ = true;
    return true;
  }
  gaveUp_ = true;
  return false;
}

bool PrintServer::keepResponsive() {
  if (gaveUp_ || pace_ == nullptr) return !gaveUp_;
  const Clock::time_point now = Clock::now();
  if (now - lastLook_ < kWaitStep) return true;
  lastLook_ = now;
  if (!pace_->poll()) gaveUp_ = ended_ = true;
  return !gaveUp_;
}

bool PrintServer::mayReadOn() {
  if (!keepResponsive()) return false;
  if (pace_ != nullptr && spent(Clock::now()) && !answerWaiting()) gaveUp_ = true;
  return !gaveUp_;
}

ssize_t PrintServer::readFromServer(void* self, ipp_uchar_t* buffer, std::size_t wanted) {
  auto* server = static_cast<PrintServer*>(self);
  std::size_t got = 0;
  while (got < wanted) {
    if (server->chunkAt_ == server->chunkEnd_) {
      // The answer comes a chunk at a time, each wait for the next letting events through. Its
      // bytes are not the server heard from: only the whole answer is.
      if (!server->mayReadOn()) break;
      const ssize_t n = httpRead2(server->http_, server->chunk_.data(), server->chunk_.size());
      if (n <= 0) break;
      server->chunkAt_ = 0;
      server->chunkEnd_ = static_cast<std::size_t>(n);
      server->answerBytes_ += static_cast<std::size_t>(n);
      if (server->answerBytes_ > kLongestAnswer) {
        server->tooLong_ = true;
        break;
      }
    }
    const std::size_t n = std::min(wanted - got, server->chunkEnd_ - server->chunkAt_);
    std::memcpy(buffer + got, server->chunk_.data() + server->chunkAt_, n);
    server->chunkAt_ += n;
    got += n;
  }
  return static_cast<ssize_t>(got);
}

PrintServer::Reply PrintServer::readAnswer() {
  Reply result;
  result.reached = true;
  answerBytes_ = 0;
  chunkAt_ = chunkEnd_ = 0;
  tooLong_ = false;
  ipp_t* response = ippNew();
  if (ippReadIO(this, &PrintServer::readFromServer, 1, nullptr, response) != IPP_STATE_DATA) {
    ippDelete(response);
    reconnect_ = true;
    if (tooLong_) return troubled(result, Reply::Trouble::TooLong);
    // The connection broke or fell silent while the answer came: the server is away. An answer
    // that came whole but is no IPP is the server's fault.
    if (gaveUp_ || httpError(http_) != 0) return result;
    return troubled(result, Reply::Trouble::Unreadable);
  }
  result.kind = Reply::Kind::Answered;
  result.response.reset(response, ippDelete);
  result.status = ippGetStatusCode(response);
  ipp_attribute_t* text = ippFindAttribute(response, "status-message", IPP_TAG_TEXT);
  result.message = text != nullptr && ippGetString(text, 0, nullptr) != nullptr ? ippGetString(text, 0, nullptr)
                                                                              : ippErrorString(result.status);
  // Whatever follows the IPP answer in its body is not read: the connection is made anew instead.
  // The end of a chunked answer that came with it is read, so the connection goes on.
  if (chunkAt_ != chunkEnd_) {
    reconnect_ = true;
  } else if (httpGetState(http_) != HTTP_STATE_WAITING) {
    char rest[256];
    if (!httpWait(http_, 0) || httpRead2(http_, rest, sizeof rest) != 0 || httpGetState(http_) != HTTP_STATE_WAITING)
      reconnect_ = true;
  }
  if (!strcasecmp(httpGetField(http_, HTTP_FIELD_CONNECTION), "close")) reconnect_ = true;
  return result;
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
  int refusedCredentials = 0;
  bool upgraded = false;
  for (;;) {
    // libcups answers a server that asks for a password or for encryption before the request is
    // whole itself, and sends the request again.
    const ipp_status_t noError = forgetLastError(http_);
    const std::string credentials = authString(http_);
    http_status_t status = cupsSendRequest(http_, request, resource.c_str(), length);
    // Credentials given on the way (the server asked, and the user may have typed a password for
    // as long as it took): the server was heard from then.
    if (authString(http_) != credentials) heard();
    if (status == HTTP_STATUS_SERVICE_UNAVAILABLE) {
      const ipp_status_t why = cupsLastError();
      if (why == IPP_STATUS_ERROR_CUPS_UPGRADE_REQUIRED || why == IPP_STATUS_ERROR_CUPS_PKI)
        return troubled(result, Reply::Trouble::NoEncryption, lastErrorWords());
      // libcups tells a connection that failed before the request went out by an error of its
      // own; the server's own 503, as early as it came, leaves none: the server is busy.
      if (why != noError || httpGetStatus(http_) != HTTP_STATUS_SERVICE_UNAVAILABLE) return result;
      reconnect_ = true;
      result.kind = Reply::Kind::Answered;
      result.status = fromHttp(status);
      result.message = httpStatus(status);
      return result;
    }
    if (status == HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED) return troubled(result, Reply::Trouble::NoPassword);
    result.reached = true;
    if (status == HTTP_STATUS_CONTINUE && !file.empty() && ippGetState(request) == IPP_STATE_DATA) {
      document.seek(0);
      char buffer[32768];
      qint64 read = 0;
      while (status == HTTP_STATUS_CONTINUE && (read = document.read(buffer, sizeof buffer)) > 0) {
        status = cupsWriteRequestData(http_, buffer, static_cast<std::size_t>(read));
        if (status != HTTP_STATUS_CONTINUE) break;
        heard();  // the server takes the document
        if (!keepResponsive()) return result;
      }
    }
    // The rest of the answer's head, after any interim "100 Continue". A final answer that came
    // before that (a server may skip it when it has its answer at once) has had its first line read.
    if (status == HTTP_STATUS_CONTINUE || status == HTTP_STATUS_OK) {
      do status = httpUpdate(http_);
      while (status == HTTP_STATUS_CONTINUE && httpGetState(http_) != HTTP_STATE_WAITING);
    }
    if (status == HTTP_STATUS_ERROR || status == HTTP_STATUS_CONTINUE) return result;  // no answer
    if (status == HTTP_STATUS_UNAUTHORIZED) {
      // As libcups answers it: the user's local credentials on the server's own socket, else the
      // password callback; then the request goes again on the connection made anew.
      reconnect_ = true;
      if (++refusedCredentials > kMostRefusedCredentials || cupsDoAuthentication(http_, "POST", resource.c_str()) != 0)
        return troubled(result, Reply::Trouble::NoPassword);
      heard();
      if (!remake()) {
        result.reached = false;  // refused, so not acted upon
        return result;
      }
      continue;
    }
    if (status == HTTP_STATUS_UPGRADE_REQUIRED) {
      // As libcups answers it: the connection is made anew and upgraded to TLS, and the request goes
      // again.
      reconnect_ = true;
      if (upgraded) return troubled(result, Reply::Trouble::NoEncryption, httpStatus(status));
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
    if (status != HTTP_STATUS_OK) {
      // An answer that is not IPP (a server error, a refusal before IPP): the server's words. What
      // it says after its head is not read; the connection is made anew.
      reconnect_ = true;
      result.kind = Reply::Kind::Answered;
      result.status = fromHttp(status);
      result.message = httpStatus(status);
      return result;
    }
    return readAnswer();
  }
}

PrintServer::Reply PrintServer::send(ipp_t* request, const std::string& resource, const std::string& file, Pace& pace) {
  const std::unique_ptr<ipp_t, void (*)(ipp_t*)> owned(request, ippDelete);
  if (pace.ended()) {
    Reply ended;
    ended.kind = Reply::Kind::Ended;
    return ended;
  }
  // The server's silence is counted from the request, unless it was silent already.
  if (!silentSince_) silentSince_ = Clock::now();
  pace_ = &pace;
  gaveUp_ = ended_ = lastLookTaken_ = false;
  lastLook_ = Clock::now();
  Reply reply;
  if (connect()) reply = exchange(request, resource, file);
  pace_ = nullptr;
  if (reply.kind == Reply::Kind::Answered) {
    // A busy server is waited for as one that is away.
    if (!reply.busy()) silentSince_.reset();
  } else {
    // The connection stands where the request left it: the next request makes it anew.
    reconnect_ = true;
    if (ended_) reply.kind = Reply::Kind::Ended;
  }
  return reply;
}

PrintServer::Reply PrintServer::ask(const std::function<ipp_t*()>& make, const std::string& resource,
                                    const std::string& file, Pace& pace, Repeat repeat,
                                    std::optional<Clock::time_point> until) {
  until_ = until;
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
