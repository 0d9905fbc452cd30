#pragma once
// A print run's own connection to its CUPS server, whose requests never hold the window for long.
// While a request waits for the server, the run's wait lets the window's events through about ten
// times a second, and so does an answer that comes in fast; the request is given up as soon as the
// run is ended, or once the server has been silent for as long as the run waits for it.
//
// The server's silence is the time without a whole answer: it runs from a request's first send
// until an answer has come whole, however late the program's own waits run. The head of an answer,
// a part of one, an answer that breaks off and a request asked again after one do not end it; a
// document going out does (the server takes it), and so does a password the user typed. Before a
// request gives up on the server, it looks once more whether an answer came while events were let
// through, and reads it.
//
// A server is away while it takes no connection (stopped, or reloading: a reload closes its idle
// connections and takes no new one for a moment) or answers nothing whole (stalled, overloaded,
// behind a broken link). A server that says it is busy (HTTP 503, or the IPP statuses
// server-error-busy and server-error-service-unavailable) did not act on the request: it is asked
// again, whatever the request, at growing intervals while the run waits for it. Every other answer
// is the server's, HTTP ones that are not IPP included (a server error, a refusal before IPP): it
// ends the request with the server's words, and is not asked again. A request that may have
// reached the server is asked again only when it is safe to repeat (a look at the queue, a
// withdrawal); one that may not be repeated (a new job, a document) comes back to the caller with
// `reached` set, for it to ask the server what became of it.
//
// The connection does for its requests what libcups's own request functions do for a client: a
// server that asks for a password is answered as they answer it (the user's local credentials on
// the server's socket, without asking; else the password callback, which shows the desktop's
// dialog), one that asks for encryption gets its connection upgraded, and a final answer that
// comes before "100 Continue" is read whole. The credentials stay with the connection for the
// whole run, so the password is asked once.

#include <cups/cups.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::printing {

// The thread's last libcups error is set back, so that what a request leaves there is its own:
// libcups tells a connection it could not upgrade to encryption only there (its request functions
// put an HTTP status's words over it). A request without a message fails at once, sending nothing,
// and leaves an error of its own, which is returned.
ipp_status_t forgetLastError(http_t* http);
// The words of the thread's last libcups error, without the full stop a message puts after them.
std::string lastErrorWords();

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

class PrintServer {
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
      Unreadable,    // the answer was not IPP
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
  // The longest answer the run takes: any it asks for is a few kilobytes.
  static constexpr std::size_t kLongestAnswer = 1 << 20;

 private:
  Reply send(ipp_t* request, const std::string& resource, const std::string& file, Pace& pace);
  // Sends the request on the connection and reads the answer, answering the server's asks for a
  // password or for encryption on the way.
  Reply exchange(ipp_t* request, const std::string& resource, const std::string& file);
  // Reads the IPP answer whose head has come.
  Reply readAnswer();
  bool connect();
  // Makes the connection anew, keeping its credentials and encryption; FALSE when the server takes
  // no connection (the next request tries again).
  bool remake();
  bool spent(Clock::time_point now) const;
  // The server took what was sent, or the user answered it: its silence starts anew.
  void heard() { silentSince_ = Clock::now(); }
  // Lets events through when the last look is a wait step ago, while bytes flow; FALSE once the
  // request was given up.
  bool keepResponsive();
  // Before more of an answer is read: events let through as keepResponsive does, and once the
  // server has been silent too long, the request given up unless more of its answer has come.
  // FALSE once the request was given up.
  bool mayReadOn();
  // Some of the answer waits on the connection, to be read without waiting.
  bool answerWaiting() const;
  // The silence has run out: the request is given up unless an answer came while events were let
  // through, which is then read (once a request). FALSE once given up.
  bool lastLook();
  // libcups calls this each time a request has waited kWaitStep for the server: 1 to wait on.
  static int onWait(http_t* http, void* self);
  bool waitOn();
  // ippReadIO's source: the answer on the connection, up to kLongestAnswer bytes.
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
  // The request under way: its pace, whether it was given up (and why), the bytes of its answer.
  Pace* pace_ = nullptr;
  bool gaveUp_ = false, ended_ = false, tooLong_ = false, lastLookTaken_ = false;
  std::size_t answerBytes_ = 0;
  // The part of the answer read from the connection and not yet parsed.
  std::vector<char> chunk_ = std::vector<char>(32768);
  std::size_t chunkAt_ = 0, chunkEnd_ = 0;
  Clock::time_point lastLook_;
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
