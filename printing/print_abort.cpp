/*
 * Runs the abort box of a print run and throttles event polling while the run works. The
 * constructor makes the box application modal without close or system-menu hints, then attaches
 * the first job. setJob moves the job's waiting callback to the box so the text follows the
 * current job. CANCEL clears the run's tickets, aborts the job, ends any wait under way and closes
 * the box. CancelPoll lets events through at most every 100 ms.
 */
#include "printing/print_abort.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>

#include "platform/gui/control.h"
#include "platform/printing/printer.h"
#include "printing/print_templates.h"

using namespace platform::gui;
using platform::printing::Waiting;

PRINTABORTDLG::PRINTABORTDLG(Window* owner) : DIALOGWINDOW(owner, printing::kPrintAbortDlg, false) {
  CAPTION("Printing . . .");
}

PRINTABORT::PRINTABORT(PrintRunContext& run, platform::printing::PRINTER* job)
    : PRINTABORTDLG(run.designer()), run_(run) {
  // Shown without waiting, but the only window that takes input while the run goes on.
  if (auto* frame = qobject_cast<QDialog*>(widget())) {
    frame->setWindowModality(Qt::ApplicationModal);
    frame->setWindowFlag(Qt::WindowCloseButtonHint, false);
    frame->setWindowFlag(Qt::WindowSystemMenuHint, false);
  }
  setJob(job);
}

PRINTABORT::~PRINTABORT() {
  // The callback captures this, so it is cleared before the box goes; a job that outlives the box
  // then no longer writes to it.
  if (job_ != nullptr) job_->onWaitingForPrinter({});
}

void PRINTABORT::setJob(platform::printing::PRINTER* job) {
  // A job being replaced loses its callback; passing the same job again only re-registers it.
  if (job_ != nullptr && job_ != job) job_->onWaitingForPrinter({});
  job_ = job;
  if (job_ != nullptr) job_->onWaitingForPrinter([this](Waiting what) { showWaiting(what); });
  showWaiting(Waiting::Nothing);
}

void PRINTABORT::showWaiting(Waiting what) {
  auto* text = control<FIXEDTEXT>(100);
  if (text == nullptr) return;
  switch (what) {
    case Waiting::ForPrinter: text->CAPTION("Waiting for the printer . ."); break;
    case Waiting::ForServer: text->CAPTION("Waiting for the server . ."); break;
    case Waiting::Nothing: text->CAPTION("Print job in progress . ."); break;
  }
}

bool PRINTABORT::wait(int milliseconds, Waiting what) {
  if (cancelled_) return false;
  showWaiting(what);
  // The box may be deleted or cancelled while events run; the QPointer tells which, and the copied
  // shared_ptr keeps the loop holder alive for CANCEL's quit.
  const QPointer<PRINTABORT> alive(this);
  const std::shared_ptr<QPointer<QEventLoop>> loop = waitLoop_;
  platform::printing::letEventsThrough(milliseconds, *loop);
  return alive && !cancelled_;
}

bool PRINTABORT::cancelHeld() const {
  const PUSHBUTTON* cancel = control<PUSHBUTTON>(101);
  const auto* button = cancel != nullptr ? qobject_cast<const QAbstractButton*>(cancel->widget()) : nullptr;
  return button != nullptr && button->isDown();
}

void PRINTABORT::BUTTONCLICK(const ControlEvent& event) {
  PRINTABORTDLG::BUTTONCLICK(event);
  if (event.NAME() == "PUSHBUTTON1") CANCEL();
}

void PRINTABORT::closeBoxPressed() { CANCEL(); }

void PRINTABORT::CANCEL() {
  // A second cancel, from the button and then Escape, does nothing once the dialog has ended.
  if (isEnded()) return;
  cancelled_ = true;
  run_.cancelRun();
  if (job_ != nullptr) job_->ABORT();
  if (*waitLoop_) (*waitLoop_)->quit();
  ENDDIALOG(0);
}

void CancelPoll::poll() {
  constexpr qint64 kPollMilliseconds = 100;
  // An invalid timer means the first call, which always processes; calls at 0, 40 and 120 ms
  // process at 0 and 120.
  if (sincePoll_.isValid() && sincePoll_.elapsed() < kPollMilliseconds) return;
  QCoreApplication::processEvents();
  sincePoll_.restart();
}
