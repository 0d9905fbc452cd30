#pragma once
// The PDF file of a run printed to a PDF file: one document holding every page of the run, however
// many jobs the run makes (printing_device.h).
//
// The pages of a job are drawn into a page buffer and reach the file only when they are complete
// (the next page begins, or the job ends): a page that an abort leaves half drawn, with pictures
// at positions whose tickets were never printed, never reaches the file, and neither does the
// blank page a page break opens just before an abort. The file is written beside its target and
// put in place when the run ends (pdf_file.h); a write that fails stops the run at its next page.

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/painter_surface.h"
#include "platform/gdi/recording_surface.h"
#include "platform/printing/pdf_file.h"
#include "platform/printing/printing_device.h"
#include "platform/printing/shared_page_part.h"

namespace platform::printing {

// The resolution PDF files are drawn at (and a printer's job when its driver names none).
inline constexpr int kPdfResolution = 600;

// What a page laid out by `layout` offers at `dpi`: the printable area, y-up from its bottom-left
// corner.
gdi::DeviceCaps pageCaps(const QPageLayout& layout, int dpi);
// The y-up page surface of a painter on a paged device laid out by `layout`.
std::unique_ptr<gdi::PainterSurface> pageSurface(QPainter& painter, const QPageLayout& layout, int dpi);

class PdfDocument {
 public:
  explicit PdfDocument(const std::string& path) : file_(path) {}
  ~PdfDocument() { finish(); }

  gdi::Surface* beginJob(const QPageLayout& layout, const std::string& title, std::string* error);
  // The page in the buffer goes to the file; FALSE when the file cannot take it.
  bool commitPage(std::string* error);
  // The page in the buffer is dropped.
  void dropPage();
  // Completes the file and puts it in place. A file that holds no complete page, or that a
  // failed write has broken, is removed instead, and the target stays as it was.
  PdfOutcome finish();

 private:
  bool broken() const { return file_.failed(); }

  // Opens the file's next page (the writer opens the first one itself).
  bool openPage(std::string* error);
  // Draws a page of the document: after the shared part when it repeats it, else in full. The
  // first pages of a layout that repeat the one before them decide what is shared; the shared
  // part becomes a page of the file (the form's) only when the first page draws it.
  bool drawPage(const std::vector<gdi::Recorded>& records, std::string* error);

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

}  // namespace platform::printing
