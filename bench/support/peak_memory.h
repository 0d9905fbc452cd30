#pragma once
// The resident memory of a benchmark process: what the kernel counts now, and the highest value
// seen every 5 ms while a PeakMemory lives (from its start until stop()).

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

// The process's resident memory in MB, as the kernel counts it now.
inline double residentMB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

class PeakMemory {
 public:
  PeakMemory() : start_(residentMB()), peak_(start_), watcher_([this] {
    while (!stop_) {
      const double now = residentMB();
      if (now > peak_) peak_ = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }) {}
  ~PeakMemory() { stop(); }
  PeakMemory(const PeakMemory&) = delete;
  PeakMemory& operator=(const PeakMemory&) = delete;

  // Stops watching; the highest value seen.
  double stop() {
    stop_ = true;
    if (watcher_.joinable()) watcher_.join();
    return peak_;
  }
  double start() const { return start_; }
  double peak() const { return peak_; }

 private:
  double start_;
  std::atomic<double> peak_;
  std::atomic<bool> stop_{false};
  std::thread watcher_;
};
