#pragma once
// The wait the user meets while the program looks at its print server for printers (before a job
// is set up, and before the printer setup opens). For a moment the windows repaint and what the
// user does waits. Once the look shows that it waits for the server (the server has been silent for
// a second, print_server.h), a box says so, as a run's "Printing . . ." box does: "Waiting for the
// server . ." with a Cancel button. The box is then the only window that takes input, the others
// going on meanwhile; its Cancel, or Escape, ends the wait at once.

#include <QPointer>

#include <memory>
#include <string>

#include "platform/gui/dialog_window.h"
#include "platform/printing/print_server.h"

namespace platform::printing {

class LookWait {
 public:
  // The box's title is `caption`.
  explicit LookWait(std::string caption);
  ~LookWait();
  LookWait(const LookWait&) = delete;
  LookWait& operator=(const LookWait&) = delete;

  // The look's wait (QueueWait): lets events through for at most `milliseconds` (0: those pending),
  // the box showing once `what` is the server. FALSE once the user cancelled.
  bool wait(int milliseconds, Waiting what);
  // The user cancelled the look.
  bool cancelled() const;

  struct State;

 private:
  std::string caption_;
  // Shared with the box, whose Cancel may come while the look waits.
  std::shared_ptr<State> state_;
  QPointer<gui::DIALOGWINDOW> box_;  // once shown
};

}  // namespace platform::printing
