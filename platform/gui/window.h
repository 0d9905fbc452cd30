// Base of every window of the layer: shell, child (data) windows, dialogs. A Window is a
// QObject (so members can hold it in a QPointer) owned by its owner window; its Qt widgets are
// built by the subclass. Geometry is in pixels, origin at the bottom left, y up: a window's
// ORIGIN and SIZE are its outer box in the owner's canvas, CANVASAREA its client area.
//
// Lifetime: DESTROY() hides the window and deletes its widgets later; child windows and
// modeless dialogs (deleteOnDestroy) then also delete their Window object later, so a window
// may destroy itself from its own constructor or handlers and the caller may still call it
// until control returns to the message loop. Calls on a destroyed window do nothing.
#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/dispatch.h"
#include "platform/gui/drawing.h"
#include "platform/gui/events.h"
#include "platform/gui/geometry.h"

class QCursor;
class QTimer;
class QWidget;

namespace platform::gdi {
class Surface;
}

namespace platform::gui {

class Control;
class MENU;

// Show states of SHOW.
constexpr int SHOWNORMAL = 1;
constexpr int SHOWMINIMIZED = 2;
constexpr int SHOWMAXIMIZED = 3;
constexpr int SHOWINACTIVE = 4;

// Predefined pointers of POINTER.
constexpr int POINTERARROW = 0;
constexpr int POINTERIBEAM = 1;
constexpr int POINTERHOURGLASS = 2;  // the busy pointer
constexpr int POINTERFOURARROW = 3;  // move
constexpr int POINTERCROSSHAIRS = 4;
constexpr int POINTERUPARROW = 5;
constexpr int POINTERSTANDARD = 6;   // the normal arrow

class Window : public QObject, public Dispatcher {
 public:
  explicit Window(Window* owner = nullptr);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Window* OWNER() const;
  // The outer widget (frame) and the client-area widget; nullptr when none or destroyed.
  QWidget* widget() const;
  QWidget* canvas() const;
  bool isDestroyed() const { return destroyed_; }

  std::string CAPTION() const;
  void CAPTION(const std::string& caption);

  // Shows the window. Dialogs override it: a modal dialog returns its result.
  virtual int SHOW(int showState = SHOWNORMAL);
  void HIDE();
  bool ISVISIBLE() const;
  // Closes the window as the user would: QUERYCLOSE may refuse; CLOSE runs, then DESTROY.
  // Ending a window that is already closing or destroyed does nothing.
  virtual void ENDWINDOW();
  // Destroys the window without asking (no QUERYCLOSE, no CLOSE).
  void DESTROY();

  Point ORIGIN() const;
  void ORIGIN(Point origin);
  Dimension SIZE() const;
  void SIZE(Dimension size);
  virtual BoundingBox CANVASAREA() const;  // origin (0, 0), size of the client area

  void REPAINT();
  void REPAINTBOUNDINGBOX(const BoundingBox& box);
  // Draws a drawing object: at once inside EXPOSE, else as a repaint of its box.
  void DRAW(const DrawingObject& object);
  // The pen for objects without a pen of their own.
  void PEN(const gui::PEN& pen) { pen_ = pen; }
  gui::PEN PEN() const { return pen_; }
  // The window's current font (a font object in points or screen pixels) and the size of a text
  // in it on the screen (96 dpi), width and height in pixels.
  void FONT(const QFont& font) { font_ = font; }
  QFont FONT() const { return font_; }
  Dimension SIZETEXT(const std::string& text) const;
  // The canvas's device context while EXPOSE runs (y-up, see platform/gdi/surface.h); nullptr
  // outside it.
  gdi::Surface* SURFACE() const { return exposeSurface_; }
  void SETFOCUS();
  // The keyboard focus as the window's top-level window holds it, whether or not the window
  // system has made that window the active one: whether the canvas or a control on it has it;
  // and the canvas taking it, unless the canvas or a shown, enabled control on it has it.
  bool canvasHasFocus() const;
  void focusCanvas();

  void POINTER(int predefined);
  void POINTER(const QCursor& cursor);
  int POINTER() const { return pointer_; }

  // Popup menu shown on a right click in the canvas (nullptr for none).
  void CONTEXTMENU(MENU* menu);
  MENU* CONTEXTMENU() const;
  // A request for the context menu from the keyboard (Menu key, Shift+F10) with the pointer's
  // canvas position when it is over the canvas: answered as a right press and release at
  // keyboardMenuPoint, so the press handler makes and sets up its popup as for the mouse, which
  // opens at that point; the attached context menu shows when the press showed no popup.
  void keyboardContextMenu(std::optional<Point> pointer);

  // Keeps the window above all others, without moving it.
  void TOPMOST(bool on);
  bool TOPMOST() const;

  // A timer that calls TIMER() after the interval (seconds); oneTime FALSE repeats.
  void REGISTERTIMER(int seconds, bool oneTime = true);
  void UNREGISTERTIMER();

  // Controls placed on the window, in creation order.
  Control* CONTROL(int id) const;
  Control* CONTROLBYNAME(std::string_view name) const;
  std::vector<Control*> controls() const;

  // --- events, overridden by window classes --------------------------------------------------
  virtual void EXPOSE(ExposeEvent& event) {}
  virtual bool QUERYCLOSE() { return true; }
  virtual void CLOSE() {}
  virtual void ACTIVATE() {}
  virtual void DEACTIVATE() {}
  virtual void RESIZE(const ResizeEvent& event) {}
  virtual void MOUSEBUTTONDOWN(const MouseEvent& event) {}
  virtual void MOUSEBUTTONUP(const MouseEvent& event) {}
  virtual void MOUSEBUTTONDOUBLECLICK(const MouseEvent& event) {}
  virtual void MOUSEDRAG(const MouseEvent& event) {}  // moves with a button held
  virtual void MOUSEMOVE(const MouseEvent& event) {}  // moves without a button
  virtual bool KEYDOWN(const KeyEvent& event) { return false; }  // TRUE when handled
  // A button was clicked (push, radio, check): runs the method named after the button's
  // label, when the window has one.
  virtual void BUTTONCLICK(const ControlEvent& event);
  virtual void EDITCHANGE(const ControlEvent& event) {}
  virtual void EDITFOCUSCHANGE(const FocusEvent& event) {}
  virtual void LISTBOXSELECT(const ControlEvent& event) {}
  virtual void LISTBOXCLICK(const ControlEvent& event) {}
  virtual void COMBOBOXDROPDOWN(const ControlEvent& event) {}
  virtual void COMBOBOXCLOSEUP(const ControlEvent& event) {}
  virtual void VERTICALSPIN(const ControlEvent& event) {}
  virtual void HORIZONTALSPIN(const ControlEvent& event) {}
  virtual void LISTVIEWSELECT(const ControlEvent& event) {}
  virtual void MENUSELECT(const MenuSelectEvent& event) {}
  virtual void TIMER() {}
  // A command id from a menu, accelerator or toolbar of this window. Nothing happens here: menu
  // items route their names themselves (see routeCommand), and the shell window overrides this
  // for its accelerators and toolbar, passing the id to the menu shown.
  virtual void MENUCOMMAND(int id);

  // --- used by the layer ---------------------------------------------------------------------
  // Close request from the window system (close box, Alt+F4): TRUE when it may close.
  bool handleCloseRequest();
  // The surface of the EXPOSE under way (nullptr outside it).
  void setExposeSurface(gdi::Surface* surface) { exposeSurface_ = surface; }
  // Runs EXPOSE for the whole canvas on a surface of the caller's (a recording, an image): the
  // surface is made y-up at the canvas height first. Nothing happens once destroyed.
  void paintOn(gdi::Surface& surface);
  // Runs EXPOSE for the whole canvas on a printer page (y-up in printer pixels, as a printer
  // job's HANDLE gives it): the canvas as the screen shows it, one canvas pixel to a 96th of an
  // inch, its top-left corner at the top-left corner of the printable area. The page's mapping
  // is given back afterwards.
  void paintOnPage(gdi::Surface& page);
  void addControl(Control* control);
  void removeControl(Control* control);
  int canvasHeight() const;

 protected:
  // Subclasses build their widgets and hand them over: outer is the frame (may equal canvas).
  void setWidgets(QWidget* outer, QWidget* canvas);
  void setDeleteOnDestroy(bool on) { deleteOnDestroy_ = on; }
  // Called after the widgets are gone from view, before they are deleted.
  virtual void onDestroy() {}
  // The canvas point a keyboard request for the context menu stands for: the pointer when it is
  // over the shown part of the canvas, else the free place (no shown control on it) nearest the
  // middle of that part.
  virtual Point keyboardMenuPoint(std::optional<Point> pointer) const;
  // The part of the canvas that is shown (all of it when it is not in view).
  BoundingBox shownCanvasArea() const;

 private:
  // Runs EXPOSE on a surface already set up for the canvas of that height.
  void exposeOn(gdi::Surface& surface, int height);
  QPointer<Window> owner_;
  QPointer<QWidget> outer_;
  QPointer<QWidget> canvas_;
  QPointer<MENU> contextMenu_;
  QPointer<QTimer> timer_;
  std::vector<QPointer<Control>> controls_;
  gui::PEN pen_;
  QFont font_;
  gdi::Surface* exposeSurface_ = nullptr;
  int pointer_ = POINTERARROW;
  bool destroyed_ = false;
  bool closing_ = false;
  bool deleteOnDestroy_ = false;
  bool topmost_ = false;
};

}  // namespace platform::gui
