// The printer settings dialog of the Utilities menu, over the settings table of
// shell/settings_table.h.
#pragma once

#include "platform/gui/dialog_window.h"
#include "shell/settings_table.h"

class PRINTSETDLG : public platform::gui::DIALOGWINDOW {
 public:
  explicit PRINTSETDLG(platform::gui::Window* owner);
  void POSTINIT();
  void BUTTONCLICK(const platform::gui::ControlEvent& event) override;
};
