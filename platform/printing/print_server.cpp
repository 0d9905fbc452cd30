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
// While the head of an answer has begun to come and is not whole, the connection is looked at
// again this often (it has something to read all along, so a wait for more returns at once).
constexpr int kLookAtAHeadBegun = 10;
// The longest line of a chunked answer's framing (a chunk's length, a trailer's line).
constexpr std::size_t kLongestChunkLine = 1024;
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

// The length of the head at the start of these bytes (blank lines before it included), through the
// empty line that ends it; 0 while it is not whole. A line ends with a line feed; carriage returns
// count for nothing, as libcups reads lines.
std::size_t headLength(const char* bytes, std::size_t size) {
  bool begun = false;
  for (std::size_t at = 0; at < size;) {
    const char* end = static_cast<const char*>(std::memchr(bytes + at, '\n', size - at));
    if (end == nullptr) return 0;
    const std::size_t next = static_cast<std::size_t>(end - bytes) + 1;
    const bool blank = std::all_of(bytes + at, end, [](char c) { return c == '\r'; });
    at = next;
    if (!blank) begun = true;
    else if (begun) return at;
  }
  return 0;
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
    inAt_ = inEnd_ = 0;
    return true;
  }
  // An idle connection with something to read was closed by the server (a reload closes every
  // idle one): it is made anew, rather than a request sent into the closed one. Made anew, the
  // connection keeps its credentials and its encryption.
  if (httpGetFd(http_) < 0) {
    reconnect_ = true;
  } else if (plain()) {
    pollfd ready{httpGetFd(http_), POLLIN, 0};
    if (inAt_ != inEnd_ || ::poll(&ready, 1, 0) > 0) reconnect_ = true;
  } else if (httpGetState(http_) == HTTP_STATE_WAITING && httpWait(http_, 0)) {
    reconnect_ = true;
  }
  return !reconnect_ || remake();
}

bool PrintServer::remake() {
  reconnect_ = true;
  inAt_ = inEnd_ = 0;
  if (httpReconnect2(http_, kConnectWithin, nullptr) != 0) return false;
  httpClearFields(http_);
  reconnect_ = false;
  return true;
}

bool PrintServer::spent(Clock::time_point now) const {
  return (silentSince_ && now - *silentSince_ >= patience_) || (until_ && now >= *until_);
}

bool PrintServer::gone() const { return spent(Clock::now()); }

bool PrintServer::givenUp(Clock::time_point now) const {
  return (giveUpAt_ && now >= *giveUpAt_) || (until_ && now >= *until_);
}

int PrintServer::waitStep(std::optional<Clock::time_point> deadline) const {
  const Clock::time_point now = Clock::now();
  Clock::duration step = kWaitStep - (now - lastLook_);
  if (giveUpAt_) step = std::min(step, *giveUpAt_ - now);
  if (until_) step = std::min(step, *until_ - now);
  if (deadline) step = std::min(step, *deadline - now);
  return std::min(toMilliseconds(step), static_cast<int>(kWaitStep.count()));
}

int PrintServer::onWait(http_t*, void* self) { return static_cast<PrintServer*>(self)->waitOn() ? 1 : 0; }

bool PrintServer::waitOn() {
  if (gaveUp_ || pace_ == nullptr) return false;
  // An answer that comes while the request goes out stops it, to be read.
  if (writing_ && answerWaiting()) {
    answerFirst_ = true;
    return false;
  }
  lastLook_ = Clock::now() - kWaitStep;
  if (!keepResponsive()) return false;
  if (givenUp(lastLook_)) return lastLook();
  return true;
}

bool PrintServer::answerWaiting() const {
  if (http_ == nullptr) return false;
  if (inAt_ != inEnd_ || httpGetReady(http_) > 0) return true;
  // Not through libcups's own wait, which may write what it holds: this runs inside its waits.
  pollfd ready{httpGetFd(http_), POLLIN, 0};
  return ready.fd >= 0 && ::poll(&ready, 1, 0) > 0 && (ready.revents & (POLLIN | POLLHUP)) != 0;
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
  if (silentSince_ && now - *silentSince_ >= kShowAwayAfter) pace_->show(Waiting::ForServer);
  if (!pace_->poll()) gaveUp_ = ended_ = true;
  return !gaveUp_;
}

bool PrintServer::mayReadOn() {
  if (!keepResponsive()) return false;
  if (pace_ != nullptr && givenUp(Clock::now()) && !answerWaiting()) gaveUp_ = true;
  return !gaveUp_;
}

// --- The head of an answer ------------------------------------------------------------------------

PrintServer::HeadWait PrintServer::nextHead(Head* head, std::optional<Clock::time_point> deadline) {
  if (!plain()) return nextHeadEncrypted(head, deadline);
  const int fd = httpGetFd(http_);
  for (;;) {
    if (!keepResponsive()) return HeadWait::None;
    // What has come of the head is looked at where it lies, on the connection, until it is whole.
    const ssize_t n = ::recv(fd, peeked_.data(), peeked_.size(), MSG_PEEK | MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      closed_ = true;
      return HeadWait::None;
    }
    const std::size_t got = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (const std::size_t length = headLength(peeked_.data(), got); length > 0) return takeHead(head, length);
    if (got > kLongestHead) {
      trouble_ = Reply::Trouble::TooLong;
      return HeadWait::None;
    }
    const Clock::time_point now = Clock::now();
    if (got == 0 && deadline && now >= *deadline) return HeadWait::NotYet;
    // The look just taken was the last.
    if (givenUp(now)) {
      gaveUp_ = true;
      return HeadWait::None;
    }
    if (got == 0) {
      pollfd ready{fd, POLLIN, 0};
      ::poll(&ready, 1, waitStep(deadline));
    } else {
      // The connection has something to read until the head is whole: it is looked at again in a
      // moment.
      ::poll(nullptr, 0, std::min(waitStep(), kLookAtAHeadBegun));
    }
  }
}

PrintServer::HeadWait PrintServer::nextHeadEncrypted(Head* head, std::optional<Clock::time_point> deadline) {
  for (;;) {
    if (!keepResponsive()) return HeadWait::None;
    if (httpWait(http_, 0)) break;
    const Clock::time_point now = Clock::now();
    if (deadline && now >= *deadline) return HeadWait::NotYet;
    if (givenUp(now)) {
      gaveUp_ = true;
      return HeadWait::None;
    }
    pollfd ready{httpGetFd(http_), POLLIN, 0};
    ::poll(&ready, 1, waitStep(deadline));
  }
  const http_status_t status = httpUpdate(http_);
  if (status == HTTP_STATUS_ERROR || (status == HTTP_STATUS_CONTINUE && httpGetState(http_) == HTTP_STATE_WAITING)) {
    closed_ = true;
    return HeadWait::None;
  }
  head->status = status;
  head->closes = !strcasecmp(httpGetField(http_, HTTP_FIELD_CONNECTION), "close");
  return HeadWait::Whole;
}

PrintServer::HeadWait PrintServer::takeHead(Head* head, std::size_t length) {
  *head = Head{};
  const std::string_view bytes(peeked_.data(), length);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find('\n', at);
    std::string line;
    for (const char c : bytes.substr(at, end - at))
      if (c != '\r') line += c;
    at = end + 1;
    if (!line.empty() || !lines.empty()) lines.push_back(std::move(line));
  }
  int major = 0, minor = 0, status = 0;
  if (lines.empty() || std::sscanf(lines.front().c_str(), "HTTP/%d.%d %d", &major, &minor, &status) != 3 ||
      status < 100 || status > 999) {
    trouble_ = Reply::Trouble::Unreadable;
    return HeadWait::None;
  }
  if (status == HTTP_STATUS_UNAUTHORIZED) {
    // libcups reads the head of an answer that asks for a password, to answer it as it answers its
    // own requests: the head is on the connection whole (blank lines before it taken away), so it
    // reads it without waiting.
    if (!consume(bytes.find("HTTP/")) || httpUpdate(http_) != HTTP_STATUS_UNAUTHORIZED) {
      closed_ = true;
      return HeadWait::None;
    }
    head->status = status;
    head->closes = true;
    return HeadWait::Whole;
  }
  head->status = status;
  bool keepAlive = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon), value = line.substr(colon + 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t") + 1);
    if (name == "connection") {
      if (value.find("close") != std::string::npos) head->closes = true;
      if (value.find("keep-alive") != std::string::npos) keepAlive = true;
    } else if (name == "transfer-encoding") {
      head->chunked = value.find("chunked") != std::string::npos;
    } else if (name == "content-length") {
      long long length = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
      if (error != std::errc() || end != value.data() + value.size() || length < 0) {
        trouble_ = Reply::Trouble::Unreadable;
        return HeadWait::None;
      }
      head->length = length;
    }
  }
  if (major * 10 + minor < 11 && !keepAlive) head->closes = true;
  if (!consume(length)) {
    closed_ = true;
    return HeadWait::None;
  }
  return HeadWait::Whole;
}

bool PrintServer::consume(std::size_t bytes) {
  char scrap[4096];
  while (bytes > 0) {
    const ssize_t n = ::recv(httpGetFd(http_), scrap, std::min(bytes, sizeof scrap), MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes -= static_cast<std::size_t>(n);
  }
  return true;
}

// --- The body of an answer ------------------------------------------------------------------------

bool PrintServer::receive(bool wait) {
  if (inAt_ == inEnd_) {
    inAt_ = inEnd_ = 0;
  } else if (inEnd_ == in_.size()) {
    std::memmove(in_.data(), in_.data() + inAt_, inEnd_ - inAt_);
    inEnd_ -= inAt_;
    inAt_ = 0;
  }
  if (inEnd_ == in_.size()) return true;
  const int fd = httpGetFd(http_);
  for (;;) {
    if (wait && !mayReadOn()) return false;
    const ssize_t n = ::recv(fd, in_.data() + inEnd_, in_.size() - inEnd_, MSG_DONTWAIT);
    if (n > 0) {
      inEnd_ += static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      closed_ = true;
      return false;
    }
    if (!wait) return false;
    pollfd ready{fd, POLLIN, 0};
    ::poll(&ready, 1, waitStep());
  }
}

bool PrintServer::chunkLine(std::string* line) {
  line->clear();
  std::size_t length = 0;
  for (;;) {
    while (inAt_ < inEnd_) {
      const char c = in_[inAt_++];
      if (c == '\n') return true;
      if (++length > kLongestChunkLine) {
        trouble_ = Reply::Trouble::Unreadable;
        return false;
      }
      if (c != '\r') line->push_back(c);
    }
    if (!receive(!noWait_)) return false;
  }
}

bool PrintServer::nextChunk() {
  std::string line;
  // The line end after the chunk before.
  if (!firstChunk_) {
    if (!chunkLine(&line)) return false;
    if (!line.empty()) {
      trouble_ = Reply::Trouble::Unreadable;
      return false;
    }
  }
  firstChunk_ = false;
  if (!chunkLine(&line)) return false;
  const std::size_t digits = line.find_first_of("; \t");
  unsigned long long size = 0;
  const char* last = line.data() + (digits == std::string::npos ? line.size() : digits);
  const auto [end, error] = std::from_chars(line.data(), last, size, 16);
  if (error != std::errc() || end != last || line.data() == last) {
    trouble_ = Reply::Trouble::Unreadable;
    return false;
  }
  if (size == 0) {
    // The trailer, up to an empty line.
    for (std::size_t trailer = 0;; ++trailer) {
      if (!chunkLine(&line)) return false;
      if (line.empty()) break;
      if (trailer * kLongestChunkLine > kLongestHead) {
        trouble_ = Reply::Trouble::Unreadable;
        return false;
      }
    }
    bodyEnded_ = true;
    return true;
  }
  left_ = static_cast<long long>(std::min<unsigned long long>(size, kLongestAnswer + 1));
  return true;
}

long long PrintServer::bodyBytes(char* into, std::size_t most) {
  for (;;) {
    if (bodyEnded_) return 0;
    if (framing_ == Framing::Chunked && left_ == 0) {
      if (!nextChunk()) return -1;
      continue;
    }
    if (inAt_ == inEnd_ && !receive(!noWait_)) {
      if (closed_ && framing_ == Framing::UntilClose) {
        bodyEnded_ = true;
        return 0;
      }
      return -1;
    }
    std::size_t n = std::min(most, inEnd_ - inAt_);
    if (framing_ != Framing::UntilClose) n = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(n), left_));
    std::memcpy(into, in_.data() + inAt_, n);
    inAt_ += n;
    if (framing_ != Framing::UntilClose) {
      left_ -= static_cast<long long>(n);
      if (framing_ == Framing::Length && left_ == 0) bodyEnded_ = true;
    }
    return static_cast<long long>(n);
  }
}

bool PrintServer::finishBody() {
  noWait_ = true;
  char scrap[4096];
  std::size_t left = kLongestHead;
  long long n = 0;
  while ((n = bodyBytes(scrap, sizeof scrap)) > 0 && left >= static_cast<std::size_t>(n)) left -= static_cast<std::size_t>(n);
  noWait_ = false;
  return n == 0 && framing_ != Framing::UntilClose && inAt_ == inEnd_ && !closed_;
}

ssize_t PrintServer::readFromServer(void* self, ipp_uchar_t* buffer, std::size_t wanted) {
  auto* server = static_cast<PrintServer*>(self);
  std::size_t got = 0;
  while (got < wanted) {
    long long n = 0;
    if (server->plain()) {
      n = server->bodyBytes(reinterpret_cast<char*>(buffer) + got, wanted - got);
    } else {
      // Its bytes are not the server heard from: only the whole answer is.
      if (!server->mayReadOn()) break;
      n = httpRead2(server->http_, reinterpret_cast<char*>(buffer) + got, wanted - got);
    }
    if (n <= 0) break;
    server->answerBytes_ += static_cast<std::size_t>(n);
    if (server->answerBytes_ > kLongestAnswer) {
      server->tooLong_ = true;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

PrintServer::Reply PrintServer::readAnswer(const Head& head) {
  Reply result;
  result.reached = true;
  answerBytes_ = 0;
  tooLong_ = false;
  if (plain()) {
    framing_ = head.chunked ? Framing::Chunked : head.length ? Framing::Length : Framing::UntilClose;
    left_ = head.chunked ? 0 : head.length.value_or(0);
    bodyEnded_ = framing_ == Framing::Length && left_ == 0;
    firstChunk_ = true;
    if (framing_ == Framing::Length && static_cast<unsigned long long>(left_) > kLongestAnswer)
      return troubled(result, Reply::Trouble::TooLong);
  }
  ipp_t* response = ippNew();
  if (ippReadIO(this, &PrintServer::readFromServer, 1, nullptr, response) != IPP_STATE_DATA) {
    ippDelete(response);
    if (tooLong_) return troubled(result, Reply::Trouble::TooLong);
    if (trouble_ != Reply::Trouble::None) return troubled(result, trouble_);
    // The connection broke or fell silent while the answer came: the server is away. An answer
    // that came whole but is no IPP is the server's fault.
    if (gaveUp_ || (plain() ? closed_ && !bodyEnded_ : httpError(http_) != 0)) return result;
    return troubled(result, Reply::Trouble::Unreadable);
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
    goesOn = goesOn && finishBody();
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
    writing_ = true;
    const bool sent = httpPost(http_, resource.c_str()) == 0;
    writing_ = false;
    if (sent) return true;
    if (gaveUp_ || answerFirst_) return false;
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
      if (nextHead(early, std::nullopt) != HeadWait::Whole) return false;
      if (!early->interim()) return true;
    }
    writing_ = true;
    const bool written = httpWrite2(http_, buffer, static_cast<std::size_t>(read)) == read;
    writing_ = false;
    if (!written) {
      // Stopped by an answer that came meanwhile: the request cannot go on, the answer is read.
      if (!answerFirst_ || gaveUp_) return false;
      do {
        if (nextHead(early, std::nullopt) != HeadWait::Whole) return false;
      } while (early->interim());
      return true;
    }
    documentOut_ = true;
    if (first) heard();
    if (!keepResponsive()) return false;
  }
  *early = Head{};
  *whole = read == 0;
  return *whole;
}

PrintServer::Reply PrintServer::failed(Reply reply) const {
  return trouble_ != Reply::Trouble::None ? troubled(reply, trouble_) : reply;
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
    // Until its answer has been read whole, the connection stands in the middle of the request.
    reconnect_ = true;
    result.reached = true;
    ippSetState(request, IPP_STATE_IDLE);
    ipp_state_t state = IPP_STATE_IDLE;
    writing_ = true;
    while ((state = ippWrite(http_, request)) != IPP_STATE_DATA && state != IPP_STATE_ERROR) {
    }
    const bool requestOut = state == IPP_STATE_DATA && httpFlushWrite(http_) >= 0;
    writing_ = false;
    Head head;
    if (!requestOut && !(answerFirst_ && !gaveUp_)) return failed(result);
    bool whole = requestOut && file.empty();
    if (requestOut && !file.empty()) {
      // The document follows "100 Continue", or a second without an answer (a server may skip it):
      // unless the server answers first.
      switch (nextHead(&head, Clock::now() + kContinueWithin)) {
        case HeadWait::None: return failed(result);
        case HeadWait::NotYet: head = Head{}; break;
        case HeadWait::Whole: break;
      }
      if ((head.status == 0 || head.interim()) && !sendDocument(document, &head, &whole)) return failed(result);
    }
    while (head.status == 0 || head.interim())
      if (nextHead(&head, std::nullopt) != HeadWait::Whole) return failed(result);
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
    Reply answer = readAnswer(head);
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
  giveUpAt_ = std::max(*silentSince_ + patience_, now + (lastBusy_ ? patience_ : kContinueWithin));
  pace_ = &pace;
  gaveUp_ = ended_ = lastLookTaken_ = closed_ = writing_ = answerFirst_ = false;
  trouble_ = Reply::Trouble::None;
  lastLook_ = Clock::now();
  Reply reply;
  if (connect()) reply = exchange(request, resource, file);
  pace_ = nullptr;
  lastBusy_ = reply.busy();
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
