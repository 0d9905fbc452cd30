#include "printing/print_abort.h"

#include <QCoreApplication>
#include <QDialog>

#include "platform/printing/printer.h"
#include "printing/print_templates.h"

using namespace platform::gui;

PRINTABORTDLG::PRINTABORTDLG(Window* owner) : DIALOGWINDOW(owner, printing::kPrintAbortDlg, false) {
  CAPTION("Printing . . .");
}

PRINTABORT::PRINTABORT(PrintRunContext& run, platform::printing::PRINTER* job)
    : PRINTABORTDLG(run.designer()), run_(run), job_(job) {
  // Shown without waiting, but the only window that takes input while the run goes on.
  if (auto* frame = qobject_cast<QDialog*>(widget())) {
    frame->setWindowModality(Qt::ApplicationModal);
    frame->setWindowFlag(Qt::WindowCloseButtonHint, false);
    frame->setWindowFlag(Qt::WindowSystemMenuHint, false);
  }
}

void PRINTABORT::BUTTONCLICK(const ControlEvent& event) {
  PRINTABORTDLG::BUTTONCLICK(event);
  if (event.NAME() == "PUSHBUTTON1") CANCEL();
}

void PRINTABORT::closeBoxPressed() { CANCEL(); }

void PRINTABORT::CANCEL() {
  if (isEnded()) return;
  cancelled_ = true;
  run_.cancelRun();
  if (job_ != nullptr) job_->ABORT();
  ENDDIALOG(0);
}

void CancelPoll::poll() {
  constexpr qint64 kPollMilliseconds = 100;
  if (sincePoll_.isValid() && sincePoll_.elapsed() < kPollMilliseconds) return;
  QCoreApplication::processEvents();
  sincePoll_.restart();
}
