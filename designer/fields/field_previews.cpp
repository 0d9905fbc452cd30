/*
 * Draws the preview-mode look of fields and text blocks on a paint surface. drawFieldPreview works
 * out where a rotated or level sample text starts, from the box, rotation and alignment.
 * _BLOCKSHOW writes a block's lines one under another. The designer's show methods choose the
 * sample from the slot's flag, draw it while a paint is under way and otherwise ask for the
 * control's box to be repainted.
 */
#include "designer/fields/field_previews.h"

#include <algorithm>
#include <vector>

#include "designer/window/drawing_helpers.h"
#include "designer/window/element_spec.h"
#include "designer/window/tickets.h"
#include "platform/gui/metrics.h"
#include "platform/runtime/strings.h"

using platform::gui::BoundingBox;

void drawFieldPreview(platform::gdi::Surface& surface, const std::string& elementSpec, const BoundingBox& box,
                      const QString& text) {
  const ElementSpec spec(elementSpec);
  const char rotation = spec.rotation();
  const char align = spec.alignment();
  const std::string font = spec.fontPart();
  surface.setTextColor(FontSpec::parse(font).colour());
  surface.setFont(ROTFONT(font, platform::gdi::rotationEscapement(rotation)));
  const int w = surface.textExtent(text).width();  // GETTXLEN, on the string that is drawn
  // The box's bottom is Y and its top Y + H, so y grows upward here.
  const int X = box.left(), Y = box.bottom(), W = box.size.width, H = box.size.height;
  // The point is where the text starts, on the side of its character tops.
  int x = 0, y = 0;
  // 'R' text runs downward: 'L' alignment starts 3 below the top, and 'R' starts w above Y so that
  // it ends at the bottom. 'L' text runs upward, starting 3 above the bottom for 'L'.
  if (rotation == 'R') {
    x = X + W - 3;
    y = align == 'L' ? Y + H - 3 : align == 'R' ? Y + w : Y + H / 2 + w / 2;
  } else if (rotation == 'L') {
    x = X + 3;
    y = align == 'L' ? Y + 3 : align == 'R' ? Y + H - 3 - w : Y + H / 2 - w / 2;
  } else {
    // With X = 10, W = 100 and a 40-pixel text, 'C' starts at 10 + 1 + 50 - 20 = 41 and 'R' at 10
    // + 100 - 3 - 40 = 67. Any alignment other than 'L' or 'R' is centred.
    y = Y + H - 4;
    x = align == 'L' ? X + 3 : align == 'R' ? X + W - 3 - w : X + 1 + W / 2 - w / 2;
  }
  surface.textOut(x, y, text);
  surface.setTextColor(QColor(0, 0, 0));
}

void _BLOCKSHOW(platform::gdi::Surface& surface, const LayoutSlots& alayout, MULTILINE* control, int slot) {
  if (!control || !alayout.has(slot)) return;
  const std::string spec = alayout[slot];
  const std::string font = specPart(spec, 1, kFontSpecLength);
  surface.setFont(FONTOBJECT(font).logFont(platform::gui::kLogicalDpi));
  surface.setTextColor(FontSpec::parse(font).colour());
  // The line height is measured on the sample "test" in the slot's font.
  const int h = GETTXHGT(&surface, "test");
  const char align = specChar(spec, 72);
  const BoundingBox box = control->BOUNDINGBOX();
  const int X = box.left(), Y = box.bottom(), W = box.size.width, H = box.size.height;
  // Lines that would fall below the canvas are not seen either.
  int shown = blockLinesShown(H, h);
  // Where the block reaches below y 0, the count is cut to (Y + H - 4) / h + 1. For example, 36
  // with h = 12 gives 4 lines, and -30 gives 0. The long keeps the product from overflowing.
  if (h > 0 && Y + H - 4 < shown * static_cast<long>(h)) shown = std::max(0, (Y + H - 4) / h + 1);
  const std::vector<std::string> lines = control->LINES(shown);
  for (int i = 1; i <= static_cast<int>(lines.size()); ++i) {
    const std::string& full = lines[i - 1];
    // Lines longer than 1000 characters are cut to 1000.
    const std::string line = platform::PadR(full, std::min(platform::Len(full), 1000));
    const int w = GETTXLEN(&surface, line);
    // Any alignment other than 'C' or 'R' is drawn left, 3 pixels in.
    const int x = align == 'C' ? X + W / 2 - w / 2 : align == 'R' ? X + W - 3 - w : X + 3;
    const int y = Y + H - 4 - h * i;
    // The line's lower-left corner is at (x, y); the surface places text by its top-left.
    surface.textOut(x, y + h, QString::fromStdString(line));
  }
  surface.setTextColor(QColor(0, 0, 0));
}

// --- the designer's preview methods ---------------------------------------------------------

namespace {

// Draws on the paint under way; outside a paint, asks for a repaint of the control's box.
template <class Draw>
void previewOrRepaint(TICKETS& w, platform::gui::Control* control, Draw draw) {
  if (platform::gdi::Surface* s = w.paintSurface())
    draw(*s);
  else
    w.REPAINTBOUNDINGBOX(control->BOUNDINGBOX());
}

}  // namespace

void TICKETS::NUMBERSHOW(platform::gui::Control* control, int slot) {
  auto* field = dynamic_cast<TNCONTROL*>(control);
  if (!field || !ALAYOUT.has(slot)) return;
  // Flag 'R' gives the Roman sample, and any other flag the Arabic one.
  const std::string text = specChar(ALAYOUT[slot], 74) == 'R' ? "No. MM" : "No. 000001";
  previewOrRepaint(*this, field, [&](platform::gdi::Surface& s) {
    drawFieldPreview(s, ALAYOUT[slot], field->BOUNDINGBOX(), QString::fromStdString(text));
  });
}

void TICKETS::SEATSHOW(platform::gui::Control* control, int slot) {
  auto* field = dynamic_cast<TSCONTROL*>(control);
  if (!field || !ALAYOUT.has(slot)) return;
  const char kind = specChar(ALAYOUT[slot], 74);
  // Any flag other than 'A', 'S' or 'T', such as 'N', shows "999".
  const std::string text = kind == 'A' ? "AAA" : kind == 'S' ? "9999" : kind == 'T' ? "SECT" : "999";
  previewOrRepaint(*this, field, [&](platform::gdi::Surface& s) {
    drawFieldPreview(s, ALAYOUT[slot], field->BOUNDINGBOX(), QString::fromStdString(text));
  });
}

void TICKETS::DESCSHOW(platform::gui::Control* control, int slot) {
  auto* field = dynamic_cast<DECONTROL*>(control);
  if (!field || !ALAYOUT.has(slot)) return;
  previewOrRepaint(*this, field, [&](platform::gdi::Surface& s) {
    drawFieldPreview(s, ALAYOUT[slot], field->BOUNDINGBOX(), field->drawnText());
  });
}

void TICKETS::BLOCKSHOW(platform::gui::Control* control, int slot) {
  auto* block = dynamic_cast<MULTILINE*>(control);
  if (!block) return;
  previewOrRepaint(*this, block, [&](platform::gdi::Surface& s) { _BLOCKSHOW(s, ALAYOUT, block, slot); });
}
