#pragma once
// The ten popup menus of the designers. Each is built from the menu resource of its name
// (resources/templates.cpp), which registers every command id with the name of the method that
// serves it; choosing an item runs that method, without arguments, on the designer window the
// menu belongs to (a name the window lacks does nothing). The menus hold no logic: their
// creators set item states, and the methods find their target in the designer's members.
//
//   IMENU   22321  picture in text mode            TMENU   22344  a text block's own menu
//   DMENU   25699  white space in select mode      TDMENU  22638  a selected text block
//   IDMENU  25727  a selected picture              RDMENU  30047  (created by nothing)
//   NMENU   2022   a number or seat field          PMENU   29934  preview mode
//   DEMENU  9127   a description field             DAMENU  3737   auction white space

#include "platform/gui/menu.h"

namespace platform::gui {
class Control;
class Window;
}  // namespace platform::gui

class DesignerPopup : public platform::gui::MENU {
 protected:
  DesignerPopup(platform::gui::Window* owner, std::string_view resource);
};

#define ADMITRON_DESIGNER_POPUP(NAME)                         \
  class NAME : public DesignerPopup {                         \
   public:                                                    \
    explicit NAME(platform::gui::Window* owner = nullptr);    \
  };
ADMITRON_DESIGNER_POPUP(IMENU)
ADMITRON_DESIGNER_POPUP(DMENU)
ADMITRON_DESIGNER_POPUP(TDMENU)
ADMITRON_DESIGNER_POPUP(IDMENU)
ADMITRON_DESIGNER_POPUP(RDMENU)
ADMITRON_DESIGNER_POPUP(NMENU)
ADMITRON_DESIGNER_POPUP(PMENU)
ADMITRON_DESIGNER_POPUP(DEMENU)
ADMITRON_DESIGNER_POPUP(DAMENU)
#undef ADMITRON_DESIGNER_POPUP

// The text block's menu: owned by the block's control; its commands run on the designer that
// holds the control, and Undo, Cut, Copy and Paste go to the block itself.
class TMENU : public DesignerPopup {
 public:
  explicit TMENU(platform::gui::Control* owner);
};
