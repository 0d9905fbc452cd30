#include "platform/gui/status_bar.h"

#include <QLabel>
#include <QStatusBar>
#include <QTime>
#include <QTimer>

namespace platform::gui {

STATUSBAR::STATUSBAR() : bar_(new QStatusBar) {
  messageLabel_ = new QLabel(bar_);
  controlLabel_ = new QLabel(bar_);
  permanentLabel_ = new QLabel(bar_);
  clockLabel_ = new QLabel(bar_);
  bar_->addWidget(messageLabel_, 1);
  bar_->addPermanentWidget(controlLabel_);
  bar_->addPermanentWidget(permanentLabel_);
  bar_->addPermanentWidget(clockLabel_);
  clockLabel_->hide();
  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  QObject::connect(timer_, &QTimer::timeout, this, [this] { tick(); });
}

STATUSBAR::~STATUSBAR() {
  if (bar_ && !bar_->parentWidget()) delete bar_.data();
}

void STATUSBAR::PERMANENTTEXT(const std::string& text) {
  permanent_ = text;
  if (permanentLabel_) permanentLabel_->setText(QString::fromStdString(text));
}

void STATUSBAR::CONTROLTEXT(const std::string& text) {
  control_ = text;
  if (controlLabel_) controlLabel_->setText(QString::fromStdString(text));
}

void STATUSBAR::MESSAGE(const std::string& text) {
  message_ = text;
  if (messageLabel_) messageLabel_->setText(QString::fromStdString(text));
}

void STATUSBAR::TIMEDISPLAY(bool on) {
  clock_ = on;
  if (clockLabel_) clockLabel_->setVisible(on);
  if (on) {
    tick();
    timer_->start();
  } else {
    timer_->stop();
  }
}

std::string STATUSBAR::clockText() const {
  return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString();
}

void STATUSBAR::tick() {
  if (clockLabel_) clockLabel_->setText(QString::fromStdString(clockText()));
}

QStatusBar* STATUSBAR::widget() const { return bar_.data(); }

}  // namespace platform::gui
