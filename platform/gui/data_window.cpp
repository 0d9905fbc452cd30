/*
 * Builds a window that is either an MDI sub-window of a shell window or a borderless subform on
 * its owner's canvas. It takes its size from an optional dialog template and creates that
 * template's controls on the canvas. The mdi_ flag, set once in the constructor, decides how SHOW,
 * MAXIMIZEBOX and the canvas queries behave. In the MDI case the widget is a ChildHost holding a
 * ChildFrameWidget around the canvas, and frameOf finds that frame. The window's own menu is held
 * through a QPointer, and the owning shell is asked to refresh its menu bar when the menu changes
 * or the window is destroyed.
 */
#include "platform/gui/data_window.h"

#include <QMdiArea>

#include "platform/gui/menu.h"
#include "platform/gui/metrics.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/widgets_p.h"

namespace platform::gui {

// Without a template the canvas starts at 300 by 200 pixels; units then stays default-built and is
// only used when form is set.
DATAWINDOW::DATAWINDOW(Window* owner, const DialogTemplate* form) : Window(owner) {
  setDeleteOnDestroy(true);
  int width = 300, height = 200;
  DialogBaseUnits units;
  if (form) {
    units = dialogBaseUnits(form->fontFace, form->fontPoints);
    width = units.toPixelsX(form->cx);
    height = units.toPixelsY(form->cy);
  }
  // Only a shell that has an MDI area hosts the window as a sub-window; a shell without one, or
  // any other owner, gets the subform path.
  auto* shell = dynamic_cast<SHELLWINDOW*>(owner);
  if (shell && shell->mdiArea()) {
    mdi_ = true;
    auto* host = new ChildHost(this);
    auto* canvas = new CanvasWidget(this, nullptr);
    auto* frame = new ChildFrameWidget(host, canvas);
    host->setWidget(frame);
    shell->mdiArea()->addSubWindow(host);
    // The host's outer size adds a border on each side and the caption height, so the canvas
    // inside comes out at the template size; it stays hidden until SHOW.
    host->resize(width + 2 * kBorderWidth, height + kCaptionHeight + 2 * kBorderWidth);
    host->hide();
    setWidgets(host, canvas);
    shell->addChild(this);
  } else {
    auto* canvas = new CanvasWidget(this, owner ? owner->canvas() : nullptr);
    canvas->resize(width, height);
    canvas->hide();
    setWidgets(canvas, canvas);
  }
  if (form) {
    // The font is set before the controls are built, so the child widgets created on the canvas
    // take it over.
    if (QWidget* c = canvas()) c->setFont(dialogFont(form->fontFace, form->fontPoints));
    buildTemplateControls(this, *form, units);
  }
}

DATAWINDOW::~DATAWINDOW() = default;

void DATAWINDOW::setOwnMenu(gui::MENU* menu) {
  // A different menu schedules the old one for deletion; passing the same menu again keeps it, and
  // menu_ reads as null once the menu is deleted elsewhere.
  if (menu_ && menu_ != menu) menu_->deleteLater();
  menu_ = menu;
  if (menu) {
    menu->setParent(this);
    menu->OWNER(this);
  }
  if (auto* shell = dynamic_cast<SHELLWINDOW*>(OWNER())) shell->showActiveMenu();
}

gui::MENU* DATAWINDOW::ownMenu() const { return menu_.data(); }

void DATAWINDOW::onDestroy() {
  Window::onDestroy();
  // Only an MDI child tells its shell to choose the menu bar again, passing itself, after the base
  // destruction has run.
  if (auto* shell = dynamic_cast<SHELLWINDOW*>(OWNER()); shell && mdi_) shell->showActiveMenu(this);
}

int DATAWINDOW::SHOW(int showState) {
  Window::SHOW(showState);
  // Only the MDI host is activated, so it becomes the shell's active sub-window; a subform is just
  // shown.
  if (mdi_)
    if (auto* frame = dynamic_cast<ChildHost*>(widget()))
      frame->activate();
  return 0;
}

void DATAWINDOW::MAXIMIZEBOX(bool on) {
  if (QWidget* w = widget(); w && mdi_) w->setWindowFlag(Qt::WindowMaximizeButtonHint, on);
}

void DATAWINDOW::BORDER(bool) {}

void DATAWINDOW::BACKGROUND(const QColor& colour) {
  if (QWidget* c = canvas()) {
    QPalette p = c->palette();
    p.setColor(QPalette::Window, colour);
    c->setPalette(p);
    // Without auto-fill the palette's Window colour would not be painted behind the canvas.
    c->setAutoFillBackground(true);
  }
}

namespace {
// Returns null for a subform, whose widget is the canvas itself, so callers fall back to the plain
// canvas.
ChildFrameWidget* frameOf(const Window* w) {
  auto* host = dynamic_cast<ChildHost*>(w->widget());
  return host ? dynamic_cast<ChildFrameWidget*>(host->widget()) : nullptr;
}
}  // namespace

void DATAWINDOW::CANVASSIZE(Dimension size) {
  if (ChildFrameWidget* f = frameOf(this)) {
    f->setCanvasSize(QSize(size.width, size.height));
  } else if (QWidget* c = canvas()) {
    c->resize(size.width, size.height);
  }
}

Dimension DATAWINDOW::CANVASSIZE() const {
  QWidget* c = canvas();
  return c ? Dimension{c->width(), c->height()} : Dimension{};
}

BoundingBox DATAWINDOW::CANVASAREA() const {
  if (ChildFrameWidget* f = frameOf(this)) {
    const QWidget* v = f->scrollArea()->viewport();
    // The client area without the scroll bars shown; its size is known before the window is.
    int w = f->width() - 2 * kBorderWidth, h = f->height() - 2 * kBorderWidth - kCaptionHeight;
    const QSize fixed = f->canvasSize();
    if (!fixed.isEmpty()) {
      // Adding one bar shrinks the other axis, so each missing bar is checked again against the
      // reduced size; e.g. a 400 by 300 client area and a 500 by 290 canvas with 17-pixel bars:
      // the horizontal bar leaves 283 in height, so a vertical bar is needed too.
      bool hBar = fixed.width() > w, vBar = fixed.height() > h;
      if (hBar && !vBar) vBar = fixed.height() > h - kScrollBarSize;
      if (vBar && !hBar) hBar = fixed.width() > w - kScrollBarSize;
      if (hBar) h -= kScrollBarSize;
      if (vBar) w -= kScrollBarSize;
    }
    (void)v;
    // Clamped so a frame smaller than its borders and caption gives an empty area, not a negative
    // one.
    return BoundingBox{Point{0, 0}, Dimension{std::max(0, w), std::max(0, h)}};
  }
  return Window::CANVASAREA();
}

bool DATAWINDOW::hasHorizontalScrollBar() const {
  const ChildFrameWidget* f = frameOf(this);
  // True exactly when CANVASAREA took a bar's height off the client height, which only the
  // fixed-canvas branch does.
  return f && !f->canvasSize().isEmpty() && CANVASAREA().size.height < f->height() - 2 * kBorderWidth - kCaptionHeight;
}

bool DATAWINDOW::hasVerticalScrollBar() const {
  const ChildFrameWidget* f = frameOf(this);
  return f && !f->canvasSize().isEmpty() && CANVASAREA().size.width < f->width() - 2 * kBorderWidth;
}

}  // namespace platform::gui
