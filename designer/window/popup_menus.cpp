/*
 * Builds each designer popup from the menu resource of its name. Every menu class hands a fixed
 * resource name to DesignerPopup, which looks the template up and passes it to the platform MENU.
 */
#include "designer/window/popup_menus.h"

#include "platform/gui/control.h"
#include "resources/templates.h"

namespace {

// A name with no resource yields one shared empty template, so the menu is still built, only with
// no items. The static lives as long as the program, so the returned reference stays valid.
const platform::gui::MenuTemplate& menuResource(std::string_view name) {
  static const platform::gui::MenuTemplate kNone{};
  const platform::gui::MenuTemplate* found = resources::findMenu(name);
  return found ? *found : kNone;
}

}  // namespace

DesignerPopup::DesignerPopup(platform::gui::Window* owner, std::string_view resource)
    : MENU(owner, menuResource(resource)) {}

IMENU::IMENU(platform::gui::Window* owner) : DesignerPopup(owner, "IMenu") {}
DMENU::DMENU(platform::gui::Window* owner) : DesignerPopup(owner, "DMenu") {}
TDMENU::TDMENU(platform::gui::Window* owner) : DesignerPopup(owner, "TDMenu") {}
IDMENU::IDMENU(platform::gui::Window* owner) : DesignerPopup(owner, "IDMenu") {}
RDMENU::RDMENU(platform::gui::Window* owner) : DesignerPopup(owner, "RDMenu") {}
NMENU::NMENU(platform::gui::Window* owner) : DesignerPopup(owner, "NMenu") {}
PMENU::PMENU(platform::gui::Window* owner) : DesignerPopup(owner, "PMenu") {}
DEMENU::DEMENU(platform::gui::Window* owner) : DesignerPopup(owner, "DEMenu") {}
DAMENU::DAMENU(platform::gui::Window* owner) : DesignerPopup(owner, "DAMenu") {}

// The menu's window is the control's owner, so its named commands reach the designer that holds
// the block. A null control gives a menu with no window and no block.
TMENU::TMENU(platform::gui::Control* owner) : DesignerPopup(owner ? owner->OWNER() : nullptr, "TMenu") {
  if (owner) forControl(owner);
}
