/*
 * Hosts the child windows in a QMdiArea set as the central widget of a main-window frame. The MDI
 * viewport is the canvas, and a ResizeWatcher turns its resize events into RESIZE calls.
 * Activating a sub-window repaints every child, activates the child's Window, puts the child's own
 * menu (or the shell's) in the menu bar and focuses its canvas. Each menu change goes through
 * showActiveMenu, which rebuilds the frame's accelerator shortcuts so that they route to
 * MENUCOMMAND. children_ holds guarded pointers, so deleted children drop out. The first shell
 * built for an APPLICATION becomes its main shell.
 */
#include "platform/gui/shell_window.h"

#include <QEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QResizeEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>

#include "platform/gui/application.h"
#include "platform/gui/data_window.h"
#include "platform/gui/help_display.h"
#include "platform/gui/widgets_p.h"

namespace platform::gui {
namespace {

// Reports size changes of the shell's canvas area to the shell.
class ResizeWatcher : public QObject {
 public:
  // The shell is the parent, so the filter is deleted with it; the QPointer also covers the shell
  // going away first.
  ResizeWatcher(SHELLWINDOW* shell) : QObject(shell), shell_(shell) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize && shell_ && !shell_->isDestroyed()) {
      auto* r = static_cast<QResizeEvent*>(e);
      shell_->RESIZE(ResizeEvent{Dimension{r->oldSize().width(), r->oldSize().height()},
                                 Dimension{r->size().width(), r->size().height()}});
    }
    // Returning false lets the viewport still handle the resize itself.
    return false;
  }

 private:
  QPointer<SHELLWINDOW> shell_;
};

}  // namespace

// statusBar_ is built in the initializer list because the frame needs its widget a few lines
// below.
SHELLWINDOW::SHELLWINDOW(Window* owner) : Window(owner), statusBar_(std::make_unique<gui::STATUSBAR>()) {
  auto* frame = new ShellHost(this);
  mdi_ = new QMdiArea(frame);
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  frame->setCentralWidget(mdi_);
  frame->setStatusBar(statusBar_->widget());
  // The status bar stays hidden until ENABLESTATUSBAR(true).
  statusBar_->widget()->hide();
  frame->resize(800, 600);
  setWidgets(frame, mdi_->viewport());
  mdi_->viewport()->installEventFilter(new ResizeWatcher(this));
  // Order matters here: the child is activated first, then the menu bar is switched, then the
  // canvas is focused. sub is null when no sub-window is active; the menu bar then keeps what it
  // showed.
  QObject::connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
    for (QMdiSubWindow* w : mdi_->subWindowList())
      if (w->widget()) w->widget()->update();  // caption colours follow the active child
    auto* child = dynamic_cast<ChildHost*>(sub);
    if (child && child->window && !child->window->isDestroyed()) child->window->ACTIVATE();
    if (sub) showActiveMenu();
    if (child && child->window && !child->window->isDestroyed()) child->window->focusCanvas();
  });
  // Ctrl+F4 closes the active child window, which may ask first (its close request).
  auto* closeChild = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), mdi_);
  // WindowShortcut fires whenever the shell's top-level window is active, whichever child has
  // focus.
  closeChild->setContext(Qt::WindowShortcut);
  QObject::connect(closeChild, &QShortcut::activated, this, [this] {
    if (QMdiSubWindow* sub = mdi_ ? mdi_->activeSubWindow() : nullptr) sub->close();
  });
  // Only the first shell with an APPLICATION owner is registered as its main shell.
  if (auto* app = dynamic_cast<APPLICATION*>(owner); app && !app->mainShell()) app->mainShell(this);
}

SHELLWINDOW::~SHELLWINDOW() = default;

void SHELLWINDOW::focusActiveChild() {
  // The active child window takes the keyboard focus on its canvas, unless a control on the
  // canvas has it already.
  if (Window* child = GETACTIVECHILD()) child->focusCanvas();
}

void SHELLWINDOW::MENU(gui::MENU* menu) {
  auto* frame = mainWindow();
  // deleteLater defers the deletion to the event loop, so a menu replaced from within one of its
  // own commands is not destroyed mid-call.
  if (menu_ && menu_ != menu) menu_->deleteLater();
  menu_ = menu;
  if (!menu || !frame) return;
  menu->setParent(this);
  menu->OWNER(this);
  // Clearing shown_ makes showActiveMenu re-attach even when the same menu object is passed again.
  shown_ = nullptr;
  showActiveMenu();
  if (menu->TOOLBAR()) TOOLBAR(menu->TOOLBAR());
}

gui::MENU* SHELLWINDOW::MENU() const { return menu_.data(); }

// shown_ is null before any menu has been shown, or after the shown menu is deleted; the shell's
// menu is used then.
gui::MENU* SHELLWINDOW::SHOWNMENU() const { return shown_ ? shown_.data() : menu_.data(); }

void SHELLWINDOW::showActiveMenu(const Window* leaving) {
  auto* frame = mainWindow();
  if (!frame || isDestroyed()) return;
  gui::MENU* want = menu_.data();
  // A child that is leaving is skipped, so its menu is not put back while it closes.
  if (auto* child = dynamic_cast<DATAWINDOW*>(GETACTIVECHILD()); child && child != leaving && child->ownMenu())
    want = child->ownMenu();
  // When the wanted menu is already shown, nothing happens, so the accelerators are not rebuilt.
  if (!want || want == shown_) return;
  shown_ = want;
  want->attachTo(frame->menuBar());
  installAccelerators();
}

void SHELLWINDOW::installAccelerators() {
  auto* frame = mainWindow();
  if (!frame) return;
  // Removes every QShortcut parented directly by the frame. The Ctrl+F4 shortcut is parented by
  // mdi_, so it survives.
  for (QShortcut* old : frame->findChildren<QShortcut*>(QString(), Qt::FindDirectChildrenOnly)) delete old;
  gui::MENU* shown = SHOWNMENU();
  if (!shown || !shown->ACCELERATOR()) return;
  for (const auto& entry : shown->ACCELERATOR()->entries()) {
    auto* shortcut = new QShortcut(QKeySequence(QString::fromStdString(entry.keys)), frame);
    shortcut->setContext(Qt::WindowShortcut);
    const int id = entry.id;
    // The id is captured by value for each entry, so each shortcut runs its own command.
    QObject::connect(shortcut, &QShortcut::activated, this, [this, id] { MENUCOMMAND(id); });
  }
}

void SHELLWINDOW::TOOLBAR(gui::TOOLBAR* toolbar) {
  auto* frame = mainWindow();
  // The previous toolbar is only removed from the frame, not deleted.
  if (toolbar_ && toolbar_ != toolbar && toolbar_->widget() && frame) frame->removeToolBar(toolbar_->widget());
  toolbar_ = toolbar;
  if (!toolbar || !frame) return;
  toolbar->setParent(this);
  toolbar->OWNER(this);
  if (QToolBar* bar = toolbar->widget()) {
    frame->addToolBar(Qt::TopToolBarArea, bar);
    bar->setVisible(toolbar->ISVISIBLE());
  }
}

gui::TOOLBAR* SHELLWINDOW::TOOLBAR() const { return toolbar_.data(); }
gui::STATUSBAR* SHELLWINDOW::STATUSBAR() const { return statusBar_.get(); }

void SHELLWINDOW::ENABLESTATUSBAR(bool on) {
  if (statusBar_->widget()) statusBar_->widget()->setVisible(on);
}

void SHELLWINDOW::HELPDISPLAY(gui::HELPDISPLAY* help) {
  if (help_ && help_ != help) help_->deleteLater();
  help_ = help;
  if (help) help->setParent(this);
}

gui::HELPDISPLAY* SHELLWINDOW::HELPDISPLAY() const { return help_.data(); }

void SHELLWINDOW::ICON(const QImage& icon) {
  if (auto* frame = mainWindow()) frame->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
}

void SHELLWINDOW::ICONSM(const QImage& icon) {
  // One icon serves both sizes on this platform; keep the large one when set.
  if (auto* frame = mainWindow(); frame && frame->windowIcon().isNull())
    frame->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
}

Window* SHELLWINDOW::GETACTIVECHILD() const {
  if (mdi_) {
    QMdiSubWindow* sub = mdi_->activeSubWindow();
    // activeSubWindow is null while the shell's window is inactive; currentSubWindow still gives
    // the last active one.
    if (!sub) sub = mdi_->currentSubWindow();
    if (auto* child = dynamic_cast<ChildHost*>(sub); child && child->window && !child->window->isDestroyed())
      return child->window.data();
  }
  // Without an active sub-window (the shell not shown, or the active child just destroyed),
  // the child shown last.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it)
    if (*it && !(*it)->isDestroyed() && (*it)->widget() && !(*it)->widget()->isHidden()) return it->data();
  return nullptr;
}

std::vector<Window*> SHELLWINDOW::children() const {
  std::vector<Window*> out;
  for (const auto& c : children_)
    if (c && !c->isDestroyed()) out.push_back(c.data());
  return out;
}

void SHELLWINDOW::CLOSEALLCHILDREN() {
  // The loop runs over a copy because ENDWINDOW may run code that changes children_.
  std::vector<QPointer<Window>> list(children_.begin(), children_.end());
  for (auto& c : list)
    if (c && !c->isDestroyed()) c->ENDWINDOW();
}

void SHELLWINDOW::ARRANGECHILDREN(int arrangement) {
  if (!mdi_) return;
  // Any other value, including ARRANGEASICONS, does nothing.
  if (arrangement == ARRANGECASCADE) mdi_->cascadeSubWindows();
  else if (arrangement == ARRANGETILE) mdi_->tileSubWindows();
}

void SHELLWINDOW::MENUCOMMAND(int id) {
  // The menu shown runs its own commands; ids only the shell registers (its toolbar's) are the
  // shell's.
  gui::MENU* shown = SHOWNMENU();
  // An empty NAMEOF means the shown menu does not know the id, so the shell's own menu gets it,
  // e.g. a toolbar command while a child's menu is shown.
  if (shown && !shown->NAMEOF(id).empty())
    shown->trigger(id);
  else if (menu_)
    menu_->trigger(id);
}

void SHELLWINDOW::MENUSELECT(const MenuSelectEvent& event) {
  // Descriptions come from the shell's menu, not the shown one. An id of 0 clears the message.
  if (statusBar_) statusBar_->MESSAGE(menu_ && event.id ? menu_->DESCRIPTIONOF(event.id) : std::string());
}

QMdiArea* SHELLWINDOW::mdiArea() const { return isDestroyed() ? nullptr : mdi_.data(); }
QMainWindow* SHELLWINDOW::mainWindow() const { return qobject_cast<QMainWindow*>(widget()); }

void SHELLWINDOW::addChild(Window* child) {
  // Null pointers are dropped before appending; duplicates are not checked.
  std::erase_if(children_, [](const QPointer<Window>& c) { return !c; });
  children_.emplace_back(child);
}

void SHELLWINDOW::onDestroy() {
  // The loop iterates a copy for the same reason as CLOSEALLCHILDREN. The children are destroyed
  // before the toolbar is hidden and the application is told.
  for (auto& c : std::vector<QPointer<Window>>(children_.begin(), children_.end()))
    if (c && !c->isDestroyed()) c->DESTROY();
  if (toolbar_) toolbar_->HIDE();
  if (APPLICATION* app = APPLICATION::instance()) app->shellClosed(this);
}

}  // namespace platform::gui
