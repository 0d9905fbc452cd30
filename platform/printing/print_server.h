#pragma once
// A print run's own connection to its CUPS server, whose requests never hold the window for long.
// While a request waits for the server, the run's wait lets the window's events through about ten
// times a second, so the windows repaint and the abort box takes Cancel; the request is given up as
// soon as the run is ended, or once the server has been away for as long as the run waits for it.
// A server is away while it takes no connection (stopped, or reloading: a reload closes its idle
// connections and takes no new one for a moment) or answers nothing (stalled, overloaded, behind a
// broken link). A request the server may be asked twice is asked again at growing intervals while
// the server is away, the run's box saying that it waits for the print server.

#include <cups/cups.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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

class PrintServer {
 public:
  using Clock = std::chrono::steady_clock;

  // How a request ended.
  struct Reply {
    enum class Kind {
      Answered,  // the server answered: `status` (and `response` when it sent one)
      Away,      // the server could not be reached or did not answer
      Ended,     // the run was cancelled while the request waited
    };
    Kind kind = Kind::Away;
    ipp_status_t status = IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    std::string message;             // the server's words for the status
    std::shared_ptr<ipp_t> response;  // its answer, when it sent one
    bool ok() const { return kind == Kind::Answered && status <= IPP_STATUS_OK_EVENTS_COMPLETE; }
  };

  // The server libcups is set to use; a run waits `patience` for a server that is away.
  explicit PrintServer(std::chrono::milliseconds patience);
  ~PrintServer();
  PrintServer(const PrintServer&) = delete;
  PrintServer& operator=(const PrintServer&) = delete;

  // Sends the request `make` builds to `resource` (with `file` as its document when one is named)
  // and waits for the answer. With `again`, a server that is away is asked again, the request built
  // anew, until it answers, the run is cancelled, or the server has been away longer than the run
  // waits (or `until` has passed); without it (a request that must not reach the server twice),
  // the first reply is returned whatever it is.
  Reply ask(const std::function<ipp_t*()>& make, const std::string& resource, const std::string& file, Pace& pace,
            bool again, std::optional<Clock::time_point> until = std::nullopt);
  // The server has been away for longer than the run waits for it, or past the `until` of the
  // last request.
  bool gone() const;

  // Between looks at a request that waits: events are let through this often.
  static constexpr std::chrono::milliseconds kWaitStep{100};

 private:
  // The bytes of an answer, read by libcups as it reads a connection.
  struct IppBytes {
    const std::string& bytes;
    std::size_t at;
    static ssize_t read(void* self, ipp_uchar_t* buffer, std::size_t wanted);
  };
  Reply send(ipp_t* request, const std::string& resource, const std::string& file, Pace& pace);
  // Sends the request on the connection and reads the answer: its status, words and IPP response
  // when one came; `send` tells what kind of reply that is.
  Reply exchange(ipp_t* request, const std::string& resource, const std::string& file);
  bool connect();
  void disconnect();
  bool spent(Clock::time_point now) const;
  // libcups calls this each time a request has waited kWaitStep for the server: 1 to wait on.
  static int onWait(http_t* http, void* self);
  bool waitOn();

  http_t* http_ = nullptr;
  std::chrono::milliseconds patience_;
  std::optional<Clock::time_point> until_;
  // Since when the server has been away (it last answered before), while it is.
  std::optional<Clock::time_point> awaySince_;
  // The request under way: its pace, and whether it was given up (and why).
  Pace* pace_ = nullptr;
  bool gaveUp_ = false, ended_ = false;
  std::optional<Clock::time_point> lastWait_;
};

}  // namespace platform::printing
