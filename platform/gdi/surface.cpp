#include "platform/gdi/surface.h"

#include <cstdlib>
#include <cstring>

namespace platform::gdi {

Surface::~Surface() = default;

void Surface::setYAxisUp(int height) {
  yUp_ = true;
  yUpHeight_ = height;
}

void Surface::setYAxisDown() {
  yUp_ = false;
  yUpHeight_ = 0;
}

QPointF Surface::toSurface(double x, double y) const {
  return yUp_ ? QPointF(x, yUpHeight_ - y) : QPointF(x, y);
}

int Surface::setStretchBltMode(int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  const int previous = stretchMode_;
  stretchMode_ = mode;
  return previous;
}

int Surface::stretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                           int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                           unsigned usage, std::uint32_t rop) {
  if (bits == nullptr || info == nullptr || usage != DIB_RGB_COLORS) return 0;
  if (rop != SRCCOPY && rop != SRCAND) return 0;
  if (destWidth == 0 || destHeight == 0 || srcWidth == 0 || srcHeight == 0) return 0;

  // The header and colour table are taken on trust here, as the caller hands them over; only
  // their fields are checked. Callers holding a block of unknown origin check it first.
  BITMAPINFOHEADER h;
  std::memcpy(&h, info, sizeof h);
  const std::uint64_t stride = dib::rowStride(h.biWidth, h.biBitCount);
  if (h.biSize < sizeof(BITMAPINFOHEADER) || stride == 0 || h.biHeight == 0 ||
      std::abs(static_cast<std::int64_t>(h.biHeight)) > dib::kMaxSide || h.biPlanes != 1) {
    return 0;
  }
  dib::Layout layout;
  layout.header = &info->bmiHeader;
  layout.width = h.biWidth;
  layout.height = std::abs(h.biHeight);
  layout.bottomUp = h.biHeight > 0;
  layout.bitsPerPixel = h.biBitCount;
  layout.stride = stride;
  layout.rows = static_cast<const std::uint8_t*>(bits);
  const auto* afterHeader = reinterpret_cast<const std::uint8_t*>(info) + h.biSize;
  if (h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)) {
    const auto* masks = reinterpret_cast<const std::uint8_t*>(info) + sizeof(BITMAPINFOHEADER);
    std::memcpy(layout.masks, masks, sizeof layout.masks);
    if (h.biSize == sizeof(BITMAPINFOHEADER)) afterHeader += 12;
  } else if (h.biCompression == BI_RGB) {
    dib::setRgbMasks(h.biBitCount, layout.masks);
  } else {
    return 0;
  }
  layout.colourCount = dib::colourTableEntries(h);
  if (h.biBitCount <= 8 && layout.colourCount > (1u << h.biBitCount)) return 0;
  layout.colours = reinterpret_cast<const RGBQUAD*>(afterHeader);

  PictureCall call;
  call.destination = QRect(xDest, yDest, destWidth, destHeight);
  call.mirrorSourceX = srcWidth < 0;
  call.mirrorSourceY = srcHeight < 0;
  const int sw = std::abs(srcWidth);
  const int sh = std::abs(srcHeight);
  const int left = srcWidth < 0 ? xSrc - sw : xSrc;
  const int lowest = srcHeight < 0 ? ySrc - sh : ySrc;
  // Bottom-up pictures count source rows from the bottom; turn that into rows from the top.
  const int top = layout.bottomUp ? layout.height - (lowest + sh) : lowest;
  call.source = QRect(left, top, sw, sh) & QRect(0, 0, layout.width, layout.height);
  if (call.source.isEmpty()) return 0;
  call.picture = layout;
  call.rop = rop;
  call.stretchMode = stretchMode_;
  return drawPicture(call) ? call.source.height() : 0;
}

int StretchDIBits(Surface* surface, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                  int ySrc, int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                  unsigned usage, std::uint32_t rop) {
  if (surface == nullptr) return 0;
  return surface->stretchDIBits(xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth,
                                srcHeight, bits, info, usage, rop);
}

int SetStretchBltMode(Surface* surface, int mode) {
  return surface == nullptr ? 0 : surface->setStretchBltMode(mode);
}

}  // namespace platform::gdi
