/*
 * Runs one print job. START gets a job from the device and wraps its first page surface in a
 * RecordingSurface, which the page callback draws on. It then calls PRINTEREXPOSE page by page
 * through nextPage until the callback returns false, a page fails or ABORT comes. finish either
 * ends the job or abandons it. ABORT only sets flags, detaches the surface and quits any wait
 * under way. GUI events run between pages and while the queue waits, so that is where ABORT is
 * noticed.
 */
#include "platform/printing/printer.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QTimer>

#include "platform/gdi/fonts.h"
#include "platform/gdi/long_text.h"

namespace platform::printing {

PRINTER::PRINTER() = default;

PRINTER::PRINTER(const std::string& jobName, PRINTINGDEVICE* device) { INIT(jobName, device); }

PRINTER::~PRINTER() {
  if (running_) ABORT();
}

void PRINTER::INIT(const std::string& jobName, PRINTINGDEVICE* device) {
  jobName_ = jobName;
  device_ = device;
  if (device_ != nullptr) device_->lookForPrinter();
  // A job is valid only with a device whose refusal is empty; a refusal is reported only when a
  // device exists.
  valid_ = device_ != nullptr && device_->refusal().empty();
  if (device_ != nullptr && !valid_) device_->reportRefusal(nullptr);
}

bool PRINTER::ISVALID() const { return valid_ && device_ != nullptr; }

gdi::Surface* PRINTER::HANDLE() const { return running_ ? page_.get() : nullptr; }

gui::Dimension PRINTER::SIZETEXT(const std::string& text) const {
  // Uses the page's LOGPIXELSY while running, otherwise the device's resolution, and 96 with no
  // device.
  const int dpi = running_ && page_ ? page_->deviceCaps(LOGPIXELSY) : (device_ ? device_->resolution() : 96);
  const QFont font = gdi::toQFont(gdi::logFontFor(font_, dpi));
  const QFontMetrics metrics(font);
  return gui::Dimension{gdi::textAdvance(metrics, font, nullptr, QString::fromStdString(text)), metrics.height()};
}

void PRINTER::DRAW(const gui::DrawingObject& object) {
  if (running_ && !aborted_ && page_) object.draw(*page_, gui::PEN{});
}

bool PRINTER::START() {
  error_.clear();
  if (!ISVALID() || running_) return false;
  aborted_ = false;
  failed_ = false;
  keptPages_.clear();
  job_ = device_->makeJob(jobName_);
  gdi::Surface* first = job_ ? job_->begin() : nullptr;
  if (first == nullptr) {
    error_ = job_ ? job_->error() : "The printer cannot print.";
    job_.reset();
    return false;
  }
  deviceSurface_ = first;
  // Example: a PDF file device with COPIES 3 cannot copy, so the pages are kept for finish to
  // replay.
  const bool repeat = !device_->makesCopies() && device_->COPIES() > 1;
  page_ = std::make_unique<gdi::RecordingSurface>(first, repeat);
  page_->setKeepPictures(repeat);
  page_->setCaps(first->caps());
  page_->setYAxisUp(first->yUpHeight());
  running_ = true;
  pageNumber_ = 1;
  page_->startPage();
  for (;;) {
    PrinterExposeEvent event{pageNumber_};
    const bool more = PRINTEREXPOSE(event);
    if (aborted_ || !more) break;
    if (!nextPage()) break;
  }
  return finish();
}

bool PRINTER::nextPage() {
  page_->endPage();
  // A failing page sets failed_ before stop, so ISABORTED stays false while finish takes the
  // abandon path and returns false.
  if (!job_->newPage()) {
    error_ = job_->error().empty() ? "The printer cannot start another page." : job_->error();
    failed_ = true;
    stop();
    return false;
  }
  ++pageNumber_;
  page_->startPage();
  // Let the user's clicks through (an abort box) between pages.
  QCoreApplication::processEvents();
  return !aborted_;
}

bool PRINTER::NEWPAGE() {
  if (!running_ || aborted_) return false;
  return nextPage();
}

bool PRINTER::finish() {
  // aborted_ is set by ABORT and by a failed page alike; either way the job is abandoned.
  bool ok = !aborted_;
  if (ok) {
    page_->endPage();
    const int copies = device_->makesCopies() ? 1 : device_->COPIES();
    if (copies > 1) {
      // The device cannot make copies: draw the pages again, all of them for each copy.
      std::vector<std::vector<gdi::Recorded>> pages;
      // Splits the records into pages at each StartPage; records before the first StartPage are
      // dropped.
      for (const gdi::Recorded& r : page_->records()) {
        if (r.kind == gdi::Recorded::Kind::StartPage) pages.emplace_back();
        if (!pages.empty()) pages.back().push_back(r);
      }
      // Copy 1 already went to the device while the callback drew. Example: 2 pages with 3 copies
      // replays 4 more device pages.
      for (int copy = 2; copy <= copies && ok; ++copy) {
        for (const auto& records : pages) {
          ok = job_->newPage();
          if (!ok) break;
          deviceSurface_->startPage();
          gdi::RecordingSurface::replay(records, *deviceSurface_);
          deviceSurface_->endPage();
        }
      }
    }
    // Passing waitForQueue lets a job that waits at its end dispatch events, so ABORT can end the
    // wait.
    if (ok) ok = job_->end([this](int milliseconds, Waiting what) { return waitForQueue(milliseconds, what); });
    // Tells the listener the waiting is over only if it was told of a wait.
    if (waiting_ != Waiting::Nothing) {
      waiting_ = Waiting::Nothing;
      if (waitingNotice_) waitingNotice_(waiting_);
    }
    // An error already kept from a failed page stays in preference to the job's.
    if (!ok && error_.empty()) error_ = job_->error();
  } else {
    job_->abort();
  }
  page_.reset();
  job_.reset();
  deviceSurface_ = nullptr;
  running_ = false;
  return ok;
}

void PRINTER::ABORT() { stop(); }

void PRINTER::stop() {
  if (!running_ || aborted_) return;
  aborted_ = true;
  page_->setTarget(nullptr);  // whatever the callback still draws goes nowhere
  if (waitLoop_) waitLoop_->quit();
}

bool PRINTER::waitForQueue(int milliseconds, Waiting what) {
  // The listener hears only changes of what is waited for.
  if (aborted_) return false;
  if (waiting_ != what) {
    waiting_ = what;
    if (waitingNotice_) waitingNotice_(what);
  }
  letEventsThrough(milliseconds, waitLoop_);
  return !aborted_;
}

void letEventsThrough(int milliseconds, QPointer<QEventLoop>& wait, QEventLoop::ProcessEventsFlags flags) {
  // Zero or less only dispatches pending events, with no wait for stop to quit.
  if (milliseconds <= 0) {
    QCoreApplication::processEvents(flags);
    return;
  }
  QEventLoop loop;
  // The QPointer lets stop quit this loop early.
  wait = &loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec(flags);
  wait = nullptr;
}

bool repaintOnly(int milliseconds, Waiting) {
  QPointer<QEventLoop> wait;
  letEventsThrough(milliseconds, wait, QEventLoop::ExcludeUserInputEvents);
  return true;
}

void PRINTER::DESTROY() {
  if (running_) ABORT();
}

}  // namespace platform::printing
