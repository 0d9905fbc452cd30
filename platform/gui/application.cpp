/*
 * Sets up and runs the Qt application behind the window layer. An APPLICATION creates a
 * QApplication only when none exists, installs the fixed-metrics style and dialog font, records
 * itself as the current instance and sends runtime errors to a message box. EXEC runs the Qt loop
 * unless QUIT came first; QUIT ends a running loop or makes the next EXEC return at once, and
 * closing the main shell calls QUIT. Destruction deletes the owned child windows and pending
 * deferred deletes while an owned QApplication still exists.
 */
#include "platform/gui/application.h"

#include <QApplication>
#include <QEvent>
#include <QProxyStyle>
#include <QStyleFactory>

#include "platform/gui/message_box.h"
#include "platform/gui/metrics.h"
#include "platform/gui/shell_window.h"
#include "platform/runtime/errors.h"

namespace platform::gui {
namespace {

APPLICATION* current = nullptr;
// QApplication keeps references to argc and argv, so these live in static storage to outlive it.
int fakeArgc = 1;
char fakeName[] = "admitron";
char* fakeArgv[] = {fakeName, nullptr};

}  // namespace

namespace {

// Fusion with the layer's fixed metrics, so controls measure the same on every desktop.
class FixedMetricsStyle : public QProxyStyle {
 public:
  FixedMetricsStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  // Scroll bars, check and radio indicators and label spacing get fixed sizes, and every other
  // metric comes from Fusion.
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    switch (metric) {
      case PM_ScrollBarExtent: return kScrollBarSize;
      case PM_IndicatorWidth:
      case PM_IndicatorHeight:
      case PM_ExclusiveIndicatorWidth:
      case PM_ExclusiveIndicatorHeight: return kIndicatorSize;
      case PM_CheckBoxLabelSpacing:
      case PM_RadioButtonLabelSpacing: return kIndicatorSpacing;
      default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
};

}  // namespace

void applyFixedMetrics() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return;
  // The style is installed only once, but the application font is set on every call.
  if (!dynamic_cast<FixedMetricsStyle*>(QApplication::style())) QApplication::setStyle(new FixedMetricsStyle);
  app->setFont(dialogFont("MS Shell Dlg", 8));
}

APPLICATION::APPLICATION(int& argc, char** argv) : Window(nullptr) {
  // An existing Qt application is reused and not owned, so it survives this object.
  if (!QCoreApplication::instance()) ownedApp_ = std::make_unique<QApplication>(argc, argv);
  setUp();
}

APPLICATION::APPLICATION() : Window(nullptr) {
  if (!QCoreApplication::instance()) ownedApp_ = std::make_unique<QApplication>(fakeArgc, fakeArgv);
  setUp();
}

APPLICATION::~APPLICATION() {
  // Only the current instance clears the pointer and the error hook.
  if (current == this) {
    current = nullptr;
    platform::setErrorHook({});
  }
  // The windows owned by the application go before the Qt application does.
  const QObjectList owned = children();
  for (QObject* child : owned) delete child;
  // Objects queued with deleteLater are destroyed now, before the owned QApplication goes.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void APPLICATION::setUp() {
  current = this;
  applyFixedMetrics();
  // The shell's closing ends the loop, not the last window (a splash may still be up).
  QApplication::setQuitOnLastWindowClosed(false);
  // Unhandled runtime errors reach the user in a message box.
  platform::setErrorHook([](const platform::ErrorInfo& e) {
    std::string text = e.text;
    // The file name is appended only when the text does not already contain it.
    if (!e.fileName.empty() && text.find(e.fileName) == std::string::npos) text += "\n" + e.fileName;
    messageBox(nullptr, e.title.empty() ? std::string("Error") : e.title, text, BOXOK + BOXICONSTOP);
  });
}

APPLICATION* APPLICATION::instance() { return current; }

int APPLICATION::EXEC() {
  // A QUIT that came before EXEC makes it return without entering the loop.
  if (quitRequested_) return 0;
  looping_ = true;
  QApplication::exec();
  looping_ = false;
  return 0;
}

void APPLICATION::QUIT() {
  quitRequested_ = true;
  // Outside the loop only the flag is set, and EXEC checks it.
  if (looping_) QCoreApplication::exit(0);
}

void APPLICATION::DISPATCHWAITING() {
  // Posted events are sent first, then all other pending events are handled, without waiting for
  // new ones.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void APPLICATION::mainShell(SHELLWINDOW* shell) { shell_ = shell; }
SHELLWINDOW* APPLICATION::mainShell() const { return shell_.data(); }

void APPLICATION::shellClosed(SHELLWINDOW* shell) {
  // Only the main shell's closing ends the application.
  if (shell == shell_) QUIT();
}

}  // namespace platform::gui
