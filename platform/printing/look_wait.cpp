#include "platform/printing/look_wait.h"

#include <QDialog>
#include <QEventLoop>

#include <utility>

#include "platform/gui/control.h"
#include "platform/gui/templates.h"
#include "platform/printing/printer.h"

namespace platform::printing {

struct LookWait::State {
  bool cancelled = false;
  QPointer<QEventLoop> loop;  // the wait under way, which Cancel ends
};

namespace {

using gui::ControlKind;

// Laid out as a run's box: its words, and Cancel beside them.
constexpr gui::ControlTemplate kLookWaitControls[] = {
    {100, ControlKind::FixedText, "FIXEDTEXT1", "Waiting for the server . .", 10, 12, 77, 12},
    {101, ControlKind::PushButton, "PUSHBUTTON1", "&Cancel", 99, 11, 53, 13},
};
constexpr gui::DialogTemplate kLookWaitDlg{"LookWaitDlg", "", 0, 0, 166, 36, "MS Sans Serif", 8,
                                           gui::DialogFrame::Modal, true, kLookWaitControls};

// The box: modeless, but the only window that takes input while it stands. Cancel, or Escape (its
// close request), ends the look.
class Box : public gui::DIALOGWINDOW {
 public:
  Box(const std::string& caption, std::shared_ptr<LookWait::State> state)
      : DIALOGWINDOW(nullptr, kLookWaitDlg, false), state_(std::move(state)) {
    CAPTION(caption);
    if (auto* frame = qobject_cast<QDialog*>(widget())) {
      frame->setWindowModality(Qt::ApplicationModal);
      frame->setWindowFlag(Qt::WindowCloseButtonHint, false);
      frame->setWindowFlag(Qt::WindowSystemMenuHint, false);
    }
  }
  void BUTTONCLICK(const gui::ControlEvent& event) override {
    DIALOGWINDOW::BUTTONCLICK(event);
    if (event.NAME() == "PUSHBUTTON1") cancel();
  }
  void closeBoxPressed() override { cancel(); }

 private:
  void cancel() {
    if (isEnded()) return;
    state_->cancelled = true;
    if (state_->loop) state_->loop->quit();
    ENDDIALOG(0);
  }
  std::shared_ptr<LookWait::State> state_;
};

}  // namespace

LookWait::LookWait(std::string caption) : caption_(std::move(caption)), state_(std::make_shared<State>()) {}

LookWait::~LookWait() {
  if (box_) box_->DESTROY();
}

bool LookWait::cancelled() const { return state_->cancelled; }

bool LookWait::wait(int milliseconds, Waiting what) {
  if (state_->cancelled) return false;
  if (what == Waiting::ForServer && !box_) {
    box_ = new Box(caption_, state_);
    box_->SHOW();
  }
  // Until the box stands, what the user does waits for the look's end.
  letEventsThrough(milliseconds, state_->loop, box_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  return !state_->cancelled;
}

}  // namespace platform::printing
