#pragma once
// The one exchange every request of the program to its CUPS server goes through: a print run's
// requests, its Cancel's withdrawal, the withdrawal that waits for the server on a thread of its
// own (late_withdrawal.h) and the program's own look at the server's queues (lookAtPrinters). The
// same rules hold on every road:
//
// - An answer counts only whole and to the request sent. It is bounded in size: its heads
//   together, interim ones ("100 Continue") included, to kLongestHead, its body to kLongestAnswer
//   (http_answer.h). A longer one ends the request as the server's fault, its connection given up,
//   whatever of it was read let go; so does an answer whose request id is not the request's (another
//   request's answer, left on the connection), one in a version of IPP the program does not speak,
//   and a head the server cuts off by closing the connection, which is seen at once. Nothing of
//   such an answer is read as news of what was asked.
// - Each request has one deadline, looked at on every turn of every loop that waits for it: the
//   server silent for the patience, or the `until` of the request. The exchange's reader of answers
//   (http_answer.h) and libcups's waits ask the same question (goOn) at each turn.
// - The server's silence is the time without a whole answer: it runs from a request's first send
//   until an answer has come whole, however late the caller's own waits run. The head of an answer,
//   a part of one, an answer that breaks off, a busy answer and a request or document sent again do
//   not end it; a document going out for the first time does (the server takes it), and so does a
//   password the user typed. Once the server has been silent for the patience, the request is given
//   up, and not asked again; before it is, it looks once more whether an answer came while events
//   were let through, and reads what has come without waiting for more. Each request waits at least
//   a second for its own answer, however long the server was silent before it (a live server then
//   answers it), and one sent after a busy answer, which came whole, the whole patience.
// - While anything is awaited (room to send, the head of an answer, the rest of it), the caller's
//   Pace lets events through every kWaitStep: on the window's thread the window takes its events,
//   on another thread the wait looks whether the program ends. A Pace that says to stop ends the
//   request at once.
// - A request given up before its answer came whole gives up its connection: the next request
//   goes over a new one. A connection the server closes before any of the answer came (or in its
//   body) lost the answer: the server is taken for away, as when it is silent.
//
// The exchange reads the answers itself, head and body, from the connection's socket
// (http_answer.h), never waiting in libcups for a line that trickles in; only the head of an answer
// that asks for a password, once it has come whole, is left to libcups to read, which then answers
// it. An encrypted connection (a server that asks for encryption, or one libcups is set to reach
// encrypted) cannot be read beside libcups: there libcups reads the answers, and the wait step
// bounds its waits only while nothing comes.
//
// What the answers mean is the exchange's policy, apart from the reading: a password asked for, an
// encryption asked for, a busy server, an answer that is the server's fault.
//
// A server is away while it takes no connection (stopped, or reloading: a reload closes its idle
// connections and takes no new one for a moment) or answers nothing whole (stalled, overloaded,
// behind a broken link). A server that says it is busy (HTTP 503, as early as it comes, or the IPP
// statuses server-error-busy and server-error-service-unavailable) did not act on the request: it
// is asked again, whatever the request, at growing intervals, until it answers otherwise or has
// been silent for the patience; its last busy answer is then its answer. Every other answer is the
// server's, HTTP ones that are not IPP included (a server error, a refusal before IPP): it ends the
// request with the server's words, and is not asked again. A request that may have reached the
// server is asked again only when it is safe to repeat (a look at the queue, a withdrawal); one that
// may not be repeated (a new job, a document) comes back to the caller with `reached` set, for it to
// ask the server what became of it.
//
// The connection does for its requests what libcups's own request functions do for a client: a
// server that asks for a password is answered as they answer it (the user's local credentials on
// the server's socket, without asking; else the password callback, which shows the desktop's
// dialog), one that asks for encryption gets its connection upgraded, and a final answer that
// comes before "100 Continue" is read whole. The credentials stay with the connection, so the
// password is asked once; credentials the server refused are not sent again, and a refused password
// is asked anew (password_question.h).

#include <cups/cups.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/printing/http_answer.h"

class QFile;

namespace platform::printing {

// What a run that waits on its queue tells the user it waits for.
enum class Waiting { Nothing, ForPrinter, ForServer };

// How a job waits on its queue or its print server: called with the most milliseconds to wait (0:
// only the events already pending are let through) and what the run waits for. FALSE ends the
// waiting: the run was cancelled.
using QueueWait = std::function<bool(int milliseconds, Waiting what)>;

// The waits of one step of a run (a sheet handed over, a look at the queue, a withdrawal): what the
// box says stays as it was when events are only let through.
class Pace {
 public:
  explicit Pace(const QueueWait& wait) : wait_(wait) {}
  // Lets pending events through; FALSE once the run was cancelled. Without a wait, nothing is let
  // through and pauses sleep.
  bool poll();
  // Waits `milliseconds` for `what`, the box saying so; FALSE once the run was cancelled.
  bool pause(int milliseconds, Waiting what);
  // The box says what the run waits for from now on.
  void show(Waiting what);
  Waiting shown() const { return shown_; }
  // The run was cancelled: nothing more is waited for.
  bool ended() const { return ended_; }

 private:
  const QueueWait& wait_;
  Waiting shown_ = Waiting::Nothing;
  bool ended_ = false;
};

class PrintServer : private AnswerWait {
 public:
  using Clock = std::chrono::steady_clock;

  // How a request ended.
  struct Reply {
    enum class Kind {
      Answered,  // the server answered: `status` (and `response` when it sent IPP), or `trouble`
      Away,      // the server could not be reached or did not answer
      Ended,     // the run was cancelled while the request waited
    };
    // Answers that end the run whatever was asked.
    enum class Trouble {
      None,
      NoPassword,    // the server asks for a user name and password, and none it took was given
      NoEncryption,  // the server asks for an encrypted connection, which could not be made
      TooLong,       // the answer was longer than any the run asks for
      Unreadable,    // the answer was not IPP (or not even HTTP), or of an IPP version the program does not speak
      BrokenOff,     // the server closed the connection in the middle of an answer's head
      NotTheRequests,  // the answer is to another request: its request id is not the request's
    };
    Kind kind = Kind::Away;
    Trouble trouble = Trouble::None;
    // Away or Ended after the request went out, in part or whole: the server may have acted on it.
    bool reached = false;
    ipp_status_t status = IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    std::string message;              // the server's words for the status (or the trouble)
    std::shared_ptr<ipp_t> response;  // its answer, when it sent IPP
    bool ok() const {
      return kind == Kind::Answered && trouble == Trouble::None && status <= IPP_STATUS_OK_EVENTS_COMPLETE;
    }
    // What the server sent could not be read as the answer to the request (too long, unreadable,
    // broken off, to another request): it may have acted on the request all the same.
    bool unread() const {
      return kind == Kind::Answered && (trouble == Trouble::TooLong || trouble == Trouble::Unreadable ||
                                        trouble == Trouble::BrokenOff || trouble == Trouble::NotTheRequests);
    }
    // The server said it is busy: it did not act on the request.
    bool busy() const {
      return kind == Kind::Answered && trouble == Trouble::None &&
             (status == IPP_STATUS_ERROR_BUSY || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
    }
  };

  // Which requests are asked again while the server is away.
  enum class Repeat {
    Always,        // safe to repeat: asked again until answered, the run ended or the server gone
    UnlessReached  // asked again only while it surely has not reached the server
  };

  // The server libcups is set to use on this thread; a run waits `patience` for a server that is
  // away.
  explicit PrintServer(std::chrono::milliseconds patience);
  // That server (a host, or the path of a local socket), over `connection` when one is given (taken
  // over, with the credentials its server took).
  PrintServer(std::chrono::milliseconds patience, std::string server, int port, http_encryption_t encryption,
              http_t* connection = nullptr);
  ~PrintServer();
  PrintServer(const PrintServer&) = delete;
  PrintServer& operator=(const PrintServer&) = delete;

  // Sends the request `make` builds to `resource` (with `file` as its document when one is named)
  // and waits for the answer; while the server is away, asks again as `repeat` lets it, and while it
  // is busy in any case, the request built anew, until it answers, the run is cancelled, or the
  // server has been silent longer than the run waits (or `until` has passed): the last answer of a
  // busy server is then its answer.
  Reply ask(const std::function<ipp_t*()>& make, const std::string& resource, const std::string& file, Pace& pace,
            Repeat repeat, std::optional<Clock::time_point> until = std::nullopt);
  // The server has been silent for longer than the run waits for it, or past the `until` of the
  // last request.
  bool gone() const;
  // How long the server has been without a whole answer while the run needed it (zero while it
  // answers).
  Clock::duration silentFor() const { return silentSince_ ? Clock::now() - *silentSince_ : Clock::duration::zero(); }
  // Hands the connection over, with the credentials the server took, to whoever goes on talking to
  // the server after the run (nullptr when none was made); the server has none from then on.
  http_t* release();
  // The server's silence so far is forgotten: the next request waits for it a whole patience again,
  // for a caller that goes on asking after a request was given up.
  void waitAnew() { silentSince_.reset(); }

  // Between looks at a request that waits: events are let through this often.
  static constexpr std::chrono::milliseconds kWaitStep{100};
  static constexpr std::size_t kLongestAnswer = AnswerReader::kLongestAnswer;
  static constexpr std::size_t kLongestHead = AnswerReader::kLongestHead;

 private:
  using Head = AnswerReader::Head;
  using Got = AnswerReader::Got;
  using Fault = AnswerReader::Fault;

  Reply send(ipp_t* request, const std::string& resource, const std::string& file, Pace& pace);
  // Sends the request on the connection and reads the answer, answering the server's asks for a
  // password or for encryption on the way.
  Reply exchange(ipp_t* request, const std::string& resource, const std::string& file);
  // Sends the head of the request, on a connection made anew once when the connection fails: FALSE
  // when nothing of the request reached the server.
  bool post(const std::string& resource, std::size_t length);
  // Sends the document after the request, unless the server answers first: TRUE once it went out
  // whole (`whole`), or once the server's answer came first, its head in `early`.
  bool sendDocument(QFile& document, Head* early, bool* whole);
  // The request failed without an answer read whole: the server's fault when what came was no
  // answer (too long, unreadable, broken off), else the server away.
  Reply failed(Reply reply) const;
  // Reads the IPP answer whose head has come: it counts only whole, in a version of IPP the program
  // speaks, and to the request `id`.
  Reply readAnswer(const Head& head, int id);
  bool connect();
  // Makes the connection anew, keeping its credentials and encryption; FALSE when the server takes
  // no connection (the next request tries again).
  bool remake();
  bool plain() const { return !httpIsEncrypted(http_); }
  // The server has been silent for the patience, or `until` has passed.
  bool spent(Clock::time_point now) const;
  // The server took what was sent, or the user answered it: its silence starts anew, and so does the
  // request's deadline.
  void heard();

  // The one wait of the request under way (AnswerWait): every turn of every loop that waits comes
  // here. Events are let through every kWaitStep; once the deadline has passed, the request reads
  // only what has come, and is given up at the first turn without more.
  bool goOn(bool more) override;
  int step(std::optional<Clock::time_point> until) const override;
  // Some of the answer waits on the connection, to be read without waiting.
  bool answerWaiting() const;
  // libcups calls this each time it has waited kWaitStep for the connection: 1 to wait on.
  static int onWait(http_t* http, void* self);
  bool waitOn();
  // The request gave up, or libcups stopped, with this fault.
  bool fail(Fault fault) {
    if (request_.fault == Fault::None) request_.fault = fault;
    return false;
  }

  // Waits for the next head of the answer and reads it, whole or not at all; NotYet when nothing of
  // it came by `until`.
  Got nextHead(Head* head, std::optional<Clock::time_point> until);
  Got nextHeadEncrypted(Head* head, std::optional<Clock::time_point> until);
  // ippReadIO's source: the answer's body, up to kLongestAnswer bytes.
  static ssize_t readFromServer(void* self, ipp_uchar_t* buffer, std::size_t wanted);

  std::string host_;  // "" for the server libcups is set to use
  int port_ = 0;
  http_encryption_t encryption_ = HTTP_ENCRYPTION_IF_REQUESTED;
  http_t* http_ = nullptr;
  // The connection must be made anew before the next request (the last one left it mid-answer, or
  // the server said it closes it).
  bool reconnect_ = false;
  std::chrono::milliseconds patience_;
  std::optional<Clock::time_point> until_;
  // Since when the server has been silent while the run needed it (none while it answers).
  std::optional<Clock::time_point> silentSince_;
  // The last request was answered busy.
  bool lastBusy_ = false;
  // The document of the request being asked has gone out once: sent again, it is not the server
  // heard from.
  bool documentOut_ = false;
  // The request under way.
  struct Underway {
    Pace* pace = nullptr;
    Clock::time_point deadline{};  // when it is given up (the server silent for the patience, or `until`)
    Clock::time_point lastLook{};  // when events were last let through
    bool gaveUp = false, ended = false;  // given up (the run cancelled: ended)
    bool writing = false, answerFirst = false;  // an answer came while the request went out
    // Why its answer did not come whole, on a connection libcups reads (the reader's own otherwise).
    Fault fault = Fault::None;
    std::size_t heads = 0, bodyBytes = 0;  // on such a connection: the answer's heads and body so far
  } request_;
  // The reader of the answers on a connection the exchange reads itself.
  AnswerReader reader_{*this};
};

// A look of the program's own at the print server's queues.
struct PrinterLook {
  // How the look ended: ok() once the server listed its queues and named its default (a server
  // without queues, or without a default, counts as answered). Otherwise: Away (no connection, or
  // no whole answer within the patience), Ended (the wait said to stop), the trouble (a password
  // asked for and none it took given, the user's Cancel included; encryption it asks for and cannot
  // have; an answer too long or unreadable), or the server's refusal (`status`, `message`).
  PrintServer::Reply reply;
  std::vector<std::string> printers;  // the queues' names in the server's order, as far as it listed them
  std::string defaultPrinter;         // the server's default queue ("" when it names none)
};

// Asks the server libcups is set to use on this thread for its queues and its default, through the
// exchange every request of the program goes through (print_server.h): the look ends once the
// server has been without a whole answer for `patience`, and `pace` lets the window's events through
// while it waits.
PrinterLook lookAtPrinters(Pace& pace, std::chrono::milliseconds patience);

}  // namespace platform::printing
