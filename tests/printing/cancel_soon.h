// Users of the abort box "Printing . . .": one who presses Cancel as soon as a print run lets
// events through while the box stands, and one who waits for a moment of the run and then
// clicks Cancel with the mouse (or presses Escape) as a hand does, the press and the release
// reaching the program at different turns of its events.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace printingtest {

// The abort box standing now, and its Cancel button.
inline QWidget* abortBox() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == "Printing . . .") return w;
  return nullptr;
}
// The abort box says that: that the run waits for the printer to take its next sheet, unless told
// otherwise.
inline bool abortBoxSaysWaiting(const QString& text = "Waiting for the printer . .") {
  QWidget* box = abortBox();
  if (box == nullptr) return false;
  for (QLabel* label : box->findChildren<QLabel*>())
    if (label->text() == text) return true;
  return false;
}
inline QAbstractButton* cancelButton(QWidget* box) {
  if (box == nullptr) return nullptr;
  for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
    if (b->text() == "&Cancel") return b;
  return nullptr;
}

class CancelSoon {
 public:
  CancelSoon() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QAbstractButton* b = cancelButton(abortBox())) {
        timer_.stop();
        b->click();
      }
    });
    timer_.start(0);
  }

 private:
  QTimer timer_;
};

class CancelLater {
 public:
  enum class How { Mouse, Escape };
  // Cancels once `when` holds (at once without it).
  explicit CancelLater(std::function<bool()> when = {}, How how = How::Mouse) : when_(std::move(when)), how_(how) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start(0);
  }
  // The abort boxes seen while the run went on (one box stands for a whole run).
  int boxesSeen() const { return boxes_; }
  bool done() const { return released_; }

 private:
  void tick() {
    QWidget* box = abortBox();
    if (box != nullptr && box != last_.data()) {
      ++boxes_;
      last_ = box;
    }
    if (released_ || box == nullptr) return;
    QAbstractButton* button = cancelButton(box);
    if (!pressed_) {
      if (when_ && !when_()) return;
      if (how_ == How::Escape) {
        QTest::keyClick(box, Qt::Key_Escape);
        released_ = true;
        return;
      }
      QTest::mousePress(button, Qt::LeftButton);
      pressed_ = true;
      return;
    }
    // The release lands on the Cancel button standing now, where the mouse is.
    QTest::mouseRelease(button, Qt::LeftButton);
    released_ = true;
  }

  std::function<bool()> when_;
  How how_;
  QTimer timer_;
  QPointer<QWidget> last_;
  int boxes_ = 0;
  bool pressed_ = false, released_ = false;
};

}  // namespace printingtest
