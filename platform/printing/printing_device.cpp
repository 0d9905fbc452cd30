#include "platform/printing/printing_device.h"

#include <QDir>
#include <QFile>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/gdi/painter_surface.h"
#include "platform/gui/message_box.h"
#include "platform/gui/standard_dialogs.h"
#include "platform/printing/late_withdrawal.h"
#include "platform/printing/look_wait.h"
#include "platform/printing/password_question.h"
#include "platform/printing/pdf_document.h"
#include "platform/printing/printer.h"

namespace platform::printing {
namespace {

using Kind = PrintServer::Reply::Kind;

// Paper in tenths of a millimetre, as a device mode gives it, and back.
QPageSize pageSizeFromTenths(int width, int length) {
  return QPageSize(QSizeF(width / 10.0, length / 10.0), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

bool sameSize(const QSizeF& a, const QSizeF& b) {
  auto near = [](const QSizeF& x, const QSizeF& y) {
    return std::abs(x.width() - y.width()) <= 1.0 && std::abs(x.height() - y.height()) <= 1.0;
  };
  return near(a, b) || near(a, b.transposed());
}

}  // namespace

DeviceJob::~DeviceJob() = default;

class PdfJob : public DeviceJob {
 public:
  PdfJob(PRINTINGDEVICE& device, std::string title) : device_(device), title_(std::move(title)) {}
  gdi::Surface* begin() override {
    if (!device_.pdf_) device_.pdf_ = std::make_unique<PdfDocument>(device_.outputFile_);
    return device_.pdf_->beginJob(device_.pageLayout(), title_, &error_);
  }
  bool newPage() override { return device_.pdf_ && device_.pdf_->commitPage(&error_); }
  bool end(const QueueWait&) override { return device_.pdf_ && device_.pdf_->commitPage(&error_); }
  // The pages already complete stay in the file; the one being drawn is dropped.
  void abort() override {
    if (device_.pdf_) device_.pdf_->dropPage();
  }

 private:
  PRINTINGDEVICE& device_;
  std::string title_;
};

// --- a CUPS queue ------------------------------------------------------------------------------------

// Draws the job into a PDF file of its own at the printer's resolution and hands it to the queue
// when the job ends (PRINTINGDEVICE::handOver), titled with the job's name and asking for the
// paper the pages were laid out on; a queue that refuses it makes the job fail.
class CupsJob : public DeviceJob {
 public:
  CupsJob(PRINTINGDEVICE& device, std::string title, QPageLayout layout, int dpi, int copies)
      : device_(device), title_(std::move(title)), layout_(layout), dpi_(dpi), copies_(copies),
        file_(QDir::tempPath() + QStringLiteral("/admitron-job-XXXXXX.pdf")) {}
  gdi::Surface* begin() override {
    if (!file_.open()) {
      error_ = "No room for the print job in " + QDir::tempPath().toStdString() + ".";
      return nullptr;
    }
    file_.close();
    writer_ = std::make_unique<QPdfWriter>(file_.fileName());
    writer_->setResolution(dpi_);
    writer_->setPageLayout(layout_);
    writer_->setTitle(QString::fromStdString(title_));
    writer_->setCreator(QStringLiteral("Admitron"));
    if (!painter_.begin(writer_.get())) {
      error_ = "The print job could not be prepared.";
      return nullptr;
    }
    surface_ = pageSurface(painter_, layout_, dpi_);
    pages_ = 1;
    return surface_.get();
  }
  bool newPage() override {
    if (!painter_.isActive() || !writer_->newPage()) return false;
    ++pages_;
    return true;
  }
  bool end(const QueueWait& wait) override {
    surface_.reset();
    if (!painter_.isActive() || !painter_.end()) {
      error_ = "The print job could not be prepared.";
      return false;
    }
    return device_.handOver(file_.fileName().toStdString(), title_, copies_, layout_.pageSize(),
                            pages_ * std::max(1, copies_), wait, &error_);
  }
  void abort() override {
    surface_.reset();
    if (painter_.isActive()) painter_.end();  // nothing is sent to the queue
  }

 private:
  PRINTINGDEVICE& device_;
  std::string title_;
  QPageLayout layout_;
  int dpi_, copies_;
  int pages_ = 0;
  QTemporaryFile file_;
  std::unique_ptr<QPdfWriter> writer_;
  QPainter painter_;
  std::unique_ptr<gdi::PainterSurface> surface_;
};

// --- PRINTINGDEVICE -------------------------------------------------------------------------------------

PRINTINGDEVICE::PRINTINGDEVICE(NoPrinter) {}

namespace {

// The print server as the user is told of it: its host, with its port when that is not IPP's own,
// or its socket.
std::string serverName() {
  const std::string host = cupsServer() != nullptr ? cupsServer() : "";
  if (host.empty() || host.front() == '/' || ippPort() == 631) return host;
  const bool numericIPv6 = host.find(':') != std::string::npos && host.front() != '[';
  return (numericIPv6 ? "[" + host + "]" : host) + ":" + std::to_string(ippPort());
}

std::string printerListText(const std::string& why, bool setupHelps) {
  return "The list of printers cannot be read: " + why + "." +
         (setupHelps ? " Choose a printer or a PDF file in the printer setup." : "");
}

// Qt Print Support looks at the printers through libcups, on the connection libcups keeps for the
// thread. A request the server drops there without an answer (as a server that closes the
// connections it keeps open may, just as the next request comes) libcups does not ask again; it
// makes its next request on a new connection, and does not always say why it found nothing. A look
// of Qt's that found nothing within the patience, where libcups says the connection failed, or says
// nothing though the server has just shown the program what Qt looks for (`shown`), is taken once
// more; `dropped` says whether it failed so in the end. (A refusal, such as a printer the server
// does not know, is no dropped look.)
QPrinterInfo lookThroughQt(const std::function<QPrinterInfo()>& look, bool shown, std::chrono::milliseconds patience,
                           bool* dropped) {
  for (int tries = 0;; ++tries) {
    const auto began = std::chrono::steady_clock::now();
    QPrinterInfo info = look();
    const ipp_status_t status = cupsLastError();
    *dropped = info.isNull() &&
               (status == IPP_STATUS_ERROR_INTERNAL || (shown && status <= IPP_STATUS_OK_EVENTS_COMPLETE)) &&
               std::chrono::steady_clock::now() - began < patience;
    if (!*dropped || tries > 0) return info;
  }
}

// What a server that dropped Qt Print Support's requests did, as the user is told it.
const char* const kDroppedQtsLook = " closed the connection without answering while its printers were looked at";

// Whether the print server takes a connection at all (nothing is asked): one that is not running
// refuses it at once, and so does Qt Print Support's look then.
bool serverTakesConnections() {
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr);
  if (http == nullptr) return false;
  httpClose(http);
  return true;
}

}  // namespace

PRINTINGDEVICE::ServerLook PRINTINGDEVICE::lookAtServer(const std::string& caption, std::string* why) {
  using Trouble = PrintServer::Reply::Trouble;
  const std::string itsServer = "its print server " + serverName();
  if (!serverTakesConnections()) {
    *why = itsServer + " cannot be reached";
    return ServerLook::NotRunning;
  }
  // The windows go on while the program looks at its print server for printers; after a moment a
  // box says that it waits for the server, and its Cancel ends the look.
  LookWait look(caption);
  const QueueWait wait = [&look](int milliseconds, Waiting what) { return look.wait(milliseconds, what); };
  Pace pace(wait);
  QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
  listed_ = lookAtPrinters(pace, patience_);
  const PrintServer::Reply reply = listed_.reply;
  QGuiApplication::restoreOverrideCursor();
  if (look.cancelled()) return ServerLook::Cancelled;
  if (reply.ok()) return ServerLook::Answers;
  if (reply.kind != Kind::Answered || reply.busy()) {
    *why = itsServer + (reply.busy() ? " is busy" : " does not answer");
    return ServerLook::Silent;
  }
  const std::string password = "its print server asks for a user name and password, and none that it accepts was given";
  switch (reply.trouble) {
    case Trouble::NoPassword: *why = password; break;
    case Trouble::NoEncryption:
    case Trouble::TooLong:
    case Trouble::Unreadable:
    case Trouble::BrokenOff:
    case Trouble::NotTheRequests: *why = "its print server" + troubleWords(reply); break;
    case Trouble::None:
      *why = hidesJobs(reply.status) || reply.status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED
                 ? password
                 : "its print server answered: " + reply.message;
      break;
  }
  return ServerLook::Refuses;
}

void PRINTINGDEVICE::usePrinter(const QPrinterInfo& printer) {
  printerName_ = printer.printerName().toStdString();
  settings_ = std::make_unique<QPrinter>(printer, QPrinter::HighResolution);
  settings_->setPageSize(pageSize_);
  settings_->setPageOrientation(orientation_);
}

PRINTINGDEVICE::PRINTINGDEVICE() : defaultPrinter_(true) {}

void PRINTINGDEVICE::lookForPrinter() {
  lookCancelled_ = false;
  if (!outputFile_.empty()) return;
  // The run's look at the server stands from its first job to its end, whether or not the printer
  // is looked at again now: its requests ask for the password once.
  if (!passwords_) passwords_ = std::make_unique<PasswordLook>();
  const bool findPrinter = defaultPrinter_ && printerName_.empty();
  if (!findPrinter && (printerName_.empty() || (refusalAsked_ && refusalAsked_->first == refusalKey()))) return;
  listError_.clear();
  unreachable_.clear();
  std::string why;
  if (const ServerLook server = lookAtServer("Printing . . .", &why); server != ServerLook::Answers) {
    if (server == ServerLook::Cancelled)
      lookCancelled_ = true;
    else if (findPrinter)
      listError_ = printerListText(why, server != ServerLook::Silent);
    else
      unreachable_ = "The printer " + printerName_ + " cannot be reached: " + why + ".";
    return;
  }
  // The server has just answered: Qt Print Support looks at its printers now.
  if (findPrinter) {
    // The default printer; the first one only when the server names no default (not when its look
    // was dropped: the run would print on another printer than the user's).
    bool dropped = false;
    QPrinterInfo info =
        lookThroughQt([] { return QPrinterInfo::defaultPrinter(); }, !listed_.defaultPrinter.empty(), patience_, &dropped);
    if (info.isNull() && !dropped) {
      const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
      if (!all.isEmpty()) info = all.front();
    }
    if (info.isNull()) {
      // None, though the server answered a moment before: a look of Qt's that failed failed for
      // time (libcups gives up on a server silent for a minute or two), or on a connection the
      // server dropped, and the server is not asked again.
      const ipp_status_t status = cupsLastError();
      if (dropped || (status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND))
        listError_ =
            printerListText("its print server " + serverName() + (dropped ? kDroppedQtsLook : " does not answer"), false);
      return;
    }
    usePrinter(info);
  }
  refusalAsked_.emplace(refusalKey(), queueRefusal(paperSize()));
}

PRINTINGDEVICE::PRINTINGDEVICE(const std::string& printerName) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(printerName));
  if (!info.isNull()) usePrinter(info);
}

PRINTINGDEVICE::~PRINTINGDEVICE() { DESTROY(); }

std::string PRINTINGDEVICE::PRINTERNAME() const { return printerName_; }

void PRINTINGDEVICE::OUTPUTFILE(const std::string& path) {
  if (pdf_) return;  // a run already writing keeps its file
  outputFile_ = path;
}

bool PRINTINGDEVICE::ISVALID() const { return !outputFile_.empty() || !printerName_.empty(); }

int PRINTINGDEVICE::ORIENTATION() const {
  return orientation_ == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}

void PRINTINGDEVICE::ORIENTATION(int orientation) {
  if (orientation != DMORIENT_PORTRAIT && orientation != DMORIENT_LANDSCAPE) return;
  orientation_ = orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait;
  if (settings_) settings_->setPageOrientation(orientation_);
}

int PRINTINGDEVICE::COPIES() const { return copies_; }
void PRINTINGDEVICE::COPIES(int copies) { copies_ = std::clamp(copies, 1, 9999); }

int PRINTINGDEVICE::DEVICECAPABILITIES(int capability) const {
  return capability == DC_ORIENTATION ? 90 : -1;
}

QPageSize PRINTINGDEVICE::paperSize() const {
  return customPaper_ ? *customPaper_ : pageSize_;
}

DEVMODE PRINTINGDEVICE::GETDEVMODE() const {
  DEVMODE mode;
  mode.dmDeviceName = printerName_;
  mode.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES;
  mode.dmOrientation = ORIENTATION();
  const QPageSize size = paperSize();
  switch (size.id()) {
    case QPageSize::Letter: mode.dmPaperSize = DMPAPER_LETTER; break;
    case QPageSize::Legal: mode.dmPaperSize = DMPAPER_LEGAL; break;
    case QPageSize::A4: mode.dmPaperSize = DMPAPER_A4; break;
    default: mode.dmPaperSize = DMPAPER_USER; break;
  }
  const QSizeF mm = size.size(QPageSize::Millimeter);
  mode.dmPaperWidth = static_cast<int>(std::lround(mm.width() * 10));
  mode.dmPaperLength = static_cast<int>(std::lround(mm.height() * 10));
  mode.dmCopies = copies_;
  return mode;
}

void PRINTINGDEVICE::UPDATEDEVMODE(const DEVMODE& mode) {
  if (mode.dmFields & DM_ORIENTATION) ORIENTATION(mode.dmOrientation);
  if (mode.dmFields & DM_COPIES) COPIES(mode.dmCopies);
  if (mode.dmFields & DM_PAPERSIZE) {
    if (mode.dmPaperSize == DMPAPER_USER) {
      if ((mode.dmFields & DM_PAPERLENGTH) && (mode.dmFields & DM_PAPERWIDTH) && mode.dmPaperLength > 0 &&
          mode.dmPaperWidth > 0) {
        customPaper_ = pageSizeFromTenths(mode.dmPaperWidth, mode.dmPaperLength);
      }
    } else {
      customPaper_.reset();
      const QPageSize::PageSizeId id = mode.dmPaperSize == DMPAPER_LEGAL ? QPageSize::Legal
                                       : mode.dmPaperSize == DMPAPER_A4  ? QPageSize::A4
                                                                         : QPageSize::Letter;
      pageSize_ = QPageSize(id);
      if (settings_) settings_->setPageSize(pageSize_);
    }
  }
  refusalReported_ = false;
}

QPageLayout PRINTINGDEVICE::pageLayout() const {
  const QPageLayout::Orientation orientation =
      ORIENTATION() == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait;
  QMarginsF margins;
  if (outputFile_.empty() && !printerName_.empty() && settings_) {
    // The printer's unprintable edges, as its driver reports them (the layout's minimum margins;
    // its margins proper start at a default of 10 points that no driver gave).
    QPageLayout printer = settings_->pageLayout();
    printer.setUnits(QPageLayout::Millimeter);
    margins = printer.minimumMargins();
  }
  return QPageLayout(paperSize(), orientation, margins, QPageLayout::Millimeter);
}

int PRINTINGDEVICE::resolution() const {
  if (!outputFile_.empty() || printerName_.empty() || !settings_) return kPdfResolution;
  const int dpi = settings_->resolution();
  return dpi >= 72 ? dpi : kPdfResolution;
}

std::string PRINTINGDEVICE::refusalKey() const {
  const QSizeF mm = paperSize().size(QPageSize::Millimeter);
  return printerName_ + '\n' + std::to_string(mm.width()) + 'x' + std::to_string(mm.height());
}

std::string PRINTINGDEVICE::refusal() const {
  if (lookCancelled_) return "The look at the print server was cancelled.";
  if (!ISVALID())
    return !listError_.empty() ? listError_ : "No printer is installed. Choose a printer or a PDF file in the printer setup.";
  if (!outputFile_.empty()) return {};
  if (!unreachable_.empty()) return unreachable_;
  // The job asks the queue for the paper the run is laid out on, standard or custom: a queue
  // that cannot take it is told to the user before any sheet is drawn. Asking the queue takes
  // milliseconds, and a run of one job a sheet sets up hundreds of jobs: the answer is kept for
  // the printer and paper it was given for (lookForPrinter asks it, once the server has answered).
  std::string key = refusalKey();
  if (!refusalAsked_ || refusalAsked_->first != key) refusalAsked_.emplace(std::move(key), queueRefusal(paperSize()));
  return refusalAsked_->second;
}

std::string PRINTINGDEVICE::queueRefusal(const QPageSize& paper) const {
  bool dropped = false;
  const QString name = QString::fromStdString(printerName_);
  const bool listed = std::find(listed_.printers.begin(), listed_.printers.end(), printerName_) != listed_.printers.end();
  const QPrinterInfo info =
      lookThroughQt([&name] { return QPrinterInfo::printerInfo(name); }, listed, patience_, &dropped);
  if (info.isNull() && dropped)
    return "The printer " + printerName_ + " cannot be reached: its print server " + serverName() + kDroppedQtsLook + ".";
  if (info.isNull()) return "The printer " + printerName_ + " is not available.";
  const QSizeF wanted = paper.size(QPageSize::Millimeter);
  const QList<QPageSize> sizes = info.supportedPageSizes();
  for (const QPageSize& s : sizes)
    if (sameSize(s.size(QPageSize::Millimeter), wanted)) return {};
  if (info.supportsCustomPageSizes()) {
    const QSizeF low = info.minimumPhysicalPageSize().size(QPageSize::Millimeter);
    const QSizeF high = info.maximumPhysicalPageSize().size(QPageSize::Millimeter);
    const bool fits = (high.isEmpty() || (wanted.width() <= high.width() + 1 && wanted.height() <= high.height() + 1)) &&
                      wanted.width() + 1 >= low.width() && wanted.height() + 1 >= low.height();
    if (fits) return {};
  } else if (sizes.isEmpty()) {
    return {};  // a queue that names no sizes takes what it is sent
  }
  const QSizeF inches = paper.size(QPageSize::Inch);
  return "The printer " + printerName_ + " cannot take paper of " + QString::number(inches.width(), 'f', 2).toStdString() +
         " x " + QString::number(inches.height(), 'f', 2).toStdString() +
         " inches. Choose another printer or paper in the printer setup.";
}

void PRINTINGDEVICE::reportRefusal(gui::Window* owner) {
  const std::string why = refusal();
  // The user who cancelled the look is not told of it.
  if (why.empty() || refusalReported_ || lookCancelled_) return;
  refusalReported_ = true;
  gui::WARNINGBOX(owner, "Printer", why).SHOW();
}

std::unique_ptr<DeviceJob> PRINTINGDEVICE::makeJob(const std::string& title) {
  if (!outputFile_.empty()) return std::make_unique<PdfJob>(*this, title);
  return std::make_unique<CupsJob>(*this, title, pageLayout(), resolution(), copies_);
}

bool PRINTINGDEVICE::makesCopies() const { return outputFile_.empty(); }

bool PRINTINGDEVICE::SETUP(gui::Window* owner) {
  if (pdf_) return false;  // the run's file is being written
  // The dialog lists the server's printers, looking at them through Qt Print Support: a server that
  // does not answer the program's own look keeps it from opening. One that is not running, or that
  // refuses, lets it open (Qt's look ends at once) for a PDF file to be chosen.
  const PasswordLook passwords;
  std::string why;
  const ServerLook server = lookAtServer("Print Setup", &why);
  if (server == ServerLook::Cancelled) return false;
  if (server == ServerLook::Silent) {
    gui::WARNINGBOX(owner, "Print Setup", "The printer setup cannot be opened: " + why + ".").SHOW();
    return false;
  }
  if (!settings_) {
    settings_ = std::make_unique<QPrinter>(QPrinter::HighResolution);  // on Qt's default printer
    settings_->setPageSize(pageSize_);
    settings_->setPageOrientation(orientation_);
  }
  if (!outputFile_.empty()) {
    settings_->setOutputFormat(QPrinter::PdfFormat);
    settings_->setOutputFileName(QString::fromStdString(outputFile_));
  }
  settings_->setCopyCount(copies_);
  if (customPaper_) settings_->setPageSize(*customPaper_);
  // What the dialog may change, for a choice that is refused.
  const QPrinter::OutputFormat format = settings_->outputFormat();
  const QString printer = settings_->printerName(), file = settings_->outputFileName();
  const QPageLayout layout = settings_->pageLayout();
  const int copies = settings_->copyCount();
  if (!gui::printerSetupDialog(owner, *settings_)) return false;
  if (settings_->outputFormat() == QPrinter::PdfFormat && !settings_->outputFileName().isEmpty()) {
    const std::string refusal = gui::pdfFileRefusal(settings_->outputFileName().toStdString());
    if (!refusal.empty()) {
      gui::WARNINGBOX(owner, "Print Setup", refusal).SHOW();
      settings_->setOutputFileName(file);  // before the format, which a ".pdf" name sets
      settings_->setOutputFormat(format);
      if (format == QPrinter::NativeFormat) settings_->setPrinterName(printer);
      settings_->setPageLayout(layout);
      settings_->setCopyCount(copies);
      return false;
    }
  }
  customPaper_.reset();
  pageSize_ = settings_->pageLayout().pageSize();
  orientation_ = settings_->pageLayout().orientation();
  copies_ = std::max(1, settings_->copyCount());
  if (settings_->outputFormat() == QPrinter::PdfFormat && !settings_->outputFileName().isEmpty()) {
    outputFile_ = settings_->outputFileName().toStdString();
  } else {
    outputFile_.clear();
    printerName_ = settings_->printerName().toStdString();
  }
  refusalReported_ = false;
  return true;
}
PdfOutcome PRINTINGDEVICE::ENDRUN() {
  if (!strays_.empty() && marksKept_ != false) {
    // New jobs whose answer was lost that the server may have made: withdrawn once found by their
    // marks, off the window's thread, whether the server answers now or later.
    LateWithdrawal late = lateWithdrawal();
    late.marks = std::exchange(strays_, {});
    withdrawLater(std::move(late));
  }
  sentJobs_.clear();
  stop_.reset();
  jobsHidden_ = false;
  marksKept_.reset();
  newJobsUnlooked_ = false;
  server_.reset();
  passwords_.reset();
  if (!pdf_) return {};
  PdfOutcome outcome = pdf_->finish();
  pdf_.reset();
  return outcome;
}

void PRINTINGDEVICE::DESTROY() { ENDRUN(); }

}  // namespace platform::printing
