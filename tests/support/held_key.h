#pragma once
// Keys as the window system sends them: to the window that has the keyboard (the topmost modal
// window, else the focus window), which hands them to its focus widget through the
// application's event filters, each with the window system's time. A held key comes as its
// press, then repeats, then its release. A repeat is a release and a press of one time, both
// marked as repeats; or, when its press reaches Qt too late to be paired with the release, the
// two unmarked, as Qt then reports them.

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <string>

#include "platform/gui/test_seam.h"

namespace keytest {

inline QWindow* keyboardWindow() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal->windowHandle();
  return QGuiApplication::focusWindow();
}

// The window system's clock, in milliseconds.
inline quint64& clock() {
  static quint64 now = 1000000;
  return now;
}

// One key event at the clock's time, to a window (which hands it to its focus widget) or a widget.
inline void sendKeyTo(QObject* receiver, bool press, Qt::Key key, bool repeat = false) {
  if (!receiver) return;
  const char ascii = QTest::keyToAscii(key);
  QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier,
                  ascii ? QString(QLatin1Char(ascii)) : QString(), repeat);
  event.setTimestamp(clock());
  QCoreApplication::sendEvent(receiver, &event);
  QCoreApplication::processEvents();
}

// A press or release of a key by the user, some time after whatever came before.
inline void sendKey(bool press, Qt::Key key) {
  clock() += 150;
  sendKeyTo(keyboardWindow(), press, key);
}

// One repeat of a held key, 33 ms after what came before, marked or in the unmarked form; to the
// window that has the keyboard unless a receiver is given.
inline void repeatKey(Qt::Key key, bool marked, QObject* receiver = nullptr) {
  clock() += 33;
  sendKeyTo(receiver ? receiver : keyboardWindow(), false, key, marked);
  sendKeyTo(receiver ? receiver : keyboardWindow(), true, key, marked);
}

// The repeats of a key held after its press: `count` of them while `goOn` says so, every other one
// in the unmarked form.
inline void repeatHeldKey(Qt::Key key, int count, const std::function<bool()>& goOn = [] { return true; }) {
  for (int i = 0; i < count && goOn(); ++i) repeatKey(key, i % 2 == 0);
}

// What a user saw holding Return down on a push button whose press asks a question.
struct HeldReturn {
  std::string question;             // the question's text ("" when none came up)
  bool waitedThroughRepeats = false;  // still up after the repeats and the key's release
};

// Holds Return down on `button` (given the focus; its window must be shown) for `repeats` of the
// window system's repeats, then lets it up. The question the press opens is a real message box,
// which gets the repeats and the release as the window system sends them; when it still waits
// after them, `whileWaiting` runs and the user's own Return answers it with its default button.
inline HeldReturn holdReturnOn(QWidget* button, int repeats, const std::function<void()>& whileWaiting = [] {}) {
  HeldReturn seen;
  button->setFocus();
  QTimer::singleShot(0, [&] {
    QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen.question = box->text().toStdString();
    const auto up = [&box] { return box && box->isVisible(); };
    repeatHeldKey(Qt::Key_Return, repeats, up);
    if (up()) sendKey(false, Qt::Key_Return);  // the key comes up
    if (!up()) return;  // a repeat answered it (and nothing must press Return again here)
    seen.waitedThroughRepeats = true;
    whileWaiting();
    sendKey(true, Qt::Key_Return);
    sendKey(false, Qt::Key_Return);
  });
  const bool testMode = platform::gui::test::testMode();
  platform::gui::test::setTestMode(false);  // the question is shown for real
  clock() += 150;
  sendKeyTo(button->window()->windowHandle(), true, Qt::Key_Return);
  platform::gui::test::setTestMode(testMode);
  QCoreApplication::processEvents();  // the timer, when the press showed nothing
  return seen;
}

}  // namespace keytest
