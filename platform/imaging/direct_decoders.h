#pragma once
// Direct decoding of JPEG (libjpeg-turbo) and TIFF (libtiff) pictures into packed bitmaps: the
// same libraries GraphicsMagick reads these formats with, without its 16-bit pixel cache in
// between, which costs more than the decoding itself. Pictures these paths do not take
// (CMYK JPEG, TIFF layouts libtiff's RGBA reader lacks) go to GraphicsMagick.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/imaging/packed_dib.h"

namespace platform::imaging::detail {

enum class DirectResult { Decoded, Failed, NotHandled };

DirectResult decodeJpeg(const std::uint8_t* data, std::size_t size, dib::PackedDib& out, std::string& error);
DirectResult decodeTiff(const std::uint8_t* data, std::size_t size, dib::PackedDib& out, std::string& error);

}  // namespace platform::imaging::detail
