#pragma once
// The drawing surface: the one thing the program draws on, whether a window's canvas, an image
// (a ticket position composed before it goes to paper), a printer page or a recording for tests.
// It plays the part of a device context: every GDI-style call below takes a Surface*.
//
// HOW TO PAINT (designer canvas, printer page, tests)
//
//   Coordinates. A surface is either y-down (an image, a control's own client area: the origin
//   is the top-left corner) or y-up (a window's canvas and a printer page: the origin is the
//   bottom-left corner, y grows upward). Paint handlers get their canvas y-up already
//   (ExposeEvent::SURFACE()); a printer job's page (PRINTER::HANDLE()) is y-up in printer
//   pixels from the bottom-left corner of the printable area. Coordinates name the lines
//   between pixels: pixel (x, y) of a y-up canvas is the unit square from (x, y) to (x + 1, y + 1),
//   so a box with lower-left corner (X, Y) and size (W, H) covers x in [X, X + W) and y in
//   [Y, Y + H). Line end points name pixels: moveTo(x, y) / lineTo(...) run through the pixels
//   (x, y) they name.
//
//   Mapping mode. The default (MM_TEXT) makes one logical unit one device pixel. SetMapMode
//   (MM_ANISOTROPIC) with SetWindowExtEx and SetViewportExtEx scales logical units by
//   viewport / window extent per axis; equal extents keep one unit = one pixel. The surface's
//   orientation (y-up or y-down) stays as it is.
//
//   Text. SetTextColor, SelectObject(font) (or setFont), SetTextAlign and TextOutA(x, y, text).
//   The reference point (x, y) is placed by the alignment: TA_LEFT / TA_CENTER / TA_RIGHT say
//   where along the text it lies (start, middle, end); TA_TOP / TA_BASELINE / TA_BOTTOM where
//   across it (the top of the character cells, the baseline, the bottom of the cells). The
//   default is TA_LEFT | TA_TOP. GetTextExtentPoint32A / textExtent give the width along the
//   text and the cell height across it, in logical units, whatever the escapement.
//
//   Escapement (the one rule, for every surface): the font's escapement, in tenths of a degree,
//   turns the text's reading direction counter-clockwise in a y-down frame, about the reference
//   point; characters are never mirrored. So as the page shows it:
//     y-down surface:  900 reads upward (bottom to top),   2700 reads downward;
//     y-up surface:   2700 reads upward (bottom to top),    900 reads downward.
//   With the default TA_LEFT | TA_TOP the reference point is the start of the text on the side
//   of the character tops; on a y-up canvas a 2700 text thus has its reference point at the
//   lower-left corner of its ink and extends to the right of it, a 900 text at the upper-right
//   corner and extends to the left of it. With TA_LEFT | TA_BOTTOM the point is the start of
//   the text on its lower edge ("the lower-left corner of the text as it would stand
//   unrotated"); rotated text turns about it.
//   Fonts are in logical units: LogFont::height -20 is 20 pixels on a 600 dpi page as on the
//   screen. Fonts given in points (the window layer's QFont objects) become pixels of the
//   surface's resolution through logFontFor(font, GetDeviceCaps(s, LOGPIXELSY)).
//
//   Pictures. StretchDIBits / _STRETCHDIB (picture_draw.h): the picture's top-left pixel goes
//   to (x, y), its bottom-right corner to (x + width, y + height). On a y-up surface pass the
//   top edge and a negative height: a box (X, Y, W, H) is filled upright by (X, Y + H, W, -H).
//   SRCAND combines with what lies beneath by AND, on images and on printer pages alike.
//
//   Lines and boxes. setPen (solid, PS_DOT, ...), setBrush (solid or hollow), moveTo / lineTo,
//   rectangle(left, top, right, bottom) fills the area between the two corners with the brush
//   and draws the pen along its outermost pixels.
//
//   Device capabilities. GetDeviceCaps(s, LOGPIXELSX / LOGPIXELSY) dots per inch (96 on the
//   screen, the printer's or the PDF's resolution on paper), HORZRES / VERTRES the printable
//   width and height in pixels, PHYSICALOFFSETX / Y the printable area's offset from the paper's
//   edge, PHYSICALWIDTH / HEIGHT the paper.
//
//   A designer's EXPOSE: take `Surface* dc = event.SURFACE()` (y-up, canvas pixels, 96 dpi), call
//   SetStretchBltMode(dc, COLORONCOLOR) and _STRETCHDIB(dc, X, Y + H, W, -H, file) for pictures,
//   make a LogFont (height in pixels, escapement), SelectObject(dc, font), TextOutA(dc, x, y,
//   text), SelectObject(dc, previous), and draw the window layer's LINEOBJECT / RECTANGLEOBJECT
//   / TEXTOBJECT with Window::DRAW. A printer page callback does the same on PRINTER::HANDLE().

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <string>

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
inline constexpr int FW_LIGHT = 300;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

// Pen styles (the window layer's LINESOLID ... LINENULL have the same values).
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;

// Text alignment flags: one of the first three, or-ed with one of the last three.
inline constexpr int TA_LEFT = 0;
inline constexpr int TA_RIGHT = 2;
inline constexpr int TA_CENTER = 6;
inline constexpr int TA_TOP = 0;
inline constexpr int TA_BOTTOM = 8;
inline constexpr int TA_BASELINE = 24;

// Device capability indexes of GetDeviceCaps.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;

// Mapping modes.
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;

}  // namespace platform

namespace platform::gdi {

// A font as the program asks for it. Height in logical units: negative is the character height,
// positive the cell height, 0 a default size. Width: the average character width, 0 for the
// face's own. Escapement in tenths of a degree, by the rule at the top of this file.
// Orientation is kept for the caller and plays no part (GDI-style callers set it equal to the
// escapement). The face is substituted by substituteFace() (fonts.h).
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
  int style = PS_SOLID;  // PS_SOLID ... PS_NULL; dashes and dots need width 1, wider draws solid
  bool visible() const { return style != PS_NULL; }
  bool operator==(const Pen&) const = default;
};

struct Brush {
  QColor colour = Qt::white;
  bool hollow = false;
  bool operator==(const Brush&) const = default;
};

// What a device offers, in device pixels (GetDeviceCaps).
struct DeviceCaps {
  int dpiX = 96;           // LOGPIXELSX
  int dpiY = 96;           // LOGPIXELSY
  int width = 0;           // HORZRES: printable width
  int height = 0;          // VERTRES: printable height
  int offsetX = 0;         // PHYSICALOFFSETX: printable area from the paper's left edge
  int offsetY = 0;         // PHYSICALOFFSETY: printable area from the paper's top edge
  int physicalWidth = 0;   // PHYSICALWIDTH: the paper
  int physicalHeight = 0;  // PHYSICALHEIGHT
  bool operator==(const DeviceCaps&) const = default;
};

// The mapping from logical units to the surface's own pixels (SetMapMode and the extents).
struct Mapping {
  int mode = MM_TEXT;
  QPoint windowOrg, viewportOrg;
  QSize windowExt{1, 1}, viewportExt{1, 1};
  double scaleX() const;
  double scaleY() const;
  bool operator==(const Mapping&) const = default;
};

// One stretched-picture call, as the surface receives it after the arguments were checked.
struct PictureCall {
  QRect destination;  // logical x, y, width, height; a negative width or height mirrors
  QRect source;       // in picture pixels, y from the top row, normalised
  bool mirrorSourceX = false;
  bool mirrorSourceY = false;
  dib::Layout picture;  // header, colour table, rows
  QImage image;         // when set, the source rectangle's pixels in place of `picture` (a replay)
  std::uint64_t identity = 0;  // names the picture's content when the caller knows it (0: unknown)
  std::uint32_t rop = SRCCOPY;
  int stretchMode = COLORONCOLOR;
};

// Reading direction of text on a surface by the escapement rule above, as an angle for
// QPainter::rotate (clockwise in degrees on the y-down device).
double deviceTextRotation(int escapement, bool yUp);

// The escapement of a field's rotation letter on a y-up surface, by the rule above: "L" reads
// upward (2700), "R" downward (900), any other letter is horizontal (0). `exchanged` swaps the
// two turned values (the printer option that prints rotated fields the other way round).
int rotationEscapement(char rotation, bool exchanged = false);
// The escapement that stands a text on its side on a y-up surface: upward for "L", downward for
// any other letter; `exchanged` as above.
int sideEscapement(char rotation, bool exchanged = false);

class Surface {
 public:
  virtual ~Surface();

  // --- orientation and mapping -------------------------------------------------------------
  // Logical y grows upward from the bottom edge at device height `height` (a window's canvas,
  // a printer page).
  virtual void setYAxisUp(int height);
  virtual void setYAxisDown();
  bool yAxisUp() const { return yUp_; }
  int yUpHeight() const { return yUpHeight_; }

  virtual int setMapMode(int mode);  // returns the previous mode, 0 for an unknown one
  virtual void setWindowOrg(int x, int y);
  virtual void setWindowExt(int cx, int cy);
  virtual void setViewportOrg(int x, int y);
  virtual void setViewportExt(int cx, int cy);
  const Mapping& mapping() const { return mapping_; }
  // Logical point to the surface's own (y-down) device coordinates.
  QPointF toSurface(double x, double y) const;

  // --- device --------------------------------------------------------------------------------
  virtual DeviceCaps caps() const { return caps_; }
  void setCaps(const DeviceCaps& caps) { caps_ = caps; }
  int deviceCaps(int index) const;
  // Logical units per inch down the page: LOGPIXELSY taken back through the mapping. A font
  // given in points is this many logical units high per 72 points.
  int logicalDpiY() const;

  // --- state ---------------------------------------------------------------------------------
  virtual void setFont(const LogFont& font) { font_ = font; }
  const LogFont& font() const { return font_; }
  virtual void setTextColor(const QColor& colour) { textColour_ = colour; }
  const QColor& textColor() const { return textColour_; }
  virtual int setTextAlign(int flags);  // returns the previous flags
  int textAlign() const { return textAlign_; }
  virtual void setPen(const Pen& pen) { pen_ = pen; }
  const Pen& pen() const { return pen_; }
  virtual void setBrush(const Brush& brush) { brush_ = brush; }
  const Brush& brush() const { return brush_; }
  int setStretchBltMode(int mode);

  // --- drawing -------------------------------------------------------------------------------
  // Writes the text at the reference point in the current font, colour and alignment.
  virtual void textOut(int x, int y, const QString& text) = 0;
  // Width along the text and cell height across it, in logical units, in the current font.
  virtual QSize textExtent(const QString& text) = 0;

  virtual void moveTo(int x, int y) { current_ = QPoint(x, y); }
  virtual void lineTo(int x, int y) = 0;
  QPoint currentPosition() const { return current_; }
  virtual void rectangle(int left, int top, int right, int bottom) = 0;

  // Draws the source rectangle of a packed bitmap stretched into the destination rectangle:
  // the source's top-left pixel goes to (x, y), its bottom-right corner to (x + width, y +
  // height). Source y counts from the bottom row for bottom-up pictures. Returns the number of
  // source scan lines drawn, 0 when the arguments are unusable or nothing could be drawn.
  // `identity`, when not 0, names the picture's content (the same number, the same pixels): paper
  // devices then keep one copy of it without reading its pixels again.
  int stretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                    int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                    unsigned usage, std::uint32_t rop, std::uint64_t identity = 0);
  // Draws a Qt image (bitmaps and icons of the window layer) the same way: its top-left pixel
  // at (x, y), its bottom-right corner at (x + width, y + height), copied.
  virtual void drawImage(int x, int y, int width, int height, const QImage& image) = 0;

  // Pages of a printed document; surfaces that are no printer page ignore them.
  virtual void startPage() {}
  virtual void endPage() {}

 protected:
  // Draws one checked picture call; returns whether anything could be drawn.
  virtual bool drawPicture(const PictureCall& call) = 0;
  // Hands a checked call on to another surface (for surfaces that pass drawing through).
  static bool forwardPicture(Surface* to, const PictureCall& call) { return to->drawPicture(call); }
  // The current font with its height in device pixels (the mapping applied).
  LogFont deviceFont() const;

 private:
  bool yUp_ = false;
  int yUpHeight_ = 0;
  Mapping mapping_;
  DeviceCaps caps_;
  LogFont font_;
  QColor textColour_ = Qt::black;
  int textAlign_ = TA_LEFT | TA_TOP;
  Pen pen_;
  Brush brush_;
  QPoint current_;
  int stretchMode_ = BLACKONWHITE;
};

// The GDI calls under their usual names; `surface` stands in for the device context. A null
// surface draws nothing and answers 0 (or an empty value).
int StretchDIBits(Surface* surface, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                  int ySrc, int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                  unsigned usage, std::uint32_t rop);
int SetStretchBltMode(Surface* surface, int mode);
int GetDeviceCaps(Surface* surface, int index);
int SetMapMode(Surface* surface, int mode);
bool SetWindowExtEx(Surface* surface, int cx, int cy);
bool SetViewportExtEx(Surface* surface, int cx, int cy);
bool SetWindowOrgEx(Surface* surface, int x, int y);
bool SetViewportOrgEx(Surface* surface, int x, int y);
// Returns the previous colour.
QColor SetTextColor(Surface* surface, const QColor& colour);
// Returns the previous flags.
int SetTextAlign(Surface* surface, int flags);
// Selects a font and returns the one it replaces (select it back when done; a LogFont is a
// value, so there is nothing to delete).
LogFont SelectObject(Surface* surface, const LogFont& font);
// Writes the first `length` bytes of `text` (UTF-8, as the program holds text; all of it when
// length is negative or beyond the end).
bool TextOutA(Surface* surface, int x, int y, const std::string& text, int length = -1);
// Width and height of the first `length` bytes of `text` in the selected font.
bool GetTextExtentPoint32A(Surface* surface, const std::string& text, int length, QSize* size);

}  // namespace platform::gdi
