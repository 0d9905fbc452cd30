// Menus built from menu templates: a menu bar (for a shell) or a popup menu. Each command id
// can be registered with a name (a method of the owner window, or a dialog class) and a
// caption; choosing the item routes that name from the owner window (routeCommand). Popup
// titles never dispatch. Highlighting an item calls the owner's MENUSELECT with its id and name.
#pragma once

#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/geometry.h"
#include "platform/gui/templates.h"

class QAction;
class QMenu;
class QMenuBar;

namespace platform::gui {

class Window;
class TOOLBAR;
class Control;

// Keyboard shortcuts giving command ids.
class ACCELERATOR {
 public:
  ACCELERATOR() = default;
  explicit ACCELERATOR(std::span<const AcceleratorEntry> entries);
  void add(std::string_view keys, int id);
  struct Entry {
    std::string keys;  // portable QKeySequence text, e.g. "Alt+F4"
    int id = 0;
  };
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

class MENU : public QObject {
 public:
  explicit MENU(Window* owner = nullptr);
  // Builds the items of the template; entries with a name are registered with it.
  MENU(Window* owner, const MenuTemplate& resource);
  ~MENU() override;

  Window* OWNER() const;
  void OWNER(Window* owner);

  // Registers a command id (an item of the menu or not, e.g. a toolbar button's) with the name
  // that its command routes and the caption its item shows (an empty caption keeps the item's).
  void REGISTERITEM(int id, std::string_view name, std::string_view caption = {},
                    std::string_view description = {}, std::string_view helpContext = {});
  std::string NAMEOF(int id) const;  // "" when the id is not registered
  int IDOF(std::string_view name) const;  // 0 when no id has that name
  std::string DESCRIPTIONOF(int id) const;
  std::string HELPCONTEXTOF(int id) const;

  // Items by command id.
  bool HASITEM(int id) const;
  std::string CAPTIONOF(int id) const;  // the caption shown, with "&" and "\t..." as given
  void ENABLEITEM(int id);
  void DISABLEITEM(int id);
  bool ISENABLED(int id) const;  // FALSE when there is no such item
  void CHECKITEM(int id);
  void UNCHECKITEM(int id);
  bool ISCHECKED(int id) const;
  void DELETEITEM(int id);  // removes the item; a popup goes with its items
  // Item ids of a popup's entries in order (0 for separators); popupId 0 is the top level.
  std::vector<int> itemIds(int popupId = 0) const;

  void ACCELERATOR(std::unique_ptr<gui::ACCELERATOR> accelerator);
  gui::ACCELERATOR* ACCELERATOR() const { return accelerator_.get(); }
  // A toolbar that goes with the menu (the shell shows it when the menu is its menu).
  void TOOLBAR(gui::TOOLBAR* toolbar);
  gui::TOOLBAR* TOOLBAR() const;

  // Shows the menu as a popup for the owner at a canvas position of the owner (default: at the
  // pointer); a chosen item routes as a menu command. With one popup at the top level, that
  // popup's items are shown. The test seam may record the popup instead (test_seam.h).
  void SHOWASPOPUP(Window* owner = nullptr, const Point* at = nullptr);

  // --- used by the layer ---------------------------------------------------------------------
  // Fills a menu bar with the top-level entries.
  void attachTo(QMenuBar* bar);
  QAction* action(int id) const;
  // Runs the command of an id as if its item were chosen: the name routes from the owner
  // window; a standard edit command nobody has (UNDO, CUT, COPY, PASTE) goes to the control the
  // popup was opened for, else to the owner's focused edit control.
  void trigger(int id);
  // The control whose context menu is being shown (set by the control before SHOWASPOPUP).
  void forControl(Control* control);
  // Popups shown so far in the process (a right click shows at most one).
  static int shownCount();
  // While one lives, a popup shown without a position opens at this point of the window's
  // canvas instead of at the pointer: a popup asked for from the keyboard opens where it acts.
  class PopupPlace {
   public:
    PopupPlace(Window* window, Point at);
    ~PopupPlace();
    PopupPlace(const PopupPlace&) = delete;
    PopupPlace& operator=(const PopupPlace&) = delete;

   private:
    QPointer<Window> previousWindow_;
    Point previousAt_;
  };

 protected:
  // Reports the pointer moving onto a separator or an empty part of a popup as a highlight of
  // nothing, which Qt's hovered signal leaves out.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Registration {
    std::string name, description, helpContext;
  };
  void highlight(QAction* action);
  void build(const MenuTemplate& resource);
  void wire(QAction* action, int id);
  QPointer<Window> owner_;
  std::unique_ptr<QMenu> root_;
  std::map<int, QPointer<QAction>> actions_;
  std::map<int, Registration> names_;
  std::unique_ptr<gui::ACCELERATOR> accelerator_;
  QPointer<gui::TOOLBAR> toolbar_;
  QPointer<Control> forControl_;
  QPointer<QAction> highlighted_;  // the item last reported as highlighted
  bool highlightedNothing_ = false;
};

}  // namespace platform::gui
