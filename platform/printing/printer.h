#pragma once
// The printer job: one job on a printing device. A job class derives from PRINTER and
// overrides PRINTEREXPOSE, the page callback.
//
// HOW TO PRINT A PAGE
//   PRINTINGDEVICE device;                       // the default printer (or device.OUTPUTFILE(pdf))
//   MYJOB job("Print Tickets", &device);         // PRINTER(jobName, device) or INIT(...)
//   if (job.ISVALID()) job.START();              // FALSE when the job could not be printed
//   job.DESTROY(); device.DESTROY();
// START calls PRINTEREXPOSE(event) for page 1, then, as long as it returns TRUE, ends the page,
// starts the next and calls it again; NEWPAGE does the same from inside the callback. Between
// pages the GUI's events are dispatched, so a modeless abort box's Cancel runs and may call
// ABORT; after ABORT nothing more is drawn and START returns FALSE.
// Inside the callback HANDLE() is the page's device context: a y-up gdi::Surface in printer
// pixels whose origin is the bottom-left corner of the printable area (GetDeviceCaps LOGPIXELSY,
// VERTRES, HORZRES). FONT / SIZETEXT measure in the job's current font at the printer's
// resolution; DRAW draws the window layer's drawing objects (TEXTOBJECT: lower-left corner at
// its point) on the page. When the device cannot make copies itself (a PDF file), the job
// repeats its pages COPIES times (all pages, then all again). A job whose queue has no room for
// it yet, or whose print server is away, waits at its end, letting the GUI's events through,
// until the queue takes it or ABORT is called (START then returns FALSE); the GUI's events go on
// while the print server answers too.

#include <QFont>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "platform/gdi/recording_surface.h"
#include "platform/gui/drawing.h"
#include "platform/gui/geometry.h"
#include "platform/printing/printing_device.h"

namespace platform::printing {

// What the page callback is told.
struct PrinterExposeEvent {
  int page = 1;  // 1-based page of the job
  int PAGENUMBER() const { return page; }
};

// Lets the GUI's events through for at most `milliseconds` (0: only those pending), keeping the
// wait in `wait` meanwhile so that whatever ends the waiting early can quit it; `flags` may hold
// the user's input back.
void letEventsThrough(int milliseconds, QPointer<QEventLoop>& wait,
                      QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

// A wait (QueueWait) that lets the windows repaint for `milliseconds` while the program works with
// its print server; what the user does meanwhile waits for the work's end. Never stops the wait.
bool repaintOnly(int milliseconds, Waiting);

class PRINTER : public QObject {
 public:
  PRINTER();
  PRINTER(const std::string& jobName, PRINTINGDEVICE* device);
  ~PRINTER() override;

  // Sets the job up on the device, which looks for its printer first (lookForPrinter); a device
  // that cannot run jobs (no printer, a paper size the printer cannot take) makes the job not valid
  // and tells the user why, once per device.
  void INIT(const std::string& jobName, PRINTINGDEVICE* device);
  bool ISVALID() const;
  // Runs the job; TRUE when every page reached the printer or the file.
  bool START();
  // The page callback: draw one page; TRUE for another page, FALSE to end the job.
  virtual bool PRINTEREXPOSE(PrinterExposeEvent& event) { return false; }
  // The page's device context while START runs; nullptr outside it.
  gdi::Surface* HANDLE() const;
  void FONT(const QFont& font) { font_ = font; }
  QFont FONT() const { return font_; }
  // Width and height of the text in the current font on the printer, in printer pixels.
  gui::Dimension SIZETEXT(const std::string& text) const;
  void DRAW(const gui::DrawingObject& object);
  // Ends the page and starts the next (inside START); FALSE when there is no page to end.
  bool NEWPAGE();
  // Abandons the job: nothing more is drawn, START returns FALSE.
  void ABORT();
  // Tells `notice` what the job waits for when that changes: its printer (the queue has no room
  // for it), its print server (away), or nothing more.
  void onWaitingForPrinter(std::function<void(Waiting what)> notice) { waitingNotice_ = std::move(notice); }
  // ABORT was called (not: the device failed, which also ends the job; error() then says why).
  bool ISABORTED() const { return aborted_ && !failed_; }
  void DESTROY();

  const std::string& JOBNAME() const { return jobName_; }
  PRINTINGDEVICE* DEVICE() const { return device_; }
  // Why the last START failed ("" when it did not).
  const std::string& error() const { return error_; }

 private:
  bool nextPage();
  bool finish();
  // Nothing more is drawn; START returns FALSE.
  void stop();
  // Waits for the queue or its server, letting events through, at most `milliseconds`; FALSE once
  // aborted.
  bool waitForQueue(int milliseconds, Waiting what);

  std::string jobName_;
  PRINTINGDEVICE* device_ = nullptr;
  QFont font_;
  std::unique_ptr<DeviceJob> job_;
  // What the callback draws on: passes everything to the device's page, and keeps the pages
  // when the job must repeat them for copies.
  std::unique_ptr<gdi::RecordingSurface> page_;
  gdi::Surface* deviceSurface_ = nullptr;
  std::vector<std::vector<gdi::Recorded>> keptPages_;
  bool running_ = false;
  bool aborted_ = false;
  bool failed_ = false;  // the device could not take a page
  bool valid_ = false;
  int pageNumber_ = 0;
  std::string error_;
  std::function<void(Waiting)> waitingNotice_;
  Waiting waiting_ = Waiting::Nothing;
  QPointer<QEventLoop> waitLoop_;  // the wait under way, which ABORT ends
};

}  // namespace platform::printing
