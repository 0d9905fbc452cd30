// The auction designer's four modes: select, text, preview and background. The mode is kept in
// LEDLAY and LTEDIT and in which mode button of the shell's toolbar is disabled (select and
// background mode have the same flags); WINSTATUS reads the toolbar for the status bar.
#include "auction/designer/auction.h"
#include "designer/window/element_spec.h"
#include "designer/window/designer_shell.h"
#include "designer/window/popup_menus.h"
#include "platform/gui/win_status.h"
#include "platform/gui/message_box.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/toolbar.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;

void AUCTION::EDITLAYOUT() {
  enterMode(Mode::Select, new DAMENU(this));
}

void AUCTION::EDITFORM() {
  enterMode(Mode::Text, nullptr);
}

void AUCTION::FORMVIEW() {
  // The previews are drawn by the paint that follows (drawing outside a paint asks for one).
  enterMode(Mode::Preview, nullptr);
}

bool AUCTION::EDITBACK() {
  if (!ISBACKGROUND()) {
    if (!ASKFORBACKGROUND(this, OOLEO[1] && OOLEO[2] && OOLEO[3])) return false;
    ADDBACKGROUND();
  }
  enterMode(Mode::Background, new DAMENU(this));
  return true;
}

bool AUCTION::ADDBACKGROUND() {
  const int height = NTOPY - (LBSBAR ? 97 : 80);
  placePicture(ElementSpec::compose("", 40, 40, NENDX - 80, height, "B", Padding::Zeros).text());
  return true;
}
