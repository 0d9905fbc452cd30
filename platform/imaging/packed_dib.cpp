/*
 * Checks and locates the parts of a packed device-independent bitmap held in one block: header,
 * optional bit-field masks, colour table and padded pixel rows. It also reads single pixels,
 * builds and copies owned bitmaps, and writes them as BMP files. inspect is the central check; its
 * Layout holds pointers into the caller's block, which pixelRgb reads and which copyOf and
 * writeBmpFile use to learn the bitmap's byte count. PackedDib recomputes row positions from its
 * own header on each call, so that header must stay consistent with its allocation.
 */
#include "platform/imaging/packed_dib.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

namespace platform::dib {

namespace {

// Any other depth makes rowStride return 0 and inspect refuse the block.
bool depthSupported(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// memcpy lets the four bytes sit at any alignment.
std::uint32_t readU32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Scales the masked field of a pixel to 0..255.
std::uint32_t maskedChannel(std::uint32_t pixel, std::uint32_t mask) {
  // A zero mask yields 0, which also keeps the division below from dividing by zero.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint32_t maxValue = mask >> shift;
  const std::uint32_t value = (pixel & mask) >> shift;
  // For the 5-bit mask 0x7C00, shift is 10 and maxValue 31; a field of 16 gives (16*255+15)/31 =
  // 132 and 31 gives 255, the added maxValue/2 rounding to nearest.
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(value) * 255 + maxValue / 2) / maxValue);
}

}  // namespace

std::uint64_t rowStride(std::int64_t width, int bitsPerPixel) {
  if (width <= 0 || width > kMaxSide || !depthSupported(bitsPerPixel)) return 0;
  // Bits round up to whole 32-bit words: width 3 at 24 bits is 72 bits, (72+31)/32 = 3 words, 12
  // bytes; width 10 at 1 bit needs one word, 4 bytes.
  return ((static_cast<std::uint64_t>(width) * bitsPerPixel + 31) / 32) * 4;
}

std::uint32_t colourTableEntries(const BITMAPINFOHEADER& header) {
  // Up to 8 bits, a zero biClrUsed means the full 2^bits table (256 for 8 bits); deeper pixels
  // carry only what biClrUsed names, so 0 means no table.
  if (header.biBitCount <= 8) {
    const std::uint32_t full = 1u << header.biBitCount;
    return header.biClrUsed != 0 ? header.biClrUsed : full;
  }
  return header.biClrUsed;
}

void setRgbMasks(int bitsPerPixel, std::uint32_t (&masks)[3]) {
  if (bitsPerPixel == 16) {
    masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F;
  } else if (bitsPerPixel == 32) {
    masks[0] = 0xFF0000; masks[1] = 0x00FF00; masks[2] = 0x0000FF;
  }
}

// The header is copied to a local so the block needs no alignment; every pointer in the returned
// Layout points into `packed`, which must outlive it.
std::optional<Layout> inspect(const void* packed, std::size_t size) {
  if (packed == nullptr || size < sizeof(BITMAPINFOHEADER)) return std::nullopt;
  BITMAPINFOHEADER h;
  std::memcpy(&h, packed, sizeof h);
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 124 || h.biSize > size) return std::nullopt;
  if (h.biPlanes != 1 || !depthSupported(h.biBitCount)) return std::nullopt;
  if (h.biWidth <= 0 || h.biWidth > kMaxSide) return std::nullopt;
  if (h.biHeight == 0 || h.biHeight < -kMaxSide || h.biHeight > kMaxSide) return std::nullopt;
  // A negative height marks top-down rows; the absolute value is used for every size below.
  const std::int64_t height = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
  // Both sides are at most kMaxSide here, so the 64-bit product cannot overflow.
  if (static_cast<std::int64_t>(h.biWidth) * height > kMaxPixels) return std::nullopt;

  const auto* bytes = static_cast<const std::uint8_t*>(packed);
  Layout layout;
  std::uint64_t offset = h.biSize;
  if (h.biCompression == BI_BITFIELDS) {
    if (h.biBitCount != 16 && h.biBitCount != 32) return std::nullopt;
    // A plain info header is followed by the three masks; larger headers hold them inside.
    const std::uint64_t masksAt = sizeof(BITMAPINFOHEADER);
    if (masksAt + 12 > size) return std::nullopt;
    for (int i = 0; i < 3; ++i) layout.masks[i] = readU32(bytes + masksAt + 4 * i);
    // The table and rows move 12 bytes later only after a 40-byte header; a larger header already
    // counts the masks at byte 40 in biSize.
    if (h.biSize == sizeof(BITMAPINFOHEADER)) offset += 12;
  } else if (h.biCompression == BI_RGB) {
    setRgbMasks(h.biBitCount, layout.masks);
  } else {
    return std::nullopt;
  }

  const std::uint32_t entries = colourTableEntries(h);
  // An indexed bitmap may not list more entries than its indices reach, e.g. 17 for 4 bits.
  if (h.biBitCount <= 8 && entries > (1u << h.biBitCount)) return std::nullopt;
  if (entries > 256) return std::nullopt;
  // offset now includes the table, so the bounds check below also proves the table lies in the
  // block.
  layout.colours = reinterpret_cast<const RGBQUAD*>(bytes + offset);
  layout.colourCount = entries;
  offset += static_cast<std::uint64_t>(entries) * 4;

  layout.stride = rowStride(h.biWidth, h.biBitCount);
  const std::uint64_t rowsSize = layout.stride * static_cast<std::uint64_t>(height);
  // Comparing against size - offset, after offset <= size holds, avoids forming a sum that could
  // wrap.
  if (offset > size || rowsSize > size - offset) return std::nullopt;

  layout.header = static_cast<const BITMAPINFOHEADER*>(packed);
  layout.rows = bytes + offset;
  layout.width = h.biWidth;
  layout.height = static_cast<int>(height);
  layout.bottomUp = h.biHeight > 0;
  layout.bitsPerPixel = h.biBitCount;
  layout.totalSize = offset + rowsSize;
  return layout;
}

// Reads 40 bytes before knowing any size, so the caller must supply at least a full header.
std::optional<Layout> inspectByHeader(const void* packed) {
  if (packed == nullptr) return std::nullopt;
  BITMAPINFOHEADER h;
  std::memcpy(&h, packed, sizeof h);
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 124) return std::nullopt;
  std::uint64_t claimed = h.biSize;
  if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER)) claimed += 12;
  claimed += std::uint64_t{colourTableEntries(h)} * 4 + h.biSizeImage;
  // A zero biSizeImage leaves no room for rows.
  if (h.biSizeImage == 0 || claimed > 0xFFFFFFFFu) return std::nullopt;
  return inspect(packed, static_cast<std::size_t>(claimed));
}

// No bounds checks: x must lie in 0..width-1 and y in 0..height-1 of a Layout from inspect.
std::uint32_t pixelRgb(const Layout& layout, int x, int y) {
  // Bottom-up storage puts the top row last: with height 4, y 0 reads stored row 3.
  const int storedRow = layout.bottomUp ? layout.height - 1 - y : y;
  const std::uint8_t* row = layout.rows + layout.stride * static_cast<std::uint64_t>(storedRow);
  auto fromTable = [&](std::uint32_t index) -> std::uint32_t {
    // An index past the table gives black instead of reading beyond it.
    if (index >= layout.colourCount) return 0;
    const RGBQUAD& q = layout.colours[index];
    return (std::uint32_t{q.rgbRed} << 16) | (std::uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
  };
  switch (layout.bitsPerPixel) {
    // Most significant bit first: x 10 is bit 5 of byte 1.
    case 1: return fromTable((row[x >> 3] >> (7 - (x & 7))) & 1);
    case 4: return fromTable((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F);
    case 8: return fromTable(row[x]);
    case 24: {
      const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
      // Stored as blue, green, red; red goes to the top byte.
      return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    }
    case 16:
    case 32: {
      std::uint32_t v = 0;
      if (layout.bitsPerPixel == 16) {
        v = static_cast<std::uint32_t>(row[2 * x]) | (static_cast<std::uint32_t>(row[2 * x + 1]) << 8);
      } else {
        v = readU32(row + 4 * static_cast<std::size_t>(x));
      }
      return (maskedChannel(v, layout.masks[0]) << 16) | (maskedChannel(v, layout.masks[1]) << 8) |
             maskedChannel(v, layout.masks[2]);
    }
    default: return 0;
  }
}

PackedDib PackedDib::create(int width, int height, int bitsPerPixel, bool zeroRows) {
  PackedDib dib;
  const std::uint64_t stride = rowStride(width, bitsPerPixel);
  // Refuses 16 bits as well as any size rowStride, kMaxSide or kMaxPixels rejects, returning the
  // empty default object.
  if (stride == 0 || height <= 0 || height > kMaxSide ||
      static_cast<std::int64_t>(width) * height > kMaxPixels || bitsPerPixel == 16) {
    return dib;
  }
  const std::uint32_t entries = bitsPerPixel <= 8 ? (1u << bitsPerPixel) : 0;
  const std::uint64_t rows = stride * static_cast<std::uint64_t>(height);
  const std::size_t head = sizeof(BITMAPINFOHEADER) + entries * 4;
  dib.size_ = head + rows;
  dib.bytes_.reset(new std::uint8_t[dib.size_]);  // left uninitialised: filled below
  // The header and table are always zeroed, so entries a caller leaves unset read as black.
  std::memset(dib.bytes_.get(), 0, zeroRows ? dib.size_ : head);
  BITMAPINFOHEADER& h = dib.header();
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<std::uint16_t>(bitsPerPixel);
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<std::uint32_t>(rows);
  h.biXPelsPerMeter = 3780;  // 96 dpi
  h.biYPelsPerMeter = 3780;
  h.biClrUsed = entries;
  h.biClrImportant = 0;
  return dib;
}

RGBQUAD* PackedDib::colours() {
  return reinterpret_cast<RGBQUAD*>(bytes_.get() + header().biSize);
}

std::uint8_t* PackedDib::row(int y) {
  // Same flip as pixelRgb for positive heights, with no bounds check on y.
  const int stored = header().biHeight > 0 ? height() - 1 - y : y;
  const std::uint64_t offset = header().biSize + std::uint64_t{colourTableEntries(header())} * 4 +
                               stride() * static_cast<std::uint64_t>(stored);
  return bytes_.get() + offset;
}

// Reuses the non-const overload, which only computes an address.
const std::uint8_t* PackedDib::row(int y) const { return const_cast<PackedDib*>(this)->row(y); }

PackedDib PackedDib::copyOf(const void* packed, std::size_t size) {
  PackedDib dib;
  const auto layout = inspect(packed, size);
  if (!layout) return dib;
  const auto* bytes = static_cast<const std::uint8_t*>(packed);
  // Only totalSize bytes are kept; anything past the bitmap in the source is dropped.
  dib.size_ = static_cast<std::size_t>(layout->totalSize);
  dib.bytes_.reset(new std::uint8_t[dib.size_]);
  std::memcpy(dib.bytes_.get(), bytes, dib.size_);
  return dib;
}

bool writeBmpFile(const std::filesystem::path& path, const void* packed, std::size_t size) {
  const auto layout = inspect(packed, size);
  if (!layout) return false;
  // The file's pixel offset is the 14-byte file header plus the rows' distance from the block
  // start.
  const std::uint64_t pixelsAt = 14 + (layout->rows - static_cast<const std::uint8_t*>(packed));
  const std::uint64_t fileSize = 14 + layout->totalSize;
  if (fileSize > 0xFFFFFFFFu) return false;

  // The rest, including the reserved bytes 6 to 9, starts as zero.
  std::uint8_t fileHeader[14] = {'B', 'M'};
  const auto size32 = static_cast<std::uint32_t>(fileSize);
  const auto offset32 = static_cast<std::uint32_t>(pixelsAt);
  std::memcpy(fileHeader + 2, &size32, 4);
  std::memcpy(fileHeader + 10, &offset32, 4);

  std::filesystem::path temp = path;
  temp += ".tmp~";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(fileHeader), sizeof fileHeader);
    out.write(static_cast<const char*>(packed), static_cast<std::streamsize>(layout->totalSize));
    out.flush();
    if (!out) {
      out.close();
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  // The stream closed when its scope ended, before this rename replaces the target.
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace platform::dib
