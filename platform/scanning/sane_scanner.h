#pragma once
// Scanning through SANE: the scanner sources on this machine, the one the user chose, and
// acquiring one picture from it as a packed bitmap.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/imaging/packed_dib.h"

namespace platform::scanning {

struct Source {
  std::string name;    // SANE device name, e.g. "test:0"
  std::string vendor;
  std::string model;
  std::string type;
  // What a person reads in the selection list.
  std::string label() const;
};

// Whether SANE can be used at all (it initialises once per process).
bool saneAvailable();

// The scanner sources SANE finds, in its order. It can wait as long as a source keeps it waiting
// (a network scanner server that takes the connection and never answers).
std::vector<Source> listSources();

// listSources on a thread of its own, so that a window need not wait for it. One runs at a time:
// asking while one runs joins it. Whoever asked may stop waiting at any moment; the look then
// ends on its own, keeps its result to itself and touches nothing of the asker's.
class SourceLookup {
 public:
  // The look that is running, or a new one.
  static std::shared_ptr<SourceLookup> start();

  // Waits up to the timeout; TRUE once the sources are known.
  bool wait(std::chrono::milliseconds timeout);
  // The sources found; empty until wait() has returned TRUE.
  std::vector<Source> sources();

 private:
  void finish(std::vector<Source> found);
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::vector<Source> sources_;
};

// The source chosen for acquisitions, run-wide; empty before any choice.
std::string chosenSource();
void chooseSource(const std::string& name);

struct Acquisition {
  dib::PackedDib picture;  // 8-bit grey with a grey colour table, or 24-bit colour; empty on failure
  std::string error;
};

// Scans one page from the named source (the chosen one when empty, else the first found) in
// colour where the source offers it, with its other settings as they are.
Acquisition acquire(const std::string& source = {});

}  // namespace platform::scanning
