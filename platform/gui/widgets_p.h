// Qt widgets behind the layer's windows (private to platform/gui).
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include "platform/gui/events.h"

namespace platform::gui {

class Window;
class DIALOGWINDOW;
struct DialogTemplate;
struct DialogBaseUnits;

// Creates the controls of a template on a window's canvas (canvas height from the template).
void buildTemplateControls(Window* window, const DialogTemplate& resource, const DialogBaseUnits& units);

int windowsKeyCode(int qtKey);
int buttonBit(Qt::MouseButton b);
int buttonBits(Qt::MouseButtons b);
int modifierBits(Qt::KeyboardModifiers m);

// The client area of a window: paints through EXPOSE, reports the mouse in y-up coordinates.
class CanvasWidget : public QWidget {
 public:
  CanvasWidget(Window* window, QWidget* parent);
  QPointer<Window> window;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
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
  void resizeEvent(QResizeEvent* e) override;
};

class ChildHost : public QMdiSubWindow {
 public:
  ChildHost(Window* window);
  QPointer<Window> window;

 protected:
  void closeEvent(QCloseEvent* e) override;
};

class ShellHost : public QMainWindow {
 public:
  explicit ShellHost(Window* window);
  QPointer<Window> window;

 protected:
  void closeEvent(QCloseEvent* e) override;
};

}  // namespace platform::gui
