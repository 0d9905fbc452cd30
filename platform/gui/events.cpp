#include "platform/gui/events.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include "platform/gui/control.h"

namespace platform::gui {

void ExposeEvent::drawImage(const QImage& image, Point origin, Dimension size) const {
  painter_.drawImage(toQt(BoundingBox{origin, size}), image);
}

void ExposeEvent::drawImage(const QImage& image, Point origin) const {
  drawImage(image, origin, Dimension{image.width(), image.height()});
}

void ExposeEvent::fillBox(const BoundingBox& b, const QColor& colour) const {
  painter_.fillRect(toQt(b), colour);
}

void ExposeEvent::drawFrame(const BoundingBox& b, const QColor& colour) const {
  QRect r = toQt(b);
  painter_.save();
  painter_.setPen(QPen(colour, 1));
  painter_.setBrush(Qt::NoBrush);
  painter_.drawRect(r.adjusted(0, 0, -1, -1));
  painter_.restore();
}

void ExposeEvent::drawLine(Point from, Point to, const QColor& colour) const {
  painter_.save();
  painter_.setPen(QPen(colour, 1));
  painter_.drawLine(toQtPoint(from, height_), toQtPoint(to, height_));
  painter_.restore();
}

std::string ControlEvent::NAME() const { return control ? control->NAME() : std::string(); }
int ControlEvent::CONTROLID() const { return control ? control->CONTROLID() : 0; }

}  // namespace platform::gui
