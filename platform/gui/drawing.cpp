/*
 * Draws the layer's drawing objects on a gdi::Surface and computes their boxes. Each draw that
 * sets pen, brush, font, text colour or alignment first takes a KeepState snapshot; its destructor
 * writes back only what differs, so the caller finds the surface as it left it.
 */
#include "platform/gui/drawing.h"

#include <QFontMetrics>
#include <algorithm>

#include "platform/gdi/fonts.h"
#include "platform/gui/metrics.h"

namespace platform::gui {
namespace {

// Keeps a surface's drawing state and gives it back when the object is drawn.
class KeepState {
 public:
  explicit KeepState(gdi::Surface& s)
      : s_(s), pen_(s.pen()), brush_(s.brush()), font_(s.font()), colour_(s.textColor()), align_(s.textAlign()) {}
  ~KeepState() {
    if (!(s_.pen() == pen_)) s_.setPen(pen_);
    if (!(s_.brush() == brush_)) s_.setBrush(brush_);
    if (!(s_.font() == font_)) s_.setFont(font_);
    if (s_.textColor() != colour_) s_.setTextColor(colour_);
    if (s_.textAlign() != align_) s_.setTextAlign(align_);
  }

 private:
  gdi::Surface& s_;
  gdi::Pen pen_;
  gdi::Brush brush_;
  gdi::LogFont font_;
  QColor colour_;
  int align_;
};

}  // namespace

BoundingBox LINEOBJECT::BOUNDINGBOX() const {
  const int x = std::min(from_.x, to_.x), y = std::min(from_.y, to_.y);
  // Both end points are inside the box, hence the +1: a line from (2,3) to (5,3) gives a box at
  // (2,3) of 4 by 1.
  return BoundingBox{{x, y}, {std::abs(to_.x - from_.x) + 1, std::abs(to_.y - from_.y) + 1}};
}

void LINEOBJECT::draw(gdi::Surface& surface, const gui::PEN& windowPen) const {
  KeepState keep(surface);
  const QPoint current = surface.currentPosition();
  surface.setPen(penFor(windowPen).toGdi());
  surface.moveTo(from_.x, from_.y);
  surface.lineTo(to_.x, to_.y);
  // lineTo moves the current position, so the caller's position is put back.
  surface.moveTo(current.x(), current.y());
}

void RECTANGLEOBJECT::draw(gdi::Surface& surface, const gui::PEN& windowPen) const {
  // A box with zero or negative width or height draws nothing, not even an outline.
  if (box_.size.width <= 0 || box_.size.height <= 0) return;
  KeepState keep(surface);
  surface.setPen(penFor(windowPen).toGdi());
  surface.setBrush(brush_.toGdi());
  surface.rectangle(box_.left(), box_.top(), box_.right(), box_.bottom());
}

void BITMAPOBJECT::draw(gdi::Surface& surface, const gui::PEN&) const {
  if (image_.isNull()) return;
  // The origin is the lower-left corner, so the image starts at the box's top and runs down with a
  // negative height on the y-up surface.
  surface.drawImage(box_.left(), box_.top(), box_.size.width, -box_.size.height, image_);
}

TEXTOBJECT::TEXTOBJECT(Point origin, std::string text, QFont font, QColor colour)
    : origin_(origin), text_(std::move(text)), font_(std::move(font)), colour_(colour) {}

BoundingBox TEXTOBJECT::BOUNDINGBOX() const {
  // The box is always measured at kLogicalDpi, so it can differ from the text's drawn size on a
  // surface of another resolution, such as a printer.
  const QFontMetrics fm(gdi::toQFont(gdi::logFontFor(font_, kLogicalDpi)));
  return BoundingBox{origin_, {fm.horizontalAdvance(QString::fromStdString(text_)), fm.height()}};
}

void TEXTOBJECT::draw(gdi::Surface& surface, const gui::PEN&) const {
  if (text_.empty()) return;
  KeepState keep(surface);
  surface.setFont(gdi::logFontFor(font_, surface.logicalDpiY()));
  surface.setTextColor(colour_);
  // Bottom alignment makes the origin the text's lower-left corner, matching y-up coordinates.
  surface.setTextAlign(TA_LEFT | TA_BOTTOM);
  surface.textOut(origin_.x, origin_.y, QString::fromStdString(text_));
}

}  // namespace platform::gui
