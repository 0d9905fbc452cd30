// The multiple-document shell window: a menu bar, a toolbar, a status bar and the canvas area
// in which the child windows lie. Commands of its menu, accelerator and toolbar route the name
// registered for the command id on its menu: the shell's method of that name, else the active
// child window's, else a dialog class of that name (routeCommand).
#pragma once

#include <QImage>
#include <QPointer>
#include <memory>
#include <vector>

#include "platform/gui/menu.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/toolbar.h"
#include "platform/gui/window.h"

class QMdiArea;
class QMainWindow;

namespace platform::gui {

class HELPDISPLAY;
class ChildHost;

// Arrangements of ARRANGECHILDREN.
constexpr int ARRANGEASICONS = 0;
constexpr int ARRANGECASCADE = 1;
constexpr int ARRANGETILE = 2;

class SHELLWINDOW : public Window {
 public:
  explicit SHELLWINDOW(Window* owner = nullptr);
  ~SHELLWINDOW() override;

  // The shell takes ownership of the menu, the toolbar and the help display it is given.
  void MENU(gui::MENU* menu);
  gui::MENU* MENU() const;
  // The menu the menu bar shows: the active child's own menu, else the shell's.
  gui::MENU* SHOWNMENU() const;
  void TOOLBAR(gui::TOOLBAR* toolbar);
  gui::TOOLBAR* TOOLBAR() const;
  gui::STATUSBAR* STATUSBAR() const;  // exists from construction; hidden until enabled
  void ENABLESTATUSBAR(bool on);
  void HELPDISPLAY(gui::HELPDISPLAY* help);
  gui::HELPDISPLAY* HELPDISPLAY() const;
  void ICON(const QImage& icon);
  void ICONSM(const QImage& icon);

  // The active child window (the one last activated while the shell was inactive), or nullptr.
  Window* GETACTIVECHILD() const;
  std::vector<Window*> children() const;
  // Closes every child window through its closing path (a child may refuse).
  void CLOSEALLCHILDREN();
  void ARRANGECHILDREN(int arrangement);

  // Hook of the size handling: runs after the shell's own handling of a size change.
  void RESIZE(const ResizeEvent& event) override {}
  void MENUCOMMAND(int id) override;
  // Shows the highlighted item's registered description in the status bar's message area.
  void MENUSELECT(const MenuSelectEvent& event) override;

  // --- used by the layer ---------------------------------------------------------------------
  QMdiArea* mdiArea() const;
  QMainWindow* mainWindow() const;
  void addChild(Window* child);
  // Puts the active child's own menu (else the shell's) in the menu bar; a child that is going
  // away is passed so that its menu is not chosen.
  void showActiveMenu(const Window* leaving = nullptr);
  // After a toolbar command: the keyboard focus goes back to the active child's canvas (unless a
  // shown control on it has it), wherever the command left it.
  void focusActiveChild();

 protected:
  void onDestroy() override;

 private:
  void installAccelerators();
  QPointer<gui::MENU> menu_;
  QPointer<gui::MENU> shown_;
  QPointer<gui::TOOLBAR> toolbar_;
  std::unique_ptr<gui::STATUSBAR> statusBar_;
  QPointer<gui::HELPDISPLAY> help_;
  QPointer<QMdiArea> mdi_;
  std::vector<QPointer<Window>> children_;
};

}  // namespace platform::gui
