#pragma once
// The reader of the HTTP answers on a connection to the print server that the exchange reads itself
// (print_server.h): the heads of an answer, interim ones ("100 Continue") included, and its body,
// framed by its length, in chunks, or by the end of the connection. It knows nothing of what the
// answers mean (a password asked for, a busy server): the exchange decides that.
//
// - An answer is bounded in size, all of it: its heads together, interim ones included, to
//   kLongestHead, and its body to kLongestAnswer. A longer one fails as too long at once.
// - A connection the server closes is seen at once: before anything of an answer came (the answer
//   was lost), or in the middle of a head (broken off, the server's fault).
// - Every turn of every loop that waits for more of an answer asks the request's wait (AnswerWait)
//   whether to go on, and waits for the connection no longer than it says: the request's one
//   deadline and the events let through are the wait's, so the rule is the same on every road.
//
// A head is looked at where it lies on the connection until it is whole, and only then taken: the
// head of an answer that asks for a password is left there whole, for libcups to read as it answers
// its own requests' (blank lines before it taken away).

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform::printing {

// The waits of the request whose answer is read.
class AnswerWait {
 public:
  using Clock = std::chrono::steady_clock;
  // At every turn of every loop that waits for the answer: events are let through when it is time,
  // and FALSE ends the wait (the request was given up: its deadline passed, or the run was
  // cancelled). `more`: more of the answer came since the last turn, which a request past its
  // deadline still reads, without waiting for the rest.
  virtual bool goOn(bool more) = 0;
  // The most milliseconds to wait for the connection before the next turn (or until `until`).
  virtual int step(std::optional<Clock::time_point> until) const = 0;

 protected:
  ~AnswerWait() = default;
};

class AnswerReader {
 public:
  using Clock = AnswerWait::Clock;

  // The longest answer the program takes: any it asks for is a few kilobytes. Its heads together
  // are shorter still (a few hundred bytes).
  static constexpr std::size_t kLongestAnswer = 1 << 20;
  static constexpr std::size_t kLongestHead = 16384;
  // The shortest head ("HTTP/1.1 100 Continue" and an empty line): each counts at least as that.
  static constexpr std::size_t kShortestHead = 25;

  // The head of an answer, as far as the exchange goes by it.
  struct Head {
    int status = 0;       // its HTTP status (0: none read yet)
    int version = 0;      // its HTTP version, major * 10 + minor
    bool closes = false;  // the server closes the connection after the answer
    bool chunked = false;
    std::optional<long long> length;  // its Content-Length
    bool interim() const { return status >= 100 && status < 200; }
  };
  // Why no more of an answer came.
  enum class Fault {
    None,
    Lost,        // the connection ended before anything of the answer came, or in its body
    BrokenOff,   // the connection ended in the middle of a head
    GivenUp,     // the request's wait said to stop
    TooLong,     // longer than any answer the program takes
    Unreadable,  // not HTTP, or a body framed wrongly
  };
  // How a wait for the next head ended.
  enum class Got {
    Whole,   // it came whole and was read (a password's head: left for libcups, whole)
    NotYet,  // nothing of it came by the time given
    None,    // none came whole: fault() says why
  };

  explicit AnswerReader(AnswerWait& wait);

  // The connection's socket from now on (-1 for none): nothing of an earlier one is kept.
  void attach(int socket);
  // A request went out: its answer begins, with the whole budget.
  void beginAnswer();
  // Some of an answer is there to be read, without waiting.
  bool waiting() const;
  // Bytes of an earlier answer are left unread: the connection is out of step.
  bool leftOver() const { return at_ != end_; }

  // Waits for the next head of the answer, interim ones included, and reads it, whole or not at
  // all; NotYet when nothing of it came by `until`.
  Got head(Head* head, std::optional<Clock::time_point> until = std::nullopt);
  // The body of the answer whose head was read begins: FALSE when it says it is longer than any the
  // program takes.
  bool beginBody(const Head& head);
  // The next bytes of the body, up to `most`: 0 at its end, -1 when no more came (fault() says why).
  long long body(char* into, std::size_t most);
  // Reads what is left of the body after its message, as far as it has come, without waiting: TRUE
  // when it ended there and the connection can take the next request.
  bool finish();
  Fault fault() const { return fault_; }
  bool bodyEnded() const { return bodyEnded_; }

 private:
  enum class Framing { Length, Chunked, UntilClose };

  Got take(Head* head, std::size_t length);
  // Takes that many bytes, which have come, from the connection.
  bool consume(std::size_t bytes);
  // More bytes from the connection into the buffer; with `wait`, waiting for them. FALSE when none
  // came: the wait gave up, the connection ended, or, without waiting, none there yet.
  bool receive(bool wait);
  bool nextChunk();
  bool chunkLine(std::string* line);
  bool fail(Fault fault) {
    if (fault_ == Fault::None) fault_ = fault;
    return false;
  }

  AnswerWait& wait_;
  int socket_ = -1;
  Fault fault_ = Fault::None;
  bool closed_ = false;  // the server closed the connection
  // What the answer's heads and body took of their budgets so far.
  std::size_t headBytes_ = 0, bodyBytes_ = 0;
  // The bytes of the body read from the connection and not yet used.
  std::vector<char> in_ = std::vector<char>(32768);
  std::size_t at_ = 0, end_ = 0;
  std::vector<char> peeked_ = std::vector<char>(kLongestHead + 1);
  // The body being read, and what is left of it (or of its chunk).
  Framing framing_ = Framing::Length;
  long long left_ = 0;
  bool bodyEnded_ = false, firstChunk_ = true, noWait_ = false;
};

}  // namespace platform::printing
