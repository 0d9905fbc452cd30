// SAVEMSG: the "Saving" notice the theater setup shows for two seconds at each effective save.
// Its timer ends the modal show; the owner releases the box afterwards, once.
#pragma once

#include "platform/gui/dialog_window.h"

class SAVEMSG : public platform::gui::DIALOGWINDOW {
 public:
  explicit SAVEMSG(platform::gui::Window* owner);
  int SHOW(int showState = platform::gui::SHOWNORMAL) override;
  void TIMER() override;
};
