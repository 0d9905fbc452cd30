#include "platform/gui/data_window.h"

#include <QMdiArea>
#include <QStyle>

#include "platform/gui/metrics.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/widgets_p.h"

namespace platform::gui {

DATAWINDOW::DATAWINDOW(Window* owner, const DialogTemplate* form) : Window(owner) {
  setDeleteOnDestroy(true);
  int width = 300, height = 200;
  DialogBaseUnits units;
  if (form) {
    units = dialogBaseUnits(form->fontFace, form->fontPoints);
    width = units.toPixelsX(form->cx);
    height = units.toPixelsY(form->cy);
  }
  auto* shell = dynamic_cast<SHELLWINDOW*>(owner);
  if (shell && shell->mdiArea()) {
    mdi_ = true;
    auto* frame = new ChildHost(this);
    auto* canvas = new CanvasWidget(this, nullptr);
    canvas->resize(width, height);
    frame->setWidget(canvas);
    shell->mdiArea()->addSubWindow(frame);
    const int fw = frame->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, frame);
    const int th = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame);
    frame->resize(width + 2 * fw, height + th + fw);
    frame->hide();
    setWidgets(frame, canvas);
    shell->addChild(this);
  } else {
    auto* canvas = new CanvasWidget(this, owner ? owner->canvas() : nullptr);
    canvas->resize(width, height);
    canvas->hide();
    setWidgets(canvas, canvas);
  }
  if (form) {
    if (QWidget* c = canvas()) c->setFont(screenFont(form->fontFace, form->fontPoints));
    buildTemplateControls(this, *form, units);
  }
}

DATAWINDOW::~DATAWINDOW() = default;

int DATAWINDOW::SHOW(int showState) {
  Window::SHOW(showState);
  if (mdi_)
    if (auto* frame = dynamic_cast<ChildHost*>(widget()); frame && frame->mdiArea())
      frame->mdiArea()->setActiveSubWindow(frame);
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
    c->setAutoFillBackground(true);
  }
}

void DATAWINDOW::CANVASSIZE(Dimension size) {
  if (QWidget* c = canvas(); c && !mdi_) c->resize(size.width, size.height);
}

}  // namespace platform::gui
