// Feeds arbitrary bytes to the index reader as a file: open, read its key expression and
// every entry, seek.
#include "platform/data/ntx.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& scratchPath() {
  static const std::string path = [] {
    char name[] = "/tmp/fuzz_ntx_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    close(fd);
    return std::string(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = scratchPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  std::string error;
  auto reader = platform::ntx::Reader::open(path, &error);
  if (!reader) {
    if (error.empty()) std::abort();   // every refusal says why
    return 0;
  }
  // The key expression and condition come from the file too.
  const auto key = platform::ntx::parseKeyExpression(reader->keyExpr());
  if (key.terms.empty() == key.problem.empty()) std::abort();   // either fields or a reason
  (void)platform::ntx::parseKeyExpression(reader->forCondition());
  std::vector<platform::ntx::Entry> entries;
  if (!reader->readAll(entries, &error)) {
    if (error.empty() || !entries.empty()) std::abort();
  } else {
    for (const auto& e : entries) {
      if (e.key.size() != reader->keyLen()) std::abort();
    }
  }
  (void)reader->seek("", false);
  (void)reader->seek("M", true);
  if (!entries.empty()) {
    // The first key in the file's own order is found by an exact seek whenever the file is sound.
    (void)reader->seek(entries.front().key, false);
  }
  return 0;
}
