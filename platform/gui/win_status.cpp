/*
 * Picks the status-bar line for the shell's current mode from which of four mode buttons on its
 * toolbar is disabled. A window that is not a shell, or has no shown toolbar, gets a single space;
 * the checks run in a fixed order, so the first disabled button wins.
 */
#include "platform/gui/win_status.h"

#include <algorithm>

#include "platform/gui/shell_window.h"
#include "platform/gui/toolbar.h"

std::string WINSTATUS(platform::gui::Window* window) {
  auto* shell = dynamic_cast<platform::gui::SHELLWINDOW*>(window);
  platform::gui::TOOLBAR* toolbar = shell ? shell->TOOLBAR() : nullptr;
  if (!toolbar || !toolbar->ISVISIBLE()) return " ";

  const auto items = toolbar->items();
  // A command counts only when the toolbar has a button for it; a missing button never reads as
  // disabled.
  auto disabled = [&](int command) {
    const bool present = std::any_of(items.begin(), items.end(),
                                     [&](const platform::gui::TOOLBAR::Item& i) { return i.commandId == command; });
    return present && !toolbar->ISENABLED(command);
  };
  if (disabled(13123)) return "PREVIEW MODE - Right click to Print or Save composition";
  if (disabled(13122)) return "TEXT MODE - Left click to edit any text block";
  if (disabled(13121))
    return "SELECT MODE - Right click \"white space\" to Add/Delete.  Double left click to Select, click again "
           "to Move/Stretch.";
  if (disabled(13124))
    return "BACKGROUND MODE - Double left-click to Select, left click again to Move/Stretch, or, right-click to "
           "Replace/Delete Background image.";
  return "";
}
