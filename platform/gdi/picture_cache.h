#pragma once
// Decoded pictures kept by file: a picture file is decoded once per content (its FileIdentity,
// platform/runtime/files.h) and shared by every repaint and printed position that draws it. What
// is drawn is the same as decoding the file every time. The least recently drawn pictures are
// released when the decoded pictures held pass a memory budget.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/imaging/vistrel.h"
#include "platform/runtime/files.h"

namespace platform::gdi {

// The decoded picture of a file, owned by the cache and valid until the next call of any of
// these functions; 0 when the file is missing or cannot be decoded. `identity`, when given, gets
// the number of the file's identity the picture was decoded under (0 with no picture). With the
// cache turned off each call decodes the file again (the caller then frees nothing either: the
// picture is released at the next call).
DIBHANDLE cachedPicture(const std::string& fileName, std::uint64_t* identity = nullptr);

struct PictureCacheStats {
  std::size_t decodes = 0;  // files decoded
  std::size_t hits = 0;     // pictures served without decoding
  std::size_t held = 0;     // pictures held now
  std::size_t bytes = 0;    // their packed size
};
PictureCacheStats pictureCacheStats();

// Turns the cache on (the default) or off; turning it off releases what it holds.
void setPictureCacheEnabled(bool on);
// Releases every picture held (the stats' counts start again).
void clearPictureCache();
// The budget for the pictures held, in bytes (default 256 MB).
void setPictureCacheBudget(std::size_t bytes);

}  // namespace platform::gdi
