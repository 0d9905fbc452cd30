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
  std::size_t number = 0;
  PromisedWithdrawal promised;  // under the withdrawals' lock
};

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

  bool stopping() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
  }

  static int goOn(http_t*, void* self) { return static_cast<Withdrawals*>(self)->stopping() ? 0 : 1; }

  // An answer came, IPP or not: a refusal of the server's (forbidden, a password not given) is not
  // asked again either. A server that says it is busy did not act on the request, and is asked
  // again.
  static bool answered(ipp_t* response, http_t* http) {
    if (response != nullptr) {
      const ipp_status_t status = ippGetStatusCode(response);
      return status != IPP_STATUS_ERROR_BUSY && status != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    }
    const http_status_t status = httpGetStatus(http);
    return status >= HTTP_STATUS_BAD_REQUEST && status != HTTP_STATUS_SERVICE_UNAVAILABLE;
  }
  static bool ok(ipp_t* response) {
    return response != nullptr && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
  }

  // The unfinished jobs that carry one of the withdrawal's marks, by id: from the list of the user's
  // unfinished jobs, or, from a queue that keeps that list from the user, from each known job
  // asked about on its own. FALSE when the server did not answer, to be asked again.
  static bool marked(http_t* http, const LateWithdrawal& w, std::vector<int>* ids) {
    ipp_t* list = cupsDoRequest(http, queue::unfinishedJobsRequest(w.asker), "/");
    if (!answered(list, http)) {
      ippDelete(list);
      return false;
    }
    const bool listed = ok(list);
    for (const auto& [id, job] : queue::jobsMarked(queue::jobsIn(listed ? list : nullptr), w.marks))
      if (job.state < IPP_JSTATE_CANCELED) ids->push_back(id);
    ippDelete(list);
    if (listed) return true;
    for (const auto& [id, mark] : w.known) {
      if (mark.empty()) continue;
      ipp_t* one = cupsDoRequest(http, queue::jobsRequest(w.asker, {id}), "/");
      if (!answered(one, http)) {
        ippDelete(one);
        return false;
      }
      const std::map<int, queue::Job> shown = queue::jobsMarked(queue::jobsIn(ok(one) ? one : nullptr), {mark});
      ippDelete(one);
      if (const auto job = shown.find(id); job != shown.end() && job->second.state < IPP_JSTATE_CANCELED)
        ids->push_back(id);
    }
    return true;
  }

  // Withdraws the marked jobs the server shows; FALSE when it did not answer, to be asked again.
  static bool withdraw(http_t* http, const LateWithdrawal& w) {
    std::vector<int> jobs;
    if (!marked(http, w, &jobs)) return false;
    if (jobs.empty()) return true;
    ipp_t* all = cupsDoRequest(http, queue::cancelJobs(w.asker, jobs), "/jobs/");
    if (!answered(all, http)) {
      ippDelete(all);
      return false;
    }
    const bool whole = ok(all);
    ippDelete(all);
    // A queue that finished one of them meanwhile refuses the whole request: each is withdrawn on
    // its own.
    if (!whole) {
      for (int id : jobs) {
        ipp_t* one = cupsDoRequest(http, queue::cancelJob(w.asker, id), "/jobs/");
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
  std::size_t numbered_ = 0;
};

Withdrawals& withdrawals() {
  static Withdrawals all;
  return all;
}

}  // namespace

std::size_t withdrawLater(LateWithdrawal withdrawal) { return withdrawals().add(std::move(withdrawal)); }

void describeLateWithdrawal(std::size_t withdrawal, std::string printer, std::string sheets) {
  withdrawals().describe(withdrawal, PromisedWithdrawal{std::move(printer), std::move(sheets)});
}

std::size_t lateWithdrawalsPending() { return withdrawals().pending(); }

std::vector<PromisedWithdrawal> promisedWithdrawals() { return withdrawals().promised(); }

void endLateWithdrawals() { withdrawals().end(); }

}  // namespace platform::printing
