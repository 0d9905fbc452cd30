/*
 * Keeps decoded pictures in one list shared by the whole program, most recently drawn first, found
 * by the file's path and checked against its FileIdentity so that a changed file is decoded again.
 * cachedPicture moves a hit to the front, drops a stale entry for the same path, decodes on a miss
 * and then trims from the back until the packed bytes held fit the budget. With the cache off,
 * only the last decoded picture is held, in `uncached`, and it is released at the next call. The
 * stats count decodes, hits, pictures held and their bytes, and clear() sets them all back to
 * zero.
 */
#include "platform/gdi/picture_cache.h"

#include <list>

#include "platform/runtime/files.h"

namespace platform::gdi {

namespace {

struct Entry {
  FileIdentity file;
  DIBHANDLE picture = 0;
  std::size_t bytes = 0;
};

struct Cache {
  bool enabled = true;
  std::size_t budget = std::size_t(256) << 20;
  std::list<Entry> entries;  // most recently drawn first
  DIBHANDLE uncached = 0;    // the last picture decoded while the cache is off
  PictureCacheStats stats;

  void release(Entry& e) {
    DIBDelete(e.picture);
    stats.bytes -= e.bytes;
    --stats.held;
  }
  void clear() {
    for (Entry& e : entries) DIBDelete(e.picture);
    entries.clear();
    if (uncached) DIBDelete(uncached);
    uncached = 0;
    stats = {};
  }
  void trim() {
    // The size check stops at one entry, so the picture just pushed to the front is never released
    // here, even when it alone is larger than the budget.
    while (stats.bytes > budget && entries.size() > 1) {
      release(entries.back());
      entries.pop_back();
    }
  }
};

// Held for the whole run and never destroyed: the pictures stay reachable until the program ends.
Cache& cache() {
  static Cache* c = new Cache;
  return *c;
}

std::size_t packedBytes(DIBHANDLE picture) {
  const BITMAPINFOHEADER* h = DIBGetInfo(picture);
  if (!h) return 0;
  // A negative biHeight marks rows stored top-down, so its magnitude is the row count.
  const long long w = h->biWidth, height = h->biHeight < 0 ? -static_cast<long long>(h->biHeight) : h->biHeight;
  // Rows are padded to whole 32-bit words: 101 pixels at 24 bits give (2424 + 31) / 32 = 76 words,
  // which is 304 bytes a row.
  const long long stride = ((w * h->biBitCount + 31) / 32) * 4;
  return static_cast<std::size_t>(h->biSize + stride * height);
}

}  // namespace

DIBHANDLE cachedPicture(const std::string& fileName, std::uint64_t* identity) {
  Cache& c = cache();
  if (identity) *identity = 0;
  if (fileName.empty() || !fileExists(fileName)) return 0;
  // Taken before decoding: a file changed meanwhile has another identity at the next call.
  const std::optional<FileIdentity> file = fileIdentityOf(fileName);
  if (!file) return 0;
  if (!c.enabled) {
    // Releasing the previous picture here is why a caller must neither free it nor use it after
    // its next call.
    if (c.uncached) DIBDelete(c.uncached);
    c.uncached = DIBCreateFromFile(fileName);
    ++c.stats.decodes;
    if (identity && c.uncached) *identity = file->number();
    return c.uncached;
  }
  for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
    if (it->file.path != file->path) continue;
    if (it->file == *file) {
      c.entries.splice(c.entries.begin(), c.entries, it);
      ++c.stats.hits;
      if (identity) *identity = file->number();
      return it->picture;
    }
    // A path has at most one entry, so the search ends here and the decode below takes its place.
    c.release(*it);  // the file changed since it was decoded
    c.entries.erase(it);
    break;
  }
  const DIBHANDLE picture = DIBCreateFromFile(fileName);
  ++c.stats.decodes;
  if (!picture) return 0;
  if (identity) *identity = file->number();
  Entry e{*file, picture, packedBytes(picture)};
  c.stats.bytes += e.bytes;
  ++c.stats.held;
  c.entries.push_front(std::move(e));
  c.trim();
  return picture;
}

PictureCacheStats pictureCacheStats() { return cache().stats; }

void setPictureCacheEnabled(bool on) {
  Cache& c = cache();
  if (c.enabled == on) return;
  c.clear();
  c.enabled = on;
}

void clearPictureCache() { cache().clear(); }

void setPictureCacheBudget(std::size_t bytes) {
  cache().budget = bytes;
  cache().trim();
}

}  // namespace platform::gdi
