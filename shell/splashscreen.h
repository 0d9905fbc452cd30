// The splash window of the start-up: topmost, closed by a one-shot three-second timer.
#pragma once

#include "platform/gui/dialog_window.h"

class SPLASHSCREEN : public platform::gui::DIALOGWINDOW {
 public:
  explicit SPLASHSCREEN(platform::gui::Window* owner);
  int SHOW(int showState = platform::gui::SHOWNORMAL) override;
  void TIMER() override;
};
