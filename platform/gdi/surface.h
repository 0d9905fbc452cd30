#pragma once
// The drawing surface: what the program draws on, whether a window, an image that later goes to
// the printer, a printer page or a recording for tests. Coordinates are logical units; the
// surface maps them to its device, with y pointing down unless setYAxisUp() says otherwise.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

#include "platform/imaging/packed_dib.h"

namespace platform {

// Raster operations of stretched pictures.
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;
inline constexpr std::uint32_t SRCAND = 0x008800C6;
// Stretch modes; every mode draws as COLORONCOLOR does (nearest neighbour, no blending).
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;
// Colour-table use of a packed bitmap: RGB entries.
inline constexpr unsigned DIB_RGB_COLORS = 0;

// Font weights.
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

}  // namespace platform

namespace platform::gdi {

// A font as the program asks for it. Height in logical units: negative is the character height,
// positive the cell height, 0 a default size. Escapement: the angle of the text's baseline in
// tenths of a degree, counter-clockwise as the text appears on the page, turning about the text's
// reference point (the top-left corner of its cell).
struct LogFont {
  int height = 0;
  int width = 0;
  int escapement = 0;
  int orientation = 0;
  int weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  QString faceName;
  bool operator==(const LogFont&) const = default;
};

struct Pen {
  QColor colour = Qt::black;
  int width = 1;
  bool visible = true;
  bool operator==(const Pen&) const = default;
};

struct Brush {
  QColor colour = Qt::white;
  bool hollow = false;
  bool operator==(const Brush&) const = default;
};

// One stretched-picture call, as the surface receives it after the arguments were checked.
struct PictureCall {
  QRect destination;  // logical x, y, width, height; a negative width or height mirrors
  QRect source;       // in picture pixels, y from the top row, normalised
  bool mirrorSourceX = false;
  bool mirrorSourceY = false;
  dib::Layout picture;  // header, colour table, rows
  std::uint32_t rop = SRCCOPY;
  int stretchMode = COLORONCOLOR;
};

class Surface {
 public:
  virtual ~Surface();

  // Logical y grows upward from the bottom edge at device height `height` (a window's canvas).
  void setYAxisUp(int height);
  void setYAxisDown();
  bool yAxisUp() const { return yUp_; }
  // Logical point to the surface's own (y-down) coordinates.
  QPointF toSurface(double x, double y) const;

  int setStretchBltMode(int mode);
  int stretchBltMode() const { return stretchMode_; }

  // Draws the source rectangle of a packed bitmap stretched into the destination rectangle:
  // the source's top-left pixel goes to (x, y), its bottom-right corner to (x + width, y +
  // height). Source y counts from the bottom row for bottom-up pictures. Returns the number of
  // source scan lines drawn, 0 when the arguments are unusable or nothing could be drawn.
  int stretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                    int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                    unsigned usage, std::uint32_t rop);

  // Text.
  virtual void setFont(const LogFont& font) = 0;
  virtual void setTextColor(const QColor& colour) = 0;
  virtual void textOut(int x, int y, const QString& text) = 0;
  // Width and height of the text in logical units in the current font, before escapement.
  virtual QSize textExtent(const QString& text) = 0;

  // Lines and shapes.
  virtual void setPen(const Pen& pen) = 0;
  virtual void setBrush(const Brush& brush) = 0;
  virtual void moveTo(int x, int y) = 0;
  virtual void lineTo(int x, int y) = 0;
  virtual void rectangle(int left, int top, int right, int bottom) = 0;

  // Pages of a printed document; surfaces that are no printer page ignore them.
  virtual void startPage() {}
  virtual void endPage() {}

 protected:
  // Draws one checked picture call; returns whether anything could be drawn.
  virtual bool drawPicture(const PictureCall& call) = 0;
  // Hands a checked call on to another surface (for surfaces that pass drawing through).
  static bool forwardPicture(Surface* to, const PictureCall& call) { return to->drawPicture(call); }

 private:
  bool yUp_ = false;
  int yUpHeight_ = 0;
  int stretchMode_ = BLACKONWHITE;
};

// The picture call and the stretch mode under their usual names; `surface` stands in for the
// device context. A null surface draws nothing.
int StretchDIBits(Surface* surface, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                  int ySrc, int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                  unsigned usage, std::uint32_t rop);
int SetStretchBltMode(Surface* surface, int mode);

}  // namespace platform::gdi
