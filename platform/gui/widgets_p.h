// Qt widgets behind the layer's windows (private to platform/gui).
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include "platform/gdi/painter_surface.h"
#include "platform/gui/events.h"

class QKeyEvent;

namespace platform::gui {

class Window;
class DIALOGWINDOW;
struct DialogTemplate;
struct DialogBaseUnits;

// Creates the controls of a template on a window's canvas (canvas height from the template).
void buildTemplateControls(Window* window, const DialogTemplate& resource, const DialogBaseUnits& units);

// The y-up surface of a canvas or control of the given size, at the layer's fixed 96 dpi.
gdi::PainterSurface canvasSurface(QPainter& painter, QSize size);
// The top-level window that a dialog or message box of an owner stands on: the owner's own
// window when it is shown, else the window the user is working in (a modal dialog, the active
// window, the main shell); nullptr when none is shown, and the box stands mid-screen.
QWidget* anchorWindow(const Window* owner);
// The top-left corner that keeps a top-level window of that size on the screen of the anchor
// (the primary screen without one), moved as little as possible.
QPoint keepOnScreen(QPoint topLeft, QSize size, const QWidget* anchor);
// The top-left corner that centres a top-level window of that size on the anchor, or on the
// screen without one, kept on the screen.
QPoint centreOn(const QWidget* anchor, QSize size);

// Return or Enter (the keypad's); held down, the window system repeats it.
bool isReturnKey(const QKeyEvent* e);
bool isHeldReturn(const QKeyEvent* e);

int windowsKeyCode(int qtKey);
int buttonBit(Qt::MouseButton b);
int buttonBits(Qt::MouseButtons b);
int modifierBits(Qt::KeyboardModifiers m);

// The client area of a window: paints through EXPOSE, reports the mouse in y-up coordinates.
class CanvasWidget : public QWidget {
 public:
  CanvasWidget(Window* window, QWidget* parent);
  QPointer<Window> window;
  // The canvas of a child window keeps Tab and Shift+Tab to itself and the controls on it.
  void tabRound(bool on) { tabRound_ = on; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool focusNextPrevChild(bool next) override;

 private:
  int popupsAtRightPress_ = -1;
  bool tabRound_ = false;
};

MouseEvent makeMouseEvent(const QMouseEvent* e, int canvasHeight);

class DialogHost : public QDialog {
 public:
  DialogHost(DIALOGWINDOW* dialog, QWidget* parent, Qt::WindowFlags flags);
  QPointer<DIALOGWINDOW> dialog;
  QPointer<QWidget> canvas;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
};

class ChildHost : public QMdiSubWindow {
 public:
  ChildHost(Window* window);
  QPointer<Window> window;
  void activate();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
};

// The frame of a child window drawn by the layer, so that its metrics are the same everywhere:
// a border, a caption bar with a close button, and a scroll area holding the canvas.
class ChildFrameWidget : public QWidget {
 public:
  ChildFrameWidget(ChildHost* host, QWidget* canvas);
  QScrollArea* scrollArea() const { return scroll_; }
  QWidget* canvas() const { return canvas_; }
  // The canvas size; an empty size makes the canvas follow the client area.
  void setCanvasSize(QSize size);
  QSize canvasSize() const { return fixedCanvas_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void layoutChildren();
  ChildHost* host_;
  QScrollArea* scroll_;
  QWidget* canvas_;
  QWidget* closeButton_;
  QSize fixedCanvas_;
  QPoint dragStart_;
  bool dragging_ = false;
};

class ShellHost : public QMainWindow {
 public:
  explicit ShellHost(Window* window);
  QPointer<Window> window;
  // None: a right press or a keyboard request for a context menu on the menu bar or the toolbar
  // offers nothing. Whether the toolbar shows is the program's alone to say.
  QMenu* createPopupMenu() override { return nullptr; }

 protected:
  void closeEvent(QCloseEvent* e) override;
};

}  // namespace platform::gui
