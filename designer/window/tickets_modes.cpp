// The designer's four modes: select, text, preview and background. The mode is kept in LEDLAY
// and LTEDIT and in which mode button of the shell's toolbar is disabled; WINSTATUS reads the
// latter for the status bar.
#include "designer/window/designer_shell.h"
#include "designer/window/popup_menus.h"
#include "designer/window/tickets.h"
#include "platform/gui/win_status.h"
#include "platform/gui/message_box.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/toolbar.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;

void TICKETS::forEachField(const std::function<void(Control&)>& fn) {
  forEachControl(OTN, fn);
  forEachControl(OTS, fn);
  forEachControl(ODE, fn);
}

void TICKETS::EDITLAYOUT() {
  enterMode(Mode::Select, new DMENU(this));
}

void TICKETS::EDITFORM() {
  enterMode(Mode::Text, nullptr);
}

void TICKETS::FORMVIEW() {
  // The previews are drawn by the repaint that follows (drawing outside a paint is a repaint).
  enterMode(Mode::Preview, nullptr);
}

bool TICKETS::EDITBACK() {
  if (!ISBACKGROUND()) {
    if (!ASKFORBACKGROUND(nullptr, OOLEO[1] && OOLEO[2] && OOLEO[3])) return false;
    ADDBACKGROUND();
  }
  enterMode(Mode::Background, new DMENU(this));
  return true;
}
