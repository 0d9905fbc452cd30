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

namespace {

bool isBackgroundFlag(const std::string& spec) { return specChar(spec, 72) == 'B'; }

}  // namespace

void AUCTION::showMode() {
  if (modeButton_ != 0) SHOWDESIGNERMODE(shell(), modeButton_);
}

namespace {

void finish(AUCTION& w) {
  if (w.ISVISIBLE())
    w.REPAINT();
  else
    w.SHOW();
}

}  // namespace

void AUCTION::EDITLAYOUT() {
  modeButton_ = 13121;
  showMode();
  replaceContextMenu(new DAMENU(this));
  LEDLAY = true;
  LTEDIT = false;
  dropSelectionFrame(true);
  forEachControl(OTN, showDisabled);
  forEachControl(ODE, showDisabled);
  for (int n = 1; n <= OOLEO.size(); ++n) {
    if (!OOLEO[n]) continue;
    if (isBackgroundFlag(ALAYOUT[20 + n]))
      OOLEO[n]->HIDE();
    else
      showDisabled(*OOLEO[n]);
  }
  forEachControl(OEDIT, showDisabled);
  finish(*this);
}

void AUCTION::EDITFORM() {
  modeButton_ = 13122;
  showMode();
  LEDLAY = false;
  LTEDIT = true;
  replaceContextMenu(nullptr);
  forEachControl(OTN, showEnabled);
  forEachControl(OOLEO, hideControl);
  forEachControl(ODE, showEnabled);
  forEachControl(OEDIT, showEnabled);
  dropSelectionFrame(false);
  REPAINT();
}

void AUCTION::FORMVIEW() {
  modeButton_ = 13123;
  showMode();
  LEDLAY = false;
  LTEDIT = false;
  replaceContextMenu(nullptr);
  dropSelectionFrame(true);
  forEachControl(OOLEO, hideControl);
  forEachControl(OEDIT, hideControl);
  forEachControl(OTN, hideControl);
  forEachControl(ODE, hideControl);
  // The previews are drawn by the paint that follows (drawing outside a paint asks for one).
  finish(*this);
}

bool AUCTION::EDITBACK() {
  if (!ISBACKGROUND()) {
    if (!ASKFORBACKGROUND(this, OOLEO[1] && OOLEO[2] && OOLEO[3])) return false;
    ADDBACKGROUND();
  }
  modeButton_ = 13124;
  showMode();
  replaceContextMenu(new DAMENU(this));
  LEDLAY = true;
  LTEDIT = false;
  dropSelectionFrame(true);
  for (int n = 1; n <= OOLEO.size(); ++n) {
    if (!OOLEO[n]) continue;
    if (isBackgroundFlag(ALAYOUT[20 + n]))
      showDisabled(*OOLEO[n]);
    else
      OOLEO[n]->HIDE();
  }
  forEachControl(OEDIT, hideControl);
  forEachControl(OTN, hideControl);
  forEachControl(ODE, hideControl);
  finish(*this);
  return true;
}

bool AUCTION::ISBACKGROUND() const {
  for (int slot = 21; slot <= 23; ++slot)
    if (isBackgroundFlag(ALAYOUT[slot])) return true;
  return false;
}

bool AUCTION::ADDBACKGROUND() {
  const int height = NTOPY - (LBSBAR ? 97 : 80);
  placePicture(ElementSpec::compose("", 40, 40, NENDX - 80, height, "B", Padding::Zeros).text());
  return true;
}
