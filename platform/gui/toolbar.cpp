/*
 * Wraps a QToolBar whose buttons are QActions carrying command ids; each Button pairs the Item
 * that items() gives back with the action that shows it. A triggered action sends its command id
 * to the owner window's MENUCOMMAND and, for a shell, hands focus back to its active child.
 * Enabling, disabling, testing and clicking all look buttons up by command id and skip separators.
 * The QToolBar is deleted here only when no window has taken it as a child.
 */
#include "platform/gui/toolbar.h"

#include <QAction>
#include <QPixmap>
#include <QLayout>
#include <QToolBar>
#include <QToolButton>

#include "platform/gui/shell_window.h"
#include "platform/gui/window.h"

namespace platform::gui {

// Fixed in place, with small icon-only buttons. ENABLEDRAG can make it movable later, and
// APPENDITEM switches titled buttons to text beside the icon.
TOOLBAR::TOOLBAR() : bar_(new QToolBar) {
  bar_->setMovable(false);
  bar_->setFloatable(false);
  bar_->setIconSize(QSize(16, 16));
  bar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

TOOLBAR::~TOOLBAR() {
  // A toolbar not (or no longer) placed in a window is ours to delete.
  if (bar_ && !bar_->parentWidget()) delete bar_.data();
}

void TOOLBAR::APPENDITEM(int buttonId, int commandId, const QImage& image, std::string_view tip,
                         std::string_view title) {
  Button b;
  b.item = Item{buttonId, commandId, std::string(tip), std::string(title)};
  // Once the QToolBar is gone nothing is appended, not even the Item, so items() lists only
  // buttons actually made.
  if (!bar_) return;
  if (buttonId == 0) {
    b.action = bar_->addSeparator();
  } else {
    // The title labels the button; with no title, the tip serves as its text, which an image-less
    // button shows.
    const QString text = QString::fromStdString(std::string(title.empty() ? tip : title));
    QAction* a = image.isNull() ? bar_->addAction(text)
                                : bar_->addAction(QIcon(QPixmap::fromImage(image)), text);
    a->setToolTip(QString::fromStdString(std::string(tip)));
    a->setData(commandId);
    if (!title.empty())
      if (auto* button = qobject_cast<QToolButton*>(bar_->widgetForAction(a)))
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The owner is held by QPointer and checked on each click, so a click after its window went
    // away or was destroyed routes nowhere.
    QObject::connect(a, &QAction::triggered, this, [this, commandId] {
      if (owner_ && !owner_->isDestroyed()) owner_->MENUCOMMAND(commandId);
      if (auto* shell = dynamic_cast<SHELLWINDOW*>(owner_.data()); shell && !shell->isDestroyed())
        shell->focusActiveChild();
    });
    b.action = a;
  }
  buttons_.push_back(std::move(b));
}

void TOOLBAR::ENABLEITEM(int commandId) {
  // Every button with that command id changes, since several may share one.
  for (auto& b : buttons_)
    if (!b.item.separator() && b.item.commandId == commandId && b.action) b.action->setEnabled(true);
}

void TOOLBAR::DISABLEITEM(int commandId) {
  for (auto& b : buttons_)
    if (!b.item.separator() && b.item.commandId == commandId && b.action) b.action->setEnabled(false);
}

bool TOOLBAR::ISENABLED(int commandId) const {
  // The first matching button answers; separators never match.
  for (const auto& b : buttons_)
    if (!b.item.separator() && b.item.commandId == commandId && b.action) return b.action->isEnabled();
  return false;
}

namespace {

// The owner's area for child windows takes its new size at once, as a window system's client
// area does when a toolbar appears or goes, so that a child placed next sees the right size.
void relayoutOwner(QToolBar* bar) {
  if (QWidget* parent = bar ? bar->parentWidget() : nullptr)
    if (QLayout* layout = parent->layout()) layout->activate();
}

}  // namespace

// visible_ is set even when the bar has no parent; an unplaced bar is left as it is while
// ISVISIBLE reports TRUE.
void TOOLBAR::SHOW() {
  visible_ = true;
  if (bar_ && bar_->parentWidget()) {
    bar_->setVisible(true);
    relayoutOwner(bar_);
  }
}

void TOOLBAR::HIDE() {
  visible_ = false;
  if (bar_) {
    bar_->setVisible(false);
    relayoutOwner(bar_);
  }
}

void TOOLBAR::FLAT(bool on) {
  // Flat removes the style sheet; not flat gives every tool button a gray one-pixel border.
  if (bar_) bar_->setStyleSheet(on ? QString() : QStringLiteral("QToolButton { border: 1px solid gray; }"));
}

void TOOLBAR::BUTTONSTYLE(int) {}
void TOOLBAR::LOCATION(int) {}

void TOOLBAR::ENABLEDRAG(bool on) {
  if (bar_) bar_->setMovable(on);
}

std::vector<TOOLBAR::Item> TOOLBAR::items() const {
  std::vector<Item> out;
  for (const auto& b : buttons_) out.push_back(b.item);
  return out;
}

// Triggers the action, so the click takes the same routing as a user's. Only the first matching
// button is clicked.
void TOOLBAR::CLICK(int commandId) {
  for (auto& b : buttons_)
    if (!b.item.separator() && b.item.commandId == commandId && b.action) {
      b.action->trigger();
      return;
    }
}

QToolBar* TOOLBAR::widget() const { return bar_.data(); }
void TOOLBAR::OWNER(Window* owner) { owner_ = owner; }
Window* TOOLBAR::OWNER() const { return owner_.data(); }

}  // namespace platform::gui
