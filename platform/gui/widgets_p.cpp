#include "platform/gui/widgets_p.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QMdiArea>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>

#include "platform/gui/metrics.h"

#include "platform/gui/application.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/menu.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/window.h"

namespace platform::gui {

namespace {
bool shown(const QWidget* w) { return w && w->isVisible() && !w->isMinimized(); }

// The keyboard's request for a context menu takes one route, whichever key makes it: the Menu
// key and Shift+F10 both send a keyboard context-menu event to the widget that gets the key
// press, the one that has the keyboard focus in its window, and the event goes on to the
// widget's parents while none of them takes it (a text block shows its own menu, the canvas its
// window's). The window system's own event for the Menu key is dropped: it comes besides the key
// press and goes to the application's focus widget, which is none while the window system has
// not made the window the active one (keys then still reach the window's focus widget), so that
// the two keys would part.
class KeyboardMenuRoute : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* receiver, QEvent* e) override {
    if (e->type() == QEvent::ContextMenu)
      return receiver->isWindowType() && static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard;
    if (e->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool request = key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!request || !widget || QApplication::activePopupWidget()) return false;
    const QPoint at = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at), key->modifiers());
    QApplication::sendEvent(widget, &menu);
    return true;
  }
};

void routeKeyboardMenuRequests() {
  static QPointer<KeyboardMenuRoute> route;
  if (route || !qApp) return;
  route = new KeyboardMenuRoute(qApp);
  qApp->installEventFilter(route);
}

// A held Return, Enter or Space presses a focused button once. The window system repeats a held
// key as pairs of a release and a press marked as repeats; a repeat reaches only the window in
// which the key went down, where the layer's own widgets let it act no more (a push button, the
// default button, the data browser; Qt's buttons take no marked repeat of Space) and an edit
// types it. A window that the key opened (the question a Delete button asks), or that came up
// while the key was held, never takes a repeat for an answer: it waits for a press of its own,
// and the key's release, which no press of its own went before, presses none of its buttons.
//
// Qt marks a pair as a repeat when it finds the pair's press already queued as it reads the
// release; when the press comes a little later (a busy moment), it reports the pair unmarked,
// as the key's release and a new press. Both carry the one time the window system gave the pair,
// which a user letting go and pressing again never does: such a press is taken as the repeat it is.
// Space needs this as much as Return. A button is pressed as Space comes up, so the release of
// the first unmarked pair, which nothing tells from the user letting go until the pair's press
// comes, presses the focused button there and then; taken for a new press, the pair's press would
// set a button down again (the same one, or one of the window the first opened: the abort box's
// Cancel, a message's OK) for the next release to press.
class HeldKeyGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* receiver, QEvent* e) override {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!pressesButtons(key) || !widget) return false;  // a window's own copy: the widget that gets it decides
    if (!key->isAutoRepeat()) {
      if (e->type() == QEvent::KeyRelease) {
        // Kept for the press that may come with it. A second release with no press between ends
        // the same hold: the press paired with the first never came, as Qt drops a key that
        // reaches a window no longer standing (the one the first release closed). A release of a
        // key never seen going down belongs to no window.
        QWidget* from = key->key() == heldKey_          ? downIn_.data()
                        : key->key() == released_.key ? released_.from.data()
                                                      : nullptr;
        released_ = Release{key->key(), key->timestamp(), from};
        if (key->key() == heldKey_) {
          heldKey_ = 0;
          downIn_ = nullptr;
        }
        return false;
      }
      if (!pairedWithRelease(key)) {
        heldKey_ = key->key();
        downIn_ = widget->window();
        released_ = {};
        return false;
      }
      // A repeat reported as a new press: held still, and passed on as a repeat where it may go.
      heldKey_ = released_.key;
      downIn_ = released_.from;
      released_ = {};
      if (downIn_ && downIn_ == widget->window()) {
        QKeyEvent repeat(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                         key->nativeModifiers(), key->text(), true, key->count());
        repeat.setTimestamp(key->timestamp());
        QCoreApplication::sendEvent(receiver, &repeat);
      }
      key->accept();
      return true;
    }
    if (key->key() == heldKey_ && downIn_ && downIn_ == widget->window()) return false;
    key->accept();  // taken: it goes to no parent either
    return true;
  }

 private:
  struct Release {
    int key = 0;
    quint64 at = 0;
    QPointer<QWidget> from;
  };
  static bool pressesButtons(const QKeyEvent* key) { return isReturnKey(key) || key->key() == Qt::Key_Space; }
  bool pairedWithRelease(const QKeyEvent* press) const {
    return released_.key == press->key() && press->timestamp() != 0 && press->timestamp() == released_.at;
  }

  int heldKey_ = 0;
  QPointer<QWidget> downIn_;
  Release released_;  // the last release, while no press came after it
};

void guardHeldKeys() {
  static QPointer<HeldKeyGuard> guard;
  if (guard || !qApp) return;
  guard = new HeldKeyGuard(qApp);
  qApp->installEventFilter(guard);
}

}  // namespace

QWidget* anchorWindow(const Window* owner) {
  if (owner && !owner->isDestroyed())
    if (QWidget* w = owner->widget(); w && shown(w->window())) return w->window();
  if (QWidget* modal = QApplication::activeModalWidget(); shown(modal)) return modal;
  if (QWidget* active = QApplication::activeWindow(); shown(active)) return active;
  if (APPLICATION* app = APPLICATION::instance())
    if (SHELLWINDOW* shell = app->mainShell(); shell && !shell->isDestroyed())
      if (QWidget* w = shell->widget(); shown(w)) return w;
  return nullptr;
}

QPoint keepOnScreen(QPoint topLeft, QSize size, const QWidget* anchor) {
  QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
  if (!screen) return topLeft;
  const QRect area = screen->availableGeometry();
  const int x = std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - size.width()));
  const int y = std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - size.height()));
  return QPoint(x, y);
}

QPoint centreOn(const QWidget* anchor, QSize size) {
  QRect around;
  if (anchor) {
    around = anchor->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    around = screen->availableGeometry();
  }
  const QPoint topLeft(around.x() + (around.width() - size.width()) / 2,
                       around.y() + (around.height() - size.height()) / 2);
  return keepOnScreen(topLeft, size, anchor);
}

bool isReturnKey(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

bool isHeldReturn(const QKeyEvent* e) { return isReturnKey(e) && e->isAutoRepeat(); }

int windowsKeyCode(int k) {
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return k;
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 112 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
  }
  return 0;
}

int buttonBit(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return kButtonLeft;
    case Qt::RightButton: return kButtonRight;
    case Qt::MiddleButton: return kButtonMiddle;
    default: return 0;
  }
}

int buttonBits(Qt::MouseButtons b) {
  int bits = 0;
  if (b & Qt::LeftButton) bits |= kButtonLeft;
  if (b & Qt::RightButton) bits |= kButtonRight;
  if (b & Qt::MiddleButton) bits |= kButtonMiddle;
  return bits;
}

int modifierBits(Qt::KeyboardModifiers m) {
  int bits = 0;
  if (m & Qt::ShiftModifier) bits |= kKeyShift;
  if (m & Qt::ControlModifier) bits |= kKeyControl;
  return bits;
}

gdi::PainterSurface canvasSurface(QPainter& painter, QSize size) {
  gdi::PainterSurface surface(&painter);
  gdi::DeviceCaps caps;
  caps.dpiX = caps.dpiY = kLogicalDpi;
  caps.width = caps.physicalWidth = size.width();
  caps.height = caps.physicalHeight = size.height();
  surface.setCaps(caps);
  surface.setYAxisUp(size.height());
  return surface;
}

MouseEvent makeMouseEvent(const QMouseEvent* e, int canvasHeight) {
  MouseEvent m;
  m.position = fromQtPoint(e->position().toPoint(), canvasHeight);
  m.button = buttonBit(e->button());
  m.buttons = buttonBits(e->buttons());
  m.modifiers = modifierBits(e->modifiers());
  return m;
}

CanvasWidget::CanvasWidget(Window* w, QWidget* parent) : QWidget(parent), window(w) {
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  routeKeyboardMenuRequests();
  guardHeldKeys();
}

void CanvasWidget::paintEvent(QPaintEvent* e) {
  if (!window || window->isDestroyed()) return;
  QPainter painter(this);
  gdi::PainterSurface surface = canvasSurface(painter, size());
  surface.setVisibleArea(e->rect());
  ExposeEvent expose(surface, fromQtRect(e->rect(), height()), height());
  QPointer<Window> w(window);
  w->setExposeSurface(&surface);
  w->EXPOSE(expose);
  if (w) w->setExposeSurface(nullptr);
}

void CanvasWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) popupsAtRightPress_ = MENU::shownCount();
  if (window && !window->isDestroyed()) window->MOUSEBUTTONDOWN(makeMouseEvent(e, height()));
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (window && !window->isDestroyed()) window->MOUSEBUTTONUP(makeMouseEvent(e, height()));
}

void CanvasWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (window && !window->isDestroyed()) window->MOUSEBUTTONDOUBLECLICK(makeMouseEvent(e, height()));
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!window || window->isDestroyed()) return;
  MouseEvent m = makeMouseEvent(e, height());
  if (m.buttons)
    window->MOUSEDRAG(m);
  else
    window->MOUSEMOVE(m);
}

bool CanvasWidget::focusNextPrevChild(bool next) {
  if (!tabRound_) return QWidget::focusNextPrevChild(next);
  // Tab and Shift+Tab go round the canvas and the controls on it that take the keyboard, in the
  // order of the focus chain, and never leave the window.
  std::vector<QWidget*> stops{this};
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
    if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
      stops.push_back(w);
  QWidget* focus = QWidget::window()->focusWidget();
  const auto at = std::find(stops.begin(), stops.end(), focus);
  const std::size_t from = at == stops.end() ? 0 : static_cast<std::size_t>(at - stops.begin());
  QWidget* to = stops[(from + (next ? 1 : stops.size() - 1)) % stops.size()];
  to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  if (to != this)
    if (auto* area = qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
      area->ensureWidgetVisible(to);
  return true;
}

void CanvasWidget::keyPressEvent(QKeyEvent* e) {
  if (!window || window->isDestroyed()) return QWidget::keyPressEvent(e);
  if (isHeldReturn(e)) return;  // pressed once already: neither the window nor a dialog acts again
  KeyEvent k{windowsKeyCode(e->key()), e->text().toStdString(), modifierBits(e->modifiers())};
  if (!window->KEYDOWN(k)) QWidget::keyPressEvent(e);
}

void CanvasWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!window || window->isDestroyed()) return;
  window->RESIZE(ResizeEvent{Dimension{e->oldSize().width(), e->oldSize().height()},
                             Dimension{e->size().width(), e->size().height()}});
}

void CanvasWidget::contextMenuEvent(QContextMenuEvent* e) {
  if (!window || window->isDestroyed()) return;
  if (e->reason() != QContextMenuEvent::Mouse) {
    // From the keyboard: the window answers it as a right press (at the pointer when the
    // pointer is over the canvas).
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    std::optional<Point> over;
    if (rect().contains(pointer)) over = fromQtPoint(pointer, height());
    window->keyboardContextMenu(over);
    return;
  }
  // One right click shows one popup: none when the press handler showed one already.
  if (e->reason() == QContextMenuEvent::Mouse && popupsAtRightPress_ >= 0 &&
      popupsAtRightPress_ != MENU::shownCount())
    return;
  if (MENU* menu = window->CONTEXTMENU()) {
    Point at = fromQtPoint(e->pos(), height());
    menu->SHOWASPOPUP(window, &at);
  }
}

DialogHost::DialogHost(DIALOGWINDOW* d, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), dialog(d) {}

void DialogHost::closeEvent(QCloseEvent* e) {
  e->ignore();
  if (dialog && !dialog->isDestroyed()) dialog->closeBoxPressed();
}

void DialogHost::reject() {
  if (dialog && !dialog->isDestroyed()) dialog->closeBoxPressed();
}

void DialogHost::keyPressEvent(QKeyEvent* e) {
  if (isHeldReturn(e)) return;  // the default button is pressed once a press of the key
  QDialog::keyPressEvent(e);
}

void DialogHost::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  if (canvas) canvas->setGeometry(rect());
}

ChildHost::ChildHost(Window* w) : QMdiSubWindow(nullptr, Qt::FramelessWindowHint), window(w) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setContentsMargins(0, 0, 0, 0);
}

void ChildHost::activate() {
  if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
}

void ChildHost::changeEvent(QEvent* e) {
  QMdiSubWindow::changeEvent(e);
  if (e->type() == QEvent::WindowTitleChange && widget()) widget()->update();
}

ChildFrameWidget::ChildFrameWidget(ChildHost* host, QWidget* canvas)
    : QWidget(host), host_(host), scroll_(new QScrollArea(this)), canvas_(canvas) {
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->setWidgetResizable(true);
  scroll_->setWidget(canvas);
  // What would give the area the keyboard (a click beside a small canvas) gives it to the canvas.
  scroll_->setFocusProxy(canvas);
  auto* close = new QToolButton(this);
  close->setText(QStringLiteral("x"));
  close->setAutoRaise(true);
  close->setFocusPolicy(Qt::NoFocus);
  QObject::connect(close, &QToolButton::clicked, host, [host] { host->close(); });
  closeButton_ = close;
  canvas->installEventFilter(this);
  if (auto* c = dynamic_cast<CanvasWidget*>(canvas)) c->tabRound(true);
  setMouseTracking(false);
}

void ChildFrameWidget::setCanvasSize(QSize size) {
  fixedCanvas_ = size;
  if (size.isEmpty()) {
    scroll_->setWidgetResizable(true);
  } else {
    scroll_->setWidgetResizable(false);
    canvas_->resize(size);
  }
}

void ChildFrameWidget::layoutChildren() {
  const int b = kBorderWidth;
  scroll_->setGeometry(b, b + kCaptionHeight, std::max(0, width() - 2 * b),
                       std::max(0, height() - 2 * b - kCaptionHeight));
  closeButton_->setGeometry(width() - b - kCaptionHeight, b + 1, kCaptionHeight - 2, kCaptionHeight - 2);
}

void ChildFrameWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutChildren();
}

void ChildFrameWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool active = host_->mdiArea() && host_->mdiArea()->activeSubWindow() == host_;
  p.fillRect(rect(), palette().color(QPalette::Window));
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  const QRect title(kBorderWidth, kBorderWidth, width() - 2 * kBorderWidth, kCaptionHeight);
  p.fillRect(title, active ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid));
  p.setPen(active ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::WindowText));
  p.drawText(title.adjusted(4, 0, -kCaptionHeight, 0), Qt::AlignVCenter | Qt::AlignLeft, host_->windowTitle());
}

void ChildFrameWidget::mousePressEvent(QMouseEvent* e) {
  host_->activate();
  if (e->button() == Qt::LeftButton && e->position().y() < kBorderWidth + kCaptionHeight) {
    dragging_ = true;
    dragStart_ = e->globalPosition().toPoint() - host_->pos();
  }
}

void ChildFrameWidget::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_) host_->move(e->globalPosition().toPoint() - dragStart_);
}

void ChildFrameWidget::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

bool ChildFrameWidget::eventFilter(QObject* o, QEvent* e) {
  if (o == canvas_ && e->type() == QEvent::MouseButtonPress) host_->activate();
  return false;
}

void ChildHost::closeEvent(QCloseEvent* e) {
  if (!window || window->isDestroyed() || window->handleCloseRequest())
    e->accept();
  else
    e->ignore();
}

ShellHost::ShellHost(Window* w) : QMainWindow(nullptr), window(w) {}

void ShellHost::closeEvent(QCloseEvent* e) {
  if (!window || window->isDestroyed() || window->handleCloseRequest())
    e->accept();
  else
    e->ignore();
}

}  // namespace platform::gui
