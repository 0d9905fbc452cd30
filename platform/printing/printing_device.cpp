#include "platform/printing/printing_device.h"

#include <QDir>
#include <QFile>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QEventLoop>
#include <QPointer>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <cups/cups.h>
#include <cups/pwg.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string_view>

#include "platform/gdi/painter_surface.h"
#include "platform/gdi/recording_surface.h"
#include "platform/gui/message_box.h"
#include "platform/gui/standard_dialogs.h"
#include "platform/printing/late_withdrawal.h"
#include "platform/printing/look_wait.h"
#include "platform/printing/password_question.h"
#include "platform/printing/pdf_file.h"
#include "platform/printing/printer.h"
#include "platform/printing/shared_page_part.h"

namespace platform::printing {
namespace {

constexpr int kPdfResolution = 600;

bool gSharingRepeatedParts = true;
bool sharingEnabled() { return gSharingRepeatedParts; }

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

// What a page laid out by `layout` offers at `dpi`: the printable area, y-up from its bottom-left
// corner.
gdi::DeviceCaps pageCaps(const QPageLayout& layout, int dpi) {
  const QRect paper = layout.fullRectPixels(dpi);
  const QRect printable = layout.paintRectPixels(dpi);
  gdi::DeviceCaps caps;
  caps.dpiX = caps.dpiY = dpi;
  caps.width = printable.width();
  caps.height = printable.height();
  caps.offsetX = printable.x() - paper.x();
  caps.offsetY = printable.y() - paper.y();
  caps.physicalWidth = paper.width();
  caps.physicalHeight = paper.height();
  return caps;
}

// The y-up page surface of a painter on a paged device laid out by `layout`.
std::unique_ptr<gdi::PainterSurface> pageSurface(QPainter& painter, const QPageLayout& layout, int dpi) {
  auto surface = std::make_unique<gdi::PainterSurface>(&painter);
  const gdi::DeviceCaps caps = pageCaps(layout, dpi);
  surface->setCaps(caps);
  surface->setYAxisUp(caps.height);
  return surface;
}

}  // namespace

DeviceJob::~DeviceJob() = default;

// --- the PDF file of a run ------------------------------------------------------------------------

// The pages of a job are drawn into a page buffer and reach the file only when they are complete
// (the next page begins, or the job ends): a page that an abort leaves half drawn, with pictures
// at positions whose tickets were never printed, never reaches the file, and neither does the
// blank page a page break opens just before an abort. The file is written beside its target and
// put in place when the run ends (pdf_file.h); a write that fails stops the run at its next page.
class PRINTINGDEVICE::PdfDocument {
 public:
  explicit PdfDocument(const std::string& path) : file_(path) {}
  ~PdfDocument() { finish(); }

  gdi::Surface* beginJob(const QPageLayout& layout, const std::string& title, std::string* error) {
    if (broken()) {
      *error = file_.error();
      return nullptr;
    }
    if (!painter_.isActive()) {
      if (started_) {  // written and closed already: a second document would overwrite it
        *error = "The PDF file is already complete.";
        return nullptr;
      }
      started_ = true;
      if (!file_.create()) {
        *error = file_.error();
        return nullptr;
      }
      writer_ = std::make_unique<QPdfWriter>(&file_);
      writer_->setResolution(kPdfResolution);
      writer_->setPageLayout(layout);
      writer_->setTitle(QString::fromStdString(title));
      writer_->setCreator(QStringLiteral("Admitron"));
      if (!painter_.begin(writer_.get())) {
        *error = "The PDF file " + file_.target() + " cannot be written.";
        return nullptr;
      }
      blankPageOpen_ = true;  // the writer opens the first page itself
    }
    layout_ = layout;
    surface_.reset();  // each job draws on a page surface of its own
    buffer_ = std::make_unique<gdi::RecordingSurface>();
    buffer_->setKeepPictures(true);
    buffer_->setMeasuringDevice(writer_.get());
    const gdi::DeviceCaps caps = pageCaps(layout, kPdfResolution);
    buffer_->setCaps(caps);
    buffer_->setYAxisUp(caps.height);
    return buffer_.get();
  }
  // The page in the buffer goes to the file; FALSE when the file cannot take it.
  bool commitPage(std::string* error) {
    if (!painter_.isActive() || !buffer_) return false;
    if (broken()) {
      *error = file_.error();
      return false;
    }
    if (!surface_) {
      surface_ = pageSurface(painter_, layout_, kPdfResolution);
      surface_->shareShapedTexts(shapedTexts_);
      surface_->shareFonts(fonts_);
    }
    if (!drawPage(buffer_->records(), error)) return false;
    buffer_->clear();
    if (broken()) {  // the page's pictures, or the page before it, did not reach the disk
      *error = file_.error();
      return false;
    }
    ++pages_;
    return true;
  }
  // The page in the buffer is dropped.
  void dropPage() {
    if (buffer_) buffer_->clear();
  }
  // Completes the file and puts it in place. A file that holds no complete page, or that a
  // failed write has broken, is removed instead, and the target stays as it was.
  PdfOutcome finish() {
    PdfOutcome outcome;
    if (finished_) return outcome;
    finished_ = true;
    buffer_.reset();
    surface_.reset();
    if (painter_.isActive()) painter_.end();
    writer_.reset();
    outcome.path = file_.target();
    if (pages_ == 0 || broken()) {
      outcome.error = file_.error();
      file_.discard();
      return outcome;
    }
    if (std::find(roles_.begin(), roles_.end(), PdfPageRole::Form) != roles_.end()) {
      // The pages that draw the shared part get it, and its own page leaves the document.
      const std::optional<std::string> written = file_.contents();
      const std::optional<std::string> update = written ? sharedPartUpdate(*written, roles_) : std::nullopt;
      if (!update) {
        outcome.error = file_.failed() ? file_.error() : "The PDF file " + file_.target() + " could not be completed.";
        file_.discard();
        return outcome;
      }
      file_.append(*update);
    }
    if (!file_.commit()) {
      outcome.error = file_.error();
      return outcome;
    }
    outcome.pages = pages_;
    return outcome;
  }

 private:
  bool broken() const { return file_.failed(); }

  // Opens the file's next page (the writer opens the first one itself).
  bool openPage(std::string* error) {
    if (!blankPageOpen_) {
      writer_->setPageLayout(layout_);
      if (!writer_->newPage()) {
        *error = "The PDF file cannot take another page.";
        return false;
      }
    }
    blankPageOpen_ = false;
    return true;
  }
  // Draws a page of the document: after the shared part when it repeats it, else in full. The
  // first pages of a layout that repeat the one before them decide what is shared; the shared
  // part becomes a page of the file (the form's) only when the first page draws it.
  bool drawPage(const std::vector<gdi::Recorded>& records, std::string* error) {
    if (sharingFrom_ && sharingLayout_ != layout_) {
      // Pages of another layout share nothing with these.
      sharingFrom_.reset();
    }
    if (!shared_ && sharing_ && sharingEnabled()) {
      if (!sharingFrom_) {
        sharingFrom_ = records;
        sharingLayout_ = layout_;
      } else {
        shared_ = SharedPagePart::between(*sharingFrom_, records);
        sharingFrom_.reset();
        if (!shared_) {
          // A job's first page also sets the job up: the pages after it may still repeat.
          if (++sharingTries_ < 4) {
            sharingFrom_ = records;
          } else {
            sharing_ = false;
          }
        } else {
          sharing_ = false;  // one shared part a file
        }
      }
    }
    if (shared_ && sharingLayout_ == layout_ && shared_->repeatedIn(records)) {
      shared_->setUpMapping(records, *surface_);
      if (shared_->ownDrawnLast(records, *surface_)) {
        if (!formDrawn_) {
          if (!openPage(error)) return false;
          surface_->startPage();
          shared_->drawShared(*surface_);
          surface_->endPage();
          roles_.push_back(PdfPageRole::Form);
          formDrawn_ = true;
        }
        if (!openPage(error)) return false;
        surface_->startPage();
        shared_->drawOwn(records, *surface_);
        surface_->endPage();
        roles_.push_back(PdfPageRole::AfterForm);
        return true;
      }
    }
    if (!openPage(error)) return false;
    surface_->startPage();
    gdi::RecordingSurface::replay(records, *surface_);
    surface_->endPage();
    roles_.push_back(PdfPageRole::Whole);
    return true;
  }

  PdfFile file_;
  std::unique_ptr<QPdfWriter> writer_;
  QPainter painter_;
  QPageLayout layout_;
  std::unique_ptr<gdi::RecordingSurface> buffer_;
  std::unique_ptr<gdi::PainterSurface> surface_;
  // The texts the file's jobs draw again and again, shaped once for the whole file, and the
  // fonts they are drawn in, made once.
  std::shared_ptr<gdi::ShapedTexts> shapedTexts_ = std::make_shared<gdi::ShapedTexts>();
  std::shared_ptr<gdi::DeviceFonts> fonts_ = std::make_shared<gdi::DeviceFonts>();
  // What the pages draw alike (shared_page_part.h): the first page of a layout until the second
  // shows what they share, the shared part, and how each page of the file is used.
  std::optional<std::vector<gdi::Recorded>> sharingFrom_;
  QPageLayout sharingLayout_;
  std::optional<SharedPagePart> shared_;
  bool formDrawn_ = false;
  bool sharing_ = true;
  int sharingTries_ = 0;
  std::vector<PdfPageRole> roles_;
  bool started_ = false;
  bool finished_ = false;
  bool blankPageOpen_ = false;
  int pages_ = 0;
};

class PdfJob : public DeviceJob {
 public:
  PdfJob(PRINTINGDEVICE& device, std::string title) : device_(device), title_(std::move(title)) {}
  gdi::Surface* begin() override {
    if (!device_.pdf_) device_.pdf_ = std::make_unique<PRINTINGDEVICE::PdfDocument>(device_.outputFile_);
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

namespace {

// A length in points as CUPS reads it: up to two decimals, without trailing zeros.
std::string pointsText(double points) {
  QString text = QString::number(points, 'f', 2);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text.toStdString();
}

}  // namespace

std::string cupsMedia(const QPageSize& paper) {
  const QSizeF mm = paper.size(QPageSize::Millimeter);
  const int width = static_cast<int>(std::lround(mm.width() * 100)), length = static_cast<int>(std::lround(mm.height() * 100));
  // A size that is a standard medium to the hundredth of a millimetre goes by its name; one that
  // only comes near it is sent as it is, so that the queue neither scales nor cuts the pages.
  if (const pwg_media_t* standard = pwgMediaForSize(width, length);
      standard != nullptr && standard->pwg != nullptr && std::string_view(standard->pwg).rfind("custom_", 0) != 0 &&
      standard->width == width && standard->length == length)
    return standard->pwg;
  // From millimetres: the page size keeps its points whole.
  return "Custom." + pointsText(mm.width() * 72 / 25.4) + "x" + pointsText(mm.height() * 72 / 25.4);
}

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

namespace {

// The most jobs of a run left unfinished in its queue. A printer takes seconds a sheet and the run
// draws one in tens of milliseconds, so ten keep any printer fed, and a queue that takes each
// sheet at once too (the server starts a job as it arrives); far below the server's limits on
// active jobs (500 at its defaults, shared by every program and user), which the run would
// otherwise fill, to be refused the rest. A cancelled run has no more than these to withdraw.
constexpr std::size_t kMostJobsUnfinished = 10;
// Between looks at a queue that has no room: at first soon, as a queue that keeps up has room
// again within milliseconds, then less and less often, as a printer frees a place in seconds.
constexpr int kFirstLookAfter = 5, kLookAtLeastEvery = 250;
// A cancelled run tries this long to withdraw its jobs from a print server that does not answer;
// what is left is withdrawn once it answers (late_withdrawal.h). A server that had been silent for
// a while when the run was cancelled is given a moment only, so the user is told at once.
constexpr std::chrono::seconds kWithdrawWithin{4};
constexpr std::chrono::seconds kSilentWhenCancelled{1}, kWithdrawFromSilentWithin{1};
// A server that loses the answers to a sheet's requests over and over while it answers the run's
// questions is taken for one that is away after this many.
constexpr int kMostLostAnswers = 3;

using Kind = PrintServer::Reply::Kind;
using Repeat = PrintServer::Repeat;

// A refusal that goes once the queue has finished some of its jobs: too many jobs are active (on
// the server, the printer, or for the user), or the server is too busy for now.
bool forLackOfRoom(ipp_status_t status) {
  return status == IPP_STATUS_ERROR_NOT_POSSIBLE || status == IPP_STATUS_ERROR_TOO_MANY_JOBS ||
         status == IPP_STATUS_ERROR_BUSY;
}

// A refusal to list jobs: the queue's policy keeps its jobs from the user.
bool hidesJobs(ipp_status_t status) {
  return status == IPP_STATUS_ERROR_FORBIDDEN || status == IPP_STATUS_ERROR_NOT_AUTHORIZED ||
         status == IPP_STATUS_ERROR_NOT_AUTHENTICATED;
}

// Asks the queue about these jobs, all at once. A server that keeps few finished jobs or none
// refuses that when it knows one of them no more, and is asked about each: one it does not know
// has finished, and is left out of `jobs`. The reply that ended the asking, OK when it was told of
// every job it knows.
PrintServer::Reply askAboutJobs(PrintServer& server, const queue::Asker& asker, const std::vector<int>& ids, Pace& pace,
                                std::optional<PrintServer::Clock::time_point> until, std::map<int, queue::Job>* jobs) {
  const auto notKnown = [](const PrintServer::Reply& reply) {
    return reply.kind == Kind::Answered && reply.trouble == PrintServer::Reply::Trouble::None &&
           reply.status == IPP_STATUS_ERROR_NOT_FOUND;
  };
  PrintServer::Reply reply = server.ask([&] { return queue::jobsRequest(asker, ids); }, "/", {}, pace, Repeat::Always, until);
  if (reply.ok()) jobs->merge(queue::jobsIn(reply.response.get()));
  if (!notKnown(reply) || ids.size() < 2) return reply;
  for (int id : ids) {
    reply = server.ask([&] { return queue::jobsRequest(asker, {id}); }, "/", {}, pace, Repeat::Always, until);
    if (reply.ok()) jobs->merge(queue::jobsIn(reply.response.get()));
    else if (!notKnown(reply)) return reply;
  }
  reply.status = IPP_STATUS_OK;
  return reply;
}

}  // namespace

PrintServer& PRINTINGDEVICE::server() {
  if (!server_) server_ = std::make_unique<PrintServer>(patience_);
  return *server_;
}

queue::Asker PRINTINGDEVICE::asker() const { return queue::Asker{printerName_, cupsUser(), ippPort()}; }

namespace {

// What a print server's answer of one of these troubles says of the server, after its name:
// its encryption, or an answer too long or not to be read.
std::string troubleWords(const PrintServer::Reply& reply) {
  using Trouble = PrintServer::Reply::Trouble;
  switch (reply.trouble) {
    case Trouble::NoEncryption:
      return " asks for an encrypted connection, which could not be made" +
             (reply.message.empty() ? std::string() : " (" + reply.message + ")");
    case Trouble::TooLong: return " sent an answer far longer than any the program asks for";
    case Trouble::Unreadable: return " sent an answer that could not be read";
    default: return {};
  }
}

}  // namespace

bool PRINTINGDEVICE::answered(const PrintServer::Reply& reply, std::string* error) const {
  using Trouble = PrintServer::Reply::Trouble;
  if (reply.kind == Kind::Ended) {
    error->clear();
    return false;
  }
  if (reply.kind == Kind::Away) {
    *error = "The printer " + printerName_ + " cannot be reached: its print server does not answer.";
    return false;
  }
  const std::string itsServer = "The print server of the printer " + printerName_;
  switch (reply.trouble) {
    case Trouble::None: return true;
    case Trouble::NoPassword:
      *error = "The printer " + printerName_ + " needs a user name and password: none that its print server accepts was given.";
      break;
    case Trouble::NoEncryption:
    case Trouble::TooLong:
    case Trouble::Unreadable: *error = itsServer + troubleWords(reply) + "."; break;
  }
  return false;
}

bool PRINTINGDEVICE::answersLost(int lost, std::string* error) const {
  *error = "The print server of the printer " + printerName_ + " lost its answers to " + std::to_string(lost) +
           " requests of the run in a row.";
  return false;
}

std::size_t PRINTINGDEVICE::emptyJobsLeft() const { return marksKept_ == true ? 0 : strays_.size(); }

std::size_t PRINTINGDEVICE::unfinishedJobs() const {
  return static_cast<std::size_t>(std::count_if(sentJobs_.begin(), sentJobs_.end(), [](const SentJob& job) {
    return job.end == SentJob::End::Unfinished;
  }));
}

void PRINTINGDEVICE::learnMarks(const std::map<int, queue::Job>& shown, const std::vector<SentJob>& jobs) {
  if (marksKept_ == true) return;
  for (const SentJob& job : jobs)
    if (const auto seen = shown.find(job.id); seen != shown.end() && seen->second.mark == job.mark) {
      marksKept_ = true;
      return;
    }
}

bool PRINTINGDEVICE::learnMarksOfNewJob(const SentJob& job, Pace& pace, std::string* error) {
  if (marksKept_ || jobsHidden_) return true;
  std::map<int, queue::Job> told;
  const PrintServer::Reply look = askAboutJobs(server(), asker(), {job.id}, pace, std::nullopt, &told);
  // Not answered, or the run cancelled: the document goes as it would have, and finds out.
  if (look.kind != Kind::Answered) return true;
  if (!answered(look, error)) return false;
  if (look.ok()) {
    if (const auto shown = told.find(job.id); shown != told.end()) marksKept_ = shown->second.mark == job.mark;
  } else if (hidesJobs(look.status)) {
    jobsHidden_ = true;
  }
  return true;
}

bool PRINTINGDEVICE::isTheJob(const SentJob& sent, const queue::Job& shown) const {
  if (shown.mark == sent.mark || marksKept_ == false) return true;
  // Another mark under the run's id: the server gave the id anew (it lost its jobs). A server not
  // yet known to keep marks that shows none is taken at its id.
  return !marksKept_ && shown.mark.empty();
}

bool PRINTINGDEVICE::lookAtQueue(Pace& pace, std::string* error) {
  std::vector<int> ids;
  for (const SentJob& job : sentJobs_)
    if (job.end == SentJob::End::Unfinished) ids.push_back(job.id);
  if (ids.empty() || jobsHidden_) return true;
  std::map<int, queue::Job> jobs;
  const PrintServer::Reply reply = askAboutJobs(server(), asker(), ids, pace, std::nullopt, &jobs);
  if (!answered(reply, error)) return false;
  if (!reply.ok()) {
    // A queue that keeps its jobs from the user cannot tell what it has finished: the run goes
    // on without knowing.
    if (hidesJobs(reply.status)) {
      jobsHidden_ = true;
      return true;
    }
    *error = "The printer " + printerName_ + " could not be asked about the sheets it holds: " + reply.message;
    return false;
  }
  learnMarks(jobs, sentJobs_);
  for (SentJob& sent : sentJobs_) {
    if (sent.end != SentJob::End::Unfinished) continue;
    auto job = jobs.find(sent.id);
    if (job != jobs.end() && !isTheJob(sent, job->second)) {
      // The server keeps marks and shows another under the run's id: it was started again without
      // its jobs and gave the id anew. The sheet was not finished when last seen and may not have
      // printed; the run stops there and names it.
      if (marksKept_ == true) {
        sent.end = SentJob::End::Stopped;
        if (!stop_) stop_ = QueueStop{false, {}, true};
        continue;
      }
      job = jobs.end();
    }
    // One the server no longer keeps has finished.
    if (job == jobs.end() || job->second.state == IPP_JSTATE_COMPLETED) {
      sent.end = SentJob::End::Completed;
    } else if (job->second.state >= IPP_JSTATE_CANCELED) {
      sent.end = SentJob::End::Stopped;
      if (!stop_) stop_ = QueueStop{job->second.state == IPP_JSTATE_ABORTED, job->second.message};
    }
  }
  if (!stop_) return true;
  error->clear();
  return false;
}

bool PRINTINGDEVICE::waitForRoom(std::size_t most, Pace& pace, std::string* error) {
  int after = kFirstLookAfter;
  while (!jobsHidden_ && unfinishedJobs() >= most) {
    if (!lookAtQueue(pace, error)) return false;
    if (jobsHidden_ || unfinishedJobs() < most) break;
    if (!pace.pause(after, Waiting::ForPrinter)) {
      error->clear();
      return false;
    }
    after = std::min(after * 2, kLookAtLeastEvery);
  }
  return true;
}

PrintServer::Reply PRINTINGDEVICE::findMarked(const std::string& mark, Pace& pace, int* id) {
  *id = 0;
  const queue::Asker who = asker();
  PrintServer::Reply reply =
      server().ask([&] { return queue::unfinishedJobsRequest(who); }, "/", {}, pace, Repeat::Always);
  if (reply.ok()) {
    const std::map<int, queue::Job> jobs = queue::jobsIn(reply.response.get());
    learnMarks(jobs, sentJobs_);
    for (const auto& [shown, job] : jobs)
      if (job.mark == mark && job.waitsForDocument()) *id = shown;
    if (*id > 0) marksKept_ = true;
  } else if (reply.kind == Kind::Answered && reply.trouble == PrintServer::Reply::Trouble::None &&
             hidesJobs(reply.status)) {
    jobsHidden_ = true;
  }
  return reply;
}

bool PRINTINGDEVICE::endedUnbegun(const SentJob& job, const queue::Job& shown) {
  return shown.mark == job.mark && shown.state >= IPP_JSTATE_CANCELED && (!shown.processed || shown.documents == 0);
}

bool PRINTINGDEVICE::withdrawShown(const SentJob& job, const queue::Job& shown, Pace& pace, PrintServer::Reply* last) {
  const queue::Asker who = asker();
  *last = server().ask([&] { return queue::cancelJob(who, job.id); }, "/jobs/", {}, pace, Repeat::Always);
  if (!last->ok()) return false;
  std::map<int, queue::Job> told;
  *last = askAboutJobs(server(), who, {job.id}, pace, std::nullopt, &told);
  if (last->ok()) return told.count(job.id) > 0 && endedUnbegun(job, told.at(job.id));
  // A server that keeps no history forgets the job at once: one that had no document printed nothing.
  return last->kind == Kind::Answered && last->status == IPP_STATUS_ERROR_NOT_FOUND && shown.waitsForDocument();
}

void PRINTINGDEVICE::withdrawOwn(SentJob& job, Pace& pace) {
  std::map<int, queue::Job> told;
  const PrintServer::Reply look = askAboutJobs(server(), asker(), {job.id}, pace, std::nullopt, &told);
  const auto shown = told.find(job.id);
  if (!look.ok() || shown == told.end() || shown->second.mark != job.mark) return;  // not shown as the run's
  PrintServer::Reply last;
  if (shown->second.state < IPP_JSTATE_CANCELED ? withdrawShown(job, shown->second, pace, &last)
                                                 : endedUnbegun(job, shown->second))
    job.end = SentJob::End::Withdrawn;
}

bool PRINTINGDEVICE::handOver(const std::string& file, const std::string& title, int copies, const QPageSize& paper,
                              int sheets, const QueueWait& wait, std::string* error) {
  error->clear();
  Pace pace(wait);
  if (stop_ || !waitForRoom(kMostJobsUnfinished, pace, error)) return false;
  // Always the medium: left out, the queue's default (often A4) would cut or shift the sheets.
  // The pages carry their orientation; the medium is named as the paper is fed.
  const std::string media = cupsMedia(paper);
  const std::string resource = "/printers/" + printerName_;
  const queue::Asker who = asker();
  int after = kFirstLookAfter, lost = 0;
  for (;;) {
    // The job, then its document. Neither is ever asked for twice blind.
    SentJob job{0, queue::newMark(), sheets};
    const PrintServer::Reply made = server().ask([&] { return queue::createJob(who, title, copies, media, job.mark); },
                                                 resource, {}, pace, Repeat::UnlessReached);
    if (made.kind != Kind::Answered) {
      // The server may have made it: until the run has found it, its mark is one the run withdraws
      // as it ends.
      if (made.reached) strays_.push_back(job.mark);
      if (made.kind == Kind::Ended || server().gone()) return answered(made, error);
      if (++lost > kMostLostAnswers) return answersLost(lost, error);
      // Its answer was lost. Once the server answers again, it shows the job among the user's
      // unfinished ones by its mark, still waiting for its document, and the sheet goes to that job;
      // when it shows none, it made none, and the job is asked for again. A queue that hides its
      // jobs, or a server that keeps no marks, cannot show it: the job is asked for anew.
      if (!made.reached || jobsHidden_ || marksKept_ == false) continue;
      const PrintServer::Reply found = findMarked(job.mark, pace, &job.id);
      if (!answered(found, error)) return false;
      if (job.id == 0) continue;
      std::erase(strays_, job.mark);
    } else {
      if (!answered(made, error)) return false;
      if (!made.ok()) {
        const std::string refusal = "The printer " + printerName_ + " refused the print job: " + made.message;
        *error = refusal;
        if (!forLackOfRoom(made.status)) return false;
        // Refused for lack of room while the run's own jobs take some: asked again once one of
        // them has finished. A queue that holds none of them (other programs' jobs fill the server)
        // would refuse it again: the job fails with the queue's reason, nothing of the run sent. A
        // queue that does not tell what it has finished is asked again after a while, while the
        // run has handed it some.
        if (!lookAtQueue(pace, error)) return false;
        if (jobsHidden_ ? sentJobs_.empty() : unfinishedJobs() == 0) {
          *error = refusal;
          return false;
        }
        error->clear();
        if (jobsHidden_) {
          if (!pace.pause(after, Waiting::ForPrinter)) return false;
          after = std::min(after * 2, kLookAtLeastEvery);
        } else if (!waitForRoom(unfinishedJobs(), pace, error)) {
          return false;
        }
        continue;
      }
      job.id = queue::jobIdIn(made.response.get());
      if (job.id <= 0) {
        *error = "The print server of the printer " + printerName_ + " gave the sheet no print job.";
        return false;
      }
      // The job waits for its document: left so, it is withdrawn once found by its mark.
      if (!learnMarksOfNewJob(job, pace, error)) {
        strays_.push_back(job.mark);
        return false;
      }
    }
    const PrintServer::Reply sent = server().ask([&] { return queue::sendDocument(who, job.id); }, resource, file,
                                                 pace, Repeat::UnlessReached);
    if (sent.ok()) {
      sentJobs_.push_back(job);
      return true;
    }
    if (sent.kind == Kind::Answered) {
      // Refused: the job is withdrawn rather than left for the server to drop. An answer that is
      // none (too long, unreadable) came after the server took the document, which may print,
      // unless the withdrawal reached the job before the printer began it.
      if (answered(sent, error)) *error = "The printer " + printerName_ + " refused the print job: " + sent.message;
      using Trouble = PrintServer::Reply::Trouble;
      const bool mayHaveIt = sent.trouble == Trouble::TooLong || sent.trouble == Trouble::Unreadable;
      withdrawOwn(job, pace);
      if (mayHaveIt && job.end != SentJob::End::Withdrawn) sentJobs_.push_back(job);
      return false;
    }
    // From here on the sheet counts as handed over (it may print), unless the server shows that
    // very job still waiting for its document. Cancelled while the document went over, or the
    // server gone: nothing more is asked.
    sentJobs_.push_back(job);
    if (sent.kind == Kind::Ended || server().gone()) return answered(sent, error);
    if (++lost > kMostLostAnswers) return answersLost(lost, error);
    // The answer was lost after the document went out: once the server answers again, it tells
    // whether it has the document. A job it no longer knows has finished.
    std::map<int, queue::Job> told;
    const PrintServer::Reply look = askAboutJobs(server(), who, {job.id}, pace, std::nullopt, &told);
    if (!answered(look, error)) return false;
    learnMarks(told, sentJobs_);
    const auto it = told.find(job.id);
    if (!look.ok() || it == told.end() || it->second.mark != job.mark || !it->second.waitsForDocument()) return true;
    // The document never came. The job, just shown with the run's mark, is withdrawn, and the
    // sheet goes again in a new job only once the server shows the job withdrawn before the printer
    // began it (or, keeping no history, has accepted the withdrawal of the job that waited).
    PrintServer::Reply last;
    const bool unbegun = withdrawShown(job, it->second, pace, &last);
    if (!answered(last, error)) return false;
    if (!unbegun) return true;
    sentJobs_.pop_back();
  }
}

bool PRINTINGDEVICE::checkRun(const QueueWait& wait, std::string* error) {
  error->clear();
  if (stop_) return false;
  if (!outputFile_.empty()) return true;
  Pace pace(wait);
  return lookAtQueue(pace, error);
}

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
  const PrintServer::Reply reply = lookAtPrinters(pace, patience_).reply;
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
    case Trouble::Unreadable: *why = "its print server" + troubleWords(reply); break;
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
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
      const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
      if (!all.isEmpty()) info = all.front();
    }
    if (info.isNull()) {
      // None, though the server answered a moment before: a look of Qt's that failed failed for
      // time (libcups gives up on a server silent for a minute or two), and the server is not
      // asked again.
      const ipp_status_t status = cupsLastError();
      if (status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND)
        listError_ = printerListText("its print server " + serverName() + " does not answer", false);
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
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(printerName_));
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

LateWithdrawal PRINTINGDEVICE::lateWithdrawal() {
  LateWithdrawal late;
  late.server = cupsServer();
  late.port = ippPort();
  late.encryption = cupsEncryption();
  late.asker = asker();
  late.connection = server_ ? server_->release() : nullptr;
  late.patience = patience_;
  return late;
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
  server_.reset();
  passwords_.reset();
  if (!pdf_) return {};
  PdfOutcome outcome = pdf_->finish();
  pdf_.reset();
  return outcome;
}

int Withdrawal::begunSheets() const {
  int sheets = 0;
  for (const Job& job : jobs)
    if (job.begun) sheets += job.sheets;
  return sheets;
}

Withdrawal PRINTINGDEVICE::WITHDRAW(const QueueWait& wait) {
  Withdrawal result;
  const std::vector<SentJob> sent = std::exchange(sentJobs_, {});
  const std::vector<std::string> strays = std::exchange(strays_, {});
  if (sent.empty() && strays.empty()) return result;
  Pace pace(wait);
  PrintServer& server = this->server();
  const queue::Asker who = asker();
  const auto until = PrintServer::Clock::now() +
                     (server.silentFor() >= kSilentWhenCancelled ? kWithdrawFromSilentWithin : kWithdrawWithin);
  // A server that says it is busy did not act on the request: it is waited for as one that does
  // not answer.
  bool away = false, busy = false;
  const auto unanswered = [&](const PrintServer::Reply& reply) {
    if (reply.kind == Kind::Answered && !reply.busy()) return false;
    away = true;
    busy = reply.busy();
    return true;
  };
  const auto ask = [&](const std::function<ipp_t*()>& make, const char* resource) {
    PrintServer::Reply reply = server.ask(make, resource, {}, pace, Repeat::Always, until);
    unanswered(reply);
    return reply;
  };
  // On a server that keeps no marks nothing shows which jobs are the run's: none is withdrawn, now
  // or later, and the empty jobs the run may have left stay there.
  const bool unmarked = marksKept_ == false;
  result.marksNotKept = unmarked;
  if (unmarked) result.emptyJobs = strays.size();
  // What is withdrawn is what the queue shows with one of the run's marks: the run's jobs it had
  // not finished when last looked at, and the new jobs the run may have left empty.
  std::vector<int> open;
  std::vector<std::string> marks = strays;
  std::vector<std::pair<int, std::string>> known;
  for (const SentJob& job : sent) {
    if (job.end != SentJob::End::Unfinished) continue;
    open.push_back(job.id);
    marks.push_back(job.mark);
    known.emplace_back(job.id, job.mark);
  }
  std::vector<int> withdrawn;
  if (!marks.empty() && !unmarked) {
    const PrintServer::Reply list = ask([&] { return queue::unfinishedJobsRequest(who); }, "/");
    if (list.ok()) {
      const std::map<int, queue::Job> shown = queue::jobsIn(list.response.get());
      learnMarks(shown, sent);
      for (const auto& [id, job] : queue::jobsMarked(shown, marks))
        if (job.state < IPP_JSTATE_CANCELED) withdrawn.push_back(id);
    } else if (list.kind == Kind::Answered && list.trouble == PrintServer::Reply::Trouble::None &&
               hidesJobs(list.status)) {
      // A queue that keeps the list from the user is asked about each of the run's jobs; the empty
      // jobs the run may have left cannot be found there.
      for (const auto& [id, mark] : known) {
        std::map<int, queue::Job> one;
        if (unanswered(askAboutJobs(server, who, {id}, pace, until, &one))) break;
        if (const auto job = one.find(id); job != one.end() && job->second.mark == mark &&
                                           job->second.state < IPP_JSTATE_CANCELED)
          withdrawn.push_back(id);
      }
    } else if (!away) {
      result.error = "The printer " + printerName_ + " could not be asked for the run's sheets: " + list.message;
    }
  }
  // Jobs that could not be withdrawn before the time ran out may still print.
  std::vector<int> left;
  if (!withdrawn.empty()) {
    const PrintServer::Reply reply = ask([&] { return queue::cancelJobs(who, withdrawn); }, "/jobs/");
    if (reply.kind == Kind::Answered && !reply.ok()) {
      // Oldest first: the queue takes its jobs in order, so the ones it could start next go first.
      for (std::size_t i = 0; i < withdrawn.size(); ++i) {
        if (away || PrintServer::Clock::now() >= until) {
          left.assign(withdrawn.begin() + static_cast<std::ptrdiff_t>(i), withdrawn.end());
          break;
        }
        ask([&] { return queue::cancelJob(who, withdrawn[i]); }, "/jobs/");
      }
    }
  }
  std::map<int, queue::Job> jobs;
  if (!away && !open.empty()) {
    const PrintServer::Reply reply = askAboutJobs(server, who, open, pace, until, &jobs);
    if (!unanswered(reply) && !reply.ok() && result.error.empty())
      result.error = "The printer " + printerName_ + " could not be asked which sheets it printed: " + reply.message;
  }
  result.serverAway = away;
  result.serverBusy = away && busy;
  if (away && !unmarked) {
    // The server did not answer in time: the withdrawal goes on off the window's thread, on the
    // run's connection with the credentials its server took, until the server answers.
    LateWithdrawal late = lateWithdrawal();
    late.marks = marks;
    late.known = known;
    result.lateWithdrawal = withdrawLater(std::move(late));
  }
  for (const SentJob& job : sent) {
    bool begun = job.end == SentJob::End::Completed;
    if (job.end == SentJob::End::Unfinished) {
      // A job that went to processing before the withdrawal landed may be on paper, whole or in
      // part; one the queue no longer knows is counted as such too, and so is every one that was
      // not withdrawn.
      auto told = jobs.find(job.id);
      if (told != jobs.end() && !isTheJob(job, told->second)) told = jobs.end();
      begun = away || told == jobs.end() || told->second.processed || told->second.state < IPP_JSTATE_CANCELED ||
              told->second.state == IPP_JSTATE_COMPLETED || std::find(left.begin(), left.end(), job.id) != left.end();
    }
    result.jobs.push_back(Withdrawal::Job{job.sheets, begun, job.end == SentJob::End::Completed});
  }
  return result;
}

std::vector<HandedJob> PRINTINGDEVICE::handedOver() const {
  std::vector<HandedJob> jobs;
  for (const SentJob& job : sentJobs_) jobs.push_back(HandedJob{job.sheets, job.end == SentJob::End::Stopped});
  return jobs;
}

std::optional<QueueStop> PRINTINGDEVICE::stopped() const { return stop_; }

void PRINTINGDEVICE::DESTROY() { ENDRUN(); }

void PRINTINGDEVICE::setSharingRepeatedParts(bool on) { gSharingRepeatedParts = on; }

}  // namespace platform::printing
