/*
 * Shows the start-up splash dialog from its resource, keeps it on top and closes it on a timer.
 * SHOW marks it topmost and installs an application-wide event filter that raises it whenever
 * another top-level window is shown. It then dispatches waiting events and pauses so the splash
 * paints before start-up continues. TIMER removes the filter and destroys the window.
 */
#include "shell/splashscreen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>

#include "platform/gui/application.h"
#include "resources/templates.h"

using namespace platform::gui;

namespace {

class KeepAbove : public QObject {
 public:
  explicit KeepAbove(QWidget* splash) : splash_(splash) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && splash_ && watched != splash_ && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow())
      splash_->raise();
    // Returning false lets the Show event still reach the window it was meant for.
    return false;
  }

 private:
  QPointer<QWidget> splash_;
};

}  // namespace

SPLASHSCREEN::SPLASHSCREEN(Window* owner) : DIALOGWINDOW(owner, *resources::findDialog("SplashScreen"), false) {
  // The window draws no caption, but task bars and window lists show its title.
  CAPTION("Admitron");
}

SPLASHSCREEN::~SPLASHSCREEN() { delete keepAbove_; }

int SPLASHSCREEN::SHOW(int showState) {
  DIALOGWINDOW::SHOW(showState);
  TOPMOST(true);
  if (!keepAbove_ && widget() && QCoreApplication::instance()) {
    // The filter is created only once and watches every object of the application.
    keepAbove_ = new KeepAbove(widget());
    QCoreApplication::instance()->installEventFilter(keepAbove_);
  }
  REGISTERTIMER(3, true);
  // Let the splash paint before start-up goes on.
  APPLICATION::DISPATCHWAITING();
  QThread::msleep(100);
  return 0;
}

void SPLASHSCREEN::TIMER() {
  // Deleting through the QPointer nulls it, so the destructor's later delete does nothing.
  delete keepAbove_;
  DESTROY();
}
