// Text-block commands: delete, clear, select all, and duplicating a block by dropping a frame.
#include <optional>

#include "designer/fields/element_commands.h"
#include "designer/fields/element_slots.h"
#include "designer/mouse/mouse_editing.h"
#include "designer/window/tickets.h"

using platform::gui::BoundingBox;
using platform::gui::Point;

namespace {

// The slot of the selected text block, 0 when the selection is none.
int selectedTextSlot(const TICKETS& w) {
  const int slot = w.slotOfControl(w.OSELEDIT);
  return kindOfSlot(slot) == ElementKind::TextBlock ? slot : 0;
}

MULTILINE* selectedBlockControl(const TICKETS& w) { return dynamic_cast<MULTILINE*>(w.OSELEDIT.data()); }

}  // namespace

void TICKETS::DELETEBLOCK() {
  std::optional<BoundingBox> box;
  if (const int slot = selectedTextSlot(*this)) {
    box = OSELEDIT->BOUNDINGBOX();
    removeElement(*this, slot);
  }
  if (ORECT) {
    box = frameRepaintBox(ORECT->BOUNDINGBOX());
    dropSelectionFrame(false);
  }
  if (box) REPAINTBOUNDINGBOX(*box);
}

void TICKETS::CLEAR() {
  if (MULTILINE* block = selectedBlockControl(*this)) block->CLEAR();
}

void TICKETS::ALLSELECT() {
  if (MULTILINE* block = selectedBlockControl(*this)) block->SELECTALL();
}

void TICKETS::SELECTCOPY() {
  MULTILINE* block = selectedBlockControl(*this);
  if (!ORECT || !block) return;
  mouseediting::makeDuplicateFrame(*this, block->BOUNDINGBOX());
}

void TICKETS::COPYTEXTFIELD() {
  LCHANGE = true;
  const int source = selectedTextSlot(*this);
  if (!source || !ORECT) return;
  const BoundingBox dropped = ORECT->BOUNDINGBOX();
  if (const auto slot = firstFreeSlot(ALAYOUT, ElementKind::TextBlock)) {
    ALAYOUT[*slot] = ALAYOUT[source];
    if (platform::gui::Control* copy = loadElement(*slot)) {
      copy->SHOW();
      copy->DISABLE();
      OSELEDIT = copy;
      copy->ORIGIN(Point{dropped.origin.x + kFrameMargin, dropped.origin.y + kFrameMargin});
    }
  }
  // Without a free slot no copy is made and the block stays where it was.
  mouseediting::makeFrame(*this, OSELEDIT->BOUNDINGBOX());
  REPAINTBOUNDINGBOX(frameRepaintBox(dropped));
  REPAINTBOUNDINGBOX(frameRepaintBox(ORECT->BOUNDINGBOX()));
}
