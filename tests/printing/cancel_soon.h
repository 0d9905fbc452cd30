// A user who presses Cancel in the abort box "Printing . . ." as soon as a print run lets events
// through while the box stands.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace printingtest {

class CancelSoon {
 public:
  CancelSoon() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowTitle() != "Printing . . .") continue;
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
          if (b->text() == "&Cancel") {
            timer_.stop();
            b->click();
            return;
          }
      }
    });
    timer_.start(0);
  }

 private:
  QTimer timer_;
};

}  // namespace printingtest
