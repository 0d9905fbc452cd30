// The designer's paint handler: picture layers, field previews, the selection frame, and the
// outline and stub guides, drawn on a y-up surface of the canvas.
#include <QPainter>

#include "designer/window/drawing_helpers.h"
#include "designer/window/tickets.h"
#include "platform/gdi/painter_surface.h"
#include "platform/runtime/files.h"

using namespace platform::gui;

namespace {

// A drawing object on the surface with the pen given.
void drawRectangle(platform::gdi::Surface& s, const RECTANGLEOBJECT& r, const platform::gdi::Pen& pen) {
  s.setPen(pen);
  const platform::gui::BRUSH brush = r.BRUSH();
  s.setBrush(platform::gdi::Brush{brush.colour, brush.style == BRUSHHOLLOW});
  const BoundingBox b = r.BOUNDINGBOX();
  s.rectangle(b.left(), b.top(), b.right(), b.bottom());
}

void drawLine(platform::gdi::Surface& s, const LINEOBJECT& l, const platform::gdi::Pen& pen) {
  s.setPen(pen);
  s.moveTo(l.from().x, l.from().y);
  s.lineTo(l.to().x, l.to().y);
}

platform::gdi::Pen penOf(const DrawingObject& o, const platform::gui::PEN& windowPen) {
  const platform::gui::PEN p = o.ownPen() ? *o.ownPen() : windowPen;
  return platform::gdi::Pen{p.colour, p.width, p.lineStyle != LINENULL};
}

}  // namespace

void TICKETS::EXPOSE(ExposeEvent& event) {
  platform::gdi::PainterSurface surface(&event.painter());
  surface.setYAxisUp(event.canvasHeight());
  PAINT(surface);
}

void TICKETS::PAINT(platform::gdi::Surface& surface) {
  platform::gdi::Surface* previous = paintSurface_;
  paintSurface_ = &surface;

  // 1. Pictures, layer by layer, in text and preview mode.
  if (!LEDLAY) {
    for (char pass : {'U', 'B', 'O', ' '}) {
      for (int n = 1; n <= OOLEO.size(); ++n) {
        ICONTROL* control = OOLEO[n];
        if (!control) continue;
        const ElementSpec spec(ALAYOUT[20 + n]);
        if (spec.alignment() != pass) continue;
        control->HIDE();
        const std::string file = spec.fileName();
        if (file.empty() || !platform::fileExists(file)) continue;
        platform::gdi::SetStretchBltMode(&surface, platform::COLORONCOLOR);
        const BoundingBox box = control->BOUNDINGBOX();
        if (pass == 'B')
          _STRETCHDIBA(&surface, box.left(), box.top(), box.size.width, -box.size.height, file);
        else
          _STRETCHDIB(&surface, box.left(), box.top(), box.size.width, -box.size.height, file);
      }
    }
  }

  // 2. Previews of the fields, in preview mode.
  if (!LEDLAY && !LTEDIT) {
    NUMBERSHOW(OTN[1], 24);
    NUMBERSHOW(OTN[2], 25);
    NUMBERSHOW(OTN[3], 42);
    for (int n = 1; n <= OTS.size(); ++n) SEATSHOW(OTS[n], 25 + n);
    for (int n = 1; n <= ODE.size(); ++n) DESCSHOW(ODE[n], 31 + n);
    for (int n = 1; n <= OEDIT.size(); ++n) BLOCKSHOW(OEDIT[n], n);
  }

  // 3. The selection frame, in select and background mode.
  if (LEDLAY && ORECT) {
    drawRectangle(surface, *ORECT, penOf(*ORECT, PEN()));
    if (ORECTT && ORECTR) {
      drawRectangle(surface, *ORECTT, penOf(*ORECTT, PEN()));
      drawRectangle(surface, *ORECTR, penOf(*ORECTR, PEN()));
    }
  }

  // 4. Outline and guides, dotted, in every mode.
  const platform::gdi::Pen dotted{QColor(0, 0, 0), 1, true};
  if (OOUTLINE) drawRectangle(surface, *OOUTLINE, dotted);
  if (OLO) drawLine(surface, *OLO, dotted);
  if (OLO1) drawLine(surface, *OLO1, dotted);

  paintSurface_ = previous;
}
