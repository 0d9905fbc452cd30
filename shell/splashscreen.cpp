#include "shell/splashscreen.h"

#include <QCoreApplication>
#include <QThread>

#include "resources/templates.h"

using namespace platform::gui;

SPLASHSCREEN::SPLASHSCREEN(Window* owner) : DIALOGWINDOW(owner, *resources::findDialog("SplashScreen"), false) {
  CAPTION("Dialog Caption");
}

int SPLASHSCREEN::SHOW(int showState) {
  DIALOGWINDOW::SHOW(showState);
  TOPMOST(true);
  REGISTERTIMER(3, true);
  // Let the splash paint before start-up goes on.
  QCoreApplication::processEvents();
  QThread::msleep(100);
  return 0;
}

void SPLASHSCREEN::TIMER() { DESTROY(); }
