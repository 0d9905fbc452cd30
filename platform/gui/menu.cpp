/*
 * Builds a tree of Qt menus from a menu template, keeping each command id's action in actions_ and
 * its registered name, description and help context in names_. Choosing a wired item calls
 * trigger. trigger routes the registered name from the owner window, then falls back to edit
 * commands on a control. Hovered signals and the event filter send highlights to the owner's
 * MENUSELECT. The same actions can fill a menu bar (attachTo) or show as a popup (SHOWASPOPUP),
 * which the test seam may record instead. Two pieces of file-level state are shared: a count of
 * popups shown, and the position that PopupPlace objects set and restore.
 */
#include "platform/gui/menu.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWidget>

#include "platform/gui/control.h"
#include "platform/gui/dispatch.h"
#include "platform/gui/test_seam.h"
#include "platform/gui/toolbar.h"
#include "platform/gui/window.h"

namespace platform::gui {

// Entries are kept in order; a repeated id gives a second entry rather than replacing the first.
ACCELERATOR::ACCELERATOR(std::span<const AcceleratorEntry> entries) {
  for (const auto& e : entries) add(e.keys, e.id);
}

void ACCELERATOR::add(std::string_view keys, int id) { entries_.push_back(Entry{std::string(keys), id}); }

// root_ has no Qt parent and is owned by the unique_ptr. Every popup built below is its child and
// is deleted with it.
MENU::MENU(Window* owner) : QObject(owner), owner_(owner), root_(std::make_unique<QMenu>()) {
  QObject::connect(root_.get(), &QMenu::hovered, this, [this](QAction* a) { highlight(a); });
  root_->installEventFilter(this);
}

// highlightedNothing_ lets the event filter report a highlight of nothing once per stretch of
// empty space, not on every mouse move. A highlight of nothing reports id 0 with NAMEOF(0).
void MENU::highlight(QAction* a) {
  highlighted_ = a;
  highlightedNothing_ = a == nullptr;
  // Nothing is reported while the owner is gone or being destroyed.
  if (owner_ && !owner_->isDestroyed()) {
    const int id = a ? a->data().toInt() : 0;
    owner_->MENUSELECT(MenuSelectEvent{id, NAMEOF(id)});
  }
}

bool MENU::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove) {
    if (auto* menu = qobject_cast<QMenu*>(watched)) {
      QAction* a = menu->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      // A move over a gap or a separator reports nothing only if the last report was an item.
      if ((a == nullptr || a->isSeparator()) && !highlightedNothing_) highlight(nullptr);
    }
  }
  // The event is never consumed, so the menu still handles every mouse move itself.
  return QObject::eventFilter(watched, event);
}

MENU::MENU(Window* owner, const MenuTemplate& resource) : MENU(owner) { build(resource); }

MENU::~MENU() = default;

Window* MENU::OWNER() const { return owner_.data(); }
void MENU::OWNER(Window* owner) { owner_ = owner; }

// stack[d] is the menu that entries of depth d go into. For example, a Popup at depth 0 becomes
// stack[1], its Items at depth 1 go into it, and the next depth-0 entry cuts the stack back to the
// root.
void MENU::build(const MenuTemplate& resource) {
  std::vector<QMenu*> stack{root_.get()};
  for (const MenuEntry& e : resource.entries) {
    // A negative depth counts as 0.
    const std::size_t depth = static_cast<std::size_t>(std::max(0, e.depth));
    // With only the root on the stack (size 1), a depth-1 entry needs size 2, so it is skipped.
    if (depth + 1 > stack.size()) continue;  // malformed: no popup at the depth above
    stack.resize(depth + 1);
    QMenu* parent = stack.back();
    const QString caption = QString::fromStdString(std::string(e.caption));
    switch (e.kind) {
      case MenuEntryKind::Separator:
        parent->addSeparator();
        break;
      case MenuEntryKind::Popup: {
        auto* sub = new QMenu(caption, parent);
        QAction* a = parent->addMenu(sub);
        a->setData(e.id);
        // A popup title is mapped for lookup (HASITEM, DELETEITEM, itemIds) but never wired, so
        // choosing it dispatches nothing.
        if (e.id) actions_[e.id] = a;
        QObject::connect(sub, &QMenu::hovered, this, [this](QAction* act) { highlight(act); });
        sub->installEventFilter(this);
        // Only a top-level popup reports a highlight of nothing when it closes.
        if (depth == 0)
          QObject::connect(sub, &QMenu::aboutToHide, this, [this] {
            highlight(nullptr);
          });
        stack.push_back(sub);
        break;
      }
      case MenuEntryKind::Item: {
        QAction* a = parent->addAction(caption);
        a->setData(e.id);
        // An item with id 0 is shown but is neither looked up nor triggered.
        if (e.id) {
          actions_[e.id] = a;
          wire(a, e.id);
        }
        break;
      }
    }
    // When ids repeat, the later entry replaces the earlier one in both actions_ and names_.
    if (e.id && !e.name.empty())
      names_[e.id] = Registration{upperName(e.name), std::string(e.description), std::string(e.helpContext)};
  }
  if (!resource.accelerators.empty())
    accelerator_ = std::make_unique<gui::ACCELERATOR>(resource.accelerators);
}

void MENU::wire(QAction* a, int id) {
  QObject::connect(a, &QAction::triggered, this, [this, id] { trigger(id); });
}

void MENU::REGISTERITEM(int id, std::string_view name, std::string_view caption, std::string_view description,
                        std::string_view helpContext) {
  // This replaces any earlier registration of the id; the id need not have an item, as with a
  // toolbar button's.
  names_[id] = Registration{upperName(name), std::string(description), std::string(helpContext)};
  if (!caption.empty())
    if (QAction* a = action(id)) a->setText(QString::fromStdString(std::string(caption)));
}

std::string MENU::NAMEOF(int id) const {
  auto it = names_.find(id);
  return it == names_.end() ? std::string() : it->second.name;
}

// The scan runs in ascending id order, so when several ids share a name the smallest one wins.
// Both sides pass through upperName, as the stored names did.
int MENU::IDOF(std::string_view name) const {
  const std::string key = upperName(name);
  for (const auto& [id, reg] : names_)
    if (reg.name == key) return id;
  return 0;
}

std::string MENU::DESCRIPTIONOF(int id) const {
  auto it = names_.find(id);
  return it == names_.end() ? std::string() : it->second.description;
}

std::string MENU::HELPCONTEXTOF(int id) const {
  auto it = names_.find(id);
  return it == names_.end() ? std::string() : it->second.helpContext;
}

QAction* MENU::action(int id) const {
  auto it = actions_.find(id);
  // The QPointer is null once the action has been deleted elsewhere, so a stale entry reads as no
  // item.
  return it == actions_.end() ? nullptr : it->second.data();
}

bool MENU::HASITEM(int id) const { return action(id) != nullptr; }

std::string MENU::CAPTIONOF(int id) const {
  QAction* a = action(id);
  return a ? a->text().toStdString() : std::string();
}

void MENU::ENABLEITEM(int id) {
  if (QAction* a = action(id)) a->setEnabled(true);
}
void MENU::DISABLEITEM(int id) {
  if (QAction* a = action(id)) a->setEnabled(false);
}
bool MENU::ISENABLED(int id) const {
  QAction* a = action(id);
  return a && a->isEnabled();
}
void MENU::CHECKITEM(int id) {
  if (QAction* a = action(id)) {
    // Qt ignores setChecked on an action that is not checkable, so the action is made checkable
    // first.
    a->setCheckable(true);
    a->setChecked(true);
  }
}
void MENU::UNCHECKITEM(int id) {
  if (QAction* a = action(id)) a->setChecked(false);
}
bool MENU::ISCHECKED(int id) const {
  QAction* a = action(id);
  return a && a->isChecked();
}

// The registrations in names_ are kept, so NAMEOF still answers for deleted ids.
void MENU::DELETEITEM(int id) {
  QAction* a = action(id);
  if (!a) return;
  actions_.erase(id);
  // A first pass drops the ids of the popup's plain items, and a second pass recurses into nested
  // popups. Deleting the QMenu also deletes its title action, which takes the popup out of its
  // parent and any menu bar.
  if (QMenu* sub = a->menu()) {
    // The popup takes its items with it.
    for (QAction* child : sub->actions())
      if (int cid = child->data().toInt(); cid && child->menu() == nullptr) actions_.erase(cid);
    for (QAction* child : sub->actions())
      if (child->menu()) DELETEITEM(child->data().toInt());
    delete sub;
    return;
  }
  delete a;  // removes it from every menu and menu bar showing it
}

// An unknown id, or an id that is not a popup, gives an empty list.
std::vector<int> MENU::itemIds(int popupId) const {
  QMenu* menu = root_.get();
  if (popupId) {
    QAction* a = action(popupId);
    menu = a ? a->menu() : nullptr;
  }
  std::vector<int> ids;
  if (!menu) return ids;
  for (QAction* a : menu->actions()) ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
  return ids;
}

void MENU::ACCELERATOR(std::unique_ptr<gui::ACCELERATOR> accelerator) { accelerator_ = std::move(accelerator); }

void MENU::TOOLBAR(gui::TOOLBAR* toolbar) { toolbar_ = toolbar; }
gui::TOOLBAR* MENU::TOOLBAR() const { return toolbar_.data(); }

void MENU::attachTo(QMenuBar* bar) {
  bar->clear();
  QObject::disconnect(bar, &QMenuBar::hovered, nullptr, nullptr);  // the menu shown before
  // The bar shows the very actions of root_, so enabling or checking through this MENU shows in
  // the bar too.
  for (QAction* a : root_->actions()) bar->addAction(a);
  QObject::connect(bar, &QMenuBar::hovered, this, [this](QAction* a) { highlight(a); });
}

namespace {
// The count also rises in test mode, before the test seam is asked.
int popupsShown = 0;
}  // namespace

int MENU::shownCount() { return popupsShown; }

namespace {
QPointer<Window> placeWindow;  // where popups without a position open, while a PopupPlace lives
Point placeAt;
}  // namespace

// Each PopupPlace saves the place in force and puts it back when destroyed, so places nested in
// scopes undo in reverse order.
MENU::PopupPlace::PopupPlace(Window* window, Point at) : previousWindow_(placeWindow), previousAt_(placeAt) {
  placeWindow = window;
  placeAt = at;
}

MENU::PopupPlace::~PopupPlace() {
  placeWindow = previousWindow_;
  placeAt = previousAt_;
}

void MENU::forControl(Control* control) { forControl_ = control; }

// Owner and control are copied into QPointers before routing, so one deleted by the routed command
// reads as null afterwards. An unregistered id does nothing.
void MENU::trigger(int id) {
  const std::string name = NAMEOF(id);
  if (name.empty()) return;
  QPointer<Control> target = forControl_;
  QPointer<Window> owner = owner_;
  if (routeCommand(owner.data(), name) != RouteResult::None) return;
  if (target && runEditCommand(target, name)) return;
  if (owner && !owner->isDestroyed())
    for (Control* c : owner->controls())
      if (c->HASFOCUS() && runEditCommand(c, name)) return;
}

namespace {
// Depth-first: a popup's items follow its title directly, one level deeper.
void collect(const QMenu* menu, int depth, const std::map<int, std::string>& names, test::PopupRecord& out) {
  for (QAction* a : menu->actions()) {
    test::PopupItem item;
    item.separator = a->isSeparator();
    item.id = a->data().toInt();
    auto it = names.find(item.id);
    if (it != names.end()) item.name = it->second;
    item.caption = a->text().toStdString();
    item.enabled = a->isEnabled();
    item.checked = a->isChecked();
    item.depth = depth;
    out.items.push_back(item);
    if (a->menu()) collect(a->menu(), depth + 1, names, out);
  }
}
}  // namespace

void MENU::SHOWASPOPUP(Window* owner, const Point* at) {
  if (owner) owner_ = owner;
  QMenu* menu = root_.get();
  const auto top = root_->actions();
  // A template whose only top-level entry is the Edit popup shows Edit's items, not a menu holding
  // Edit.
  if (top.size() == 1 && top.front()->menu()) menu = top.front()->menu();

  test::PopupRecord record;
  std::map<int, std::string> names;
  for (const auto& [id, reg] : names_) names[id] = reg.name;
  collect(menu, 0, names, record);
  ++popupsShown;
  // A scripted choice of 0, or of a missing or disabled item, triggers nothing. forControl_ is
  // cleared either way.
  if (auto chosen = test::recordPopup(std::move(record))) {
    if (*chosen && action(*chosen) && action(*chosen)->isEnabled()) trigger(*chosen);
    forControl_ = nullptr;
    return;
  }
  QPoint global = QCursor::pos();
  // An explicit position wins over a PopupPlace. With a canvas 300 high, at (10, 0) becomes Qt's
  // (10, 299), the bottom row.
  if (at && owner_ && owner_->canvas()) {
    QWidget* canvas = owner_->canvas();
    global = canvas->mapToGlobal(toQtPoint(*at, canvas->height()));
  } else if (!at && placeWindow && !placeWindow->isDestroyed() && placeWindow->canvas()) {
    QWidget* canvas = placeWindow->canvas();
    global = canvas->mapToGlobal(toQtPoint(placeAt, canvas->height()));
  }
  // exec runs a nested event loop in which the chosen item's command runs; self tells whether this
  // MENU survived it.
  QPointer<MENU> self(this);
  menu->exec(global);
  if (self) forControl_ = nullptr;
}

}  // namespace platform::gui
