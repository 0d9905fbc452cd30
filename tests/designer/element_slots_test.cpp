// Slot families, free slots, the placement of new elements and their first ElementSpec.
#include <gtest/gtest.h>

#include "designer/fields/element_slots.h"
#include "designer/window/element_spec.h"

using platform::gui::Point;

namespace {
// Twenty-seven blanks pad the face "Arial" to its field, so that "10-1340000Arial" (15
// characters), the blanks and the nine colour characters make up the 51-character font part of a
// slot.
const std::string k27(27, ' ');
}

// Each case gives the press (or none), the canvas end NENDX and top NTOPY, and whether the bottom
// bar is shown, then the expected working-form position and the y the control gets from it.
TEST(NewElementPosition, ClampsTheInsertionPointIntoTheCanvas) {
  struct Case {
    std::optional<Point> at;
    int NENDX, NTOPY;
    bool bar;
    Point working;
    int controlY;
  } cases[] = {
      {Point{5, 5}, 800, 600, false, {22, 22}, 22},
      {Point{5, 5}, 800, 600, true, {22, 22}, 39},        // no bar correction below
      {Point{300, 590}, 800, 600, false, {300, 524}, 524}, // top edge of the control at 574
      {Point{300, 590}, 800, 600, true, {300, 507}, 524},  // ... in both cases
      {Point{740, 300}, 800, 600, false, {724, 300}, 300}, // NENDX - 60 goes to NENDX - 76
      {Point{724, 524}, 800, 600, false, {724, 524}, 524}, // exactly at the limits
      {Point{300, 200}, 800, 600, true, {300, 183}, 200},  // the bar lifts the control, not the spec
      {std::nullopt, 800, 600, true, {0, 524}, 541},       // no press yet
  };
  for (const Case& c : cases) {
    // The press is clamped into the canvas: (5, 5) rises to 22, x 740 falls to NENDX - 76 = 724,
    // and y 590 falls to 524 without the bar or to 507 with it; with no press at all the result is
    // (0, 524) whatever the bar.
    const Point p = newElementPosition(c.at, c.NENDX, c.NTOPY, c.bar);
    EXPECT_EQ(p, c.working) << (c.at ? c.at->x : -1) << "," << (c.at ? c.at->y : -1) << " bar " << c.bar;
    // From working form, the bar adds 17 to the control's y, as in 183 + 17 = 200 and 507 + 17 =
    // 524; without the bar, y is unchanged.
    EXPECT_EQ(toControlPosition(p, CoordForm::Working, c.bar).y, c.controlY);
  }
}

// newElementSpec writes the font part (51 blanks for a picture), then x, y, width and height as
// zero-padded five-character numbers (100 and 200 give "0010000200", the default 50 by 50 gives
// "0005000050"), then the flags.
TEST(NewElementSpec, EveryKindByteForByte) {
  const Point at{100, 200};
  struct Case {
    ElementKind kind;
    const char* flags;
    std::string spec;
  } cases[] = {
      {ElementKind::TextBlock, "", "10-1340000Arial" + k27 + "000000000" + "0010000200" + "0005000050" + "C"},
      {ElementKind::Picture, "", std::string(51, ' ') + "0010000200" + "0005000050" + "O"},
      {ElementKind::NumberField, "CLA", "10-1370000Arial" + k27 + "000000000" + "0010000200" + "0005000050" + "CLA"},
      {ElementKind::SeatField, "CCS ", "10-1370000Arial" + k27 + "000000000" + "0010000200" + "0005000050" + "CCS"},
      {ElementKind::DescriptionField, "CRD", "10-1370000Arial" + k27 + "000000000" + "0010000200" + "0005000050" + "CRD"},
  };
  for (const Case& c : cases) {
    const std::string spec = newElementSpec(c.kind, at, c.flags);
    EXPECT_EQ(spec, c.spec);
    // Text blocks and pictures end in one letter and are 72 characters long, while fields keep
    // three flag characters and are 74; the blank after "CCS" does not reach the spec.
    EXPECT_EQ(spec.size(), c.kind == ElementKind::TextBlock || c.kind == ElementKind::Picture ? 72u : 74u);
  }
  // Both new fonts are Arial at size 10 in black, and they differ in weight: 400 for text blocks,
  // 700 for fields.
  const FontSpec text = FontSpec::parse(newTextBlockFontSpec());
  const FontSpec field = FontSpec::parse(newFieldFontSpec());
  EXPECT_EQ(text.pointSize, 10);
  EXPECT_EQ(text.height, -13);
  EXPECT_EQ(text.weight, 400);
  EXPECT_EQ(field.weight, 700);
  EXPECT_EQ(field.face, "Arial");
  EXPECT_EQ(field.colour(), QColor(0, 0, 0));
}

// firstFreeSlot walks the kind's slots in family order and returns the first that is blank, or
// nullopt once every slot of the family is used.
TEST(SlotFamilies, FreeSlotsAreSearchedInFamilyOrder) {
  LayoutSlots layout(kTicketLayoutSlots);
  const std::string used = newElementSpec(ElementKind::TextBlock, {30, 30});
  layout[1] = used;
  layout[2] = used;
  // Seventy-two blanks mark a deleted block, and it is reused before any later slot.
  layout[3] = std::string(72, ' ');  // deleted
  layout[4] = used;
  EXPECT_EQ(firstFreeSlot(layout, ElementKind::TextBlock), 3);

  // Any non-blank text, even "x", marks a slot as taken.
  layout[24] = layout[25] = "x";
  EXPECT_EQ(firstFreeSlot(layout, ElementKind::NumberField), 42);  // not 26
  layout[42] = "x";
  EXPECT_EQ(firstFreeSlot(layout, ElementKind::NumberField), std::nullopt);
  // The seat family starts at 26 and is unaffected by the number family being full.
  EXPECT_EQ(firstFreeSlot(layout, ElementKind::SeatField), 26);

  for (int s = 1; s <= 20; ++s) layout[s] = used;
  EXPECT_EQ(firstFreeSlot(layout, ElementKind::TextBlock), std::nullopt);
}

// Slots 1 to 20 are text blocks, 21 to 23 pictures, 24, 25 and 42 number fields, 26 to 31 seat
// fields and 32 to 41 descriptions; 0 and 43 belong to no family.
TEST(SlotFamilies, SlotsBelongToOneKindAndRank) {
  struct Case {
    int slot;
    std::optional<ElementKind> kind;
    int rank, id;
  } cases[] = {
      {1, ElementKind::TextBlock, 1, 6001},         {20, ElementKind::TextBlock, 20, 6020},
      {21, ElementKind::Picture, 1, 4021},          {23, ElementKind::Picture, 3, 4023},
      {24, ElementKind::NumberField, 1, 5024},      {25, ElementKind::NumberField, 2, 5025},
      {42, ElementKind::NumberField, 3, 5042},      {26, ElementKind::SeatField, 1, 3026},
      {31, ElementKind::SeatField, 6, 3031},        {32, ElementKind::DescriptionField, 1, 3032},
      {41, ElementKind::DescriptionField, 10, 3041}, {0, std::nullopt, 0, 0},
      {43, std::nullopt, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kindOfSlot(c.slot), c.kind) << c.slot;
    if (!c.kind) continue;
    EXPECT_EQ(rankOfSlot(*c.kind, c.slot), c.rank) << c.slot;
    // A control id is the family's idBase plus the slot, as in 5000 + 42 = 5042, while the rank
    // counts the slot's place within its family, so slot 42 has rank 3.
    EXPECT_EQ(slotFamily(*c.kind).idBase + c.slot, c.id) << c.slot;
  }
  EXPECT_EQ(slotFamily(ElementKind::Picture).specLength, 72);
  EXPECT_EQ(slotFamily(ElementKind::SeatField).specLength, 74);
}
