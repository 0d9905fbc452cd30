// The designer's paint handler: picture layers, field previews, the selection frame, and the
// outline and stub guides, drawn on a y-up surface of the canvas.
#include "designer/window/drawing_helpers.h"
#include "designer/window/tickets.h"
#include "platform/runtime/files.h"

using namespace platform::gui;

void TICKETS::EXPOSE(ExposeEvent& event) { PAINT(*event.SURFACE()); }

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
    ORECT->draw(surface, PEN());
    if (ORECTT && ORECTR) {
      ORECTT->draw(surface, PEN());
      ORECTR->draw(surface, PEN());
    }
  }

  // 4. Outline and guides in every mode, with a dotted pen in place of the window's.
  const platform::gui::PEN dotted{QColor(0, 0, 0), LINEDOT, 1};
  if (OOUTLINE) OOUTLINE->draw(surface, dotted);
  if (OLO) OLO->draw(surface, dotted);
  if (OLO1) OLO1->draw(surface, dotted);

  paintSurface_ = previous;
}
