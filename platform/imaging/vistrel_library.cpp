// The picture library itself, built as a shared module and loaded by the program at run time.

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/imaging/packed_dib.h"
#include "platform/imaging/picture_decoder.h"
#include "platform/imaging/vistrel_api.h"

// Marks each function below for export from the shared module with C linkage, so the program can
// look it up by its plain name.
#define VISTREL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using platform::dib::PackedDib;

// Owns every live picture, keyed by handle. The counter starts at 1 and only grows, so 0 is never
// issued and a deleted handle is never given again. The mutex guards both the map and the counter.
struct Store {
  std::mutex mutex;
  std::unordered_map<VISTREL_HDIB, std::unique_ptr<PackedDib>> pictures;
  VISTREL_HDIB next = 1;
};

Store& store() {
  static Store* s = new Store;  // lives until the process ends, like the mapped library
  return *s;
}

// Kept per thread, so one thread's failure never overwrites another's. The showErrors switch below
// is shared by all threads.
thread_local int lastError = VISTREL_OK;
thread_local std::string lastErrorText;
int showErrors = 0;

void fail(int code, const std::string& text) {
  lastError = code;
  lastErrorText = text;
  if (showErrors) std::fprintf(stderr, "Vistrel: %s\n", text.c_str());
}

void succeed() {
  lastError = VISTREL_OK;
  lastErrorText.clear();
}

// Takes ownership of the bitmap and hands out the next number under the lock: the first picture
// gets 1 and the second 2. After deleting 1, the next is 3.
VISTREL_HDIB keep(PackedDib dib) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  const VISTREL_HDIB handle = s.next++;
  s.pictures.emplace(handle, std::make_unique<PackedDib>(std::move(dib)));
  return handle;
}

// Yields nullptr for 0, for a deleted handle or for one never issued.
PackedDib* find(VISTREL_HDIB handle) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  auto it = s.pictures.find(handle);
  return it == s.pictures.end() ? nullptr : it->second.get();
}

}  // namespace

VISTREL_EXPORT VISTREL_HDIB DIBCreateFromFile(const char* fileName) {
  if (fileName == nullptr || *fileName == '\0') {
    fail(VISTREL_ERR_ARGUMENT, "no file name");
    return 0;
  }
  auto result = platform::imaging::decodePictureFile(fileName);
  if (result.dib.empty()) {
    fail(VISTREL_ERR_DECODE, std::string(fileName) + ": " + result.error);
    return 0;
  }
  succeed();
  return keep(std::move(result.dib));
}

VISTREL_EXPORT VISTREL_HDIB DIBCreateFromPTR(const void* packedDib, size_t size) {
  PackedDib copy = PackedDib::copyOf(packedDib, size);
  if (copy.empty()) {
    fail(VISTREL_ERR_ARGUMENT, "not a valid packed bitmap");
    return 0;
  }
  succeed();
  return keep(std::move(copy));
}

VISTREL_EXPORT int DIBDelete(VISTREL_HDIB picture) {
  Store& s = store();
  // The picture is moved out under the lock and destroyed only when this function returns, after
  // the lock is released.
  std::unique_ptr<PackedDib> doomed;
  {
    std::lock_guard lock(s.mutex);
    auto it = s.pictures.find(picture);
    if (it != s.pictures.end()) {
      doomed = std::move(it->second);
      s.pictures.erase(it);
    }
  }
  if (!doomed) {
    fail(VISTREL_ERR_HANDLE, "no such picture");
    return 0;
  }
  succeed();
  return 1;
}

VISTREL_EXPORT VISTREL_HDIB DIBStretch(VISTREL_HDIB picture, int width, int height) {
  const PackedDib* source = find(picture);
  if (source == nullptr) {
    fail(VISTREL_ERR_HANDLE, "no such picture");
    return 0;
  }
  const auto layout = platform::dib::inspect(source->data(), source->size());
  // Creation is tried only when the source layout could be read. Otherwise the empty result takes
  // the same failure path as a bad size.
  PackedDib out = layout ? PackedDib::create(width, height, 24) : PackedDib();
  if (out.empty()) {
    fail(VISTREL_ERR_ARGUMENT, "size out of range");
    return 0;
  }
  for (int y = 0; y < height; ++y) {
    // Samples at the centre of each target row. For a source 4 rows high stretched to 2, y=0 gives
    // 1*4/4=1 and y=1 gives 3*4/4=3. The products are 64-bit.
    const int sy = static_cast<int>((2LL * y + 1) * layout->height / (2LL * height));
    std::uint8_t* row = out.row(y);
    for (int x = 0; x < width; ++x) {
      const int sx = static_cast<int>((2LL * x + 1) * layout->width / (2LL * width));
      const std::uint32_t rgb = platform::dib::pixelRgb(*layout, sx, sy);
      // The lowest byte of the value goes first in each three-byte pixel.
      row[3 * x] = rgb & 0xFF;
      row[3 * x + 1] = (rgb >> 8) & 0xFF;
      row[3 * x + 2] = (rgb >> 16) & 0xFF;
    }
  }
  succeed();
  return keep(std::move(out));
}

// Ignores every argument, always records the unsupported error and returns 0.
VISTREL_EXPORT int DIBShow(VISTREL_HDIB, void*, int, int, int, int) {
  fail(VISTREL_ERR_UNSUPPORTED, "pictures are drawn by the program's drawing surface");
  return 0;
}

VISTREL_EXPORT void* DIBGetInfo(VISTREL_HDIB picture) {
  PackedDib* dib = find(picture);
  if (dib == nullptr) {
    fail(VISTREL_ERR_HANDLE, "no such picture");
    return nullptr;
  }
  succeed();
  // Points into the stored picture itself, not a copy, so writes through it change the picture.
  return dib->data();
}

VISTREL_EXPORT int DIBSaveAs(VISTREL_HDIB picture, const char* fileName) {
  const PackedDib* dib = find(picture);
  if (dib == nullptr || fileName == nullptr || *fileName == '\0') {
    // The handle is checked first, so a bad handle reports the handle error even when the file
    // name is also missing.
    fail(dib == nullptr ? VISTREL_ERR_HANDLE : VISTREL_ERR_ARGUMENT, "nothing to save");
    return 0;
  }
  if (!platform::dib::writeBmpFile(fileName, dib->data(), dib->size())) {
    fail(VISTREL_ERR_WRITE, std::string(fileName) + ": cannot be written");
    return 0;
  }
  succeed();
  return 1;
}

// Points into this thread's string, whose text changes with the next failing or succeeding call on
// the same thread.
VISTREL_EXPORT const char* VistrelLastErrorMsg(void) { return lastErrorText.c_str(); }

VISTREL_EXPORT int VistrelLastError(void) { return lastError; }

VISTREL_EXPORT int VistrelShowErrors(int show) {
  const int previous = showErrors;
  // Any nonzero value is stored as 1.
  showErrors = show ? 1 : 0;
  return previous;
}
