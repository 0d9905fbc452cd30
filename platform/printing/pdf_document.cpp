/*
 * The painter and writer open once per document at the first beginJob, and each job then records
 * into a fresh buffer. commitPage replays that buffer through drawPage onto a page surface built
 * for the job's layout, so a page reaches the writer only when it is committed. drawPage compares
 * the first pages of a layout to find a part they repeat: it draws that part once as a form page,
 * then only each page's own drawing. finish ends the painter and, when a form page was drawn,
 * appends the update that sharedPartUpdate builds from the written file before committing it.
 */
#include "platform/printing/pdf_document.h"

#include <algorithm>

namespace platform::printing {
namespace {

// Process-wide and read by every document's drawPage; setSharingRepeatedParts sets it.
bool gSharingRepeatedParts = true;
bool sharingEnabled() { return gSharingRepeatedParts; }

}  // namespace

gdi::DeviceCaps pageCaps(const QPageLayout& layout, int dpi) {
  const QRect paper = layout.fullRectPixels(dpi);
  const QRect printable = layout.paintRectPixels(dpi);
  gdi::DeviceCaps caps;
  caps.dpiX = caps.dpiY = dpi;
  caps.width = printable.width();
  caps.height = printable.height();
  // For a one-inch margin at 600 dpi, offsetX is 600 and width is the paper's width less 1200.
  caps.offsetX = printable.x() - paper.x();
  caps.offsetY = printable.y() - paper.y();
  caps.physicalWidth = paper.width();
  caps.physicalHeight = paper.height();
  return caps;
}

std::unique_ptr<gdi::PainterSurface> pageSurface(QPainter& painter, const QPageLayout& layout, int dpi) {
  auto surface = std::make_unique<gdi::PainterSurface>(&painter);
  const gdi::DeviceCaps caps = pageCaps(layout, dpi);
  surface->setCaps(caps);
  surface->setYAxisUp(caps.height);
  return surface;
}

gdi::Surface* PdfDocument::beginJob(const QPageLayout& layout, const std::string& title, std::string* error) {
  if (broken()) {
    *error = file_.error();
    return nullptr;
  }
  if (!painter_.isActive()) {
    // An inactive painter after a start means finish ended it, or its begin failed.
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
    // The first openPage then skips newPage, so the file gets no leading blank page.
    blankPageOpen_ = true;  // the writer opens the first page itself
  }
  layout_ = layout;
  // Cleared so that commitPage builds the surface again for this job's layout.
  surface_.reset();  // each job draws on a page surface of its own
  buffer_ = std::make_unique<gdi::RecordingSurface>();
  buffer_->setKeepPictures(true);
  // Text is measured against the writer, so the recorded metrics match what the PDF draws.
  buffer_->setMeasuringDevice(writer_.get());
  const gdi::DeviceCaps caps = pageCaps(layout, kPdfResolution);
  buffer_->setCaps(caps);
  buffer_->setYAxisUp(caps.height);
  return buffer_.get();
}

bool PdfDocument::commitPage(std::string* error) {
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
  // Cleared only after a successful draw; a failed page keeps its records.
  buffer_->clear();
  // Drawing writes to the file, so a failure can first show here.
  if (broken()) {  // the page's pictures, or the page before it, did not reach the disk
    *error = file_.error();
    return false;
  }
  ++pages_;
  return true;
}

// The page is opened only in drawPage, so a dropped page leaves no blank page behind.
void PdfDocument::dropPage() {
  if (buffer_) buffer_->clear();
}

PdfOutcome PdfDocument::finish() {
  PdfOutcome outcome;
  if (finished_) return outcome;
  finished_ = true;
  buffer_.reset();
  surface_.reset();
  if (painter_.isActive()) painter_.end();
  writer_.reset();
  outcome.path = file_.target();
  // With no failure, file_.error() is empty, so an empty run reports no error and keeps the
  // target.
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

// The layout is set before newPage so each page takes its own job's page size.
bool PdfDocument::openPage(std::string* error) {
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

bool PdfDocument::drawPage(const std::vector<gdi::Recorded>& records, std::string* error) {
  if (sharingFrom_ && sharingLayout_ != layout_) {
    // Pages of another layout share nothing with these.
    sharingFrom_.reset();
  }
  // Page 1 is kept and compared with page 2; if nothing repeats, page 2 becomes the next
  // candidate. After four failed comparisons, that is pages 1 to 5, sharing stops.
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
  // pages_ counts committed pages, while the form page adds one more page to the file; roles_
  // records which is which.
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

// Takes effect for documents whose sharing has not yet been decided.
void PRINTINGDEVICE::setSharingRepeatedParts(bool on) { gSharingRepeatedParts = on; }

}  // namespace platform::printing
