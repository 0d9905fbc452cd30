// The shell's status bar: a message area, the control text region, the permanent text region
// and a clock (24-hour "HH:MM:SS").
#pragma once

#include <QObject>
#include <QPointer>
#include <string>

class QLabel;
class QStatusBar;
class QTimer;

namespace platform::gui {

class STATUSBAR : public QObject {
 public:
  STATUSBAR();
  ~STATUSBAR() override;

  void PERMANENTTEXT(const std::string& text);
  std::string PERMANENTTEXT() const { return permanent_; }
  void CONTROLTEXT(const std::string& text);
  std::string CONTROLTEXT() const { return control_; }
  void MESSAGE(const std::string& text);
  std::string MESSAGE() const { return message_; }
  void TIMEDISPLAY(bool on);
  bool TIMEDISPLAY() const { return clock_; }
  std::string clockText() const;  // what the clock shows now

  QStatusBar* widget() const;

 private:
  void tick();
  QPointer<QStatusBar> bar_;
  QPointer<QLabel> messageLabel_, controlLabel_, permanentLabel_, clockLabel_;
  QPointer<QTimer> timer_;
  std::string permanent_, control_, message_;
  bool clock_ = false;
};

}  // namespace platform::gui
