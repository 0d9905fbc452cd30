/*
 * Window ties an outer widget and a canvas widget, given by setWidgets, to the layer's y-up model:
 * positions and boxes are flipped against the height of the parent or screen. Closing runs
 * QUERYCLOSE, then CLOSE, then DESTROY through handleCloseRequest. After that, destroyed_ makes
 * every call a no-op while the widgets wait for deferred deletion. DRAW either paints on the
 * surface of the EXPOSE under way or only marks the canvas for repaint. Timers, the control list
 * and the keyboard context menu also live here.
 */
#include "platform/gui/window.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "platform/gdi/fonts.h"
#include "platform/gdi/surface.h"
#include "platform/gui/control.h"
#include "platform/gui/menu.h"
#include "platform/gui/metrics.h"

namespace platform::gui {
namespace {

// Any value other than these five, unknown ones included, gives the arrow.
Qt::CursorShape cursorShape(int predefined) {
  switch (predefined) {
    case POINTERIBEAM: return Qt::IBeamCursor;
    case POINTERHOURGLASS: return Qt::WaitCursor;
    case POINTERFOURARROW: return Qt::SizeAllCursor;
    case POINTERCROSSHAIRS: return Qt::CrossCursor;
    case POINTERUPARROW: return Qt::UpArrowCursor;
    default: return Qt::ArrowCursor;
  }
}

// Height of the area a widget's position is measured in: its parent, or the screen.
int referenceHeight(const QWidget* w) {
  if (QWidget* p = w->parentWidget(); p && !w->isWindow()) return p->height();
  if (QScreen* s = QGuiApplication::primaryScreen()) return s->geometry().height();
  return 0;
}

}  // namespace

// The owner is also the QObject parent, so deleting the owner deletes this window.
Window::Window(Window* owner) : QObject(owner), owner_(owner) {}

// destroyed_ is set first so that widget() and canvas() answer nullptr to anything reacting while
// the widgets go; the canvas is deleted on its own only when there is no outer widget.
Window::~Window() {
  destroyed_ = true;
  if (timer_) delete timer_.data();
  if (outer_) delete outer_.data();
  else if (canvas_) delete canvas_.data();
}

Window* Window::OWNER() const { return owner_.data(); }
QWidget* Window::widget() const { return destroyed_ ? nullptr : outer_.data(); }
QWidget* Window::canvas() const { return destroyed_ ? nullptr : canvas_.data(); }

void Window::setWidgets(QWidget* outer, QWidget* canvas) {
  outer_ = outer;
  canvas_ = canvas;
}

std::string Window::CAPTION() const {
  return outer_ ? outer_->windowTitle().toStdString() : std::string();
}

void Window::CAPTION(const std::string& caption) {
  if (outer_) outer_->setWindowTitle(QString::fromStdString(caption));
}

// Always returns 0; any state but minimized or maximized shows the window normally.
int Window::SHOW(int showState) {
  if (destroyed_ || !outer_) return 0;
  if (showState == SHOWMINIMIZED)
    outer_->showMinimized();
  else if (showState == SHOWMAXIMIZED)
    outer_->showMaximized();
  else
    outer_->show();
  if (canvas_ && canvas_ != outer_) canvas_->show();
  return 0;
}

void Window::HIDE() {
  if (!destroyed_ && outer_) outer_->hide();
}

bool Window::ISVISIBLE() const { return !destroyed_ && outer_ && outer_->isVisible(); }

void Window::ENDWINDOW() {
  if (destroyed_ || closing_) return;
  handleCloseRequest();
}

// True when the window is gone or now going; false when QUERYCLOSE refuses or a close is already
// running. A closeEvent raised by CLOSE therefore gets false, and DESTROY then hides the widget.
// The QPointer notices QUERYCLOSE deleting the window, which counts as closed.
bool Window::handleCloseRequest() {
  if (destroyed_) return true;
  if (closing_) return false;  // the close already under way finishes it
  QPointer<Window> self(this);
  if (!QUERYCLOSE()) return false;
  if (!self) return true;
  closing_ = true;
  CLOSE();
  if (self) DESTROY();
  return true;
}

// The timer stops before onDestroy so TIMER cannot run during teardown; onDestroy still sees live
// widgets because destroyed_ is set after it. Deferred deletion keeps a widget whose event handler
// led here from being deleted under it.
void Window::DESTROY() {
  if (destroyed_) return;
  UNREGISTERTIMER();
  onDestroy();
  destroyed_ = true;
  if (outer_) {
    outer_->hide();
    outer_->deleteLater();
  } else if (canvas_) {
    canvas_->hide();
    canvas_->deleteLater();
  }
  if (deleteOnDestroy_) deleteLater();
}

Point Window::ORIGIN() const {
  if (destroyed_ || !outer_) return {};
  return fromQtRect(outer_->geometry(), referenceHeight(outer_)).origin;
}

// Inverse of the getter: with a reference height of 600 and a widget 200 high, origin y 300 puts
// the widget's top at 600 - 300 - 200 = 100.
void Window::ORIGIN(Point origin) {
  if (destroyed_ || !outer_) return;
  const int h = referenceHeight(outer_);
  outer_->move(origin.x, h - origin.y - outer_->height());
}

Dimension Window::SIZE() const {
  if (destroyed_ || !outer_) return {};
  return Dimension{outer_->width(), outer_->height()};
}

void Window::SIZE(Dimension size) {
  if (destroyed_ || !outer_) return;
  // Keep the lower-left corner where it is, as a y-up window system does.
  const Point origin = ORIGIN();
  outer_->resize(size.width, size.height);
  // Only a child widget is moved back. For example, at origin y 300 in a 600-high parent, growing
  // to 250 high puts its top at 50. A top-level window keeps its top-left corner.
  if (!outer_->isWindow()) ORIGIN(origin);
}

// Always at 0,0: the box is in the canvas's own coordinates.
BoundingBox Window::CANVASAREA() const {
  if (destroyed_ || !canvas_) return {};
  return BoundingBox{Point{0, 0}, Dimension{canvas_->width(), canvas_->height()}};
}

int Window::canvasHeight() const { return canvas_ ? canvas_->height() : 0; }

void Window::REPAINT() {
  if (!destroyed_ && canvas_) canvas_->update();
}

void Window::REPAINTBOUNDINGBOX(const BoundingBox& box) {
  if (!destroyed_ && canvas_) canvas_->update(toQtRect(box, canvas_->height()));
}

// Outside EXPOSE nothing is drawn now: the box is grown by the pen width, at least 1, on every
// side and queued for repaint. For example, box 10,10 of 20x20 with a 3-wide pen becomes 7,7 of
// 26x26.
void Window::DRAW(const DrawingObject& object) {
  if (destroyed_ || !canvas_) return;
  if (exposeSurface_) {
    object.draw(*exposeSurface_, pen_);
    return;
  }
  // A wide pen reaches past the box.
  const int grow = std::max(object.ownPen() ? object.ownPen()->width : pen_.width, 1);
  BoundingBox box = object.BOUNDINGBOX();
  box.origin.x -= grow;
  box.origin.y -= grow;
  box.size.width += 2 * grow;
  box.size.height += 2 * grow;
  REPAINTBOUNDINGBOX(box);
}

// Measured with the window's font at the fixed logical dpi, so the result does not depend on the
// screen.
Dimension Window::SIZETEXT(const std::string& text) const {
  const QFontMetrics metrics(gdi::toQFont(gdi::logFontFor(font_, kLogicalDpi)));
  return Dimension{metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

void Window::paintOn(gdi::Surface& surface) {
  if (destroyed_ || !canvas_) return;
  const int height = canvas_->height();
  surface.setYAxisUp(height);
  exposeOn(surface, height);
}

// The previous expose surface is saved and restored, so an expose inside another returns to the
// outer surface. Nothing is restored when EXPOSE deleted the window.
void Window::exposeOn(gdi::Surface& surface, int height) {
  QPointer<Window> self(this);
  gdi::Surface* outer = exposeSurface_;
  ExposeEvent expose(surface, CANVASAREA(), height);
  exposeSurface_ = &surface;
  EXPOSE(expose);
  if (self) exposeSurface_ = outer;
}

// Each 96 logical units map to one inch of the page on each axis. At 600 dpi, a canvas 480 high
// spans 3000 device units, and the viewport origin's y is VERTRES minus 3000. The page's own
// mapping is put back after the expose.
void Window::paintOnPage(gdi::Surface& page) {
  if (destroyed_ || !canvas_) return;
  const int height = canvas_->height();
  const gdi::Mapping kept = page.mapping();
  const int dpiX = page.deviceCaps(LOGPIXELSX), dpiY = page.deviceCaps(LOGPIXELSY);
  page.setMapMode(MM_ANISOTROPIC);
  page.setWindowOrg(0, 0);
  page.setWindowExt(kLogicalDpi, kLogicalDpi);
  page.setViewportExt(dpiX, dpiY);
  // The canvas's top edge (logical y = its height) at the top of the printable area.
  page.setViewportOrg(0, page.deviceCaps(VERTRES) - static_cast<int>(std::lround(double(height) * dpiY / kLogicalDpi)));
  exposeOn(page, height);
  page.setMapMode(kept.mode);
  page.setWindowOrg(kept.windowOrg.x(), kept.windowOrg.y());
  page.setWindowExt(kept.windowExt.width(), kept.windowExt.height());
  page.setViewportOrg(kept.viewportOrg.x(), kept.viewportOrg.y());
  page.setViewportExt(kept.viewportExt.width(), kept.viewportExt.height());
}

// The visible part of the canvas, such as the part a scroll area shows, in y-up units; the whole
// canvas when nothing is visible.
BoundingBox Window::shownCanvasArea() const {
  if (destroyed_ || !canvas_) return CANVASAREA();
  QRect shown = canvas_->visibleRegion().boundingRect();
  if (shown.isEmpty()) shown = canvas_->rect();
  return fromQtRect(shown, canvas_->height());
}

Point Window::keyboardMenuPoint(std::optional<Point> pointer) const {
  const BoundingBox shown = shownCanvasArea();
  if (pointer && shown.contains(*pointer)) return *pointer;
  // Else the free place nearest the middle of the shown canvas: a point no shown control
  // covers, on a grid of 8 pixels; the middle itself when every place is covered.
  const Point middle{shown.origin.x + shown.size.width / 2, shown.origin.y + shown.size.height / 2};
  const auto covered = [this](Point p) {
    for (const Control* c : controls())
      if (c->ISVISIBLE() && c->BOUNDINGBOX().contains(p)) return true;
    return false;
  };
  std::optional<Point> best;
  long bestDistance = 0;
  // Rows run from the bottom, left to right, and only a strictly nearer point replaces the best,
  // so the first one found wins ties.
  for (int y = shown.bottom() + 4; y < shown.top(); y += 8)
    for (int x = shown.left() + 4; x < shown.right(); x += 8) {
      const Point p{x, y};
      const long dx = x - middle.x, dy = y - middle.y, distance = dx * dx + dy * dy;
      if ((!best || distance < bestDistance) && !covered(p)) {
        best = p;
        bestDistance = distance;
      }
    }
  return covered(middle) && best ? *best : middle;
}

// The window sees a right press and release at the chosen point, as from the mouse, while the
// popup place is held. The context menu opens only when the window survives and neither handler
// showed a popup.
void Window::keyboardContextMenu(std::optional<Point> pointer) {
  if (destroyed_) return;
  const Point at = keyboardMenuPoint(pointer);
  const int shownBefore = MENU::shownCount();
  QPointer<Window> self(this);
  // The popup opens at that point, or as near to it as the shown part of the canvas allows.
  const BoundingBox shown = shownCanvasArea();
  // Kept inside the shown area: with left 0 and right 100, x 130 becomes 99; an empty area pins to
  // its left and bottom edges.
  const Point near{std::clamp(at.x, shown.left(), std::max(shown.left(), shown.right() - 1)),
                   std::clamp(at.y, shown.bottom(), std::max(shown.bottom(), shown.top() - 1))};
  MENU::PopupPlace place(this, near);
  MouseEvent press;
  press.position = at;
  press.button = press.buttons = kButtonRight;
  MOUSEBUTTONDOWN(press);
  if (!self || destroyed_) return;
  MouseEvent release = press;
  release.buttons = 0;
  MOUSEBUTTONUP(release);
  if (!self || destroyed_ || MENU::shownCount() != shownBefore) return;
  if (MENU* menu = CONTEXTMENU()) menu->SHOWASPOPUP(this, &near);
}

void Window::SETFOCUS() {
  if (!destroyed_ && canvas_) canvas_->setFocus();
}

bool Window::canvasHasFocus() const {
  if (destroyed_ || !canvas_) return false;
  const QWidget* focus = canvas_->window()->focusWidget();
  return focus && (focus == canvas_ || canvas_->isAncestorOf(focus));
}

// Focus on a visible, enabled control of the canvas stays there; otherwise the canvas takes it.
void Window::focusCanvas() {
  if (destroyed_ || !canvas_) return;
  const QWidget* focus = canvas_->window()->focusWidget();
  if (focus == canvas_) return;
  if (focus && canvas_->isAncestorOf(focus) && focus->isVisible() && focus->isEnabled()) return;
  canvas_->setFocus(Qt::OtherFocusReason);
}

void Window::POINTER(int predefined) {
  pointer_ = predefined;
  POINTER(QCursor(cursorShape(predefined)));
}

void Window::POINTER(const QCursor& cursor) {
  if (destroyed_) return;
  if (canvas_) canvas_->setCursor(cursor);
  // A top-level window's pointer covers its menu, toolbar and status bar too.
  if (outer_ && outer_ != canvas_ && outer_->isWindow()) outer_->setCursor(cursor);
}

void Window::CONTEXTMENU(MENU* menu) { contextMenu_ = menu; }
MENU* Window::CONTEXTMENU() const { return contextMenu_.data(); }

// setWindowFlag hides a shown top-level widget, so its position is put back and it is shown again;
// the flag is remembered even without a widget.
void Window::TOPMOST(bool on) {
  topmost_ = on;
  if (destroyed_ || !outer_ || !outer_->isWindow()) return;
  const bool visible = outer_->isVisible();
  const QPoint pos = outer_->pos();
  outer_->setWindowFlag(Qt::WindowStaysOnTopHint, on);
  outer_->move(pos);
  if (visible) outer_->show();
}

bool Window::TOPMOST() const { return topmost_; }

// One timer at a time, with an interval of seconds times 1000 ms. A one-time timer clears timer_
// before TIMER, so TIMER may register a new one without the old being deleted twice.
void Window::REGISTERTIMER(int seconds, bool oneTime) {
  UNREGISTERTIMER();
  if (destroyed_) return;
  auto* timer = new QTimer(this);
  timer->setSingleShot(oneTime);
  timer->setInterval(seconds * 1000);
  QObject::connect(timer, &QTimer::timeout, this, [this, timer] {
    if (timer->isSingleShot()) {
      timer_ = nullptr;
      timer->deleteLater();
    }
    if (!destroyed_) TIMER();
  });
  timer_ = timer;
  timer->start();
}

// Deferred deletion, since this may run from the timer's own timeout.
void Window::UNREGISTERTIMER() {
  if (timer_) {
    timer_->stop();
    timer_->deleteLater();
    timer_ = nullptr;
  }
}

// No duplicate check: adding a control twice lists it twice.
void Window::addControl(Control* control) { controls_.emplace_back(control); }

// Also drops every entry whose control was already deleted.
void Window::removeControl(Control* control) {
  std::erase_if(controls_, [control](const QPointer<Control>& c) { return !c || c == control; });
}

Control* Window::CONTROL(int id) const {
  for (const auto& c : controls_)
    if (c && c->CONTROLID() == id) return c.data();
  return nullptr;
}

// The key goes through upperName and is compared with NAME() unchanged; the first match wins.
Control* Window::CONTROLBYNAME(std::string_view name) const {
  const std::string key = upperName(name);
  for (const auto& c : controls_)
    if (c && c->NAME() == key) return c.data();
  return nullptr;
}

std::vector<Control*> Window::controls() const {
  std::vector<Control*> out;
  for (const auto& c : controls_)
    if (c) out.push_back(c.data());
  return out;
}

// A control without a name, or one with no method of its name, does nothing.
void Window::BUTTONCLICK(const ControlEvent& event) {
  const std::string name = event.NAME();
  if (!name.empty() && HASMETHOD(name)) CALLMETHOD(name);
}

void Window::MENUCOMMAND(int id) {}

}  // namespace platform::gui
