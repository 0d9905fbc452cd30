/*
 * Builds small BMP and PCX files in memory, byte by byte, and writes or reads whole files. bmp
 * takes its 54 header bytes from bmpHeaders, then adds the colour table and the rows, stored
 * bottom-up with strides padded to 4 bytes. pcx24 and pcx8 start from the 128-byte pcxHeader and
 * append rows run-length encoded by pcxRow; pcx8 ends with a marker byte and a 256-entry palette.
 * put16 and put32 copy values in host byte order at a byte offset, and the tests use them to
 * overwrite single header fields.
 */
#pragma once
// Small picture files written byte by byte for the picture tests and the benchmark.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;
// Colour of pixel (x, y), y from the top, as 0xRRGGBB.
using PixelFn = std::function<std::uint32_t(int x, int y)>;

// The offset plus 2 (or 4 for put32) must lie within b.
inline void put16(Bytes& b, std::size_t at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
inline void put32(Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

inline void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep the declaration from being read as a function declaration.
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The file and information headers (54 bytes) of a BMP file of `tableEntries` colours whose
// rows follow its colour table.
inline Bytes bmpHeaders(int width, int height, int bits, std::size_t tableEntries) {
  // Bits per row rounded up to a multiple of 32, in bytes. For example, width 9 at 1 bit gives 4
  // bytes, and width 3 at 24 bits gives (72 + 31) / 32·4 = 12.
  const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  // A 14-byte file header and a 40-byte information header, then 4 bytes per colour entry.
  const std::size_t pixelsAt = 14 + 40 + tableEntries * 4;
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, static_cast<std::uint32_t>(pixelsAt + stride * height));
  put32(b, 10, static_cast<std::uint32_t>(pixelsAt));
  put32(b, 14, 40);
  put32(b, 18, static_cast<std::uint32_t>(width));
  // A positive height marks the rows as stored bottom-up.
  put32(b, 22, static_cast<std::uint32_t>(height));
  put16(b, 26, 1);
  put16(b, 28, static_cast<std::uint16_t>(bits));
  put32(b, 34, static_cast<std::uint32_t>(stride * height));
  put32(b, 46, static_cast<std::uint32_t>(tableEntries));
  return b;
}

// A BMP file. For 1, 4 and 8 bits `palette` is the colour table and `index` gives each
// pixel's entry; for 24 bits `pixel` gives the colours.
inline Bytes bmp(int width, int height, int bits, const std::vector<std::uint32_t>& palette,
                 const std::function<int(int, int)>& index, const PixelFn& pixel = {}) {
  const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  // Only depths up to 8 get a table; at 24 bits the palette is ignored.
  const std::size_t tableBytes = bits <= 8 ? palette.size() * 4 : 0;
  const std::size_t pixelsAt = 14 + 40 + tableBytes;
  Bytes b = bmpHeaders(width, height, bits, bits <= 8 ? palette.size() : 0);
  b.resize(pixelsAt + stride * height, 0);
  for (std::size_t i = 0; bits <= 8 && i < palette.size(); ++i) {
    // Each entry is stored blue, green, red, with its fourth byte left zero.
    b[54 + 4 * i] = palette[i] & 0xFF;
    b[54 + 4 * i + 1] = (palette[i] >> 8) & 0xFF;
    b[54 + 4 * i + 2] = (palette[i] >> 16) & 0xFF;
  }
  for (int y = 0; y < height; ++y) {
    // Row y from the top lands in stored row height − 1 − y, because the positive height means
    // bottom-up.
    std::uint8_t* row = b.data() + pixelsAt + stride * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      if (bits == 24) {
        const std::uint32_t c = pixel(x, y);
        row[3 * x] = c & 0xFF;
        row[3 * x + 1] = (c >> 8) & 0xFF;
        row[3 * x + 2] = (c >> 16) & 0xFF;
      } else {
        const int v = index(x, y);
        const int perByte = 8 / bits;
        // Indices are packed from the high bits down. At 4 bits, x = 0 shifts by 4 and x = 1 by 0.
        const int shift = (perByte - 1 - x % perByte) * bits;
        // The OR relies on the rows being zero-filled by the resize above.
        row[x / perByte] |= static_cast<std::uint8_t>(v << shift);
      }
    }
  }
  return b;
}

// Run-length encodes one plane row the PCX way.
inline void pcxRow(Bytes& out, const std::uint8_t* data, std::size_t n) {
  // A byte with its top two bits set announces a count in its low 6 bits, so runs stop at 63. A
  // lone byte of 0xC0 or more must be written as a run of 1, so it is not read as a count. For
  // example, a single 0xC5 becomes 0xC1 0xC5.
  std::size_t i = 0;
  while (i < n) {
    std::size_t run = 1;
    while (i + run < n && run < 63 && data[i + run] == data[i]) ++run;
    if (run > 1 || (data[i] & 0xC0) == 0xC0) {
      out.push_back(static_cast<std::uint8_t>(0xC0 | run));
    }
    out.push_back(data[i]);
    i += run;
  }
}

inline Bytes pcxHeader(int width, int height, int planes, int bytesPerLine) {
  Bytes b(128, 0);
  b[0] = 0x0A;
  b[1] = 5;
  b[2] = 1;
  b[3] = 8;
  // These fields hold the last column and row, not the sizes.
  put16(b, 8, static_cast<std::uint16_t>(width - 1));
  put16(b, 10, static_cast<std::uint16_t>(height - 1));
  put16(b, 12, 72);
  put16(b, 14, 72);
  b[65] = static_cast<std::uint8_t>(planes);
  put16(b, 66, static_cast<std::uint16_t>(bytesPerLine));
  put16(b, 68, 1);
  return b;
}

// A 24-bit PCX file (three planes, run-length encoded).
inline Bytes pcx24(int width, int height, const PixelFn& pixel) {
  // Lines are rounded up to an even byte count (3 becomes 4), and the extra byte is written as 0.
  const int bytesPerLine = width + (width & 1);
  Bytes b = pcxHeader(width, height, 3, bytesPerLine);
  std::vector<std::uint8_t> plane(bytesPerLine);
  for (int y = 0; y < height; ++y) {
    // Each scanline holds the red plane, then green, then blue.
    for (int shift : {16, 8, 0}) {
      for (int x = 0; x < bytesPerLine; ++x) plane[x] = x < width ? (pixel(x, y) >> shift) & 0xFF : 0;
      pcxRow(b, plane.data(), plane.size());
    }
  }
  return b;
}

// An 8-bit PCX file with its 256-entry palette at the end.
inline Bytes pcx8(int width, int height, const std::vector<std::uint32_t>& palette,
                  const std::function<int(int, int)>& index) {
  const int bytesPerLine = width + (width & 1);
  Bytes b = pcxHeader(width, height, 1, bytesPerLine);
  std::vector<std::uint8_t> line(bytesPerLine);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < bytesPerLine; ++x) line[x] = x < width ? static_cast<std::uint8_t>(index(x, y)) : 0;
    pcxRow(b, line.data(), line.size());
  }
  // Marks the 768-byte palette, stored red, green, blue. Entries beyond the given palette are
  // black.
  b.push_back(0x0C);
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t c = i < static_cast<int>(palette.size()) ? palette[i] : 0;
    b.push_back((c >> 16) & 0xFF);
    b.push_back((c >> 8) & 0xFF);
    b.push_back(c & 0xFF);
  }
  return b;
}

}  // namespace fixtures
