#include "platform/printing/print_server.h"

#include <QThread>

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
// reached, or the connection broke or was given up before an answer came. (A request that came
// back with no answer and no error is counted so too.)
bool serverAway(ipp_status_t status) {
  return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL;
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

PrintServer::Reply PrintServer::send(ipp_t* request, const std::string& resource, const std::string& file, Pace& pace) {
  Reply reply;
  if (pace.ended()) {
    ippDelete(request);
    reply.kind = Reply::Kind::Ended;
    return reply;
  }
  if (!connect()) {
    ippDelete(request);
    if (!awaySince_) awaySince_ = Clock::now();
    return reply;
  }
  pace_ = &pace;
  gaveUp_ = ended_ = false;
  lastWait_.reset();
  ipp_t* response = file.empty() ? cupsDoRequest(http_, request, resource.c_str())
                                 : cupsDoFileRequest(http_, request, resource.c_str(), file.c_str());
  const ipp_status_t status = cupsLastError();
  reply.message = cupsLastErrorString() != nullptr ? cupsLastErrorString() : "";
  pace_ = nullptr;
  if (response != nullptr) {
    // Whatever happened meanwhile, the server answered: what it did stands.
    reply.response.reset(response, ippDelete);
    reply.kind = Reply::Kind::Answered;
    reply.status = ippGetStatusCode(response);
  } else if (ended_) {
    reply.kind = Reply::Kind::Ended;
  } else if (gaveUp_ || serverAway(status) || status <= IPP_STATUS_OK_EVENTS_COMPLETE) {
    reply.kind = Reply::Kind::Away;
  } else {
    reply.kind = Reply::Kind::Answered;  // refused by the server before IPP (forbidden, say)
    reply.status = status;
  }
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
