// Child windows of a shell (MDI children) and subforms placed inside another window. The
// canvas is the client area: controls sit on it, EXPOSE paints it, mouse events arrive in its
// coordinates (origin bottom left, y up). A child window deletes itself after DESTROY.
#pragma once

#include <QPointer>

#include "platform/gui/templates.h"
#include "platform/gui/window.h"

class QColor;

namespace platform::gui {

class MENU;

class DATAWINDOW : public Window {
 public:
  // With a shell window as owner the window is an MDI child of it; with any other owner it is
  // a borderless child placed on the owner's canvas (a subform). The optional form gives the
  // initial size (dialog units of its font) and the controls to create.
  explicit DATAWINDOW(Window* owner, const DialogTemplate* form = nullptr);
  ~DATAWINDOW() override;

  int SHOW(int showState = SHOWNORMAL) override;  // an MDI child also becomes the active child
  void MAXIMIZEBOX(bool on);
  void BORDER(bool on);
  void BACKGROUND(const QColor& colour);
  // The canvas on which controls sit and painting happens. By default it is the client area;
  // a canvas size larger than the client area makes it scrollable (scroll bars appear as
  // needed, each taking kScrollBarSize from the client area). The y-up origin is the canvas's
  // lower-left corner; the view starts at the canvas's top left.
  void CANVASSIZE(Dimension size);
  Dimension CANVASSIZE() const;
  // The client area: the visible part of the canvas, without frame, caption and scroll bars.
  BoundingBox CANVASAREA() const override;
  bool hasHorizontalScrollBar() const;
  bool hasVerticalScrollBar() const;

  // Hook of the shell's size handling; nothing by default.
  virtual void UPDATEACTIVEOBJECT() {}

  // The window's own main menu (the window takes ownership; nullptr for none). While the window
  // is its shell's active child the shell's menu bar and accelerators are this menu's, and the
  // shell's own menu comes back when another child or none is active. A command of the menu
  // runs the window's method of its name, else the shell's.
  void setOwnMenu(gui::MENU* menu);
  gui::MENU* ownMenu() const;

 protected:
  void onDestroy() override;

 private:
  bool mdi_ = false;
  QPointer<gui::MENU> menu_;
};

// The designers' base: a data window (in-place objects are not supported on this platform).
using OLEDATAWINDOW = DATAWINDOW;

}  // namespace platform::gui
