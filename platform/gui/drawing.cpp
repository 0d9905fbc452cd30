#include "platform/gui/drawing.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace platform::gui {
namespace {

QPen qtPen(const PEN& p) {
  if (p.lineStyle == LINENULL) return QPen(Qt::NoPen);
  QPen pen(p.colour, std::max(1, p.width));
  switch (p.lineStyle) {
    case LINEDASH: pen.setStyle(Qt::DashLine); break;
    case LINEDOT: pen.setStyle(Qt::DotLine); break;
    case LINEDASHDOT: pen.setStyle(Qt::DashDotLine); break;
    case LINEDASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
  }
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

}  // namespace

BoundingBox LINEOBJECT::BOUNDINGBOX() const {
  const int x = std::min(from_.x, to_.x), y = std::min(from_.y, to_.y);
  return BoundingBox{{x, y}, {std::abs(to_.x - from_.x) + 1, std::abs(to_.y - from_.y) + 1}};
}

void LINEOBJECT::draw(QPainter& painter, int canvasHeight, const gui::PEN& windowPen) const {
  painter.save();
  painter.setPen(qtPen(penFor(windowPen)));
  painter.drawLine(toQtPoint(from_, canvasHeight), toQtPoint(to_, canvasHeight));
  painter.restore();
}

void RECTANGLEOBJECT::draw(QPainter& painter, int canvasHeight, const gui::PEN& windowPen) const {
  if (box_.size.width <= 0 || box_.size.height <= 0) return;
  const QRect r = toQtRect(box_, canvasHeight);
  painter.save();
  if (brush_.style != BRUSHHOLLOW) painter.fillRect(r, brush_.colour);
  painter.setPen(qtPen(penFor(windowPen)));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(r.adjusted(0, 0, -1, -1));
  painter.restore();
}

void BITMAPOBJECT::draw(QPainter& painter, int canvasHeight, const gui::PEN&) const {
  if (!image_.isNull()) painter.drawImage(toQtRect(box_, canvasHeight), image_);
}

TEXTOBJECT::TEXTOBJECT(Point origin, std::string text, QFont font, QColor colour)
    : origin_(origin), text_(std::move(text)), font_(std::move(font)), colour_(colour) {}

BoundingBox TEXTOBJECT::BOUNDINGBOX() const {
  QFontMetrics fm(font_);
  return BoundingBox{origin_, {fm.horizontalAdvance(QString::fromStdString(text_)), fm.height()}};
}

void TEXTOBJECT::draw(QPainter& painter, int canvasHeight, const gui::PEN&) const {
  painter.save();
  painter.setFont(font_);
  painter.setPen(colour_);
  painter.drawText(toQtRect(BOUNDINGBOX(), canvasHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   QString::fromStdString(text_));
  painter.restore();
}

}  // namespace platform::gui
