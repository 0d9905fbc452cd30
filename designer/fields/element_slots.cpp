/*
 * Maps the designer's numbered layout slots to element kinds and builds the position and stored
 * spec of a new element. Each kind owns a fixed list of slot numbers. A slot's rank is its 1-based
 * place in that list, and the window's member arrays are indexed by it. kindOfSlot finds a slot's
 * family by trying each kind in turn. For an add, firstFreeSlot picks the first blank slot of a
 * family, newElementPosition clamps the insertion point into the design area and newElementSpec
 * composes the default spec to store there.
 */
#include "designer/fields/element_slots.h"

#include <algorithm>

#include "designer/window/element_spec.h"
#include "platform/runtime/strings.h"

using platform::gui::Point;

namespace {

// Inclusive at both ends: range(21, 23) gives 21, 22 and 23.
std::vector<int> range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

}  // namespace

const SlotFamily& slotFamily(ElementKind kind) {
  // The table is indexed by the enum's integer value, so its rows must stay in ElementKind's
  // order. Slots 1 to 42 each belong to exactly one family. Number fields are the only family with
  // a gap: 24, 25 and 42.
  static const SlotFamily families[] = {
      {ElementKind::TextBlock, range(1, 20), 6000, kShortSpecLength},
      {ElementKind::Picture, range(21, 23), 4000, kShortSpecLength},
      {ElementKind::NumberField, {24, 25, 42}, 5000, kLongSpecLength},
      {ElementKind::SeatField, range(26, 31), 3000, kLongSpecLength},
      {ElementKind::DescriptionField, range(32, 41), 3000, kLongSpecLength},
  };
  return families[static_cast<int>(kind)];
}

// Gives the 1-based place of the slot in its family's list, or 0 outside it. For NumberField, slot
// 42 gives 3 and slot 26 gives 0.
int rankOfSlot(ElementKind kind, int slot) {
  const auto& numbers = slotFamily(kind).slotNumbers;
  const auto it = std::find(numbers.begin(), numbers.end(), slot);
  return it == numbers.end() ? 0 : static_cast<int>(it - numbers.begin()) + 1;
}

// For slot 0 or slot 43 every rank is 0, so the result is empty.
std::optional<ElementKind> kindOfSlot(int slot) {
  for (ElementKind kind : {ElementKind::TextBlock, ElementKind::Picture, ElementKind::NumberField,
                           ElementKind::SeatField, ElementKind::DescriptionField})
    if (rankOfSlot(kind, slot) != 0) return kind;
  return std::nullopt;
}

bool slotIsFree(std::string_view value) { return platform::Trim(value).empty(); }

// Slots are tried in the family's order, so number fields fill 24, then 25, then 42. An empty or
// all-blank slot counts as free.
std::optional<int> firstFreeSlot(const LayoutSlots& layout, ElementKind kind) {
  for (int slot : slotFamily(kind).slotNumbers)
    if (layout.has(slot) && slotIsFree(layout[slot])) return slot;
  return std::nullopt;
}

// Without an insertion point, the element goes to x 0 at kNewElementReach below NTOPY. Otherwise
// each coordinate is clamped, upper bound first: an x within kNewElementReach of NENDX becomes
// NENDX minus kNewElementReach. When LBSBAR is set, the bottom bar offset is taken off y in every
// case except the lower clamp.
Point newElementPosition(const std::optional<Point>& insertion, int NENDX, int NTOPY, bool LBSBAR) {
  if (!insertion) return Point{0, NTOPY - kNewElementReach};
  const int b = LBSBAR ? kBottomBarOffset : 0;
  Point p;
  if (insertion->x + kNewElementReach > NENDX)
    p.x = NENDX - kNewElementReach;
  else if (insertion->x < kNewElementNear)
    p.x = kNewElementNear;
  else
    p.x = insertion->x;
  if (insertion->y + kNewElementReach > NTOPY - b)
    p.y = NTOPY - b - kNewElementReach;
  else if (insertion->y < kNewElementNear)
    p.y = kNewElementNear;  // already clear of the bar
  else
    p.y = insertion->y - b;
  return p;
}

std::string newTextBlockFontSpec() { return "10-1340000Arial" + std::string(27, ' ') + "000000000"; }
std::string newFieldFontSpec() { return "10-1370000Arial" + std::string(27, ' ') + "000000000"; }

// A picture gets a blank font head of kFontSpecLength and the tail O. A text block gets the
// default text font and the tail C. Every other kind gets the field font and the caller's flags,
// with trailing blanks trimmed. Every new element is kNewElementSize on each side.
std::string newElementSpec(ElementKind kind, Point working, std::string_view flags) {
  std::string head, tail;
  switch (kind) {
    case ElementKind::TextBlock:
      head = newTextBlockFontSpec();
      tail = "C";
      break;
    case ElementKind::Picture:
      head = std::string(kFontSpecLength, ' ');
      tail = "O";
      break;
    default:
      head = newFieldFontSpec();
      tail = platform::RTrim(flags);
      break;
  }
  return ElementSpec::compose(head, working.x, working.y, kNewElementSize, kNewElementSize, tail, Padding::Zeros)
      .text();
}
