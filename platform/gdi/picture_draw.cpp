/*
 * Draws packed bitmaps stretched onto a Surface, either from a file through the picture cache or
 * from a handle the caller has decoded, with SRCCOPY or SRCAND. Every path ends in
 * drawPackedByPaletteRule. It accepts a bitmap only when its rows begin exactly at the header size
 * plus the __WCPALETTESIZE colour table. It then hands the rows, the header and the content
 * identity to Surface::stretchDIBits.
 */
#include "platform/gdi/picture_draw.h"

#include <cstring>

#include "platform/gdi/picture_cache.h"
#include "platform/imaging/packed_dib.h"
#include "platform/runtime/files.h"

int __WCPALETTESIZE(const void* header) {
  if (header == nullptr) return 0;
  std::uint16_t bits = 0;
  // Byte 14 of a BITMAPINFOHEADER is biBitCount, after biSize, biWidth, biHeight and biPlanes;
  // memcpy reads it with no alignment demands.
  std::memcpy(&bits, static_cast<const std::uint8_t*>(header) + 14, sizeof bits);
  switch (bits) {
    case 1: return 2 * 4;
    case 4: return 16 * 4;
    case 8: return 256 * 4;
    default: return 0;
  }
}

namespace platform::gdi {

int drawPackedByPaletteRule(Surface* surface, int x, int y, int width, int height,
                            const BITMAPINFOHEADER* packed, std::uint32_t rop, std::uint64_t identity) {
  if (surface == nullptr || packed == nullptr) return 0;
  const auto layout = dib::inspectByHeader(packed);
  if (!layout) return 0;
  // The rows must lie where the rule puts them: right after the header and a full colour table.
  const auto* base = reinterpret_cast<const std::uint8_t*>(packed);
  const std::uint8_t* byRule = base + packed->biSize + __WCPALETTESIZE(packed);
  // For example, an 8-bit bitmap with a 40-byte header must have its rows at byte 1064 (40 +
  // 1024); one whose colour table is shortened to the colours it uses fails, and nothing is drawn.
  if (layout->rows != byRule) return 0;
  // The source is the whole bitmap: origin 0,0 and the width and height the layout read from the
  // header.
  return surface->stretchDIBits(x, y, width, height, 0, 0, layout->width, layout->height,
                                layout->rows, reinterpret_cast<const BITMAPINFO*>(packed),
                                DIB_RGB_COLORS, rop, identity);
}

std::uint64_t pictureFileIdentity(const std::string& fileName) {
  const std::optional<FileIdentity> file = fileIdentityOf(fileName);
  return file ? file->number() : 0;
}

}  // namespace platform::gdi

namespace {

bool stretchFromFile(platform::gdi::Surface* surface, int x, int y, int width, int height,
                     const std::string& fileName, std::uint32_t rop) {
  if (fileName.empty() || !platform::fileExists(fileName)) return false;
  // The picture is decoded once per file content and kept for the next draw (picture_cache.h).
  std::uint64_t identity = 0;
  // The cache owns the handle, so it is not freed here, and it stays valid only until the next
  // call into the cache.
  const platform::BITMAPINFOHEADER* packed = platform::DIBGetInfo(platform::gdi::cachedPicture(fileName, &identity));
  if (packed == nullptr) return false;
  return platform::gdi::drawPackedByPaletteRule(surface, x, y, width, height, packed, rop, identity) > 0;
}

}  // namespace

bool _STRETCHDIB(platform::gdi::Surface* surface, int x, int y, int width, int height,
                 const std::string& fileName) {
  return stretchFromFile(surface, x, y, width, height, fileName, platform::SRCCOPY);
}

bool _STRETCHDIBA(platform::gdi::Surface* surface, int x, int y, int width, int height,
                  const std::string& fileName) {
  return stretchFromFile(surface, x, y, width, height, fileName, platform::SRCAND);
}

bool _STRETCHDIBPTR(platform::gdi::Surface* surface, int x, int y, int width, int height,
                    platform::DIBHANDLE picture) {
  if (picture == 0) return false;
  return platform::gdi::drawPackedByPaletteRule(surface, x, y, width, height,
                                                platform::DIBGetInfo(picture), platform::SRCCOPY) > 0;
}
