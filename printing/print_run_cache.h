#pragma once
// What the jobs of one print run work out once and share. While a PrintRunCache lives (the print
// command's run of printer jobs), the jobs keep in it what is the same on every sheet of the run,
// such as the composed pictures of a position or the lines of a text block, so that a run of one
// job a sheet does that work once and not once a sheet. Each entry is kept under a key that names
// everything it was worked out from, so a changed composition is worked out anew. Without a run
// (a job started on its own) every job works things out for itself.

#include <functional>
#include <map>
#include <memory>
#include <string>

class PrintRunCache {
 public:
  PrintRunCache();
  ~PrintRunCache();
  PrintRunCache(const PrintRunCache&) = delete;
  PrintRunCache& operator=(const PrintRunCache&) = delete;

  // The run under way, nullptr when none is.
  static PrintRunCache* current();

  // The run's entry under `key`, made by `make` when it has none yet; `make`'s own result when
  // no run is under way.
  template <class T>
  static std::shared_ptr<const T> shared(const std::string& key, const std::function<T()>& make) {
    PrintRunCache* run = current();
    if (run == nullptr) return std::make_shared<const T>(make());
    std::shared_ptr<const void>& entry = run->entries_[key];
    if (!entry) entry = std::make_shared<const T>(make());
    return std::static_pointer_cast<const T>(entry);
  }

 private:
  PrintRunCache* previous_;
  std::map<std::string, std::shared_ptr<const void>> entries_;
};
