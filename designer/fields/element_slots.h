#pragma once
// The rules every element kind of a ticket composition shares: which ALAYOUT slots a kind owns
// and in which order they are searched, when a slot is free, where a new element goes and what
// its ElementSpec holds at first. Plain functions of the slots, so they are also what the
// auction designer's adders can use.
//
//   kind               slots, in search order   control id     blank slot
//   text block         1 .. 20                  6000 + slot    72 blanks
//   picture            21, 22, 23               4000 + slot    72 blanks
//   number field       24, 25, 42               5000 + slot    74 blanks
//   seat field         26 .. 31                 3000 + slot    74 blanks
//   description field  32 .. 41                 3000 + slot    74 blanks
//
// The member holding a slot's control has the slot's rank in its family: slot 42 is OTN[3].

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/geometry.h"
#include "tables/layouts/layout_records.h"

enum class ElementKind { TextBlock, Picture, NumberField, SeatField, DescriptionField };

struct SlotFamily {
  ElementKind kind;
  std::vector<int> slotNumbers;  // in search order
  int idBase;              // control id = idBase + slot
  int specLength;          // 72 or 74; a deleted element leaves this many blanks
};

const SlotFamily& slotFamily(ElementKind kind);
// The rank of a slot in its family (1-based), 0 when the family has no such slot.
int rankOfSlot(ElementKind kind, int slot);
// The kind whose family holds a slot of the ticket designer (1 .. 42); nullopt for any other.
std::optional<ElementKind> kindOfSlot(int slot);

// A slot holds no element: empty or blanks only.
bool slotIsFree(std::string_view value);
// The first free slot of a kind's family, in the family's search order.
std::optional<int> firstFreeSlot(const LayoutSlots& layout, ElementKind kind);

// Default size of a new element, and the room it keeps to the canvas edges from an insertion
// point: at least 22 pixels left and below, 26 right and above (50 + 26 = 76).
inline constexpr int kNewElementSize = 50;
inline constexpr int kNewElementReach = 76;
inline constexpr int kNewElementNear = 22;

// The working-form x and y of a new element placed from an insertion point (nullopt: no mouse
// press yet) on a canvas NENDX wide and NTOPY high, with or without the bottom scroll bar.
platform::gui::Point newElementPosition(const std::optional<platform::gui::Point>& insertion, int NENDX, int NTOPY,
                                        bool LBSBAR);

// The FontSpec of a new text block (Arial 10, weight 400, black) and of a new number, seat or
// description field (the same, weight 700).
std::string newTextBlockFontSpec();
std::string newFieldFontSpec();

// The ElementSpec of a new element at a working-form position: its FontSpec (51 blanks for a
// picture), x and y zero-padded to five digits, "0005000050", then the flags: "C" for a text
// block, "O" for a picture, the given flags without trailing blanks for the fields.
std::string newElementSpec(ElementKind kind, platform::gui::Point working, std::string_view flags = {});
