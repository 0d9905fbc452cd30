// The About box of the Help menu, and the logo icon class beside it.
#pragma once

#include <QImage>

#include "platform/gui/dialog_window.h"

class HELPABOUT : public platform::gui::DIALOGWINDOW {
 public:
  explicit HELPABOUT(platform::gui::Window* owner);
  void POSTINIT() {}
  void PUSHBUTTON1();
};

// The logo the About box shows through its resource; no code creates it.
class AM_LOGO {
 public:
  AM_LOGO();
  const QImage& image() const { return image_; }

 private:
  QImage image_;
};

// Registers HELPABOUT as a dialog class that commands can name.
void REGISTERHELPABOUT();
