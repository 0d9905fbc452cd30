// Dialog and menu resources of the program, kept as plain data in the window layer's template
// form. The window code builds its dialogs and menus from these tables.
#pragma once

#include <string_view>

#include "platform/gui/templates.h"

namespace resources {

using platform::gui::ControlKind;
using platform::gui::ControlTemplate;
using platform::gui::DialogFrame;
using platform::gui::DialogTemplate;
using platform::gui::MenuEntry;
using platform::gui::MenuEntryKind;
using platform::gui::MenuTemplate;
using platform::gui::TextAlign;
using platform::gui::AcceleratorEntry;

// Returns the dialog resource of that name (compared ignoring case), or nullptr.
const DialogTemplate* findDialog(std::string_view name);

// Returns the menu resource of that name (compared ignoring case), or nullptr.
const MenuTemplate* findMenu(std::string_view name);

}  // namespace resources
