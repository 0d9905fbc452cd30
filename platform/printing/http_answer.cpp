#include "platform/printing/http_answer.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace platform::printing {
namespace {

// While the head of an answer has begun to come and is not whole, the connection is looked at
// again this often (it has something to read all along, so a wait for more returns at once).
constexpr int kLookAtAHeadBegun = 10;
// The longest line of a chunked answer's framing (a chunk's length, a trailer's line).
constexpr std::size_t kLongestChunkLine = 1024;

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

// The connection's far end has closed it (or reset it): what has come is all that comes.
bool hungUp(int socket) {
  pollfd ended{socket, POLLRDHUP, 0};
  return ::poll(&ended, 1, 0) > 0 && (ended.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace

AnswerReader::AnswerReader(AnswerWait& wait) : wait_(wait) {}

void AnswerReader::attach(int socket) {
  socket_ = socket;
  at_ = end_ = 0;
  closed_ = false;
  fault_ = Fault::None;
}

void AnswerReader::beginAnswer() {
  fault_ = Fault::None;
  closed_ = false;
  headBytes_ = bodyBytes_ = 0;
}

bool AnswerReader::waiting() const {
  if (at_ != end_) return true;
  pollfd ready{socket_, POLLIN, 0};
  return socket_ >= 0 && ::poll(&ready, 1, 0) > 0 && (ready.revents & (POLLIN | POLLHUP)) != 0;
}

// --- Heads ------------------------------------------------------------------------------------------

AnswerReader::Got AnswerReader::head(Head* head, std::optional<Clock::time_point> until) {
  // The budget left to the answer's heads: the rest of what has come may not be longer.
  const std::size_t room = kLongestHead - std::min(headBytes_, kLongestHead);
  for (std::size_t seen = 0;;) {
    // What has come of the head is looked at where it lies, on the connection, until it is whole.
    const ssize_t n = ::recv(socket_, peeked_.data(), peeked_.size(), MSG_PEEK | MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      closed_ = true;
      fail(Fault::Lost);
      return Got::None;
    }
    const std::size_t got = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (const std::size_t length = headLength(peeked_.data(), got); length > 0 && length <= room) {
      // A head that has come is a turn too: events go on under a flood of heads.
      if (!wait_.goOn(true)) {
        fail(Fault::GivenUp);
        return Got::None;
      }
      return take(head, length);
    }
    if (got > room) {
      fail(Fault::TooLong);
      return Got::None;
    }
    if (got > 0 && hungUp(socket_)) {
      closed_ = true;
      fail(Fault::BrokenOff);
      return Got::None;
    }
    if (got == 0 && until && Clock::now() >= *until) return Got::NotYet;
    if (!wait_.goOn(got > seen)) {
      fail(Fault::GivenUp);
      return Got::None;
    }
    seen = got;
    if (got == 0) {
      pollfd ready{socket_, POLLIN, 0};
      ::poll(&ready, 1, wait_.step(until));
    } else {
      ::poll(nullptr, 0, std::min(wait_.step(std::nullopt), kLookAtAHeadBegun));
    }
  }
}

AnswerReader::Got AnswerReader::take(Head* head, std::size_t length) {
  *head = Head{};
  // Every head counts, an interim one at least as the shortest it can be.
  headBytes_ += std::max(length, kShortestHead);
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
    fail(Fault::Unreadable);
    return Got::None;
  }
  head->status = status;
  head->version = major * 10 + minor;
  if (status == 401) {
    // libcups reads the head of an answer that asks for a password, to answer it as it answers its
    // own requests: it lies on the connection whole, without the blank lines before it.
    if (!consume(bytes.find("HTTP/"))) {
      closed_ = true;
      fail(Fault::Lost);
      return Got::None;
    }
    head->closes = true;
    return Got::Whole;
  }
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
      // A length that is no number, or two that differ: where the body ends cannot be told.
      if (error != std::errc() || end != value.data() + value.size() || length < 0 ||
          (head->length && *head->length != length)) {
        fail(Fault::Unreadable);
        return Got::None;
      }
      head->length = length;
    }
  }
  if (head->version < 11 && !keepAlive) head->closes = true;
  if (!consume(length)) {
    closed_ = true;
    fail(Fault::Lost);
    return Got::None;
  }
  return Got::Whole;
}

bool AnswerReader::consume(std::size_t bytes) {
  char scrap[4096];
  while (bytes > 0) {
    const ssize_t n = ::recv(socket_, scrap, std::min(bytes, sizeof scrap), MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes -= static_cast<std::size_t>(n);
  }
  return true;
}

// --- The body ---------------------------------------------------------------------------------------

bool AnswerReader::beginBody(const Head& head) {
  framing_ = head.chunked ? Framing::Chunked : head.length ? Framing::Length : Framing::UntilClose;
  left_ = head.chunked ? 0 : head.length.value_or(0);
  bodyEnded_ = framing_ == Framing::Length && left_ == 0;
  firstChunk_ = true;
  if (framing_ == Framing::Length && static_cast<unsigned long long>(left_) > kLongestAnswer) return fail(Fault::TooLong);
  return true;
}

bool AnswerReader::receive(bool wait) {
  if (at_ == end_) {
    at_ = end_ = 0;
  } else if (end_ == in_.size()) {
    std::memmove(in_.data(), in_.data() + at_, end_ - at_);
    end_ -= at_;
    at_ = 0;
  }
  if (end_ == in_.size()) return true;
  for (;;) {
    const ssize_t n = ::recv(socket_, in_.data() + end_, in_.size() - end_, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
      closed_ = true;
      return fail(Fault::Lost);
    }
    // Every turn of a wait, whether bytes came or not.
    if (wait && !wait_.goOn(n > 0)) return fail(Fault::GivenUp);
    if (n > 0) {
      end_ += static_cast<std::size_t>(n);
      return true;
    }
    if (!wait) return false;
    pollfd ready{socket_, POLLIN, 0};
    ::poll(&ready, 1, wait_.step(std::nullopt));
  }
}

bool AnswerReader::chunkLine(std::string* line) {
  line->clear();
  std::size_t length = 0;
  for (;;) {
    while (at_ < end_) {
      const char c = in_[at_++];
      if (c == '\n') return true;
      if (++length > kLongestChunkLine) return fail(Fault::Unreadable);
      if (c != '\r') line->push_back(c);
    }
    if (!receive(!noWait_)) return false;
  }
}

bool AnswerReader::nextChunk() {
  std::string line;
  // The line end after the chunk before.
  if (!firstChunk_) {
    if (!chunkLine(&line)) return false;
    if (!line.empty()) return fail(Fault::Unreadable);
  }
  firstChunk_ = false;
  if (!chunkLine(&line)) return false;
  const std::size_t digits = line.find_first_of("; \t");
  unsigned long long size = 0;
  const char* last = line.data() + (digits == std::string::npos ? line.size() : digits);
  const auto [end, error] = std::from_chars(line.data(), last, size, 16);
  if (error != std::errc() || end != last || line.data() == last) return fail(Fault::Unreadable);
  if (size == 0) {
    // The trailer, up to an empty line.
    for (std::size_t trailer = 0;; ++trailer) {
      if (!chunkLine(&line)) return false;
      if (line.empty()) break;
      if (trailer * kLongestChunkLine > kLongestHead) return fail(Fault::Unreadable);
    }
    bodyEnded_ = true;
    return true;
  }
  left_ = static_cast<long long>(std::min<unsigned long long>(size, kLongestAnswer + 1));
  return true;
}

long long AnswerReader::body(char* into, std::size_t most) {
  for (;;) {
    if (bodyEnded_) return 0;
    if (framing_ == Framing::Chunked && left_ == 0) {
      if (!nextChunk()) return -1;
      continue;
    }
    if (at_ == end_ && !receive(!noWait_)) {
      if (closed_ && framing_ == Framing::UntilClose) {
        fault_ = Fault::None;
        bodyEnded_ = true;
        return 0;
      }
      return -1;
    }
    std::size_t n = std::min(most, end_ - at_);
    if (framing_ != Framing::UntilClose) n = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(n), left_));
    std::memcpy(into, in_.data() + at_, n);
    at_ += n;
    if (framing_ != Framing::UntilClose) {
      left_ -= static_cast<long long>(n);
      if (framing_ == Framing::Length && left_ == 0) bodyEnded_ = true;
    }
    bodyBytes_ += n;
    if (bodyBytes_ > kLongestAnswer) {
      fail(Fault::TooLong);
      return -1;
    }
    return static_cast<long long>(n);
  }
}

bool AnswerReader::finish() {
  noWait_ = true;
  char scrap[4096];
  std::size_t left = kLongestHead;
  long long n = 0;
  while ((n = body(scrap, sizeof scrap)) > 0 && left >= static_cast<std::size_t>(n)) left -= static_cast<std::size_t>(n);
  noWait_ = false;
  return n == 0 && framing_ != Framing::UntilClose && at_ == end_ && !closed_;
}

}  // namespace platform::printing
