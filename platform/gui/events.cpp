/*
 * Implements ExposeEvent's drawing helpers by building a one-off drawing object with its own pen
 * around the event's surface. Also provides ControlEvent's accessors, which give an empty name and
 * id 0 when no control is attached.
 */
#include "platform/gui/events.h"

#include <QColor>
#include <QImage>

#include "platform/gdi/surface.h"
#include "platform/gui/drawing.h"
#include "platform/gui/control.h"

namespace platform::gui {

void ExposeEvent::drawImage(const QImage& image, Point origin, Dimension size) const {
  // Starts at the image's top edge and draws downward: origin (10,20) and size 30 by 40 draw from
  // y 60 down to y 20.
  surface_.drawImage(origin.x, origin.y + size.height, size.width, -size.height, image);
}

void ExposeEvent::drawImage(const QImage& image, Point origin) const {
  drawImage(image, origin, Dimension{image.width(), image.height()});
}

void ExposeEvent::fillBox(const BoundingBox& b, const QColor& colour) const {
  RECTANGLEOBJECT box(b.origin, b.size);
  box.BRUSH(BRUSH{BRUSHSOLID, colour});
  // A null pen leaves only the brush's fill, so no outline is drawn around the box.
  box.PEN(PEN{colour, LINENULL, 1});
  // The window pen passed is a default one; it is never used because the object has a pen of its
  // own.
  box.draw(surface_, PEN{});
}

void ExposeEvent::drawFrame(const BoundingBox& b, const QColor& colour) const {
  RECTANGLEOBJECT frame(b.origin, b.size);
  frame.PEN(PEN{colour, LINESOLID, 1});
  frame.draw(surface_, PEN{});
}

void ExposeEvent::drawLine(Point from, Point to, const QColor& colour) const {
  LINEOBJECT line(from, to);
  line.PEN(PEN{colour, LINESOLID, 1});
  line.draw(surface_, PEN{});
}

std::string ControlEvent::NAME() const { return control ? control->NAME() : std::string(); }
int ControlEvent::CONTROLID() const { return control ? control->CONTROLID() : 0; }

}  // namespace platform::gui
