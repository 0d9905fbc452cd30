#include "designer/window/designer_window.h"

#include "designer/window/designer_shell.h"
#include "designer/window/element_spec.h"
#include "platform/gui/menu.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;

void PictureHandle::reset() {
  if (h_ != 0) platform::DIBDelete(h_);
  h_ = 0;
}

DesignerWindow::DesignerWindow(STANDARDSHELLWINDOW* owner, const DialogTemplate* form, int textBlocks,
                               int layoutSlots)
    : OLEDATAWINDOW(owner, form), OEDIT(textBlocks), ALAYOUT(layoutSlots), shell_(owner) {}

STANDARDSHELLWINDOW* DesignerWindow::shell() const { return isDestroyed() ? nullptr : shell_; }

void DesignerWindow::dropSelectionFrame(bool repaint, int grow) {
  if (!ORECT) return;
  BoundingBox box = ORECT->BOUNDINGBOX();
  box.size.width += grow;
  box.size.height += grow;
  ORECT.reset();
  ORECTT.reset();
  ORECTR.reset();
  if (repaint) REPAINTBOUNDINGBOX(box);
}

void DesignerWindow::replaceContextMenu(MENU* menu) {
  if (MENU* old = CONTEXTMENU()) old->deleteLater();
  CONTEXTMENU(menu);
}

void DesignerWindow::forEachField(const std::function<void(Control&)>& fn) {
  forEachControl(OTN, fn);
  forEachControl(ODE, fn);
}

void DesignerWindow::enterMode(Mode mode, MENU* contextMenu) {
  LEDLAY = mode == Mode::Select || mode == Mode::Background;
  LTEDIT = mode == Mode::Text;
  replaceContextMenu(contextMenu);
  dropSelectionFrame(mode != Mode::Text);
  const auto pictures = [this](bool background) {
    for (int n = 1; n <= OOLEO.size(); ++n) {
      if (!OOLEO[n]) continue;
      if ((specChar(ALAYOUT[20 + n], 72) == 'B') == background)
        showDisabled(*OOLEO[n]);
      else
        OOLEO[n]->HIDE();
    }
  };
  switch (mode) {
    case Mode::Select:
      forEachField(showDisabled);
      pictures(false);
      forEachControl(OEDIT, showDisabled);
      break;
    case Mode::Text:
      forEachField(showEnabled);
      forEachControl(OOLEO, hideControl);
      forEachControl(OEDIT, showEnabled);
      break;
    case Mode::Preview:
      forEachControl(OOLEO, hideControl);
      forEachControl(OEDIT, hideControl);
      forEachField(hideControl);
      break;
    case Mode::Background:
      pictures(true);
      forEachControl(OEDIT, hideControl);
      forEachField(hideControl);
      break;
  }
  if (ISVISIBLE())
    REPAINT();
  else
    SHOW();
}

void DesignerWindow::EDITFOCUSCHANGE(const platform::gui::FocusEvent& event) {
  OLEDATAWINDOW::EDITFOCUSCHANGE(event);
  if (event.GOTFOCUS() && event.CONTROL() && event.CONTROL()->ISVISIBLE() && !LEDLAY && LTEDIT)
    OSELEDIT = event.CONTROL();
}

void DesignerWindow::EDITCHANGE(const platform::gui::ControlEvent& event) {
  OLEDATAWINDOW::EDITCHANGE(event);
  LCHANGE = true;
}
