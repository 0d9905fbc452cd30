#include "platform/printing/late_withdrawal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::printing {
namespace {

// A server that is away is asked again after these intervals, growing.
constexpr std::chrono::milliseconds kFirstAskAfter{250}, kAskAtLeastEvery{2000};
// Connections are made within a second or not at all; a request that waits looks this often
// whether the program ends.
constexpr int kConnectWithin = 1000;
constexpr double kWaitStep = 0.5;

struct Shared {
  std::atomic<bool> done{false};
};

class Withdrawals {
 public:
  ~Withdrawals() { end(); }

  void add(LateWithdrawal withdrawal) {
    std::lock_guard<std::mutex> lock(mutex_);
    reap();
    auto shared = std::make_shared<Shared>();
    running_.push_back(Running{std::thread(&Withdrawals::run, this, std::move(withdrawal), shared), shared});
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

  bool stopping() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
  }

  static int goOn(http_t*, void* self) { return static_cast<Withdrawals*>(self)->stopping() ? 0 : 1; }

  // An answer came, IPP or not: a refusal of the server's (forbidden, a password not given) is not
  // asked again either.
  static bool answered(ipp_t* response, http_t* http) {
    const http_status_t status = httpGetStatus(http);
    return response != nullptr || (status >= HTTP_STATUS_BAD_REQUEST && status != HTTP_STATUS_SERVICE_UNAVAILABLE);
  }

  // Withdraws the jobs; FALSE when the server did not answer, to be asked again.
  static bool withdraw(http_t* http, const LateWithdrawal& w) {
    std::vector<int> jobs = w.jobs;
    if (!jobs.empty()) {
      ipp_t* all = cupsDoRequest(http, queue::cancelJobs(w.asker, jobs), "/jobs/");
      if (!answered(all, http)) return false;
      const bool whole = all != nullptr && ippGetStatusCode(all) <= IPP_STATUS_OK_EVENTS_COMPLETE;
      ippDelete(all);
      // A queue that finished one of them refuses the whole request: each is withdrawn on its own.
      if (!whole) {
        for (int id : jobs) {
          ipp_t* one = cupsDoRequest(http, queue::cancelJob(w.asker, id), "/jobs/");
          const bool heard = answered(one, http);
          ippDelete(one);
          if (!heard) return false;
        }
      }
    }
    if (!w.emptyJobTitle.empty()) {
      ipp_t* unfinished = cupsDoRequest(http, queue::unfinishedJobsRequest(w.asker), "/");
      if (!answered(unfinished, http)) return false;
      const int empty = queue::emptyJobTitled(unfinished, w.emptyJobTitle, jobs);
      ippDelete(unfinished);
      if (empty > 0) {
        ipp_t* one = cupsDoRequest(http, queue::cancelJob(w.asker, empty), "/jobs/");
        const bool heard = answered(one, http);
        ippDelete(one);
        if (!heard) return false;
      }
    }
    return true;
  }

  void run(LateWithdrawal w, std::shared_ptr<Shared> shared) {
    // Nobody is asked for a password here: the run's connection brings what its server took.
    cupsSetPasswordCB2([](const char*, http_t*, const char*, const char*, void*) -> const char* { return nullptr; },
                       nullptr);
    http_t* http = w.connection;
    bool fresh = false;
    auto delay = kFirstAskAfter;
    while (!stopping()) {
      if (http == nullptr) {
        http = httpConnect2(w.server.c_str(), w.port, nullptr, AF_UNSPEC, w.encryption, 1, kConnectWithin, nullptr);
        fresh = http != nullptr;
      }
      bool connected = fresh;
      if (http != nullptr) {
        httpSetTimeout(http, kWaitStep, &Withdrawals::goOn, this);
        if (!fresh) connected = httpReconnect2(http, kConnectWithin, nullptr) == 0;
        fresh = false;
      }
      if (connected && withdraw(http, w)) break;
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, delay, [this] { return stopping_; });
      delay = std::min(delay * 2, kAskAtLeastEvery);
    }
    if (http != nullptr) httpClose(http);
    shared->done = true;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::list<Running> running_;
};

Withdrawals& withdrawals() {
  static Withdrawals all;
  return all;
}

}  // namespace

void withdrawLater(LateWithdrawal withdrawal) { withdrawals().add(std::move(withdrawal)); }

std::size_t lateWithdrawalsPending() { return withdrawals().pending(); }

void endLateWithdrawals() { withdrawals().end(); }

}  // namespace platform::printing
