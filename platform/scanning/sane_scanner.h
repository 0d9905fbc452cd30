#pragma once
// Scanning through SANE: the scanner sources on this machine, the one the user chose, and
// acquiring one picture from it as a packed bitmap.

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

// The scanner sources SANE finds, in its order.
std::vector<Source> listSources();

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
