#pragma once
// The abort box "Printing . . .", standing from the first printer job of a run to its last. Its
// Cancel ends the whole run: the run has no tickets left, so the printers stop at their next
// count and the print command starts no further job, and the job under way is abandoned. While it stands the user
// can reach nothing but the box, so the designer that prints is neither edited nor closed
// during the run. The auction card print command uses it as well.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>

#include <memory>

#include "platform/gui/dialog_window.h"
#include "platform/printing/printer.h"
#include "printing/print_run_context.h"

// The form: "PrintAbortDlg", modeless, owned by the designer.
class PRINTABORTDLG : public platform::gui::DIALOGWINDOW {
 public:
  explicit PRINTABORTDLG(platform::gui::Window* owner);
};

class PRINTABORT : public PRINTABORTDLG {
 public:
  PRINTABORT(PrintRunContext& run, platform::printing::PRINTER* job);
  ~PRINTABORT() override;

  // The job under way (nullptr between jobs); Cancel abandons it. While the job waits for its
  // printer to take it, or for its print server, the box says so.
  void setJob(platform::printing::PRINTER* job);
  // Waits between jobs as a job does, letting events through, at most `milliseconds` (0: the
  // pending ones), the box saying what for; FALSE once Cancel was pressed.
  bool wait(int milliseconds, platform::printing::Waiting what);
  // Cancel was pressed.
  bool cancelled() const { return cancelled_; }
  // The Cancel button is held down (its click comes with the release).
  bool cancelHeld() const;

  void BUTTONCLICK(const platform::gui::ControlEvent& event) override;
  // The box has no close box of its own; a close request (Escape) is taken as Cancel.
  void closeBoxPressed() override;
  // Cancel: no tickets left, the job abandoned, the box closed.
  void CANCEL();

 private:
  void showWaiting(platform::printing::Waiting what);

  PrintRunContext& run_;
  QPointer<platform::printing::PRINTER> job_;
  bool cancelled_ = false;
  // The wait under way, which Cancel ends; shared with the wait, which outlives a box deleted
  // under it.
  std::shared_ptr<QPointer<QEventLoop>> waitLoop_ = std::make_shared<QPointer<QEventLoop>>();
};

// Lets the abort box's Cancel through now and then while a run works (sheets drawn, seats
// written): at once the first time (the box shows, a click made while the previous job ended
// arrives), later at most every tenth of a second, so the windows repaint meanwhile.
class CancelPoll {
 public:
  void poll();

 private:
  QElapsedTimer sincePoll_;
};
