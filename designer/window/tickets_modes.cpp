// The designer's four modes: select, text, preview and background. The mode is kept in LEDLAY
// and LTEDIT and in which mode button of the shell's toolbar is disabled; WINSTATUS reads the
// latter for the status bar.
#include "designer/window/popup_menus.h"
#include "designer/window/tickets.h"
#include "designer/window/win_status.h"
#include "platform/gui/message_box.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/toolbar.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;

namespace {

constexpr int kFontButtons[] = {13110, 13111, 13112, 13113};

template <class T>
void forEach(OneBasedArray<QPointer<T>>& members, const std::function<void(Control&)>& fn) {
  for (int n = 1; n <= members.size(); ++n)
    if (members[n]) fn(*members[n]);
}

void showDisabled(Control& c) {
  c.DISABLE();
  if (!c.ISVISIBLE()) c.SHOW();
}

void showEnabled(Control& c) {
  c.ENABLE();
  if (!c.ISVISIBLE()) c.SHOW();
}

}  // namespace

void TICKETS::dropSelectionFrame(bool repaint) {
  if (!ORECT) return;
  BoundingBox box = ORECT->BOUNDINGBOX();
  box.size.width += 4;
  box.size.height += 4;
  ORECT.reset();
  ORECTT.reset();
  ORECTR.reset();
  if (repaint) REPAINTBOUNDINGBOX(box);
}

namespace {

// Sets the toolbar: the mode buttons enabled but the one given, the font and alignment buttons
// as asked, then the status text from the toolbar.
void switchToolbar(STANDARDSHELLWINDOW* shell, int disabledMode, bool fontButtons) {
  if (!shell) return;
  if (TOOLBAR* toolbar = shell->TOOLBAR()) {
    for (int id : {13121, 13122, 13123, 13124})
      id == disabledMode ? toolbar->DISABLEITEM(id) : toolbar->ENABLEITEM(id);
    for (int id : kFontButtons) fontButtons ? toolbar->ENABLEITEM(id) : toolbar->DISABLEITEM(id);
  }
  if (STATUSBAR* bar = shell->STATUSBAR()) bar->PERMANENTTEXT(WINSTATUS(shell));
}

void finish(TICKETS& w) {
  if (!w.ISVISIBLE())
    w.SHOW();
  else
    w.REPAINT();
}

void replaceContextMenu(TICKETS& w, MENU* menu) {
  if (MENU* old = w.CONTEXTMENU()) old->deleteLater();
  w.CONTEXTMENU(menu);
}

}  // namespace

void TICKETS::EDITLAYOUT() {
  switchToolbar(shell(), 13121, false);
  replaceContextMenu(*this, new DMENU(this));
  LEDLAY = true;
  LTEDIT = false;
  dropSelectionFrame(true);
  forEach(OTN, showDisabled);
  forEach(OTS, showDisabled);
  forEach(ODE, showDisabled);
  for (int n = 1; n <= OOLEO.size(); ++n) {
    if (!OOLEO[n]) continue;
    if (specChar(ALAYOUT[20 + n], 72) == 'B')
      OOLEO[n]->HIDE();
    else
      showDisabled(*OOLEO[n]);
  }
  forEach(OEDIT, showDisabled);
  finish(*this);
}

void TICKETS::EDITFORM() {
  switchToolbar(shell(), 13122, true);
  LEDLAY = false;
  LTEDIT = true;
  replaceContextMenu(*this, nullptr);
  forEach(OTN, showEnabled);
  forEach(OTS, showEnabled);
  forEach(ODE, showEnabled);
  forEach(OOLEO, [](Control& c) { c.HIDE(); });
  forEach(OEDIT, showEnabled);
  dropSelectionFrame(false);
  finish(*this);
}

void TICKETS::FORMVIEW() {
  switchToolbar(shell(), 13123, false);
  LEDLAY = false;
  LTEDIT = false;
  replaceContextMenu(*this, nullptr);
  dropSelectionFrame(true);
  auto hide = [](Control& c) { c.HIDE(); };
  forEach(OOLEO, hide);
  forEach(OEDIT, hide);
  forEach(OTN, hide);
  forEach(OTS, hide);
  forEach(ODE, hide);
  // The previews are drawn by the repaint that follows (drawing outside a paint is a repaint).
  finish(*this);
}

bool TICKETS::EDITBACK() {
  if (!ISBACKGROUND()) {
    if (OOLEO[1] && OOLEO[2] && OOLEO[3]) {
      WARNINGBOX(nullptr, "Background can not be selected.", "No image objects available.").SHOW();
      return false;
    }
    if (messageBox(nullptr, "No background image currently selected.", "Add a background image?",
                   BOXYESNO + BOXICONQUESTION) != BOXREPLYYES)
      return false;
    ADDBACKGROUND();
  }
  STANDARDSHELLWINDOW* s = shell();
  if (s) {
    if (TOOLBAR* toolbar = s->TOOLBAR()) {
      toolbar->ENABLEITEM(13121);
      toolbar->ENABLEITEM(13122);
      toolbar->DISABLEITEM(13124);
      toolbar->ENABLEITEM(13123);
      for (int id : kFontButtons) toolbar->DISABLEITEM(id);
    }
    if (STATUSBAR* bar = s->STATUSBAR()) bar->PERMANENTTEXT(WINSTATUS(s));
  }
  replaceContextMenu(*this, new DMENU(this));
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
  auto hide = [](Control& c) { c.HIDE(); };
  forEach(OEDIT, hide);
  forEach(OTN, hide);
  forEach(OTS, hide);
  forEach(ODE, hide);
  finish(*this);
  return true;
}
