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

// The alignment commands' rule is the designers' common one.
void _CHANGEFORM(AUCTION& w, const std::string& letter) { w.changeAlignment(letter); }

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

void AUCTION::SELECTFONT() { selectBlockFont(); }

void AUCTION::DELETEBLOCK() {
  const bool wasChanged = LCHANGE;
  LCHANGE = true;
  std::optional<BoundingBox> repaint;
  if (OSELEDIT) repaint = OSELEDIT->BOUNDINGBOX();
  if (const int n = selectedBlock()) {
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
  const int source = selectedBlock();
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
