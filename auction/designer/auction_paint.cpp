// Painting the auction card: the dotted outline of the number boxes where they print, the
// pictures layer by layer (text and preview modes), a sample number in every box of the grid
// when the card has number field 1, the previews of preview mode, the selection frame (select
// and background modes) and, on top of everything, the stub line down to the grid. The whole
// canvas is painted every time.
#include "auction/designer/auction.h"
#include "auction/designer/auction_geometry.h"
#include "auction/fields_printing/auction_page.h"
#include "designer/fields/field_previews.h"
#include "designer/window/drawing_helpers.h"
#include "designer/window/element_spec.h"
#include "platform/gdi/surface.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"

using namespace platform::gui;
namespace gdi = platform::gdi;

namespace {

const PEN kDottedPen{QColor(0, 0, 0), LINEDOT, 1};
constexpr char kLayers[] = {'U', 'B', 'O', ' '};

// The sample a number field shows on the canvas: Roman "MM" or six Arabic digits, no prefix.
std::string sampleNumber(const std::string& spec) { return specChar(spec, 74) == 'R' ? "MM" : "000001"; }

}  // namespace

void AUCTION::EXPOSE(ExposeEvent& event) {
  gdi::Surface* surface = event.SURFACE();
  if (!surface) return;
  PAINT(*surface);
}

void AUCTION::PAINT(gdi::Surface& surface) {
  gdi::Surface* kept = paintSurface_;
  paintSurface_ = &surface;

  // The grid shows the number boxes where the printer puts them.
  const std::vector<BoundingBox> grid = auction::canvasNumberGrid(NTOPY, APRINTS);
  for (const auction::Line& line : auction::gridLines(grid)) LINEOBJECT(line.from, line.to).draw(surface, kDottedPen);

  if (!LEDLAY) {
    for (char layer : kLayers) {
      for (int n = 1; n <= OOLEO.size(); ++n) {
        if (!OOLEO[n] || specChar(ALAYOUT[20 + n], 72) != layer) continue;
        OOLEO[n]->HIDE();
        const std::string file = ElementSpec(ALAYOUT[20 + n]).fileName();
        if (file.empty() || !platform::fileExists(file)) continue;
        gdi::SetStretchBltMode(&surface, platform::COLORONCOLOR);
        const BoundingBox box = OOLEO[n]->BOUNDINGBOX();
        const int X = box.left(), Y = box.bottom(), W = box.size.width, H = box.size.height;
        if (layer == 'B')
          _STRETCHDIBA(&surface, X, Y + H, W, -H, file);
        else
          _STRETCHDIB(&surface, X, Y + H, W, -H, file);
      }
    }
  }

  if (OTN[1])
    for (const BoundingBox& box : grid) NUMBERBOX(OTN[1], 24, box.origin, box.size);

  if (!LEDLAY && !LTEDIT) {
    if (OTN[1]) NUMBERSHOW(OTN[1], 24);
    if (OTN[2]) NUMBERSHOW(OTN[2], 25);
    for (int n = 1; n <= ODE.size(); ++n)
      if (ODE[n]) DESCSHOW(ODE[n], 31 + n);
    for (int n = 1; n <= OEDIT.size(); ++n)
      if (OEDIT[n]) BLOCKSHOW(OEDIT[n], n);
  }

  if (LEDLAY && ORECT) {
    ORECT->draw(surface, PEN());
    if (ORECTT && ORECTR) {
      ORECTT->draw(surface, PEN());
      ORECTR->draw(surface, PEN());
    }
  }

  // The stub line stops where the grid begins.
  if (OLO)
    if (const auto shown = auction::stubLineAboveGrid(auction::Line{OLO->from(), OLO->to()}, grid))
      LINEOBJECT(shown->from, shown->to).draw(surface, kDottedPen);
  paintSurface_ = kept;
}

namespace {

// Draws on the paint under way; outside a paint, asks for a repaint of the box instead.
template <class Draw>
void drawOrRepaint(AUCTION& w, const BoundingBox& box, Draw draw) {
  if (gdi::Surface* s = w.paintSurface())
    draw(*s);
  else
    w.REPAINTBOUNDINGBOX(box);
}

}  // namespace

void AUCTION::NUMBERBOX(Control* control, int slot, Point origin, Dimension size) {
  if (!dynamic_cast<TNCONTROL*>(control) || !ALAYOUT.has(slot)) return;
  const std::string spec = ALAYOUT[slot];
  drawOrRepaint(*this, BoundingBox{origin, size}, [&](gdi::Surface& s) {
    const std::string font = specPart(spec, 1, kFontSpecLength);
    gdi::SetTextColor(&s, FontSpec::parse(font).colour());
    const std::string text = sampleNumber(spec);
    // The sample always stands on its side: reading upward for a field that reads upward,
    // downward for any other.
    const bool upward = specChar(spec, 73) == 'L';
    const gdi::LogFont previous = gdi::SelectObject(&s, ROTFONT(font, gdi::sideEscapement(specChar(spec, 73))));
    const int len = GETTXLEN(&s, text);
    const int hgt = GETTXHGT(&s, text);
    const int X = origin.x, Y = origin.y, W = size.width, H = size.height;
    // Either way the text's box, hgt wide and len high, is centred in the box.
    if (upward)
      gdi::TextOutA(&s, X + (W - hgt) / 2, Y + (H - len) / 2, text);
    else
      gdi::TextOutA(&s, X + W - (W - hgt) / 2, Y + (H - len) / 2 + len, text);
    gdi::SelectObject(&s, previous);
    gdi::SetTextColor(&s, QColor(0, 0, 0));
  });
}

void AUCTION::NUMBERSHOW(Control* control, int slot) {
  auto* field = dynamic_cast<TNCONTROL*>(control);
  if (!field || !ALAYOUT.has(slot)) return;
  drawOrRepaint(*this, field->BOUNDINGBOX(), [&](gdi::Surface& s) {
    drawFieldPreview(s, ALAYOUT[slot], field->BOUNDINGBOX(), QString::fromStdString(sampleNumber(ALAYOUT[slot])));
  });
}

void AUCTION::DESCSHOW(Control* control, int slot) {
  auto* field = dynamic_cast<DECONTROL*>(control);
  if (!field || !ALAYOUT.has(slot)) return;
  drawOrRepaint(*this, field->BOUNDINGBOX(), [&](gdi::Surface& s) {
    drawFieldPreview(s, ALAYOUT[slot], field->BOUNDINGBOX(), field->drawnText());
  });
}

void AUCTION::BLOCKSHOW(Control* control, int slot) {
  auto* block = dynamic_cast<MULTILINE*>(control);
  if (!block) return;
  drawOrRepaint(*this, block->BOUNDINGBOX(), [&](gdi::Surface& s) { _BLOCKSHOW(s, ALAYOUT, block, slot); });
}
