#pragma once
// The recording backend: logs every drawing operation so tests can assert on what was drawn,
// and can pass each operation on to another surface to draw it as well. Coordinates are logged
// as the caller gave them (logical units, in the surface's orientation).

#include <QStringList>
#include <vector>

#include "platform/gdi/surface.h"

class QPaintDevice;

namespace platform::gdi {

struct Recorded {
  enum class Kind { Font, TextColour, Text, Pen, Brush, Line, Rectangle, Picture, Image, Mapping, StartPage, EndPage };
  Kind kind;
  QString text;              // Text
  QPoint point;              // Text: reference point; Line: end point
  QPoint from;               // Line: start point
  QRect rect;                // Rectangle: the area (left, lowest edge, width, height);
                             // Picture, Image: logical destination (x, y, width, height)
  LogFont font;              // Font; for Text the font in force
  QColor colour;             // TextColour, Pen, Brush; for Text the colour in force
  int align = 0;             // Text: the text alignment in force
  Pen pen;                   // Pen; for Line and Rectangle the pen in force
  Brush brush;               // Brush; for Rectangle the brush in force
  Mapping mapping;           // Mapping: the mapping after the change
  std::uint32_t rop = 0;     // Picture
  int stretchMode = 0;       // Picture
  QSize pictureSize;         // Picture, Image: the source picture's width and height
  QRect source;              // Picture: source rectangle
  QImage image;              // Image; Picture when pictures are kept: the source's pixels
  bool mirrorX = false, mirrorY = false;  // Picture: the source mirrored
  int bitsPerPixel = 0;      // Picture
  int page = 0;              // page number the operation fell on (1-based; 0 before any page)
};

class RecordingSurface : public Surface {
 public:
  // `also`, when given, draws every operation too (and answers textExtent() and the device
  // capabilities). Without it the capabilities are setCaps()'s and extents are measured with the
  // fonts at their pixel sizes. With `keep` FALSE nothing is logged: the surface only passes
  // the drawing on.
  explicit RecordingSurface(Surface* also = nullptr, bool keep = true);

  // Passes the drawing to another surface from now on (nullptr: to none).
  void setTarget(Surface* also) { also_ = also; }
  // Logs pictures with their pixels, so that replay() can draw them again.
  void setKeepPictures(bool on) { keepPictures_ = on; }
  // Without a surface to pass drawing to, text is measured as this device measures it (the
  // device that will draw the replay); nullptr measures as the screen does.
  void setMeasuringDevice(QPaintDevice* device) { measuringDevice_ = device; }
  // Draws logged operations again on a surface (pages are not started or ended).
  static void replay(const std::vector<Recorded>& records, Surface& to);
  // Draws the chosen operations, each in the font, colour, alignment, pen and brush it was logged
  // with, whatever was set between them; mapping changes among them are made, other settings
  // are not replayed.
  static void replayDrawing(const std::vector<Recorded>& records, const std::vector<std::size_t>& chosen,
                            Surface& to);
  // Whether two logged operations set the same state or draw the same thing the same way.
  static bool sameOperation(const Recorded& a, const Recorded& b);
  // Whether an operation draws (text, lines, rectangles, pictures, images).
  static bool draws(const Recorded& r);

  const std::vector<Recorded>& records() const { return records_; }
  std::vector<Recorded> recordsOf(Recorded::Kind kind) const;
  // One readable line per operation, for messages and simple checks.
  QStringList lines() const;
  void clear() { records_.clear(); }

  void setYAxisUp(int height) override;
  void setYAxisDown() override;
  int setMapMode(int mode) override;
  void setWindowOrg(int x, int y) override;
  void setWindowExt(int cx, int cy) override;
  void setViewportOrg(int x, int y) override;
  void setViewportExt(int cx, int cy) override;
  DeviceCaps caps() const override;

  void setFont(const LogFont& font) override;
  void setTextColor(const QColor& colour) override;
  int setTextAlign(int flags) override;
  void setPen(const Pen& pen) override;
  void setBrush(const Brush& brush) override;
  void textOut(int x, int y, const QString& text) override;
  QSize textExtent(const QString& text) override;
  void moveTo(int x, int y) override;
  void lineTo(int x, int y) override;
  void rectangle(int left, int top, int right, int bottom) override;
  void drawImage(int x, int y, int width, int height, const QImage& image) override;
  void startPage() override;
  void endPage() override;

 protected:
  bool drawPicture(const PictureCall& call) override;

 private:
  Recorded* add(Recorded::Kind kind);  // nullptr when nothing is logged
  void recordMapping();

  Surface* also_;
  bool keep_;
  bool keepPictures_ = false;
  QPaintDevice* measuringDevice_ = nullptr;
  std::vector<Recorded> records_;
  int page_ = 0;
};

}  // namespace platform::gdi
