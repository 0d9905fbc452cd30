// Drawing objects of windows: lines, rectangles, bitmaps and texts placed in a window's canvas
// coordinates (origin bottom left, y up), drawn with their own pen and brush or the window's.
// A window draws them with DRAW: inside its EXPOSE at once on the paint handler's surface,
// elsewhere as a repaint of the object's box (the window's EXPOSE then draws what it holds).
// They draw through platform/gdi's Surface, so the same objects draw on a printer page
// (PRINTER::DRAW) and on a recording, in y-up coordinates of that surface.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <optional>
#include <string>

#include "platform/gdi/surface.h"
#include "platform/gui/geometry.h"

namespace platform::gui {

// Line styles of PEN.
constexpr int LINESOLID = 0;
constexpr int LINEDASH = 1;
constexpr int LINEDOT = 2;
constexpr int LINEDASHDOT = 3;
constexpr int LINEDASHDOTDOT = 4;
constexpr int LINENULL = 5;

struct PEN {
  QColor colour = Qt::black;
  int lineStyle = LINESOLID;
  int width = 1;
  gdi::Pen toGdi() const { return gdi::Pen{colour, width, lineStyle}; }
};

// Brush styles of BRUSH.
constexpr int BRUSHSOLID = 0;
constexpr int BRUSHHOLLOW = 6;  // no fill

struct BRUSH {
  int style = BRUSHHOLLOW;
  QColor colour = Qt::white;
  gdi::Brush toGdi() const { return gdi::Brush{colour, style == BRUSHHOLLOW}; }
};

class DrawingObject {
 public:
  virtual ~DrawingObject() = default;
  virtual BoundingBox BOUNDINGBOX() const = 0;
  // The object's own pen, when it has one; else the window's pen is used.
  void PEN(const gui::PEN& pen) { pen_ = pen; }
  const std::optional<gui::PEN>& ownPen() const { return pen_; }
  // Draws on a y-up surface (a canvas, a printer page) with the object's pen or the given one;
  // leaves the surface's pen, brush, font, colour and alignment as it found them.
  virtual void draw(gdi::Surface& surface, const gui::PEN& windowPen) const = 0;

 protected:
  gui::PEN penFor(const gui::PEN& windowPen) const { return pen_ ? *pen_ : windowPen; }

 private:
  std::optional<gui::PEN> pen_;
};

class LINEOBJECT : public DrawingObject {
 public:
  LINEOBJECT(Point from, Point to) : from_(from), to_(to) {}
  Point from() const { return from_; }
  Point to() const { return to_; }
  BoundingBox BOUNDINGBOX() const override;
  void draw(gdi::Surface& surface, const gui::PEN& windowPen) const override;

 private:
  Point from_, to_;
};

class RECTANGLEOBJECT : public DrawingObject {
 public:
  RECTANGLEOBJECT(Point origin, Dimension size) : box_{origin, size} {}
  void BRUSH(const gui::BRUSH& brush) { brush_ = brush; }
  gui::BRUSH BRUSH() const { return brush_; }
  Point ORIGIN() const { return box_.origin; }
  Dimension SIZE() const { return box_.size; }
  BoundingBox BOUNDINGBOX() const override { return box_; }
  // The outline runs along the box's outermost pixels.
  void draw(gdi::Surface& surface, const gui::PEN& windowPen) const override;

 private:
  BoundingBox box_;
  gui::BRUSH brush_;
};

class BITMAPOBJECT : public DrawingObject {
 public:
  BITMAPOBJECT(Point origin, Dimension size, QImage image) : box_{origin, size}, image_(std::move(image)) {}
  BoundingBox BOUNDINGBOX() const override { return box_; }
  void draw(gdi::Surface& surface, const gui::PEN& windowPen) const override;

 private:
  BoundingBox box_;
  QImage image_;
};

class TEXTOBJECT : public DrawingObject {
 public:
  // The origin is the lower-left corner of the text's box (the text drawn TA_LEFT | TA_BOTTOM).
  // The font is made for the surface it draws on: a font in points is as many points there.
  TEXTOBJECT(Point origin, std::string text, QFont font, QColor colour = Qt::black);
  // The box at screen resolution (96 dpi).
  BoundingBox BOUNDINGBOX() const override;
  Point ORIGIN() const { return origin_; }
  const std::string& TEXT() const { return text_; }
  const QFont& FONT() const { return font_; }
  QColor COLOR() const { return colour_; }
  void draw(gdi::Surface& surface, const gui::PEN& windowPen) const override;

 private:
  Point origin_;
  std::string text_;
  QFont font_;
  QColor colour_;
};

}  // namespace platform::gui
