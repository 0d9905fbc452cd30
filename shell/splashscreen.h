// The splash window of the start-up: topmost, closed by a one-shot three-second timer.
#pragma once

#include "platform/gui/dialog_window.h"

#include <QPointer>

class QObject;

class SPLASHSCREEN : public platform::gui::DIALOGWINDOW {
 public:
  explicit SPLASHSCREEN(platform::gui::Window* owner);
  ~SPLASHSCREEN() override;
  int SHOW(int showState = platform::gui::SHOWNORMAL) override;
  void TIMER() override;

 private:
  // Raises the splash again whenever another top-level window appears, for desktops whose
  // window manager does not keep stay-on-top windows above (or that have none).
  QPointer<QObject> keepAbove_;
};
