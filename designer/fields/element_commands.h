#pragma once
// Steps the element commands of the ticket designer share.

#include <string_view>

#include "designer/fields/element_slots.h"

class TICKETS;
namespace platform::gui {
class Control;
}

// Adds an element of a kind at the insertion point in the first free slot of its family:
// stores its default ElementSpec (with the flags of a field), builds its control with the kind's
// load method, shows and disables it and marks the composition changed. Returns the control, or
// nullptr, changing nothing, when the family is full.
platform::gui::Control* addElement(TICKETS& window, ElementKind kind, std::string_view flags);

// Deletes the element of a slot: the slot becomes blanks of its kind's length, the control is
// destroyed, its member and OSELEDIT are cleared and the composition is marked changed. Nothing
// when the slot holds no element.
void removeElement(TICKETS& window, int slot);
