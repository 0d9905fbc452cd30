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

namespace {

void finish(TICKETS& w) {
  if (!w.ISVISIBLE())
    w.SHOW();
  else
    w.REPAINT();
}

}  // namespace

void TICKETS::EDITLAYOUT() {
  SHOWDESIGNERMODE(shell(), 13121);
  replaceContextMenu(new DMENU(this));
  LEDLAY = true;
  LTEDIT = false;
  dropSelectionFrame(true);
  forEachControl(OTN, showDisabled);
  forEachControl(OTS, showDisabled);
  forEachControl(ODE, showDisabled);
  for (int n = 1; n <= OOLEO.size(); ++n) {
    if (!OOLEO[n]) continue;
    if (specChar(ALAYOUT[20 + n], 72) == 'B')
      OOLEO[n]->HIDE();
    else
      showDisabled(*OOLEO[n]);
  }
  forEachControl(OEDIT, showDisabled);
  finish(*this);
}

void TICKETS::EDITFORM() {
  SHOWDESIGNERMODE(shell(), 13122);
  LEDLAY = false;
  LTEDIT = true;
  replaceContextMenu(nullptr);
  forEachControl(OTN, showEnabled);
  forEachControl(OTS, showEnabled);
  forEachControl(ODE, showEnabled);
  forEachControl(OOLEO, hideControl);
  forEachControl(OEDIT, showEnabled);
  dropSelectionFrame(false);
  finish(*this);
}

void TICKETS::FORMVIEW() {
  SHOWDESIGNERMODE(shell(), 13123);
  LEDLAY = false;
  LTEDIT = false;
  replaceContextMenu(nullptr);
  dropSelectionFrame(true);
  forEachControl(OOLEO, hideControl);
  forEachControl(OEDIT, hideControl);
  forEachControl(OTN, hideControl);
  forEachControl(OTS, hideControl);
  forEachControl(ODE, hideControl);
  // The previews are drawn by the repaint that follows (drawing outside a paint is a repaint).
  finish(*this);
}

bool TICKETS::EDITBACK() {
  if (!ISBACKGROUND()) {
    if (!ASKFORBACKGROUND(nullptr, OOLEO[1] && OOLEO[2] && OOLEO[3])) return false;
    ADDBACKGROUND();
  }
  SHOWDESIGNERMODE(shell(), 13124);
  replaceContextMenu(new DMENU(this));
  LEDLAY = true;
  LTEDIT = false;
  dropSelectionFrame(true);
  for (int n = 1; n <= OOLEO.size(); ++n) {
    if (!OOLEO[n]) continue;
    if (specChar(ALAYOUT[20 + n], 72) == 'B')
      showDisabled(*OOLEO[n]);
    else
      OOLEO[n]->HIDE();
  }
  forEachControl(OEDIT, hideControl);
  forEachControl(OTN, hideControl);
  forEachControl(OTS, hideControl);
  forEachControl(ODE, hideControl);
  finish(*this);
  return true;
}
