// Text blocks of the auction card: adding one at the add point, alignment, font and colour, deleting, the edit commands of a block's own menu, and
// duplicating a block (the frame of the block turns into a frame without handles, which the
// user drags to where the copy goes).
#include "auction/designer/auction.h"
#include "auction/designer/auction_geometry.h"
#include "designer/mouse/mouse_editing.h"
#include "designer/window/drawing_helpers.h"
#include "designer/window/element_spec.h"
#include "platform/runtime/strings.h"

using namespace platform::gui;

namespace {

// The FontSpec of a new text block: Arial 10 points, height -13, weight 400, black.
const std::string kBlockFont = "10-1340000Arial" + std::string(27, ' ') + "000000000";

int selectedBlock(const AUCTION& w) {
  if (!w.OSELEDIT) return 0;
  for (int n = 1; n <= w.OEDIT.size(); ++n)
    if (w.OEDIT[n] && w.OEDIT[n] == w.OSELEDIT) return n;
  return 0;
}

int freeBlockSlot(const AUCTION& w) {
  for (int n = 1; n <= 10; ++n)
    if (ElementSpec(w.ALAYOUT[n]).isEmpty()) return n;
  return 0;
}

// Builds the control of text block n from its slot, shown and disabled (select mode).
MULTILINE* buildBlock(AUCTION& w, int n) {
  MULTILINE* block = w.BLOCKLOAD(w.ALAYOUT[n], n);
  w.OEDIT[n] = block;
  if (block) {
    block->SHOW();
    block->DISABLE();
  }
  return block;
}

void _CHANGEFORM(AUCTION& w, const std::string& letter) {
  const std::string flag = (letter == "L" || letter == "C" || letter == "R") ? letter : "C";
  const bool wasChanged = w.LCHANGE;
  if (!w.OSELEDIT) return;
  w.LCHANGE = true;
  const int n = selectedBlock(w);
  if (n == 0) {
    w.LCHANGE = wasChanged;
    return;
  }
  MULTILINE* old = w.OEDIT[n];
  const std::string text = old->CAPTION();
  w.ALAYOUT[n] = platform::PadR(specPart(w.ALAYOUT[n], 1, 71), 71) + flag;
  old->DESTROY();
  MULTILINE* block = w.BLOCKLOAD(w.ALAYOUT[n], n);
  w.OEDIT[n] = block;
  if (!block) return;
  block->CAPTION(text);
  block->SHOW();
  block->SETFOCUS();
  // The focus change makes the rebuilt block the selection; outside text mode it does not, and
  // the selection must not stay on the destroyed control.
  w.OSELEDIT = block;
}

}  // namespace

void AUCTION::ADDTEXTFIELD() {
  const Point at = auction::placeElement(OADPOINT, auction::kBlockSpan, auction::Canvas{NENDX, NTOPY, LBSBAR});
  if (const int n = freeBlockSlot(*this)) {
    ALAYOUT[n] = ElementSpec::compose(kBlockFont, at.x, at.y, 50, 50, "C", Padding::Zeros).text();
    buildBlock(*this, n);
  }
  LCHANGE = true;
}

void AUCTION::LEFT() { _CHANGEFORM(*this, "L"); }
void AUCTION::CENTER() { _CHANGEFORM(*this, "C"); }
void AUCTION::RIGHT() { _CHANGEFORM(*this, "R"); }

void AUCTION::SELECTFONT() {
  if (!OSELEDIT) return;
  const bool wasChanged = LCHANGE;
  LCHANGE = true;
  if (const int n = selectedBlock(*this)) {
    const std::string font = platform::PadR(FONTSELECT(specPart(ALAYOUT[n], 1, kFontSpecLength), this), kFontSpecLength);
    OEDIT[n]->FONT(FONTOBJECT(font).screenFont());
    OEDIT[n]->TEXTCOLOR(FontSpec::parse(font).colour());
    ALAYOUT[n] = font + specPart(ALAYOUT[n], 52, 21);
  } else {
    LCHANGE = wasChanged;
  }
  REPAINT();
}

void AUCTION::DELETEBLOCK() {
  const bool wasChanged = LCHANGE;
  LCHANGE = true;
  std::optional<BoundingBox> repaint;
  if (OSELEDIT) repaint = OSELEDIT->BOUNDINGBOX();
  if (const int n = selectedBlock(*this)) {
    ALAYOUT[n] = std::string(kShortSpecLength, ' ');
    OEDIT[n]->DESTROY();
    OEDIT[n] = nullptr;
    OSELEDIT = nullptr;
  } else {
    repaint.reset();
    LCHANGE = wasChanged;
  }
  if (ORECT) {
    repaint = frameRepaintBox(ORECT->BOUNDINGBOX());
    dropSelectionFrame(false);
  }
  if (repaint) REPAINTBOUNDINGBOX(*repaint);
}

void AUCTION::ALLSELECT() {
  if (auto* edit = dynamic_cast<MULTILINEEDIT*>(OSELEDIT.data())) edit->SELECTALL();
}

void AUCTION::CLEAR() {
  if (auto* edit = dynamic_cast<MULTILINEEDIT*>(OSELEDIT.data())) edit->CLEAR();
}

void AUCTION::SELECTCOPY() {
  if (!ORECT || !dynamic_cast<MULTILINE*>(OSELEDIT.data())) return;
  mouseediting::makeDuplicateFrame(*this, OSELEDIT->BOUNDINGBOX());
}

void AUCTION::COPYTEXTFIELD() {
  LCHANGE = true;
  const int source = selectedBlock(*this);
  if (source == 0 || !ORECT) return;
  if (const int target = freeBlockSlot(*this)) {
    ALAYOUT[target] = ALAYOUT[source];
    if (MULTILINE* copy = buildBlock(*this, target)) OSELEDIT = copy;
  }
  const BoundingBox placed = ORECT->BOUNDINGBOX();
  OSELEDIT->ORIGIN(elementInFrame(placed).origin);
  mouseediting::makeFrame(*this, OSELEDIT->BOUNDINGBOX());
  REPAINTBOUNDINGBOX(frameRepaintBox(ORECT->BOUNDINGBOX()));
}
