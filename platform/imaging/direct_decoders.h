#pragma once
// Direct decoding of JPEG (libjpeg-turbo) and TIFF (libtiff) pictures into packed bitmaps: the
// same libraries GraphicsMagick reads these formats with, without its 16-bit pixel cache in
// between, which costs more than the decoding itself. Pictures these paths do not take
// (CMYK JPEG, TIFF layouts libtiff's RGBA reader lacks) go to GraphicsMagick.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/imaging/packed_dib.h"

namespace platform::imaging::detail {

enum class DirectResult { Decoded, Failed, NotHandled };

DirectResult decodeJpeg(const std::uint8_t* data, std::size_t size, dib::PackedDib& out, std::string& error);
DirectResult decodeTiff(const std::uint8_t* data, std::size_t size, dib::PackedDib& out, std::string& error);

// A BMP file whose pixel rows already are those of a packed bitmap: 24 bits, uncompressed, an
// information header of 40, 108 or 124 bytes, every row inside the file. Its rows are taken as
// they are, straight from the file into the bitmap, so a large picture is held once while it is
// read; other BMP files go to GraphicsMagick.
struct PlainBmp {
  int width = 0;
  int height = 0;  // positive
  bool topDown = false;
  std::uint64_t rowsAt = 0;  // where the rows start in the file
};
// The bytes of a BMP file that tell whether it is plain: its file and information headers.
inline constexpr std::size_t kBmpHeadBytes = 14 + 40;
// The plain BMP file that starts with `head` (kBmpHeadBytes of it, or less for a shorter file)
// and is `fileSize` bytes long; nothing for any other file.
std::optional<PlainBmp> plainBmp(const std::uint8_t* head, std::size_t headSize, std::uint64_t fileSize);
// Reads a plain BMP file's rows into a new bitmap through `read` (`bytes` bytes of the file from
// `offset` into `into`); FALSE when a read fails.
using FileRead = std::function<bool(std::uint64_t offset, std::uint8_t* into, std::size_t bytes)>;
DirectResult decodePlainBmp(const PlainBmp& bmp, const FileRead& read, dib::PackedDib& out, std::string& error);

}  // namespace platform::imaging::detail
