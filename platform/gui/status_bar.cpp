#include "platform/gui/status_bar.h"

#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <algorithm>

namespace platform::gui {
namespace {

// A text of the bar: it asks for the room its whole text needs but makes do with less, cut at
// its end, so that no text makes the bar, and with it the shell, any wider. A short text that
// should stay whole (the element position beside the long mode texts) keeps its room up to a
// third of the bar, so the long text beside it is the one cut.
class StatusText : public QLabel {
 public:
  StatusText(QWidget* parent, bool keepWhole) : QLabel(parent), keepWhole_(keepWhole) {}
  QSize minimumSizeHint() const override {
    int width = 0;
    if (keepWhole_ && parentWidget()) width = std::min(sizeHint().width(), parentWidget()->width() / 3);
    return QSize(width, QLabel::minimumSizeHint().height());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
  }

 private:
  bool keepWhole_;
};

}  // namespace

STATUSBAR::STATUSBAR() : bar_(new QStatusBar) {
  messageLabel_ = new StatusText(bar_, false);
  controlLabel_ = new StatusText(bar_, true);
  permanentLabel_ = new StatusText(bar_, false);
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
