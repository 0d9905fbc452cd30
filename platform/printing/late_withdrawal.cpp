#include "platform/printing/late_withdrawal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/printing/print_server.h"

namespace platform::printing {
namespace {

using Reply = PrintServer::Reply;
using Repeat = PrintServer::Repeat;

// A server that does not answer is asked again after these intervals, growing.
constexpr std::chrono::milliseconds kFirstAskAfter{250}, kAskAtLeastEvery{2000};

struct Shared {
  std::atomic<bool> done{false};
  std::size_t number = 0;
  PromisedWithdrawal promised;  // under the withdrawals' lock
};

// The server answered, with its own words: a refusal (forbidden, a password not given, encryption
// it asks for and cannot have) ends the withdrawal too. It did not when it gave no whole answer in
// time, said it is busy (it did not act), or sent what could not be read as the answer (too long,
// unreadable, broken off, to another request): it is asked again.
bool answered(const Reply& reply) { return reply.kind == Reply::Kind::Answered && !reply.busy() && !reply.unread(); }

class Withdrawals {
 public:
  ~Withdrawals() { end(); }

  std::size_t add(LateWithdrawal withdrawal) {
    std::lock_guard<std::mutex> lock(mutex_);
    reap();
    auto shared = std::make_shared<Shared>();
    shared->number = ++numbered_;
    running_.push_back(Running{std::thread(&Withdrawals::run, this, std::move(withdrawal), shared), shared});
    return shared->number;
  }

  void describe(std::size_t number, PromisedWithdrawal promised) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Running& r : running_)
      if (r.shared->number == number) r.shared->promised = std::move(promised);
  }

  std::vector<PromisedWithdrawal> promised() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<PromisedWithdrawal> waiting;
    for (const Running& r : running_)
      if (!r.shared->done && !r.shared->promised.sheets.empty()) waiting.push_back(r.shared->promised);
    return waiting;
  }

  std::size_t pending() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(running_.begin(), running_.end(), [](const Running& r) { return !r.shared->done; }));
  }

  void end() {
    std::list<Running> running;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      running.swap(running_);
    }
    wake_.notify_all();
    for (Running& r : running)
      if (r.thread.joinable()) r.thread.join();
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
  }

 private:
  struct Running {
    std::thread thread;
    std::shared_ptr<Shared> shared;
  };

  // Joins the threads that have finished (under the lock).
  void reap() {
    for (auto it = running_.begin(); it != running_.end();) {
      if (it->shared->done) {
        it->thread.join();
        it = running_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // The wait of the withdrawal's requests: there are no events on its thread; it waits as long as
  // asked unless the program ends, and says to stop once it does.
  bool waitFor(std::chrono::milliseconds milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (milliseconds.count() > 0) wake_.wait_for(lock, milliseconds, [this] { return stopping_.load(); });
    return !stopping_;
  }

  // The unfinished jobs that carry one of the withdrawal's marks, by id: from the list of the user's
  // unfinished jobs, or, from a queue that keeps that list from the user, from each known job
  // asked about on its own. FALSE when the server did not answer, to be asked again.
  static bool marked(PrintServer& server, Pace& pace, const LateWithdrawal& w, std::vector<int>* ids) {
    const Reply list = server.ask([&w] { return queue::unfinishedJobsRequest(w.asker); }, "/", {}, pace, Repeat::Always);
    if (!answered(list)) return false;
    const bool listed = list.ok();
    for (const auto& [id, job] : queue::jobsMarked(queue::jobsIn(listed ? list.response.get() : nullptr), w.marks))
      if (job.state < IPP_JSTATE_CANCELED) ids->push_back(id);
    if (listed) return true;
    for (const auto& [id, mark] : w.known) {
      if (mark.empty()) continue;
      const Reply one = server.ask([&w, id = id] { return queue::jobsRequest(w.asker, {id}); }, "/", {}, pace, Repeat::Always);
      if (!answered(one)) return false;
      const std::map<int, queue::Job> shown =
          queue::jobsMarked(queue::jobsIn(one.ok() ? one.response.get() : nullptr), {mark});
      if (const auto job = shown.find(id); job != shown.end() && job->second.state < IPP_JSTATE_CANCELED)
        ids->push_back(id);
    }
    return true;
  }

  // Withdraws the marked jobs the server shows; FALSE when it did not answer, to be asked again.
  static bool withdraw(PrintServer& server, Pace& pace, const LateWithdrawal& w) {
    std::vector<int> jobs;
    if (!marked(server, pace, w, &jobs)) return false;
    if (jobs.empty()) return true;
    const Reply all = server.ask([&] { return queue::cancelJobs(w.asker, jobs); }, "/jobs/", {}, pace, Repeat::Always);
    if (!answered(all)) return false;
    // A queue that finished one of them meanwhile refuses the whole request: each is withdrawn on
    // its own.
    if (!all.ok()) {
      for (int id : jobs)
        if (!answered(server.ask([&w, id] { return queue::cancelJob(w.asker, id); }, "/jobs/", {}, pace, Repeat::Always)))
          return false;
    }
    return true;
  }

  void run(LateWithdrawal w, std::shared_ptr<Shared> shared) {
    // Nobody is asked for a password here: the run's connection brings what its server took.
    cupsSetPasswordCB2([](const char*, http_t*, const char*, const char*, void*) -> const char* { return nullptr; },
                       nullptr);
    const QueueWait wait = [this](int milliseconds, Waiting) { return waitFor(std::chrono::milliseconds(milliseconds)); };
    PrintServer server(w.patience, w.server, w.port, w.encryption, std::exchange(w.connection, nullptr));
    auto delay = kFirstAskAfter;
    for (;;) {
      Pace pace(wait);
      if (withdraw(server, pace, w)) break;
      // Given up, busy, or no whole answer: asked again after a while, over a new connection, with
      // the whole patience.
      server.waitAnew();
      if (!waitFor(delay)) break;
      delay = std::min(delay * 2, kAskAtLeastEvery);
    }
    shared->done = true;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  // Set and cleared under mutex_, so that a wait on wake_ misses no wake-up; atomic, so that it is
  // also read safely wherever the wait's lock is not what orders the read.
  std::atomic<bool> stopping_{false};
  std::list<Running> running_;
  std::size_t numbered_ = 0;
};

Withdrawals& withdrawals() {
  static Withdrawals all;
  return all;
}

}  // namespace

std::size_t withdrawLater(LateWithdrawal withdrawal) { return withdrawals().add(std::move(withdrawal)); }

void describeLateWithdrawal(std::size_t withdrawal, std::string printer, std::string sheets, bool busy) {
  withdrawals().describe(withdrawal, PromisedWithdrawal{std::move(printer), std::move(sheets), busy});
}

std::size_t lateWithdrawalsPending() { return withdrawals().pending(); }

std::vector<PromisedWithdrawal> promisedWithdrawals() { return withdrawals().promised(); }

void endLateWithdrawals() { withdrawals().end(); }

}  // namespace platform::printing
