#include "designer/window/designer_window.h"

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
