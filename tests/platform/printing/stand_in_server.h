// A stand-in print server for tests: an HTTP/IPP server on 127.0.0.1 that passes every request on
// to a real cupsd (the private one of private_cups.h) and hands back its answer, except where the
// test's script says to answer otherwise: an HTTP error, an IPP answer of the test's own, an answer
// lost after the server acted, a connection dropped, an endless answer, no answer at all.
//
// It runs in threads of its own, a thread a client connection, so it answers while the test's
// thread blocks inside a libcups call. The script, the `until` of ForwardThenDrop and the `ipp` of
// AnswerIpp run on those threads: state they share with the test's thread needs a mutex or atomics.
// The script is called one request at a time.
//
// Point the program at it with cupsSetServer(server.address().c_str()) (the program's own
// connection and Qt Print Support's both follow the server of the thread that asks).
#pragma once

#include <cups/cups.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace printingtest {

// One request as the stand-in read it, before any of a document after its IPP message.
struct StandInRequest {
  std::string method;    // "POST", "GET", "OPTIONS" ...
  std::string resource;  // "/printers/Slow", "/jobs/", "/", "*" ...
  std::map<std::string, std::string> headers;  // names in lower case
  ipp_op_t operation = static_cast<ipp_op_t>(0);  // of an IPP request; 0 for any other
  int jobId = 0;                                  // its "job-id" operation attribute, if any
  std::string jobName;                            // its "job-name", if any
  ipp_t* message = nullptr;                       // the IPP request itself, during the script's call
  // 1 for the first request of this operation (of this method, for a request that is not IPP)
  // the stand-in has seen, 2 for the second ...
  int nth = 0;
};

// What the stand-in does with a request. "100 Continue" goes out only where it says so; libcups
// sends a request's IPP message at once and waits up to a second for it before it sends the
// document, so an action that never sends it takes the document a second late.
struct StandInAction {
  enum class Kind {
    // Sends "100 Continue" (when asked for), reads the whole request, passes it on to the cupsd
    // and answers with its answer: its IPP answer (its URIs pointed at the stand-in, so a client
    // that follows one comes back here), or the HTTP status it gave (500 when it gave none). A GET
    // (a PPD file) is answered 404, an OPTIONS 200 without the upgrade it may ask for (libcups's
    // upgrade to TLS after a 426 then fails).
    Forward,
    // As Forward, but the cupsd's answer is not sent: once `until` returns true (asked every 50 ms,
    // at most 30 s), the client's connection is closed. The server acted; the client never hears.
    ForwardThenDrop,
    // Sends "100 Continue" (when asked for), reads the whole request, passes nothing on and closes
    // the connection.
    Drop,
    // Answers `status` with the header lines `headers` ("Name: value", one a line) and `body`. With
    // `early`, as soon as the request's IPP message is in, without "100 Continue", then reads the
    // rest of the request if the connection stays open (libcups sends none of its document then,
    // and closes); else after "100 Continue" and the whole request. A "Connection: close" among
    // `headers` closes the connection after the answer.
    Answer,
    // Answers 200 with the IPP message `ipp` builds (the stand-in deletes it; a request id of 0
    // becomes the request's). After "100 Continue" and the whole request; with `noContinue`, without
    // "100 Continue": the whole request (its document a second late), then the answer at once.
    AnswerIpp,
    // As Forward, without "100 Continue": the document comes a second late, the answer as soon as
    // the cupsd gives it.
    ForwardNoContinue,
    // Sends "100 Continue" (when asked for), reads the whole request, then answers 200 with an IPP
    // answer (successful-ok, then attributes of 32000 bytes in the job group) as fast as the
    // client takes it: `floodBytes` long (a whole, valid IPP message; 100 bytes at least), or
    // endless and chunked when 0, until the client closes or the stand-in stops.
    Flood,
    // Reads the request, and whatever comes after it, without "100 Continue", and never answers.
    Hang,
    // As Forward, but of the cupsd's answer only the head (with the length of the whole) and the
    // first half of the body go out before the connection is closed.
    ForwardBrokenOff,
    // As Forward, but the cupsd's answer goes out a byte every `trickleMs` milliseconds.
    ForwardTrickling,
    // Sends "100 Continue" (when asked for), reads the whole request, passes nothing on (unless
    // `forwardFirst`), then sends the head of an answer that never ends ("HTTP/1.1 200 OK" and header
    // line after header line), a byte every `trickleMs` milliseconds, or as fast as the client takes
    // it with 0, until the client closes or the stand-in stops.
    EndlessHead,
    // Sends "100 Continue" (when asked for), reads the whole request, passes nothing on (unless
    // `forwardFirst`), then sends what `frame` makes of an IPP answer, as it is: the whole of what goes
    // back, head and body (a head cut short, a body framed wrongly ...). Then it closes the connection;
    // with `reset`, it resets it. The IPP answer is the cupsd's with `forwardFirst`, else a
    // successful-ok to the request.
    Raw,
    // Sends "100 Continue" (when asked for), reads the whole request, passes nothing on (unless
    // `forwardFirst`), then sends "HTTP/1.1 100 Continue" heads, one every `trickleMs` milliseconds
    // or as fast as the client takes them with 0, for `floodMs` milliseconds (0: without end) or
    // until the client closes or the stand-in stops; then closes the connection.
    InterimFlood,
  };
  Kind kind = Kind::Forward;
  int status = 0;            // Answer
  std::string headers;       // Answer
  std::string body;          // Answer
  bool early = false;        // Answer
  std::function<ipp_t*()> ipp;  // AnswerIpp
  bool noContinue = false;      // AnswerIpp
  std::function<bool()> until;  // ForwardThenDrop; none: at once
  long long floodBytes = 0;     // Flood
  int trickleMs = 500;          // ForwardTrickling, EndlessHead, InterimFlood
  // AnswerIpp: the answer's request id, whatever the built message says (none: the message's, or the
  // request's when that is 0).
  std::optional<int> requestId;
  // EndlessHead, Raw, InterimFlood, Flood: the request is passed on to the cupsd first, which acts
  // on it; its answer is not sent.
  bool forwardFirst = false;
  int floodMs = 0;  // InterimFlood
  std::function<std::string(const std::string& ipp)> frame;  // Raw
  bool reset = false;                                         // Raw
  // ForwardTrickling, EndlessHead at a pace: called after each byte that went out (InterimFlood:
  // after each head), on the stand-in's thread.
  std::function<void()> sentByte;

  static StandInAction of(Kind kind) {
    StandInAction action;
    action.kind = kind;
    return action;
  }
  static StandInAction answer(int status, std::string headers = {}, std::string body = {}, bool early = false) {
    StandInAction action = of(Kind::Answer);
    action.status = status;
    action.headers = std::move(headers);
    action.body = std::move(body);
    action.early = early;
    return action;
  }
  static StandInAction answerIpp(std::function<ipp_t*()> ipp, bool noContinue = false) {
    StandInAction action = of(Kind::AnswerIpp);
    action.ipp = std::move(ipp);
    action.noContinue = noContinue;
    return action;
  }
  static StandInAction forwardThenDrop(std::function<bool()> until) {
    StandInAction action = of(Kind::ForwardThenDrop);
    action.until = std::move(until);
    return action;
  }
  static StandInAction trickle(int milliseconds) {
    StandInAction action = of(Kind::ForwardTrickling);
    action.trickleMs = milliseconds;
    return action;
  }
  static StandInAction endlessHead(int milliseconds, std::function<void()> sentByte = {}) {
    StandInAction action = of(Kind::EndlessHead);
    action.trickleMs = milliseconds;
    action.sentByte = std::move(sentByte);
    return action;
  }
  static StandInAction raw(std::function<std::string(const std::string& ipp)> frame, bool forwardFirst = false,
                           bool reset = false) {
    StandInAction action = of(Kind::Raw);
    action.frame = std::move(frame);
    action.forwardFirst = forwardFirst;
    action.reset = reset;
    return action;
  }
  static StandInAction interimFlood(int milliseconds, int lasting = 0, bool forwardFirst = false) {
    StandInAction action = of(Kind::InterimFlood);
    action.trickleMs = milliseconds;
    action.floodMs = lasting;
    action.forwardFirst = forwardFirst;
    return action;
  }
  static StandInAction flood(long long bytes = 0) {
    StandInAction action = of(Kind::Flood);
    action.floodBytes = bytes;
    return action;
  }
};

// An IPP message as the bytes that carry it.
std::string ippBytes(ipp_t* message);

class StandInState;

class StandInServer {
 public:
  // Listens on an ephemeral port of 127.0.0.1; passes requests on to the cupsd listening on that
  // Unix socket.
  explicit StandInServer(std::string upstreamSocket);
  // Stops every thread (at once, whatever they were doing), closes every connection.
  ~StandInServer();
  StandInServer(const StandInServer&) = delete;
  StandInServer& operator=(const StandInServer&) = delete;

  bool ready() const;
  std::string address() const;  // "127.0.0.1:PORT", for cupsSetServer()
  int port() const;

  // The script: what to do with each request. Without one, or until one is set, every request is
  // forwarded.
  void script(std::function<StandInAction(const StandInRequest&)> decide);

  // Asks for HTTP Basic authentication on every IPP request of these operations (none given: on
  // every POST). One without "Authorization: Basic" of that user and password is answered 401
  // Unauthorized with WWW-Authenticate: Basic realm="CUPS", after "100 Continue" and the whole
  // request, as the cupsd's policy answers; nothing is passed on and the script is not asked.
  void requireBasic(std::string user, std::string password, std::vector<ipp_op_t> operations = {});

  // Once that many logins failed (none: never), the account is locked: every request
  // requireBasic asks a password of is answered 403 Forbidden. Counts the failed logins anew.
  void lockAfter(int failures);
  // A connection that has had an answer is closed once it has been idle for `milliseconds`, as a
  // server that keeps connections alive only for a moment closes them (0: kept as long as the client
  // keeps it).
  void closeIdleConnectionsAfter(int milliseconds);
  // The next `howMany` requests that come on connections that have had an answer before (-1: every
  // one) are read, and their connections closed without an answer, as a server closes an idle
  // connection just as the next request comes.
  void dropRequestsOnKeptConnections(int howMany);

  int requests(ipp_op_t operation) const;  // IPP requests of that operation read, answered or not
  int unauthorized() const;                // 401 answers sent
  // Requests that carried a user name and password requireBasic does not take, as a server's log
  // counts failed logins (those refused while the account is locked not counted).
  int failedLogins() const;
  std::vector<std::string> methods() const;  // every request's method, in order

 private:
  std::unique_ptr<StandInState> state_;
};

// A request of that operation to the queue Q, as the user.
ipp_t* printerRequest(ipp_op_t operation);

// An IPP answer of that status and nothing more, for a script's AnswerIpp.
ipp_t* statusAnswer(ipp_status_t status);

// The heap in use, in bytes (the sanitizer's count where it keeps the heap).
std::size_t heapInUse();

}  // namespace printingtest
