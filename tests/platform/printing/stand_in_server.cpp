#include "tests/platform/printing/stand_in_server.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace printingtest {

namespace {

// How long any wait of a stand-in thread lasts before it looks whether the stand-in stops.
constexpr int kTick = 50;

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

const char* reason(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Request Entity Too Large";
    case 426: return "Upgrade Required";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}


const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// The opening of the answers Flood writes, up to its first attribute of data: the IPP header, the
// operation group and the start of the job group.
std::string floodOpening(int requestId) {
  std::string bytes = {2, 0, 0, 0};
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((requestId >> shift) & 0xff);
  auto attribute = [&bytes](char tag, const std::string& name, const std::string& value) {
    bytes += tag;
    bytes += static_cast<char>(name.size() >> 8);
    bytes += static_cast<char>(name.size() & 0xff);
    bytes += name;
    bytes += static_cast<char>(value.size() >> 8);
    bytes += static_cast<char>(value.size() & 0xff);
    bytes += value;
  };
  bytes += static_cast<char>(IPP_TAG_OPERATION);
  attribute(static_cast<char>(IPP_TAG_CHARSET), "attributes-charset", "utf-8");
  attribute(static_cast<char>(IPP_TAG_LANGUAGE), "attributes-natural-language", "en");
  bytes += static_cast<char>(IPP_TAG_JOB);
  return bytes;
}

// One value of the flood's octetString attribute: named `name` for the first value, "" for the
// further ones of the same attribute.
std::string floodValue(const std::string& name, std::size_t size) {
  std::string bytes;
  bytes += static_cast<char>(IPP_TAG_STRING);
  bytes += static_cast<char>(name.size() >> 8);
  bytes += static_cast<char>(name.size() & 0xff);
  bytes += name;
  bytes += static_cast<char>(size >> 8);
  bytes += static_cast<char>(size & 0xff);
  bytes.append(size, 'x');
  return bytes;
}

constexpr std::size_t kFloodValue = 32000;
const std::string kFloodName = "flood-data";

}  // namespace

std::string ippBytes(ipp_t* message) {
  std::string bytes;
  ippSetState(message, IPP_STATE_IDLE);
  ippWriteIO(
      &bytes,
      [](void* target, ipp_uchar_t* data, size_t size) -> ssize_t {
        static_cast<std::string*>(target)->append(reinterpret_cast<const char*>(data), size);
        return static_cast<ssize_t>(size);
      },
      1, nullptr, message);
  return bytes;
}

class StandInState {
 public:
  std::string upstream;
  int listener = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptor;

  struct Running {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex runningMutex;
  std::list<Running> running;

  std::mutex scriptMutex;  // one call of the script at a time
  std::function<StandInAction(const StandInRequest&)> decide;

  mutable std::mutex mutex;  // guards what follows
  bool basic = false;
  std::string authorization;
  std::vector<ipp_op_t> basicOperations;
  std::map<int, int> perOperation;
  std::map<std::string, int> perMethod;
  int unauthorized = 0;
  int failedLogins = 0;
  int lockAfter = 0;
  std::vector<std::string> methods;

  std::atomic<int> closeIdleAfter{0};
  std::atomic<int> dropKept{0};

  void accept();
};

namespace {

// One client connection, on a thread of its own: reads its requests one after another and does
// with each what the script says. Owns the socket and the connection to the cupsd.
class Connection {
 public:
  Connection(StandInState& state, int fd) : state_(state), fd_(fd) {}
  ~Connection() {
    if (upstream_) httpClose(upstream_);
    ::close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void run() {
    cupsSetPasswordCB2(noPassword, nullptr);
    while (!stopping()) {
      if (served_ > 0 && !nextRequestComes()) return;
      if (!serveOne()) return;
      ++served_;
    }
  }

 private:
  struct Head {
    std::string method, resource, version;
    std::map<std::string, std::string> headers;
    std::string header(const std::string& name) const {
      const auto found = headers.find(name);
      return found == headers.end() ? std::string() : found->second;
    }
  };

  bool stopping() const { return state_.stopping.load(); }

  // A connection kept after an answer waits for its next request: FALSE when it is to be closed,
  // idle for longer than the stand-in keeps connections.
  bool nextRequestComes() {
    const int idle = state_.closeIdleAfter.load();
    if (idle <= 0 || buffered() > 0) return true;
    for (int waited = 0; waited < idle && !stopping(); waited += kTick) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, std::min(kTick, idle - waited)) > 0) return true;
    }
    return false;
  }

  // ---- Reading.

  std::size_t buffered() const { return in_.size() - at_; }

  // Waits for more bytes from the client; FALSE when it closed or the stand-in stops.
  bool fill() {
    char chunk[65536];
    while (!stopping()) {
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, kTick);
      if (ready < 0 && errno != EINTR) return false;
      if (ready <= 0) continue;
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
      if (got > 0) {
        if (at_ > 0 && at_ == in_.size()) {
          in_.clear();
          at_ = 0;
        } else if (at_ > (1 << 20)) {
          in_.erase(0, at_);
          at_ = 0;
        }
        in_.append(chunk, static_cast<std::size_t>(got));
        return true;
      }
      if (got == 0) return false;
      if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    }
    return false;
  }

  bool readLine(std::string& line) {
    std::size_t end;
    while ((end = in_.find("\r\n", at_)) == std::string::npos) {
      if (buffered() > 65536 || !fill()) return false;
    }
    line = in_.substr(at_, end - at_);
    at_ = end + 2;
    return true;
  }

  // Takes up to `size` bytes of the buffer, waiting for some when it is empty; 0 when the client
  // closed or the stand-in stops.
  std::size_t take(char* out, std::size_t size) {
    if (buffered() == 0 && !fill()) return 0;
    const std::size_t n = std::min(size, buffered());
    if (out) std::memcpy(out, in_.data() + at_, n);
    at_ += n;
    return n;
  }

  bool readHead(Head& head) {
    std::string line;
    do {
      if (!readLine(line)) return false;
    } while (line.empty());
    const auto space = line.find(' ');
    const auto last = line.rfind(' ');
    if (space == std::string::npos || last == space) return false;
    head.method = line.substr(0, space);
    head.resource = line.substr(space + 1, last - space - 1);
    head.version = line.substr(last + 1);
    for (;;) {
      if (!readLine(line)) return false;
      if (line.empty()) break;
      const auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::string name = lower(trimmed(line.substr(0, colon)));
      const std::string value = trimmed(line.substr(colon + 1));
      auto& kept = head.headers[name];
      kept = kept.empty() ? value : kept + ", " + value;
    }
    chunked_ = lower(head.header("transfer-encoding")).find("chunked") != std::string::npos;
    chunkLeft_ = 0;
    left_ = chunked_ ? 0 : std::atoll(head.header("content-length").c_str());
    bodyDone_ = !chunked_ && left_ <= 0;
    return true;
  }

  // Reads up to `size` bytes of the request's body (`out` null: throws them away); 0 at its end,
  // -1 when the client closed first or the stand-in stops.
  long long readBody(char* out, std::size_t size) {
    if (bodyDone_) return 0;
    if (!chunked_) {
      const std::size_t n = take(out, std::min(static_cast<std::size_t>(left_), size));
      if (n == 0) return -1;
      left_ -= static_cast<long long>(n);
      bodyDone_ = left_ == 0;
      return static_cast<long long>(n);
    }
    if (chunkLeft_ == 0) {
      std::string line;
      if (!readLine(line)) return -1;
      chunkLeft_ = std::strtoll(line.c_str(), nullptr, 16);
      if (chunkLeft_ <= 0) {  // the last chunk, then the trailer up to an empty line
        do {
          if (!readLine(line)) return -1;
        } while (!line.empty());
        bodyDone_ = true;
        return 0;
      }
    }
    const std::size_t n = take(out, std::min(static_cast<std::size_t>(chunkLeft_), size));
    if (n == 0) return -1;
    chunkLeft_ -= static_cast<long long>(n);
    if (chunkLeft_ == 0) {
      std::string crlf;
      if (!readLine(crlf)) return -1;
    }
    return static_cast<long long>(n);
  }

  // Reads the rest of the body into `out` (null: throws it away); FALSE when it did not come whole.
  bool readRest(std::string* out) {
    char chunk[65536];
    for (;;) {
      const long long n = readBody(out ? chunk : nullptr, sizeof chunk);
      if (n < 0) return false;
      if (n == 0) return true;
      if (out) out->append(chunk, static_cast<std::size_t>(n));
    }
  }

  // The IPP message at the start of the body; null when there is none or it does not parse.
  ipp_t* readIpp() {
    ipp_t* message = ippNew();
    const ipp_state_t state = ippReadIO(
        this,
        [](void* self, ipp_uchar_t* buffer, size_t size) -> ssize_t {
          auto* connection = static_cast<Connection*>(self);
          size_t got = 0;
          while (got < size) {
            const long long n = connection->readBody(reinterpret_cast<char*>(buffer) + got, size - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
          }
          return static_cast<ssize_t>(got);
        },
        1, nullptr, message);
    if (state != IPP_STATE_DATA) {
      ippDelete(message);
      return nullptr;
    }
    return message;
  }

  // A client that took an early answer sends no document: should it send its next request on the
  // same connection, the body ends where that request begins.
  bool nextRequestBegins() {
    while (buffered() < 8) {
      if (!fill()) return false;
    }
    for (const char* method : {"POST ", "GET ", "HEAD ", "PUT ", "OPTIONS ", "DELETE "})
      if (in_.compare(at_, std::strlen(method), method) == 0) return true;
    return false;
  }

  // ---- Writing.

  bool send(const char* data, std::size_t size) {
    while (size > 0) {
      if (stopping()) return false;
      pollfd p{fd_, POLLOUT, 0};
      const int ready = ::poll(&p, 1, kTick);
      if (ready < 0 && errno != EINTR) return false;
      if (ready <= 0) continue;
      const ssize_t sent = ::send(fd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        return false;
      }
      data += sent;
      size -= static_cast<std::size_t>(sent);
    }
    return true;
  }
  bool send(const std::string& bytes) { return send(bytes.data(), bytes.size()); }

  void sendContinue(const Head& head) {
    if (!continued_ && lower(head.header("expect")) == "100-continue") send("HTTP/1.1 100 Continue\r\n\r\n");
    continued_ = true;
  }

  bool answer(int status, const std::string& headers, const std::string& body) {
    if (status == 401) {
      std::lock_guard lock(state_.mutex);
      ++state_.unauthorized;
    }
    return send(answerBytes(status, headers, body));
  }

  // An HTTP answer as it goes out: the status line, `headers` (one a line, a Content-Length added
  // when they give none), an empty line and `body`.
  static std::string answerBytes(int status, const std::string& headers, const std::string& body) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    bool length = false;
    std::size_t from = 0;
    while (from < headers.size()) {
      std::size_t end = headers.find('\n', from);
      if (end == std::string::npos) end = headers.size();
      std::string line = headers.substr(from, end - from);
      from = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      if (lower(line).rfind("content-length:", 0) == 0) length = true;
      out += line + "\r\n";
    }
    if (!length) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "\r\n" + body;
    return out;
  }

  bool answerIpp(ipp_t* message) {
    const std::string bytes = ippBytes(message);
    return answer(200, "Content-Type: application/ipp", bytes);
  }

  // The answer of a request that is not IPP, as the cupsd of a desktop gives it here.
  bool answerPlainly(const Head& head) {
    if (head.method == "OPTIONS") return answer(200, "", "");
    if (head.method == "GET" || head.method == "HEAD") return answer(404, "", "");
    return answer(405, "", "");
  }

  // ---- Passing on.

  struct Upstream {
    int status = 500;
    std::string headers;
    std::string body;
  };

  // Passes the request on and returns the cupsd's answer, its URIs (printer-uri-supported,
  // job-uri ...) leading to `authority`, the stand-in, rather than to the "localhost" of the
  // cupsd's socket: a client that follows one (as libcups does for a PPD or a destination's
  // details) comes back to the stand-in, not to a cupsd of the machine.
  Upstream forward(ipp_t* request, const std::string& resource, const std::string& document,
                   const std::string& authority) {
    Upstream reply;
    if (upstream_) {
      // One the cupsd closed while idle (it does on a reload) is replaced, as libcups replaces its own.
      char byte;
      const ssize_t n = ::recv(httpGetFd(upstream_), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        httpClose(upstream_);
        upstream_ = nullptr;
      }
    }
    if (!upstream_) {
      upstream_ = httpConnect2(state_.upstream.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
      if (!upstream_) {
        reply.status = 503;
        return reply;
      }
      httpSetTimeout(
          upstream_, 0.2, [](http_t*, void* self) { return static_cast<Connection*>(self)->stopping() ? 0 : 1; }, this);
    }
    http_status_t status = cupsSendRequest(upstream_, request, resource.c_str(), ippLength(request) + document.size());
    for (std::size_t at = 0; status == HTTP_STATUS_CONTINUE && at < document.size(); at += 32768)
      status =
          cupsWriteRequestData(upstream_, document.data() + at, std::min<std::size_t>(32768, document.size() - at));
    ipp_t* response = nullptr;
    if (status == HTTP_STATUS_CONTINUE || status == HTTP_STATUS_OK) {
      status = answerHead();
      if (status == HTTP_STATUS_OK) response = answerBody();
    }
    if (response) {
      pointUris(response, authority);
      reply.status = 200;
      reply.headers = "Content-Type: application/ipp";
      reply.body = ippBytes(response);
      ippDelete(response);
      return reply;
    }
    if (status == HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED) status = HTTP_STATUS_UNAUTHORIZED;
    reply.status = status >= 100 && status < 600 && status != HTTP_STATUS_OK ? status : 500;
    if (reply.status == 401) {
      const char* asked = httpGetField(upstream_, HTTP_FIELD_WWW_AUTHENTICATE);
      reply.headers = std::string("WWW-Authenticate: ") + (asked && *asked ? asked : "Basic realm=\"CUPS\"");
    }
    // The connection may be anywhere in an exchange now: the next request takes a new one.
    httpClose(upstream_);
    upstream_ = nullptr;
    return reply;
  }

  // The head of the cupsd's answer, "100 Continue" passed over: its status (HTTP_STATUS_ERROR when
  // none came whole).
  http_status_t answerHead() {
    http_status_t status = HTTP_STATUS_CONTINUE;
    while (status == HTTP_STATUS_CONTINUE && httpGetState(upstream_) != HTTP_STATE_WAITING)
      status = httpUpdate(upstream_);
    return status == HTTP_STATUS_CONTINUE ? HTTP_STATUS_ERROR : status;
  }

  // The body of the cupsd's answer, read whole, as an IPP message; null when it did not come whole
  // (the connection ended, or the stand-in stops) or is no IPP message. Read here rather than by
  // cupsGetResponse: libcups's IPP reader gives up on a body that pauses for longer than the
  // connection's timeout (a fifth of a second here, so that the stand-in stops at once), without
  // asking the timeout callback, and a cupsd under load pauses that long between an answer's head
  // and its body. The answer to a request the cupsd acted on would be lost, and the client told
  // 500. Each wait of httpRead2 asks the callback, which waits on until the stand-in stops.
  ipp_t* answerBody() {
    std::string body;
    char chunk[32768];
    ssize_t n = 0;
    while ((n = httpRead2(upstream_, chunk, sizeof chunk)) > 0) body.append(chunk, static_cast<std::size_t>(n));
    if (n < 0 || httpGetState(upstream_) != HTTP_STATE_WAITING) return nullptr;
    struct Source {
      const std::string& bytes;
      std::size_t at = 0;
    } source{body};
    ipp_t* response = ippNew();
    const ipp_state_t state = ippReadIO(
        &source,
        [](void* from, ipp_uchar_t* buffer, size_t wanted) -> ssize_t {
          auto* read = static_cast<Source*>(from);
          const std::size_t n = std::min(wanted, read->bytes.size() - read->at);
          std::memcpy(buffer, read->bytes.data() + read->at, n);
          read->at += n;
          return static_cast<ssize_t>(n);
        },
        1, nullptr, response);
    if (state == IPP_STATE_DATA) return response;
    ippDelete(response);
    return nullptr;
  }

  static void pointUris(ipp_t* response, const std::string& authority) {
    for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute;
         attribute = ippNextAttribute(response)) {
      if (ippGetValueTag(attribute) != IPP_TAG_URI) continue;
      for (int i = 0; i < ippGetCount(attribute); ++i) {
        const std::string uri = ippGetString(attribute, i, nullptr);
        const auto from = uri.find("://");
        if (from == std::string::npos) continue;
        const auto to = std::min(uri.find('/', from + 3), uri.size());
        const std::string host = uri.substr(from + 3, to - from - 3);
        const std::string name = host.substr(0, host.rfind(':') == std::string::npos || host.back() == ']'
                                                    ? host.size()
                                                    : host.rfind(':'));
        if (name != "localhost" && name != "127.0.0.1" && name != "[::1]") continue;
        const std::string pointed = uri.substr(0, from + 3) + authority + uri.substr(to);
        ippSetString(response, &attribute, i, pointed.c_str());
      }
    }
  }

  // ---- One request.

  // Reads one request and does what the script says; FALSE when the connection is to end.
  bool serveOne() {
    Head head;
    if (!readHead(head)) return false;
    continued_ = false;
    const bool ipp = head.method == "POST" && !bodyDone_;
    std::unique_ptr<ipp_t, decltype(&ippDelete)> message(ipp ? readIpp() : nullptr, &ippDelete);
    if (ipp && !message) {
      answer(400, "Connection: close", "");
      return false;
    }

    StandInRequest request;
    request.method = head.method;
    request.resource = head.resource;
    request.headers = head.headers;
    request.message = message.get();
    if (message) {
      request.operation = ippGetOperation(message.get());
      if (ipp_attribute_t* id = ippFindAttribute(message.get(), "job-id", IPP_TAG_INTEGER))
        request.jobId = ippGetInteger(id, 0);
      if (ipp_attribute_t* name = ippFindAttribute(message.get(), "job-name", IPP_TAG_ZERO)) {
        const char* text = ippGetString(name, 0, nullptr);
        request.jobName = text ? text : "";
      }
    }
    bool challenge = false, locked = false;
    {
      std::lock_guard lock(state_.mutex);
      state_.methods.push_back(head.method);
      request.nth = message ? ++state_.perOperation[request.operation] : ++state_.perMethod[head.method];
      if (state_.basic && head.method == "POST" &&
          (state_.basicOperations.empty() ||
           std::find(state_.basicOperations.begin(), state_.basicOperations.end(), request.operation) !=
               state_.basicOperations.end())) {
        locked = state_.lockAfter > 0 && state_.failedLogins >= state_.lockAfter;
        challenge = head.header("authorization") != state_.authorization;
        if (challenge && !locked && !head.header("authorization").empty()) ++state_.failedLogins;
      }
    }
    // A server that drops requests on kept connections closes this one without an answer.
    for (int left = state_.dropKept.load(); served_ > 0 && left != 0;)
      if (left < 0 || state_.dropKept.compare_exchange_weak(left, left - 1)) return false;
    const std::string connection = lower(head.header("connection"));
    const bool closeAfter = connection == "close" || (head.version == "HTTP/1.0" && connection != "keep-alive");

    if (locked || challenge) {
      sendContinue(head);
      if (!readRest(nullptr)) return false;
      if (locked) return answer(403, "", "") && !closeAfter;
      return answer(401, "WWW-Authenticate: Basic realm=\"CUPS\"", "") && !closeAfter;
    }

    StandInAction action;
    {
      std::lock_guard lock(state_.scriptMutex);
      if (state_.decide) action = state_.decide(request);
    }
    using Kind = StandInAction::Kind;
    switch (action.kind) {
      case Kind::Forward:
      case Kind::ForwardNoContinue:
      case Kind::ForwardThenDrop:
      case Kind::ForwardBrokenOff:
      case Kind::ForwardTrickling: {
        if (action.kind != Kind::ForwardNoContinue) sendContinue(head);
        std::string document;
        if (!readRest(&document)) return false;
        if (!message) return answerPlainly(head) && !closeAfter;
        const Upstream reply = forward(message.get(), head.resource, document, authorityOf(head));
        if (action.kind == Kind::ForwardThenDrop) {
          for (int waited = 0; waited < 30000 && !stopping(); waited += kTick) {
            if (!action.until || action.until()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(kTick));
          }
          return false;
        }
        if (action.kind == Kind::ForwardBrokenOff) {
          const std::string whole = answerBytes(reply.status, reply.headers, reply.body);
          send(whole.substr(0, whole.size() - reply.body.size() + reply.body.size() / 2));
          return false;
        }
        if (action.kind == Kind::ForwardTrickling) {
          for (char byte : answerBytes(reply.status, reply.headers, reply.body))
            if (!trickle(byte, action)) return false;
          return !closeAfter;
        }
        return answer(reply.status, reply.headers, reply.body) && !closeAfter;
      }
      case Kind::Drop:
        sendContinue(head);
        readRest(nullptr);
        return false;
      case Kind::Answer: {
        const bool closes = closeAfter || lower(action.headers).find("connection: close") != std::string::npos;
        if (action.early) {
          if (!answer(action.status, action.headers, action.body) || closes) return false;
          if (bodyDone_ || nextRequestBegins()) return true;
          return readRest(nullptr);
        }
        sendContinue(head);
        if (!readRest(nullptr)) return false;
        return answer(action.status, action.headers, action.body) && !closes;
      }
      case Kind::AnswerIpp: {
        if (!action.noContinue) sendContinue(head);
        if (!readRest(nullptr)) return false;
        ipp_t* built = action.ipp ? action.ipp() : nullptr;
        if (!built) return answer(500, "", "") && !closeAfter;
        if (action.requestId) ippSetRequestId(built, *action.requestId);
        else if (ippGetRequestId(built) == 0 && message) ippSetRequestId(built, ippGetRequestId(message.get()));
        const bool sent = answerIpp(built);
        ippDelete(built);
        return sent && !closeAfter;
      }
      case Kind::Flood:
        if (!takeRequest(head, message.get(), action, nullptr)) return false;
        return flood(message ? ippGetRequestId(message.get()) : 1, action.floodBytes) && !closeAfter;
      case Kind::Hang:
        while (take(nullptr, buffered() > 0 ? buffered() : 1) > 0) {
        }
        return false;
      case Kind::EndlessHead: {
        if (!takeRequest(head, message.get(), action, nullptr)) return false;
        const std::string start = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n";
        const std::string line = "X-Still-Coming: " + std::string(64, 'w') + "\r\n";
        if (action.trickleMs <= 0) {
          if (!send(start)) return false;
          while (send(line)) {
          }
          return false;
        }
        for (std::size_t at = 0;; ++at)
          if (!trickle(at < start.size() ? start[at] : line[(at - start.size()) % line.size()], action)) return false;
      }
      case Kind::Raw: {
        std::string ipp;
        if (!takeRequest(head, message.get(), action, &ipp)) return false;
        if (!action.forwardFirst) {
          ipp_t* ok = statusAnswer(IPP_STATUS_OK);
          if (message) ippSetRequestId(ok, ippGetRequestId(message.get()));
          ipp = ippBytes(ok);
          ippDelete(ok);
        }
        send(action.frame ? action.frame(ipp) : std::string());
        if (action.reset) {
          const linger abrupt{1, 0};
          ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
        }
        return false;
      }
      case Kind::InterimFlood: {
        if (!takeRequest(head, message.get(), action, nullptr)) return false;
        const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
        const auto start = std::chrono::steady_clock::now();
        while (action.floodMs <= 0 || std::chrono::steady_clock::now() - start < std::chrono::milliseconds(action.floodMs)) {
          if (!send(interim)) return false;
          if (action.sentByte) action.sentByte();
          for (int waited = 0; waited < action.trickleMs && !stopping(); waited += kTick)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kTick, action.trickleMs - waited)));
        }
        return false;
      }
    }
    return false;
  }

  // Sends "100 Continue" (when asked for) and reads the whole request; with the action's
  // `forwardFirst`, passes it on to the cupsd, whose IPP answer goes to `answer` (when given).
  // FALSE when the request did not come whole.
  bool takeRequest(const Head& head, ipp_t* message, const StandInAction& action, std::string* answer) {
    sendContinue(head);
    std::string document;
    if (!readRest(&document)) return false;
    if (action.forwardFirst && message) {
      const std::string body = forward(message, head.resource, document, authorityOf(head)).body;
      if (answer != nullptr) *answer = body;
    }
    return true;
  }

  // The authority the client asked for, as a cupsd listening here would name itself.
  std::string authorityOf(const Head& head) const {
    std::string authority = head.header("host");
    const auto colon = authority.rfind(':');
    if (authority.empty()) authority = "127.0.0.1";
    if (colon == std::string::npos || authority.back() == ']') authority += ":" + std::to_string(state_.port);
    return authority;
  }

  // Sends one byte of a trickle, then waits the trickle's time; FALSE when it could not be sent.
  bool trickle(char byte, const StandInAction& action) {
    if (!send(&byte, 1)) return false;
    if (action.sentByte) action.sentByte();
    for (int waited = 0; waited < action.trickleMs && !stopping(); waited += kTick)
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kTick, action.trickleMs - waited)));
    return true;
  }

  // Writes Flood's answer; FALSE when it could not be written whole.
  bool flood(int requestId, long long bytes) {
    const std::string opening = floodOpening(requestId);
    const std::string value = floodValue("", kFloodValue);
    if (bytes <= 0) {
      if (!send("HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nTransfer-Encoding: chunked\r\n\r\n")) return false;
      auto chunk = [](const std::string& data) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", data.size());
        return size + data + "\r\n";
      };
      if (!send(chunk(opening + floodValue(kFloodName, kFloodValue)))) return false;
      const std::string more = chunk(value);
      while (send(more)) {
      }
      return false;
    }
    // A whole message of exactly `bytes`: the opening, values of the attribute up to 32000 bytes
    // each (the last ones shorter), the end tag.
    const long long firstOverhead = 5 + static_cast<long long>(kFloodName.size());
    bytes = std::max<long long>(bytes, static_cast<long long>(opening.size()) + firstOverhead + 1);
    if (!send("HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " + std::to_string(bytes) +
              "\r\n\r\n") ||
        !send(opening))
      return false;
    long long left = bytes - static_cast<long long>(opening.size()) - 1;
    bool first = true;
    while (left > 0) {
      const long long overhead = first ? firstOverhead : 5;
      long long size = std::min<long long>(static_cast<long long>(kFloodValue), left - overhead);
      const long long after = left - overhead - size;
      if (after > 0 && after < 5) size -= 5 - after;  // leaves room for one more, empty, value
      const bool sent = first ? send(floodValue(kFloodName, static_cast<std::size_t>(size)))
                              : (size == static_cast<long long>(kFloodValue)
                                     ? send(value)
                                     : send(floodValue("", static_cast<std::size_t>(size))));
      if (!sent) return false;
      left -= overhead + size;
      first = false;
    }
    return send(std::string(1, static_cast<char>(IPP_TAG_END)));
  }

  StandInState& state_;
  int fd_;
  http_t* upstream_ = nullptr;
  std::string in_;
  std::size_t at_ = 0;
  bool chunked_ = false;
  long long left_ = 0, chunkLeft_ = 0;
  bool bodyDone_ = true;
  bool continued_ = false;
  int served_ = 0;  // requests answered on this connection
};

}  // namespace

void StandInState::accept() {
  while (!stopping) {
    {
      std::lock_guard lock(runningMutex);
      for (auto it = running.begin(); it != running.end();) {
        if (it->done->load()) {
          it->thread.join();
          it = running.erase(it);
        } else {
          ++it;
        }
      }
    }
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, kTick) <= 0) continue;
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // Answers go out in pieces ("100 Continue", then the answer): none waits for the last one's ACK.
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(runningMutex);
    running.push_back({std::thread([this, client, done] {
                         {
                           Connection connection(*this, client);
                           connection.run();
                         }
                         done->store(true);
                       }),
                       done});
  }
}

StandInServer::StandInServer(std::string upstreamSocket) : state_(std::make_unique<StandInState>()) {
  state_->upstream = std::move(upstreamSocket);
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener);
    return;
  }
  state_->listener = listener;
  state_->port = ntohs(address.sin_port);
  state_->acceptor = std::thread([state = state_.get()] { state->accept(); });
}

StandInServer::~StandInServer() {
  state_->stopping = true;
  if (state_->acceptor.joinable()) state_->acceptor.join();
  for (auto& running : state_->running) running.thread.join();
  if (state_->listener >= 0) ::close(state_->listener);
}

bool StandInServer::ready() const { return state_->listener >= 0; }
int StandInServer::port() const { return state_->port; }
std::string StandInServer::address() const { return "127.0.0.1:" + std::to_string(state_->port); }

void StandInServer::script(std::function<StandInAction(const StandInRequest&)> decide) {
  std::lock_guard lock(state_->scriptMutex);
  state_->decide = std::move(decide);
}

void StandInServer::requireBasic(std::string user, std::string password, std::vector<ipp_op_t> operations) {
  const std::string pair = user + ":" + password;
  std::string encoded(pair.size() * 2 + 8, '\0');
  httpEncode64_2(encoded.data(), static_cast<int>(encoded.size()), pair.data(), static_cast<int>(pair.size()));
  encoded.resize(std::strlen(encoded.c_str()));
  std::lock_guard lock(state_->mutex);
  state_->basic = true;
  state_->authorization = "Basic " + encoded;
  state_->basicOperations = std::move(operations);
}

void StandInServer::closeIdleConnectionsAfter(int milliseconds) { state_->closeIdleAfter = milliseconds; }

void StandInServer::dropRequestsOnKeptConnections(int howMany) { state_->dropKept = howMany; }

int StandInServer::requests(ipp_op_t operation) const {
  std::lock_guard lock(state_->mutex);
  const auto found = state_->perOperation.find(operation);
  return found == state_->perOperation.end() ? 0 : found->second;
}

int StandInServer::unauthorized() const {
  std::lock_guard lock(state_->mutex);
  return state_->unauthorized;
}

void StandInServer::lockAfter(int failures) {
  std::lock_guard lock(state_->mutex);
  state_->lockAfter = failures;
  state_->failedLogins = 0;
}

int StandInServer::failedLogins() const {
  std::lock_guard lock(state_->mutex);
  return state_->failedLogins;
}

std::vector<std::string> StandInServer::methods() const {
  std::lock_guard lock(state_->mutex);
  return state_->methods;
}

ipp_t* printerRequest(ipp_op_t operation) {
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/printers/Q");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return request;
}

ipp_t* statusAnswer(ipp_status_t status) {
  ipp_t* answer = ippNew();
  ippSetVersion(answer, 2, 0);
  ippSetStatusCode(answer, status);
  ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
  ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr, "en");
  return answer;
}

std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

}  // namespace printingtest
