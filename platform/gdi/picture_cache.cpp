#include "platform/gdi/picture_cache.h"

#include <filesystem>
#include <list>
#include <system_error>

#include "platform/runtime/files.h"

namespace platform::gdi {

namespace {

struct Entry {
  std::string path;
  std::filesystem::file_time_type modified;
  std::uintmax_t size = 0;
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
  const long long w = h->biWidth, height = h->biHeight < 0 ? -static_cast<long long>(h->biHeight) : h->biHeight;
  const long long stride = ((w * h->biBitCount + 31) / 32) * 4;
  return static_cast<std::size_t>(h->biSize + stride * height);
}

}  // namespace

DIBHANDLE cachedPicture(const std::string& fileName) {
  Cache& c = cache();
  if (fileName.empty() || !fileExists(fileName)) return 0;
  if (!c.enabled) {
    if (c.uncached) DIBDelete(c.uncached);
    c.uncached = DIBCreateFromFile(fileName);
    ++c.stats.decodes;
    return c.uncached;
  }
  const std::string path = resolvePath(fileName);
  std::error_code ec;
  const auto modified = std::filesystem::last_write_time(path, ec);
  if (ec) return 0;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return 0;
  for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
    if (it->path != path) continue;
    if (it->modified == modified && it->size == size) {
      c.entries.splice(c.entries.begin(), c.entries, it);
      ++c.stats.hits;
      return it->picture;
    }
    c.release(*it);  // the file changed since it was decoded
    c.entries.erase(it);
    break;
  }
  const DIBHANDLE picture = DIBCreateFromFile(fileName);
  ++c.stats.decodes;
  if (!picture) return 0;
  Entry e{path, modified, size, picture, packedBytes(picture)};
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
