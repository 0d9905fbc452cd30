/*
 * Implements the mapping, state and GDI-style entry points shared by every Surface. A logical
 * point passes through the mapping (window origin, scale from the extents, viewport origin) and
 * then the y-up flip in toSurface; deviceFont and logicalDpiY use the same scale. stretchDIBits
 * checks a packed bitmap's arguments and header, builds a normalised PictureCall whose source
 * rectangle counts rows from the top, and hands it to the subclass's drawPicture. The free
 * functions wrap the member calls, and a null surface gets 0, false or an empty value.
 */
#include "platform/gdi/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform::gdi {

// Only the scaling modes use the extents, and MM_TEXT always gives 1. A zero window width also
// gives 1 instead of dividing by zero. For example, a viewport width of 300 over a window width of
// 100 gives 3.0, and a negative extent gives a negative scale.
double Mapping::scaleX() const {
  if (mode != MM_ANISOTROPIC && mode != MM_ISOTROPIC) return 1.0;
  if (windowExt.width() == 0) return 1.0;
  return double(viewportExt.width()) / windowExt.width();
}

double Mapping::scaleY() const {
  if (mode != MM_ANISOTROPIC && mode != MM_ISOTROPIC) return 1.0;
  if (windowExt.height() == 0) return 1.0;
  return double(viewportExt.height()) / windowExt.height();
}

// The escapement rule of surface.h, defined here once: the angle turns the reading direction
// counter-clockwise in a y-down frame. QPainter::rotate turns clockwise on its y-down device,
// so a y-down surface rotates by minus the angle; a y-up surface is that frame seen in a
// mirror, so the same angle turns the other way as the page shows it.
double deviceTextRotation(int escapement, bool yUp) {
  // For example, escapement 900 gives 90 degrees on a y-up surface and -90 on a y-down one.
  const double degrees = escapement / 10.0;
  return yUp ? degrees : -degrees;
}

int rotationEscapement(char rotation, bool exchanged) {
  if (rotation == 'L') return exchanged ? 900 : 2700;
  if (rotation == 'R') return exchanged ? 2700 : 900;
  return 0;
}

int sideEscapement(char rotation, bool exchanged) {
  // Any letter other than 'L' counts as 'R' here, so unlike rotationEscapement this never returns
  // 0.
  return rotationEscapement(rotation == 'L' ? 'L' : 'R', exchanged);
}

Surface::~Surface() = default;

void Surface::setYAxisUp(int height) {
  yUp_ = true;
  // toSurface subtracts mapped y from this height to flip the axis.
  yUpHeight_ = height;
}

void Surface::setYAxisDown() {
  yUp_ = false;
  yUpHeight_ = 0;
}

int Surface::setMapMode(int mode) {
  // An unknown mode leaves the mapping untouched and reports 0, not the previous mode.
  if (mode != MM_TEXT && mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC) return 0;
  const int previous = mapping_.mode;
  mapping_.mode = mode;
  // Going back to MM_TEXT resets both extents to 1x1, so a later switch to a scaling mode starts
  // at scale 1 until new extents are set; origins are kept.
  if (mode == MM_TEXT) {
    mapping_.windowExt = mapping_.viewportExt = QSize(1, 1);
  }
  return previous;
}

void Surface::setWindowOrg(int x, int y) { mapping_.windowOrg = QPoint(x, y); }
void Surface::setViewportOrg(int x, int y) { mapping_.viewportOrg = QPoint(x, y); }

void Surface::setWindowExt(int cx, int cy) {
  // Extents are ignored under MM_TEXT, so setMapMode must come first. Zero extents are rejected,
  // which keeps the divisors in scaleX and scaleY non-zero.
  if (mapping_.mode == MM_TEXT || cx == 0 || cy == 0) return;
  mapping_.windowExt = QSize(cx, cy);
}

void Surface::setViewportExt(int cx, int cy) {
  if (mapping_.mode == MM_TEXT || cx == 0 || cy == 0) return;
  mapping_.viewportExt = QSize(cx, cy);
}

QPointF Surface::toSurface(double x, double y) const {
  // For example, with window origin 0, window extent 100, viewport extent 300 and viewport origin
  // 10, x = 5 maps to 5 * 3 + 10 = 25. On a y-up surface of height 1000, a mapped y of 25 becomes
  // 975.
  const double fx = (x - mapping_.windowOrg.x()) * mapping_.scaleX() + mapping_.viewportOrg.x();
  const double fy = (y - mapping_.windowOrg.y()) * mapping_.scaleY() + mapping_.viewportOrg.y();
  return yUp_ ? QPointF(fx, yUpHeight_ - fy) : QPointF(fx, fy);
}

int Surface::deviceCaps(int index) const {
  const DeviceCaps c = caps();
  switch (index) {
    case LOGPIXELSX: return c.dpiX;
    case LOGPIXELSY: return c.dpiY;
    case HORZRES: return c.width;
    case VERTRES: return c.height;
    case PHYSICALOFFSETX: return c.offsetX;
    case PHYSICALOFFSETY: return c.offsetY;
    // The paper's size falls back to the printable size when the caps report 0.
    case PHYSICALWIDTH: return c.physicalWidth ? c.physicalWidth : c.width;
    case PHYSICALHEIGHT: return c.physicalHeight ? c.physicalHeight : c.height;
    default: return 0;
  }
}

int Surface::logicalDpiY() const {
  // The absolute value keeps a flipped axis from giving a negative dpi. For example, a 96 dpi
  // device at scale 2 gives 48 logical units per inch.
  const double scale = std::abs(mapping_.scaleY());
  const int device = deviceCaps(LOGPIXELSY);
  return scale > 0 ? static_cast<int>(std::lround(device / scale)) : device;
}

int Surface::setTextAlign(int flags) {
  const int previous = textAlign_;
  textAlign_ = flags;
  return previous;
}

LogFont Surface::deviceFont() const {
  LogFont f = font_;
  const double s = std::abs(mapping_.scaleY());
  if (s != 1.0) {
    // For example, height -20 at scale 3 becomes -60, and the sign, which tells cell from
    // character height, is kept. Width is scaled by the x scale, but only when the y scale differs
    // from 1.
    f.height = static_cast<int>(std::lround(f.height * s));
    f.width = static_cast<int>(std::lround(f.width * std::abs(mapping_.scaleX())));
  }
  return f;
}

int Surface::setStretchBltMode(int mode) {
  // Modes outside BLACKONWHITE..HALFTONE are rejected with 0 and leave the mode unchanged.
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  const int previous = stretchMode_;
  stretchMode_ = mode;
  return previous;
}

int Surface::stretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                           int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                           unsigned usage, std::uint32_t rop, std::uint64_t identity) {
  // Only RGB colour tables, SRCCOPY and SRCAND are accepted. Any zero size draws nothing and
  // returns 0.
  if (bits == nullptr || info == nullptr || usage != DIB_RGB_COLORS) return 0;
  if (rop != SRCCOPY && rop != SRCAND) return 0;
  if (destWidth == 0 || destHeight == 0 || srcWidth == 0 || srcHeight == 0) return 0;

  // The header and colour table are taken on trust here, as the caller hands them over; only
  // their fields are checked. Callers holding a block of unknown origin check it first.
  BITMAPINFOHEADER h;
  // The header is copied into a local so that its fields can be read from it.
  std::memcpy(&h, info, sizeof h);
  const std::uint64_t stride = dib::rowStride(h.biWidth, h.biBitCount);
  // This rejects short headers, width and depth pairs for which rowStride gives 0, a zero or
  // oversized height, and any plane count other than 1.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || stride == 0 || h.biHeight == 0 ||
      std::abs(static_cast<std::int64_t>(h.biHeight)) > dib::kMaxSide || h.biPlanes != 1) {
    return 0;
  }
  dib::Layout layout;
  layout.header = &info->bmiHeader;
  layout.width = h.biWidth;
  layout.height = std::abs(h.biHeight);
  // A positive biHeight means bottom-up rows, and a negative one top-down.
  layout.bottomUp = h.biHeight > 0;
  layout.bitsPerPixel = h.biBitCount;
  layout.stride = stride;
  layout.rows = static_cast<const std::uint8_t*>(bits);
  const auto* afterHeader = reinterpret_cast<const std::uint8_t*>(info) + h.biSize;
  // With BI_BITFIELDS the masks are read just past the basic header. When biSize is only the basic
  // header, the masks lie outside it, so the colour table starts 12 bytes further on.
  if (h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)) {
    const auto* masks = reinterpret_cast<const std::uint8_t*>(info) + sizeof(BITMAPINFOHEADER);
    std::memcpy(layout.masks, masks, sizeof layout.masks);
    if (h.biSize == sizeof(BITMAPINFOHEADER)) afterHeader += 12;
  } else if (h.biCompression == BI_RGB) {
    // BI_RGB uses the fixed masks for the bit depth, and every other compression is rejected.
    dib::setRgbMasks(h.biBitCount, layout.masks);
  } else {
    return 0;
  }
  layout.colourCount = dib::colourTableEntries(h);
  // A palette picture claiming more colours than its bits can index is rejected; for example, 4
  // bits per pixel allow at most 16.
  if (h.biBitCount <= 8 && layout.colourCount > (1u << h.biBitCount)) return 0;
  layout.colours = reinterpret_cast<const RGBQUAD*>(afterHeader);

  PictureCall call;
  call.destination = QRect(xDest, yDest, destWidth, destHeight);
  call.mirrorSourceX = srcWidth < 0;
  call.mirrorSourceY = srcHeight < 0;
  const int sw = std::abs(srcWidth);
  const int sh = std::abs(srcHeight);
  // A negative source extent mirrors and is normalised. For example, xSrc 50 with srcWidth -20
  // gives left 30 and width 20, mirrored.
  const int left = srcWidth < 0 ? xSrc - sw : xSrc;
  const int lowest = srcHeight < 0 ? ySrc - sh : ySrc;
  // Bottom-up pictures count source rows from the bottom; turn that into rows from the top.
  const int top = layout.bottomUp ? layout.height - (lowest + sh) : lowest;
  // The source is clipped to the picture, and a source wholly outside it draws nothing.
  call.source = QRect(left, top, sw, sh) & QRect(0, 0, layout.width, layout.height);
  if (call.source.isEmpty()) return 0;
  call.picture = layout;
  call.rop = rop;
  call.stretchMode = stretchMode_;
  call.identity = identity;
  // The scan line count is the clipped source height.
  return drawPicture(call) ? call.source.height() : 0;
}

int StretchDIBits(Surface* surface, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                  int ySrc, int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                  unsigned usage, std::uint32_t rop) {
  if (surface == nullptr) return 0;
  // This wrapper passes no identity, so the content is always treated as unknown (0).
  return surface->stretchDIBits(xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth,
                                srcHeight, bits, info, usage, rop);
}

int SetStretchBltMode(Surface* surface, int mode) {
  return surface == nullptr ? 0 : surface->setStretchBltMode(mode);
}

int GetDeviceCaps(Surface* surface, int index) {
  return surface == nullptr ? 0 : surface->deviceCaps(index);
}

int SetMapMode(Surface* surface, int mode) {
  return surface == nullptr ? 0 : surface->setMapMode(mode);
}

bool SetWindowExtEx(Surface* surface, int cx, int cy) {
  if (surface == nullptr) return false;
  surface->setWindowExt(cx, cy);
  return true;
}

bool SetViewportExtEx(Surface* surface, int cx, int cy) {
  if (surface == nullptr) return false;
  surface->setViewportExt(cx, cy);
  return true;
}

bool SetWindowOrgEx(Surface* surface, int x, int y) {
  if (surface == nullptr) return false;
  surface->setWindowOrg(x, y);
  return true;
}

bool SetViewportOrgEx(Surface* surface, int x, int y) {
  if (surface == nullptr) return false;
  surface->setViewportOrg(x, y);
  return true;
}

QColor SetTextColor(Surface* surface, const QColor& colour) {
  if (surface == nullptr) return QColor();
  // The previous colour is read before it is replaced, so it can be returned.
  const QColor previous = surface->textColor();
  surface->setTextColor(colour);
  return previous;
}

int SetTextAlign(Surface* surface, int flags) {
  return surface == nullptr ? 0 : surface->setTextAlign(flags);
}

LogFont SelectObject(Surface* surface, const LogFont& font) {
  if (surface == nullptr) return LogFont();
  const LogFont previous = surface->font();
  surface->setFont(font);
  return previous;
}

namespace {
QString firstBytes(const std::string& text, int length) {
  // Length counts bytes, not characters, and is clamped to the string's size.
  const std::size_t n = length < 0 ? text.size() : std::min<std::size_t>(text.size(), length);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(n));
}
}  // namespace

bool TextOutA(Surface* surface, int x, int y, const std::string& text, int length) {
  if (surface == nullptr) return false;
  surface->textOut(x, y, firstBytes(text, length));
  return true;
}

bool GetTextExtentPoint32A(Surface* surface, const std::string& text, int length, QSize* size) {
  if (surface == nullptr || size == nullptr) return false;
  *size = surface->textExtent(firstBytes(text, length));
  return true;
}

}  // namespace platform::gdi
