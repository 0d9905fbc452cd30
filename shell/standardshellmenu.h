// The shell's menu bar, built from the menu resource "StandardShellMenu", and the spare menu
// "EmptyShellMenu" with its own toolbar.
#pragma once

#include "platform/gui/menu.h"

class STANDARDSHELLMENU : public platform::gui::MENU {
 public:
  explicit STANDARDSHELLMENU(platform::gui::Window* owner);
};

class EMPTYSHELLMENU : public platform::gui::MENU {
 public:
  explicit EMPTYSHELLMENU(platform::gui::Window* owner);
};
