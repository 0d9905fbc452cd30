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
#include <utility>
#include <vector>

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
inline void deliverKey(QObject* receiver, bool press, Qt::Key key, bool repeat = false, quint64 at = clock()) {
  if (!receiver) return;
  const char ascii = QTest::keyToAscii(key);
  QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier,
                  ascii ? QString(QLatin1Char(ascii)) : QString(), repeat);
  event.setTimestamp(at);
  QCoreApplication::sendEvent(receiver, &event);
}

// The same, and what it set going.
inline void sendKeyTo(QObject* receiver, bool press, Qt::Key key, bool repeat = false) {
  if (!receiver) return;
  deliverKey(receiver, press, key, repeat);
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

// A key held down on a busy machine, where Qt reports every repeat of the window system as an
// unmarked release and press of one time: the press, `repeats` such pairs, then the release. Each
// event comes at a turn of its own of whichever event loop runs then (a modal window's, a print
// run's). The press goes to `target`, given the focus; a release to the window that has the
// keyboard at its turn, and the press paired with it to the same window, which the program never
// gets when that window no longer stands by then (Qt drops a key for a window hidden or blocked by
// a modal window since). With `opened`, the pairs that come once the press's window no longer has
// the keyboard wait until `opened` gives the window the key opened, standing: the window system
// goes on repeating while the program is busy, and its repeats reach that window once it stands.
// At the turn after the release, `afterwards` runs (to look at that window, and close it).
class BusyHold {
 public:
  BusyHold(QWidget* target, Qt::Key key, int repeats, std::function<QWidget*()> opened = {},
           std::function<void()> afterwards = {})
      : key_(key), opened_(std::move(opened)), afterwards_(std::move(afterwards)) {
    target->setFocus();
    pressedIn_ = target->window()->windowHandle();
    clock() += 150;
    events_.push_back({true, clock(), false});
    for (int i = 0; i < repeats; ++i) {
      clock() += 33;
      events_.push_back({false, clock(), false});
      events_.push_back({true, clock(), true});
    }
    clock() += 33;
    events_.push_back({false, clock(), false});
    nextTurn();
  }

  // The release sent, and what runs after it done.
  bool done() const { return ended_; }
  // Sends what is left of the hold at once, waiting for no window.
  void finish() {
    opened_ = {};
    while (!ended_) turn();
  }

 private:
  struct Event {
    bool press;
    quint64 at;
    bool paired;  // the press of a repeat, to the window of the release before it
  };

  static bool stands(QWindow* window) {
    const QWidget* modal = QApplication::activeModalWidget();
    return window != nullptr && window->isVisible() && (modal == nullptr || modal->windowHandle() == window);
  }
  void nextTurn() { QTimer::singleShot(0, &turns_, [this] { turn(); }); }
  void turn() {
    if (ended_) return;
    if (next_ == events_.size()) {
      ended_ = true;
      if (afterwards_) afterwards_();
      return;
    }
    const Event e = events_[next_];
    if (opened_ && next_ > 0 && !e.paired && keyboardWindow() != pressedIn_) {
      if (QWidget* w = opened_(); !w || !w->isVisible()) return nextTurn();
      opened_ = {};
    }
    QWindow* to = next_ == 0 ? pressedIn_.data() : e.paired ? sentTo_.data() : keyboardWindow();
    ++next_;
    sentTo_ = to;
    nextTurn();  // in the loop that runs next, whichever this event starts or ends
    if (!e.paired || stands(to)) deliverKey(to, e.press, key_, false, e.at);
  }

  Qt::Key key_;
  std::function<QWidget*()> opened_;
  std::function<void()> afterwards_;
  QPointer<QWindow> pressedIn_, sentTo_;
  std::vector<Event> events_;
  std::size_t next_ = 0;
  bool ended_ = false;
  QObject turns_;  // the turns to come go with the hold
};

}  // namespace keytest
