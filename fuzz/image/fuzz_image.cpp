// Feeds arbitrary bytes to the picture decoder (as a picture file) and to the packed-bitmap
// checks (as a block handed over in memory); every picture that comes out is read end to end.

#include <cstddef>
#include <cstdint>

#include "platform/imaging/packed_dib.h"
#include "platform/imaging/picture_decoder.h"

namespace {

volatile std::uint32_t sink;

void readAll(const platform::dib::Layout& layout) {
  std::uint32_t sum = 0;
  for (int y = 0; y < layout.height; y += 7)
    for (int x = 0; x < layout.width; x += 7) sum += platform::dib::pixelRgb(layout, x, y);
  sum += platform::dib::pixelRgb(layout, layout.width - 1, layout.height - 1);
  sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded = platform::imaging::decodePicture(data, size);
  if (!decoded.dib.empty()) {
    const auto layout = platform::dib::inspect(decoded.dib.data(), decoded.dib.size());
    if (!layout) __builtin_trap();  // the decoder must hand out well-formed bitmaps
    readAll(*layout);
  }
  if (const auto layout = platform::dib::inspect(data, size)) readAll(*layout);
  return 0;
}
