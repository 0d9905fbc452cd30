#include "platform/printing/print_server.h"

#include <QFile>
#include <QThread>

#include <cstring>

#include <algorithm>

namespace platform::printing {
namespace {

using Clock = PrintServer::Clock;
using std::chrono::milliseconds;

// A connection is made within a second or not at all (a local server takes it at once).
constexpr int kConnectWithin = 1000;
// The box says that the run waits for the print server once the server has been away this long.
constexpr milliseconds kShowAwayAfter{1000};
// A server that is away is asked again after these intervals, growing.
constexpr int kFirstAskAgainAfter = 250, kAskAgainAtLeastEvery = 2000;

// A request that failed for want of the server itself, not for what it answered: it could not be
// reached, or the connection broke or was given up before an answer came.
bool serverAway(ipp_status_t status) {
  return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL;
}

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
    default: return IPP_STATUS_ERROR_INTERNAL;  // the connection broke, or the server failed
  }
}

int toMilliseconds(Clock::duration d) {
  return static_cast<int>(std::max<long long>(0, std::chrono::duration_cast<milliseconds>(d).count()));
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

PrintServer::~PrintServer() { disconnect(); }

bool PrintServer::connect() {
  // An idle connection with something to read was closed by the server (a reload closes every
  // idle one): a new one is made, rather than a request sent into the closed one.
  if (http_ != nullptr && httpWait(http_, 0)) disconnect();
  if (http_ != nullptr) return true;
  http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectWithin, nullptr);
  if (http_ == nullptr) return false;
  httpSetTimeout(http_, std::chrono::duration<double>(kWaitStep).count(), &PrintServer::onWait, this);
  return true;
}

void PrintServer::disconnect() {
  if (http_ != nullptr) httpClose(http_);
  http_ = nullptr;
}

bool PrintServer::spent(Clock::time_point now) const {
  return (awaySince_ && now - *awaySince_ >= patience_) || (until_ && now >= *until_);
}

bool PrintServer::gone() const { return spent(Clock::now()); }

int PrintServer::onWait(http_t*, void* self) { return static_cast<PrintServer*>(self)->waitOn() ? 1 : 0; }

bool PrintServer::waitOn() {
  if (gaveUp_ || pace_ == nullptr) return false;
  Clock::time_point now = Clock::now();
  // Called long after the last call, the request went on meanwhile (a long document going over):
  // the server answers, and its silence is counted from now.
  if (lastWait_ && now - *lastWait_ > 3 * kWaitStep) awaySince_.reset();
  if (!awaySince_) awaySince_ = now - kWaitStep;
  if (now - *awaySince_ >= kShowAwayAfter) pace_->show(Waiting::ForServer);
  if (!pace_->poll()) {
    gaveUp_ = ended_ = true;
    return false;
  }
  now = Clock::now();
  if (spent(now)) {
    gaveUp_ = true;
    return false;
  }
  lastWait_ = now;
  return true;
}

ssize_t PrintServer::IppBytes::read(void* self, ipp_uchar_t* buffer, std::size_t wanted) {
  auto* source = static_cast<IppBytes*>(self);
  const std::size_t n = std::min(wanted, source->bytes.size() - source->at);
  std::memcpy(buffer, source->bytes.data() + source->at, n);
  source->at += n;
  return static_cast<ssize_t>(n);
}

PrintServer::Reply PrintServer::exchange(ipp_t* request, const std::string& resource, const std::string& file) {
  Reply result;
  QFile document(QString::fromStdString(file));
  if (!file.empty() && !document.open(QIODevice::ReadOnly)) {
    result.status = IPP_STATUS_ERROR_NOT_FOUND;
    result.message = document.errorString().toStdString();
    return result;
  }
  const std::size_t length = ippLength(request) + static_cast<std::size_t>(file.empty() ? 0 : document.size());
  http_status_t status = cupsSendRequest(http_, request, resource.c_str(), length);
  if (status == HTTP_STATUS_CONTINUE && ippGetState(request) == IPP_STATE_DATA) {
    char buffer[32768];
    qint64 read = 0;
    while (!file.empty() && status == HTTP_STATUS_CONTINUE && (read = document.read(buffer, sizeof buffer)) > 0)
      status = cupsWriteRequestData(http_, buffer, static_cast<std::size_t>(read));
    // The head of the answer (begun already when the server answered as the document went over),
    // after any interim "100 Continue".
    if (status == HTTP_STATUS_CONTINUE || status == HTTP_STATUS_OK) {
      do status = httpUpdate(http_);
      while (status == HTTP_STATUS_CONTINUE && httpGetState(http_) != HTTP_STATE_WAITING);
    }
  }
  if (status != HTTP_STATUS_OK) {
    if (status != HTTP_STATUS_ERROR && status != HTTP_STATUS_CONTINUE) httpFlush(http_);
    result.status = fromHttp(status);
    result.message = httpStatus(status);
    return result;
  }
  // The answer is read whole before it is parsed, each wait for more of it letting events through:
  // a server may pause between an answer's head and its body.
  std::string body;
  char buffer[32768];
  const bool chunked = httpIsChunked(http_) != 0;
  ssize_t got = 1;
  while ((chunked || httpGetRemaining(http_) > 0) && (got = httpRead2(http_, buffer, sizeof buffer)) > 0)
    body.append(buffer, static_cast<std::size_t>(got));
  if (gaveUp_ || got < 0 || (chunked ? got != 0 : httpGetRemaining(http_) > 0)) return result;
  IppBytes source{body, 0};
  ipp_t* response = ippNew();
  if (ippReadIO(&source, &IppBytes::read, 1, nullptr, response) != IPP_STATE_DATA) {
    ippDelete(response);
    return result;
  }
  result.response.reset(response, ippDelete);
  result.status = ippGetStatusCode(response);
  ipp_attribute_t* words = ippFindAttribute(response, "status-message", IPP_TAG_TEXT);
  result.message = words != nullptr && ippGetString(words, 0, nullptr) != nullptr ? ippGetString(words, 0, nullptr)
                                                                              : ippErrorString(result.status);
  return result;
}

PrintServer::Reply PrintServer::send(ipp_t* request, const std::string& resource, const std::string& file, Pace& pace) {
  const std::unique_ptr<ipp_t, void (*)(ipp_t*)> owned(request, ippDelete);
  if (pace.ended()) {
    Reply ended;
    ended.kind = Reply::Kind::Ended;
    return ended;
  }
  if (!connect()) {
    if (!awaySince_) awaySince_ = Clock::now();
    return {};
  }
  pace_ = &pace;
  gaveUp_ = ended_ = false;
  lastWait_.reset();
  Reply reply = exchange(request, resource, file);
  pace_ = nullptr;
  // Whatever happened meanwhile, a server that answered stands by what it did. Without an answer:
  // the run was cancelled, the server is away, or it refused before IPP (forbidden, say), or the
  // document could not be read.
  if (reply.response) reply.kind = Reply::Kind::Answered;
  else if (ended_) reply.kind = Reply::Kind::Ended;
  else if (gaveUp_ || serverAway(reply.status)) reply.kind = Reply::Kind::Away;
  else reply.kind = Reply::Kind::Answered;
  if (reply.kind == Reply::Kind::Answered) {
    awaySince_.reset();
  } else {
    // The connection stands where the request left it: the next request makes a new one.
    disconnect();
    if (!awaySince_) awaySince_ = Clock::now();
  }
  return reply;
}

PrintServer::Reply PrintServer::ask(const std::function<ipp_t*()>& make, const std::string& resource,
                                    const std::string& file, Pace& pace, bool again,
                                    std::optional<Clock::time_point> until) {
  until_ = until;
  int after = kFirstAskAgainAfter;
  for (;;) {
    Reply reply = send(make(), resource, file, pace);
    if (reply.kind == Reply::Kind::Answered) {
      if (pace.shown() == Waiting::ForServer) pace.show(Waiting::Nothing);
      return reply;
    }
    const Clock::time_point now = Clock::now();
    if (reply.kind == Reply::Kind::Ended || !again || spent(now)) return reply;
    int wait = after;
    if (awaySince_) wait = std::min(wait, toMilliseconds(*awaySince_ + patience_ - now));
    if (until_) wait = std::min(wait, toMilliseconds(*until_ - now));
    const Waiting what = now - *awaySince_ >= kShowAwayAfter ? Waiting::ForServer : pace.shown();
    if (!pace.pause(wait, what)) {
      reply.kind = Reply::Kind::Ended;
      return reply;
    }
    after = std::min(after * 2, kAskAgainAtLeastEvery);
  }
}

}  // namespace platform::printing
