// The printer job on the recording device (pages, copies, titles, aborting, failures) and on a
// PDF file end to end: text where it was drawn (pdftotext -bbox), pictures combined by AND and
// rotated text as it reads (pdftoppm), one file for a run of several jobs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/gdi/picture_draw.h"
#include "platform/gdi/surface.h"
#include "platform/gui/message_box.h"
#include "platform/gui/drawing.h"
#include "platform/gui/metrics.h"
#include "platform/gui/standard_dialogs.h"
#include "platform/imaging/packed_dib.h"
#include "platform/printing/printer.h"
#include "tests/platform/printing/command_output.h"
#include "tests/platform/printing/pdf_reading.h"
#include "platform/printing/recording_device.h"
#include "platform/printing/shared_page_part.h"
#include "platform/runtime/file_ops.h"
#include "tests/platform/gui/gui_fixture.h"

using namespace platform;
using namespace platform::printing;
using platform::gdi::Recorded;
namespace seam = platform::gui::test;

namespace {

// A job whose pages are drawn by a function; it asks for `pages` pages.
class Job : public PRINTER {
 public:
  Job(const std::string& name, PRINTINGDEVICE* device, int pages, std::function<void(PRINTER&, int)> draw)
      : PRINTER(name, device), pages_(pages), draw_(std::move(draw)) {}
  bool PRINTEREXPOSE(PrinterExposeEvent& event) override {
    seen.push_back(event.PAGENUMBER());
    if (draw_) draw_(*this, event.PAGENUMBER());
    return event.PAGENUMBER() < pages_;
  }
  std::vector<int> seen;

 private:
  int pages_;
  std::function<void(PRINTER&, int)> draw_;
};

QFont points(const char* face, double size) {
  QFont f(face);
  f.setPointSizeF(size);
  return f;
}

using printingtest::commandOutput;

using printingtest::pdfInfo;
using Word = printingtest::PdfWord;

std::vector<Word> bboxWords(const std::string& pdf) { return printingtest::pdfWords(pdf); }
using printingtest::strictReading;

std::string contentOf(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A PDF file's bytes without the times it was written at.
std::string withoutDates(const std::string& pdf) {
  return std::regex_replace(pdf, std::regex(R"re(\(D:[0-9+\-Z']*\))re"), "(D:)");
}

// How often `part` occurs in `text`.
long occurrences(const std::string& text, const std::string& part) {
  long n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// A 24-bit packed picture of one colour per quadrant (top-left, top-right, bottom-left, bottom-right).
dib::PackedDib quadrants(QRgb tl, QRgb tr, QRgb bl, QRgb br) {
  dib::PackedDib d = dib::PackedDib::create(2, 2, 24);
  const QRgb c[2][2] = {{tl, tr}, {bl, br}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      std::uint8_t* p = d.row(y) + 3 * x;
      p[0] = qBlue(c[y][x]), p[1] = qGreen(c[y][x]), p[2] = qRed(c[y][x]);
    }
  return d;
}

int drawPicture(gdi::Surface* dc, const dib::PackedDib& d, int x, int top, int w, int h, std::uint32_t rop) {
  gdi::SetStretchBltMode(dc, COLORONCOLOR);
  return gdi::drawPackedByPaletteRule(dc, x, top, w, h, reinterpret_cast<const BITMAPINFOHEADER*>(d.data()), rop);
}

class PrintingTest : public guitest::GuiTest {
 protected:
  std::string path(const std::string& name) const { return (dir_.path() + "/" + QString::fromStdString(name)).toStdString(); }
  QTemporaryDir dir_;
};

}  // namespace

TEST_F(PrintingTest, AJobDrawsItsPagesOnAYUpPageOfPrinterPixels) {
  RecordingPrintingDevice device;
  Job job("Print Tickets", &device, 3, [](PRINTER& p, int page) {
    gdi::Surface* dc = p.HANDLE();
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(dc->yAxisUp());
    EXPECT_EQ(gdi::GetDeviceCaps(dc, LOGPIXELSY), 600);
    EXPECT_EQ(gdi::GetDeviceCaps(dc, VERTRES), 6300);
    p.DRAW(gui::TEXTOBJECT(gui::Point{300, 600}, "Page " + std::to_string(page), points("Arial", 10)));
  });
  ASSERT_TRUE(job.ISVALID());
  EXPECT_EQ(job.HANDLE(), nullptr);
  EXPECT_TRUE(job.START());
  EXPECT_EQ(job.HANDLE(), nullptr);
  EXPECT_EQ(job.seen, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(device.jobs().size(), 1u);
  const auto& recorded = device.jobs()[0];
  EXPECT_EQ(recorded.title, "Print Tickets");
  EXPECT_EQ(recorded.pages, 3);
  EXPECT_TRUE(recorded.ended);
  std::vector<std::string> texts;
  for (const Recorded& r : recorded.records) {
    if (r.kind != Recorded::Kind::Text) continue;
    texts.push_back(r.text.toStdString() + " on " + std::to_string(r.page));
    EXPECT_EQ(r.point, QPoint(300, 600));
    EXPECT_EQ(r.align, TA_LEFT | TA_BOTTOM);
    EXPECT_EQ(r.font.height, -83);  // 10 points at 600 dpi
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Page 1 on 1", "Page 2 on 2", "Page 3 on 3"}));
  // Text is measured at the printer's resolution: 600 / 96 times its size on the screen.
  job.FONT(points("Arial", 10));
  const gui::Dimension printed = job.SIZETEXT("No. 000042");
  gui::Window window;
  window.FONT(points("Arial", 10));
  const gui::Dimension screen = window.SIZETEXT("No. 000042");
  EXPECT_NEAR(double(printed.width) / screen.width, 600.0 / 96, 0.4);
}

TEST_F(PrintingTest, CopiesAreTheDevicesOrTheJobRepeatsItsPages) {
  for (bool byDevice : {true, false}) {
    SCOPED_TRACE(byDevice ? "the device makes copies" : "the job repeats its pages");
    RecordingPrintingDevice device(gdi::DeviceCaps{300, 300, 2400, 3000}, byDevice);
    device.COPIES(3);
    Job job("Print Auction sheets", &device, 2, [](PRINTER& p, int page) {
      gdi::TextOutA(p.HANDLE(), 10, 20, "Sheet " + std::to_string(page));
    });
    ASSERT_TRUE(job.START());
    ASSERT_EQ(device.jobs().size(), 1u);
    EXPECT_EQ(device.jobs()[0].copies, 3);
    EXPECT_EQ(job.seen, (std::vector<int>{1, 2}));  // the callback runs once per page all the same
    std::vector<std::string> sheets;
    for (const Recorded& r : device.jobs()[0].records)
      if (r.kind == Recorded::Kind::Text) sheets.push_back(r.text.toStdString());
    if (byDevice) {
      EXPECT_EQ(device.jobs()[0].pages, 2);
      EXPECT_EQ(sheets, (std::vector<std::string>{"Sheet 1", "Sheet 2"}));
    } else {
      EXPECT_EQ(device.jobs()[0].pages, 6);
      EXPECT_EQ(sheets, (std::vector<std::string>{"Sheet 1", "Sheet 2", "Sheet 1", "Sheet 2", "Sheet 1", "Sheet 2"}));
    }
  }
}

TEST_F(PrintingTest, AbortFromAnEventBetweenPagesEndsTheJob) {
  RecordingPrintingDevice device;
  int drawnAfterAbort = 0;
  Job* running = nullptr;
  Job job("Print Tickets", &device, 1000, [&](PRINTER& p, int page) {
    if (p.ISABORTED()) ++drawnAfterAbort;
    gdi::TextOutA(p.HANDLE(), 10, 10, "x");
    // An abort box's Cancel, clicked while page 2 prints: dispatched at the next page break.
    if (page == 2) QTimer::singleShot(0, [&] { running->ABORT(); });
  });
  running = &job;
  EXPECT_FALSE(job.START());
  EXPECT_TRUE(job.ISABORTED());
  EXPECT_EQ(job.seen, (std::vector<int>{1, 2}));
  ASSERT_EQ(device.jobs().size(), 1u);
  EXPECT_TRUE(device.jobs()[0].aborted);
  EXPECT_FALSE(device.jobs()[0].ended);
  EXPECT_EQ(drawnAfterAbort, 0);
  EXPECT_FALSE(job.NEWPAGE());  // outside START there is no page to end
}

TEST_F(PrintingTest, AJobThatCannotStartSaysSoInsteadOfPrinting) {
  // A queue that takes no job: START fails at once, with the reason.
  RecordingPrintingDevice refusing;
  refusing.refuseJobs("The printer refused the print job: stopped");
  Job refused("Print Tickets", &refusing, 1, nullptr);
  ASSERT_TRUE(refused.ISVALID());
  EXPECT_FALSE(refused.START());
  EXPECT_EQ(refused.error(), "The printer refused the print job: stopped");
  EXPECT_TRUE(refused.seen.empty());

  // A PDF file that cannot be written.
  PRINTINGDEVICE toFile("no such printer");
  toFile.OUTPUTFILE(path("missing-folder/run.pdf"));
  Job unwritable("Print Tickets", &toFile, 1, nullptr);
  ASSERT_TRUE(unwritable.ISVALID());
  EXPECT_FALSE(unwritable.START());
  EXPECT_EQ(unwritable.error(), "The PDF file " + path("missing-folder/run.pdf") + " could not be written: the folder " +
                                   path("missing-folder") + " does not exist.");

  // No printer and no file: the job is not valid, and the user is told once.
  PRINTINGDEVICE none("no such printer");
  EXPECT_FALSE(none.ISVALID());
  seam::answerBox(gui::BOXREPLYOK);
  Job first("Print Tickets", &none, 1, nullptr);
  Job second("Print Tickets", &none, 1, nullptr);
  EXPECT_FALSE(first.ISVALID());
  EXPECT_FALSE(second.ISVALID());
  EXPECT_FALSE(first.START());
  ASSERT_EQ(seam::boxes().size(), 1u);
  EXPECT_EQ(seam::boxes()[0].title, "Printer");
  EXPECT_EQ(seam::boxes()[0].text, "No printer is installed. Choose a printer or a PDF file in the printer setup.");
}

// A CUPS job asks for its paper as fed: the standard medium where the size is one to the
// hundredth of a millimetre, else the exact size in points, never rounded to whole millimetres.
TEST(CupsMedia, TheStandardNameOrTheExactSize) {
  struct Case {
    QPageSize paper;
    const char* media;
  } cases[] = {
      {QPageSize(QPageSize::Letter), "na_letter_8.5x11in"},
      {QPageSize(QPageSize::A4), "iso_a4_210x297mm"},
      {QPageSize(QPageSize::Legal), "na_legal_8.5x14in"},
      // A format's size from the device mode's tenths of a millimetre.
      {QPageSize(QSizeF(215.9, 279.4), QPageSize::Millimeter, {}, QPageSize::ExactMatch), "na_letter_8.5x11in"},
      {QPageSize(QSizeF(139.7, 215.9), QPageSize::Millimeter, {}, QPageSize::ExactMatch), "na_invoice_5.5x8.5in"},
      {QPageSize(QSizeF(114.3, 184.2), QPageSize::Millimeter, {}, QPageSize::ExactMatch), "Custom.324x522.14"},
      // Near a standard size, but not it.
      {QPageSize(QSizeF(139.7, 216.2), QPageSize::Millimeter, {}, QPageSize::ExactMatch), "Custom.396x612.85"},
  };
  for (const Case& c : cases) EXPECT_EQ(cupsMedia(c.paper), c.media) << c.media;
}

TEST_F(PrintingTest, TheDeviceModeCarriesOrientationPaperAndCopies) {
  PRINTINGDEVICE device("no such printer");
  device.OUTPUTFILE(path("mode.pdf"));
  EXPECT_EQ(device.ORIENTATION(), DMORIENT_PORTRAIT);
  EXPECT_EQ(device.DEVICECAPABILITIES(DC_ORIENTATION), 90);
  EXPECT_EQ(device.DEVICECAPABILITIES(3), -1);
  DEVMODE mode = device.GETDEVMODE();
  EXPECT_EQ(mode.dmPaperSize, DMPAPER_LETTER);
  EXPECT_EQ(mode.dmPaperLength, 2794);
  EXPECT_EQ(mode.dmPaperWidth, 2159);
  // A user-defined paper of 8.5 x 5.5 inches, landscape, two copies.
  mode.dmFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_ORIENTATION | DM_COPIES;
  mode.dmPaperSize = DMPAPER_USER;
  mode.dmPaperLength = 1397;
  mode.dmPaperWidth = 2159;
  mode.dmOrientation = DMORIENT_LANDSCAPE;
  mode.dmCopies = 2;
  device.UPDATEDEVMODE(mode);
  const DEVMODE back = device.GETDEVMODE();
  EXPECT_EQ(back.dmPaperSize, DMPAPER_USER);
  EXPECT_EQ(back.dmPaperLength, 1397);
  EXPECT_EQ(back.dmPaperWidth, 2159);
  EXPECT_EQ(device.ORIENTATION(), DMORIENT_LANDSCAPE);
  EXPECT_EQ(device.COPIES(), 2);
  // The page a job gets: 8.5 inches wide and 5.5 high turned to landscape, at 600 dpi.
  Job job("Print Tickets", &device, 1, [](PRINTER& p, int) {
    EXPECT_EQ(gdi::GetDeviceCaps(p.HANDLE(), HORZRES), 3300);
    EXPECT_EQ(gdi::GetDeviceCaps(p.HANDLE(), VERTRES), 5100);
  });
  EXPECT_TRUE(job.START());
  device.DESTROY();
  EXPECT_EQ(pdfInfo(path("mode.pdf"), "Pages"), "2");  // the file cannot copy: the job repeated its page
  EXPECT_NE(pdfInfo(path("mode.pdf"), "Page size").find("396 x 612 pts"), std::string::npos);
}

TEST_F(PrintingTest, SetupChoosesAPdfFileAndOrientationAndTheDeviceReadsThemBack) {
  PRINTINGDEVICE device("no such printer");
  seam::answerPrinterSetup([&](QPrinter& settings) {
    settings.setOutputFormat(QPrinter::PdfFormat);
    settings.setOutputFileName(QString::fromStdString(path("chosen.pdf")));
    settings.setPageOrientation(QPageLayout::Landscape);
    settings.setCopyCount(4);
    return true;
  });
  EXPECT_TRUE(device.SETUP());
  EXPECT_TRUE(device.ISVALID());
  EXPECT_EQ(device.OUTPUTFILE(), path("chosen.pdf"));
  EXPECT_EQ(device.ORIENTATION(), DMORIENT_LANDSCAPE);
  EXPECT_EQ(device.COPIES(), 4);
  seam::answerPrinterSetup(false);
  device.ORIENTATION(DMORIENT_PORTRAIT);
  EXPECT_FALSE(device.SETUP());
  EXPECT_EQ(device.ORIENTATION(), DMORIENT_PORTRAIT);
  // The dialog only chooses; printing starts elsewhere, so nothing in it offers to print.
  QPrinter settings;
  const auto dialog = gui::makePrinterSetupDialog(nullptr, settings);
  EXPECT_EQ(dialog->windowTitle(), "Print Setup");
  QStringList buttons;
  for (const QPushButton* b : dialog->findChildren<QPushButton*>()) buttons << b->text();
  EXPECT_TRUE(buttons.contains("OK")) << buttons.join(", ").toStdString();
  EXPECT_FALSE(buttons.contains("&Print")) << buttons.join(", ").toStdString();
}

// Two jobs of one run (one job per sheet) go into one PDF file, each text where it was drawn:
// a point (x, y) of the y-up page is x * 72 / 600 points from the left edge and y * 72 / 600
// points above the bottom edge.
TEST_F(PrintingTest, ARunOfSeveralJobsIsOnePdfWithTheTextWhereItWasDrawn) {
  const std::string pdf = path("run.pdf");
  PRINTINGDEVICE device("no such printer");
  device.OUTPUTFILE(pdf);
  struct Placed { std::string text; int x, y; };
  const std::vector<Placed> sheet1 = {{"Alpha", 600, 6000}, {"Bravo", 3000, 600}};
  const std::vector<Placed> sheet2 = {{"Charlie", 1200, 3000}};
  for (const auto* sheet : {&sheet1, &sheet2}) {
    Job job("Print Tickets", &device, 1, [&](PRINTER& p, int) {
      for (const Placed& t : *sheet) p.DRAW(gui::TEXTOBJECT(gui::Point{t.x, t.y}, t.text, points("Arial", 12)));
    });
    ASSERT_TRUE(job.START());
    job.DESTROY();
  }
  device.DESTROY();
  EXPECT_EQ(pdfInfo(pdf, "Pages"), "2");
  EXPECT_EQ(pdfInfo(pdf, "Title"), "Print Tickets");
  const double pageHeight = 792;  // letter, points
  std::vector<Word> words = bboxWords(pdf);
  ASSERT_EQ(words.size(), 3u);
  for (const Placed& t : {sheet1[0], sheet1[1], sheet2[0]}) {
    const auto w = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == t.text; });
    ASSERT_NE(w, words.end()) << t.text;
    EXPECT_NEAR(w->xMin, t.x * 72.0 / 600, 1.0) << t.text;
    EXPECT_NEAR(pageHeight - w->yMax, t.y * 72.0 / 600, 1.5) << t.text;  // the cell's bottom on the point
  }
}

// Cancel in the abort box aborts the job while a sheet is half drawn (pictures at every position,
// numbers at a few) or right at a page break: the PDF file keeps the sheets that were complete and
// nothing of the page under way, not even a blank one.
TEST_F(PrintingTest, AnAbortedPageNeverReachesThePdfFile) {
  struct Case {
    const char* name;
    int earlierJobs;  // one-page jobs of the run that end normally first
    bool atPageBreak;  // the abort is dispatched at the page break after page 2, not inside page 2
    const char* pages;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {"inside a page", 0, false, "1", {"Whole1"}},
      {"at a page break", 0, true, "2", {"Whole1", "Whole2"}},
      {"inside the first page of a later job", 1, false, "1", {"Earlier"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = path(std::string("abort-") + std::to_string(&c - cases.data()) + ".pdf");
    PRINTINGDEVICE device("no such printer");
    device.OUTPUTFILE(pdf);
    for (int k = 0; k < c.earlierJobs; ++k) {
      Job earlier("Print Tickets", &device, 1, [](PRINTER& p, int) { gdi::TextOutA(p.HANDLE(), 600, 3000, "Earlier"); });
      ASSERT_TRUE(earlier.START());
    }
    Job* running = nullptr;
    Job job("Print Tickets", &device, 5, [&](PRINTER& p, int page) {
      const bool abortHere = page == (c.earlierJobs > 0 ? 1 : 2);
      gdi::TextOutA(p.HANDLE(), 600, 3000, (abortHere && !c.atPageBreak ? "Half" : "Whole") + std::to_string(page));
      if (!abortHere) return;
      if (c.atPageBreak)
        QTimer::singleShot(0, [&] { running->ABORT(); });
      else
        running->ABORT();
    });
    running = &job;
    EXPECT_FALSE(job.START());
    device.DESTROY();
    EXPECT_EQ(pdfInfo(pdf, "Pages"), c.pages);
    std::vector<std::string> texts;
    for (const Word& w : bboxWords(pdf)) texts.push_back(w.text);
    EXPECT_EQ(texts, c.texts);
  }
}

// Pictures on paper: a background picture (SRCAND) keeps the picture beneath where it is white
// and combines with it by AND elsewhere; text rotated 2700 reads upward, as on the canvas.
TEST_F(PrintingTest, PdfPagesCombinePicturesByAndAndTurnTextAsTheCanvasDoes) {
  const std::string pdf = path("layers.pdf");
  PRINTINGDEVICE device("no such printer");
  device.OUTPUTFILE(pdf);
  constexpr QRgb red = 0xFFFF0000, white = 0xFFFFFFFF, cyan = 0xFF00FFFF, yellow = 0xFFFFFF00;
  const dib::PackedDib beneath = quadrants(red, red, white, white);     // red over white
  const dib::PackedDib background = quadrants(white, cyan, white, yellow);  // white | cyan / white | yellow
  Job job("Print Tickets", &device, 1, [&](PRINTER& p, int) {
    gdi::Surface* dc = p.HANDLE();
    // A 2 x 2 inch square, its top edge 6 inches up: y-up, so the top edge and a negative height.
    EXPECT_GT(drawPicture(dc, beneath, 600, 3600, 1200, -1200, SRCCOPY), 0);
    EXPECT_GT(drawPicture(dc, background, 600, 3600, 1200, -1200, SRCAND), 0);
    gdi::LogFont font;
    font.faceName = "Arial";
    font.height = -200;
    font.escapement = font.orientation = 2700;
    gdi::SelectObject(dc, font);
    gdi::SetTextAlign(dc, TA_LEFT | TA_BOTTOM);
    gdi::TextOutA(dc, 3600, 1200, "M.....");
  });
  ASSERT_TRUE(job.START());
  device.DESTROY();
  ASSERT_EQ(std::system(("pdftoppm -r 60 -png -singlefile '" + pdf + "' '" + path("layers") + "'").c_str()), 0);
  const QImage page(QString::fromStdString(path("layers.png")));
  ASSERT_EQ(page.size(), QSize(510, 660));  // letter at 60 dpi: ten page pixels to one raster pixel
  // Raster pixel of a y-up printer point (the rasteriser's scaling may be one step off).
  auto at = [&](int x, int y) { return page.pixelColor(x / 10, 660 - 1 - y / 10); };
  auto near = [](QColor a, QRgb b) {
    return std::abs(a.red() - qRed(b)) <= 3 && std::abs(a.green() - qGreen(b)) <= 3 && std::abs(a.blue() - qBlue(b)) <= 3;
  };
  EXPECT_TRUE(near(at(900, 3300), red));          // red AND white: red
  EXPECT_TRUE(near(at(1500, 3300), 0xFF000000));  // red AND cyan: black
  EXPECT_TRUE(near(at(900, 2700), white));        // white AND white: white paper
  EXPECT_TRUE(near(at(1500, 2700), yellow));      // white AND yellow: yellow
  // The rotated text: to the left of its point (the bottoms of its letters face right) and
  // above it, the heavy "M" at the bottom.
  int inkLow = 0, inkHigh = 0, outside = 0;
  for (int y = 0; y < 660; ++y)
    for (int x = 0; x < 510; ++x) {
      if (qGray(page.pixel(x, y)) >= 100) continue;
      const int px = x * 10, py = (660 - 1 - y) * 10;
      if (px < 2000) continue;  // the pictures
      if (px > 3600 + 10 || px < 3600 - 260 || py < 1200 - 10) ++outside;
      (py < 1200 + 300 ? inkLow : inkHigh) += 1;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inkLow, 0);
  EXPECT_GT(inkLow, inkHigh);
}

// A text drawn on page after page (a caption on every ticket) is shaped once and drawn again from
// its laid-out line: the later pages print exactly as the first, where each text was new: the
// same words in the same boxes and the same pixels, whatever the alignment and the turn. Texts
// that are not one simple left-to-right line are always drawn plainly.
TEST_F(PrintingTest, TextRepeatedOnLaterPagesPrintsAsOnTheFirst) {
  const std::string pdf = path("repeated.pdf");
  PRINTINGDEVICE device("no such printer");
  device.OUTPUTFILE(pdf);
  struct Case {
    const char* text;
    int align;
    int escapement;
    int weight;
  };
  const std::vector<Case> cases = {
      {"Spring Raffle", TA_LEFT | TA_TOP, 0, 400},
      {"Donation $5.00", TA_CENTER | TA_BASELINE, 0, 700},
      {"No. ", TA_RIGHT | TA_BOTTOM, 0, 400},
      {"KEEP THIS STUB", TA_CENTER | TA_TOP, 900, 700},
      {"Drawing May 15", TA_RIGHT | TA_BASELINE, 2700, 400},
      {"Caf\xc3\xa9 \xc3\x9cber Gr\xc3\xb6\xc3\x9fe", TA_LEFT | TA_BOTTOM, 0, 400},
      {"Tab\there", TA_LEFT | TA_TOP, 0, 400},
      {"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d abc", TA_LEFT | TA_TOP, 0, 400},
  };
  for (int sheet = 0; sheet < 2; ++sheet) {  // two jobs of two pages: the shaped texts serve the whole file
    Job job("Print Tickets", &device, 2, [&](PRINTER& p, int) {
      gdi::Surface* dc = p.HANDLE();
      for (std::size_t i = 0; i < cases.size(); ++i) {
        gdi::LogFont font;
        font.faceName = "Arial";
        font.height = -120;
        font.weight = cases[i].weight;
        font.escapement = font.orientation = cases[i].escapement;
        gdi::SelectObject(dc, font);
        gdi::SetTextAlign(dc, cases[i].align);
        const bool turned = cases[i].escapement != 0;
        gdi::TextOutA(dc, turned ? 3600 + 700 * static_cast<int>(i % 2) : 2400, 6000 - 600 * static_cast<int>(i),
                      cases[i].text);
      }
    });
    ASSERT_TRUE(job.START());
    job.DESTROY();
  }
  device.DESTROY();
  ASSERT_EQ(pdfInfo(pdf, "Pages"), "4");
  const std::vector<Word> words = bboxWords(pdf);
  std::vector<std::vector<Word>> pages(4);
  for (const Word& w : words) pages.at(w.page - 1).push_back(w);
  ASSERT_GE(pages[0].size(), 12u);
  for (int page = 1; page < 4; ++page) {
    ASSERT_EQ(pages[page].size(), pages[0].size()) << "page " << page + 1;
    for (std::size_t i = 0; i < pages[0].size(); ++i) {
      const Word &a = pages[0][i], &b = pages[page][i];
      EXPECT_EQ(b.text, a.text) << "page " << page + 1;
      EXPECT_EQ(b.xMin, a.xMin) << a.text << " page " << page + 1;
      EXPECT_EQ(b.yMin, a.yMin) << a.text << " page " << page + 1;
      EXPECT_EQ(b.xMax, a.xMax) << a.text << " page " << page + 1;
      EXPECT_EQ(b.yMax, a.yMax) << a.text << " page " << page + 1;
    }
  }
  commandOutput("pdftoppm -r 150 -png '" + pdf + "' '" + path("repeated") + "'");
  const QImage first(QString::fromStdString(path("repeated-1.png")));
  ASSERT_FALSE(first.isNull());
  for (const char* later : {"repeated-2.png", "repeated-4.png"}) {
    const QImage page(QString::fromStdString(path(later)));
    EXPECT_TRUE(page == first) << later;
  }
}

// An image laid on a page (the composed pictures of a ticket position) reaches the PDF file as it
// is, pixel for pixel: no JPEG, even for a photograph-like image where JPEG would be smaller.
TEST_F(PrintingTest, ImagesReachThePdfFileUnchanged) {
  const std::string pdf = path("image.pdf");
  PRINTINGDEVICE device("no such printer");
  device.OUTPUTFILE(pdf);
  QImage photo(240, 160, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x)
      photo.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * y) % 251, (x ^ y) * 5 % 256));
  Job job("Print Tickets", &device, 1, [&](PRINTER& p, int) { p.HANDLE()->drawImage(600, 3000, 240, -160, photo); });
  ASSERT_TRUE(job.START());
  device.DESTROY();
  EXPECT_EQ(commandOutput("pdfimages -list '" + pdf + "'").find("jpeg"), std::string::npos);
  commandOutput("pdfimages -png '" + pdf + "' '" + path("extracted") + "'");
  const QImage back(QString::fromStdString(path("extracted-000.png")));
  ASSERT_EQ(back.size(), photo.size());
  int different = 0;
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) different += back.pixel(x, y) != photo.pixel(x, y);
  EXPECT_EQ(different, 0);
}

// Sheets that repeat the sheet before them but for their numbers (a ticket run) draw what they
// share once: the file is smaller, and every page reads and looks exactly as when each is drawn
// in full. A number that would cover a text drawn after it on its page keeps the page whole, as
// does a page that shares nothing. The file holds together for two independent readers (qpdf and
// pypdf).
TEST_F(PrintingTest, SheetsThatRepeatDrawWhatTheyShareOnceAndPrintTheSame) {
  const dib::PackedDib picture = quadrants(qRgb(200, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 200), qRgb(250, 250, 250));
  struct Case {
    const char* name;
    int numberX;  // where each sheet's number starts; 2300 runs into the caption drawn after it
    bool lastSheetDiffers;
    bool shared;  // sheets draw the shared part instead of drawing it themselves
  };
  const std::vector<Case> cases = {
      {"numbers clear of the texts", 600, true, true},
      {"a number under a later caption", 2300, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto print = [&](const std::string& pdf, bool sharing) {
      PRINTINGDEVICE::setSharingRepeatedParts(sharing);
      PRINTINGDEVICE device("no such printer");
      device.OUTPUTFILE(pdf);
      constexpr int kSheets = 6;
      Job job("Print Tickets", &device, kSheets, [&](PRINTER& p, int sheet) {
        gdi::Surface* dc = p.HANDLE();
        drawPicture(dc, picture, 3000, 6000, 900, 600, SRCCOPY);
        for (int ticket = 0; ticket < 3; ++ticket) {
          const int top = 6000 - 1800 * ticket;
          gdi::LogFont font;
          font.faceName = "Arial";
          font.height = -100;
          font.weight = 700;
          gdi::SelectObject(dc, font);
          gdi::SetTextColor(dc, QColor(192, 0, 0));
          gdi::SetTextAlign(dc, TA_LEFT | TA_BOTTOM);
          gdi::TextOutA(dc, c.numberX, top, "No. " + std::to_string(1000 + 3 * sheet + ticket));
          gdi::SetTextColor(dc, Qt::black);
          font.weight = 400;
          gdi::SelectObject(dc, font);
          gdi::TextOutA(dc, 2400, top, "Spring Raffle");
          gdi::TextOutA(dc, 2400, top - 300, sheet == kSheets && c.lastSheetDiffers ? "Last sheet" : "Donation $5");
          font.escapement = font.orientation = 900;
          gdi::SelectObject(dc, font);
          gdi::TextOutA(dc, 300, top - 1200, "KEEP THIS STUB");
        }
      });
      EXPECT_TRUE(job.START());
      device.DESTROY();
      PRINTINGDEVICE::setSharingRepeatedParts(true);
    };
    const std::string full = path("full.pdf"), shared = path("shared.pdf");
    print(full, false);
    print(shared, true);
    ASSERT_EQ(pdfInfo(shared, "Pages"), "6");
    const std::vector<Word> expected = bboxWords(full), got = bboxWords(shared);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].page, expected[i].page) << expected[i].text;
      EXPECT_EQ(got[i].text, expected[i].text);
      EXPECT_EQ(got[i].xMin, expected[i].xMin) << expected[i].text;
      EXPECT_EQ(got[i].yMin, expected[i].yMin) << expected[i].text;
    }
    commandOutput("pdftoppm -r 100 -png '" + full + "' '" + path("full") + "'");
    commandOutput("pdftoppm -r 100 -png '" + shared + "' '" + path("shared") + "'");
    for (int page = 1; page <= 6; ++page) {
      const QImage a(QString::fromStdString(path("full-" + std::to_string(page) + ".png")));
      const QImage b(QString::fromStdString(path("shared-" + std::to_string(page) + ".png")));
      ASSERT_FALSE(a.isNull());
      EXPECT_TRUE(a == b) << "page " << page;
    }
    EXPECT_EQ(std::system(("qpdf --check '" + shared + "' >/dev/null 2>&1").c_str()), 0);
    EXPECT_EQ(strictReading(shared), "pages 6\n");
    // A file where no page draws the shared part has no form and no update appended to it: it is
    // the file drawn without sharing.
    const std::string bytes = contentOf(shared);
    EXPECT_EQ(bytes.find("/Subtype /Form") != std::string::npos, c.shared);
    EXPECT_EQ(occurrences(bytes, "startxref"), c.shared ? 2 : 1);
    if (!c.shared) EXPECT_TRUE(withoutDates(bytes) == withoutDates(contentOf(full))) << "not the file drawn without sharing";
    // A page that draws the shared part first has two content streams.
    const std::string pages = commandOutput("qpdf --show-pages '" + shared + "'");
    const std::regex twoStreams(R"re(content:\n +[0-9]+ 0 R\n +[0-9]+ 0 R)re");
    const auto drawingShared = std::distance(std::sregex_iterator(pages.begin(), pages.end(), twoStreams),
                                             std::sregex_iterator());
    if (c.shared) {
      EXPECT_GE(drawingShared, 3) << pages;  // the third sheet on, but for the last
    } else {
      EXPECT_EQ(drawingShared, 0) << pages;
    }
  }
}

// The update that puts the shared part in place is made only for a file laid out as the PDF
// writer lays out its files; anything else is left alone.
TEST(SharedPartUpdate, OnlyForAFileAsTheWriterLaysItOut) {
  using R = PdfPageRole;
  const std::vector<std::pair<std::string, std::vector<R>>> cases = {
      {"", {R::Form, R::AfterForm}},
      {"%PDF-1.4\nstartxref\n999999\n%%EOF\n", {R::Form, R::AfterForm}},
      {"%PDF-1.4\nxref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 >>\nstartxref\n9\n%%EOF\n", {R::Form}},
      {"%PDF-1.4\nstartxref\nxref\n%%EOF", {R::Whole}},
  };
  for (const auto& [file, roles] : cases) EXPECT_FALSE(sharedPartUpdate(file, roles).has_value()) << file;
}

namespace {

// The files of a folder, by name (a scratch file left behind shows here).
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& e : std::filesystem::directory_iterator(folder, ignored)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A picture no two pages share, that compresses to nothing: each page adds its size to the file.
QImage noise(int seed) {
  QImage image(300, 300, QImage::Format_RGB32);
  quint32 state = 2463534242u + static_cast<quint32>(seed);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      image.setPixel(x, y, state | 0xff000000u);
    }
  return image;
}

class PdfFileEnd : public PrintingTest {
 protected:
  void TearDown() override { faults::clear(); }
  // A run of `pages` one-word pages on the device's PDF file; `during` runs while page 2 prints.
  bool printRun(PRINTINGDEVICE& device, int pages, const std::function<void()>& during = {}) {
    Job job("Print Tickets", &device, pages, [&](PRINTER& p, int page) {
      gdi::TextOutA(p.HANDLE(), 600, 3000, "Sheet" + std::to_string(page));
      if (page == 2 && during) during();
    });
    return job.START();
  }
};

}  // namespace

// The file is written beside its target and takes its place only at a clean end; otherwise the
// user learns why, with the file's name, the earlier file stays as it was and nothing partial
// is left in the folder. The scratch file must still be the run's own when it would take the
// target's place: one that another program removed or wrote anew is told, and another
// program's file is left alone.
TEST_F(PdfFileEnd, TheTargetIsReplacedOnlyByAWholeFile) {
  const std::string folder = path("out");
  const std::string pdf = folder + "/run.pdf";
  // How large the run's file is when nothing fails, and which of its file changes is the last:
  // the rename that puts it in place.
  std::filesystem::create_directory(folder);
  long renameCall = 0;
  {
    PRINTINGDEVICE device("no such printer");
    device.OUTPUTFILE(pdf);
    faults::clear();
    ASSERT_TRUE(printRun(device, 3));
    const PdfOutcome clean = device.ENDRUN();
    renameCall = faults::calls();
    EXPECT_EQ(clean.pages, 3);
    EXPECT_EQ(clean.error, "");
    EXPECT_EQ(pdfInfo(pdf, "Pages"), "3");
  }
  const auto size = static_cast<long long>(std::filesystem::file_size(pdf));
  auto scratchIn = [folder] {
    for (const std::string& name : filesIn(folder))
      if (name.rfind("run.pdf.admitron-", 0) == 0) return folder + "/" + name;
    return std::string();
  };
  std::string swapped;  // the name another program wrote its own file under
  struct Case {
    const char* name;
    std::function<void()> before;  // before the run
    std::function<void()> during;  // while the run prints
    std::string why;
    bool folderStays;
  };
  const std::vector<Case> cases = {
      {"room for the pages but not for the file's end", {}, [size] { faults::failWritesAfter(size - 64); },
       "could not be written: the disk is full.", true},
      {"the target folder removed during the run", {}, [folder] { std::filesystem::remove_all(folder); },
       "could not be written: the folder " + folder + " does not exist.", false},
      {"the scratch file removed during the run", {}, [&] { std::filesystem::remove(scratchIn()); },
       "could not be written: the file was removed while printing.", true},
      {"the scratch file written anew by another program", {},
       [&] {
         swapped = scratchIn();
         std::filesystem::remove(swapped);
         std::ofstream(swapped, std::ios::binary) << "other";
       },
       "could not be written: another program replaced the file while printing.", true},
      {"a target that cannot be replaced (immutable)", [renameCall] { faults::failAt(renameCall, EPERM); }, {},
       "could not be written: the file cannot be replaced.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    swapped.clear();
    std::filesystem::create_directories(folder);
    { std::ofstream(pdf, std::ios::binary) << "the earlier file"; }
    PRINTINGDEVICE device("no such printer");
    device.OUTPUTFILE(pdf);
    if (c.before) c.before();
    EXPECT_TRUE(printRun(device, 3, c.during));  // every page was drawn
    const PdfOutcome outcome = device.ENDRUN();
    faults::clear();
    EXPECT_EQ(outcome.pages, 0);
    EXPECT_EQ(outcome.error, "The PDF file " + pdf + " " + c.why);
    if (c.folderStays) {
      EXPECT_EQ(contentOf(pdf), "the earlier file");
      std::vector<std::string> left{"run.pdf"};
      if (!swapped.empty()) {
        left.push_back(std::filesystem::path(swapped).filename().string());
        EXPECT_EQ(contentOf(swapped), "other");
      }
      EXPECT_EQ(filesIn(folder), left);
      if (!swapped.empty()) std::filesystem::remove(swapped);
    } else {
      EXPECT_FALSE(std::filesystem::exists(folder));
    }
  }
}

// A run aborted inside its first page leaves the earlier file as it was (no blank one-page file);
// aborted later, the file holds the pages that were complete.
TEST_F(PdfFileEnd, AnAbortedRunKeepsOnlyCompletePages) {
  const std::string pdf = path("run.pdf");
  for (int abortOn : {1, 3}) {
    SCOPED_TRACE(abortOn);
    { std::ofstream(pdf, std::ios::binary) << "the earlier file"; }
    PRINTINGDEVICE device("no such printer");
    device.OUTPUTFILE(pdf);
    Job job("Print Tickets", &device, 5, [&](PRINTER& p, int page) {
      gdi::TextOutA(p.HANDLE(), 600, 3000, "Sheet" + std::to_string(page));
      if (page == abortOn) p.ABORT();
    });
    EXPECT_FALSE(job.START());
    EXPECT_TRUE(job.ISABORTED());
    const PdfOutcome outcome = device.ENDRUN();
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.pages, abortOn - 1);
    if (abortOn == 1) {
      EXPECT_EQ(contentOf(pdf), "the earlier file");
    } else {
      EXPECT_EQ(pdfInfo(pdf, "Pages"), "2");
      std::vector<std::string> texts;
      for (const Word& w : bboxWords(pdf)) texts.push_back(w.text);
      EXPECT_EQ(texts, (std::vector<std::string>{"Sheet1", "Sheet2"}));
    }
    EXPECT_EQ(filesIn(dir_.path().toStdString()), (std::vector<std::string>{"run.pdf"}));
  }
}

// A disk that fills up while a long job prints stops the job at the page after the failed
// write, says that the disk is full, and leaves no file.
TEST_F(PdfFileEnd, AFullDiskStopsTheJobAtItsNextPage) {
  const std::string pdf = path("run.pdf");
  PRINTINGDEVICE device("no such printer");
  device.OUTPUTFILE(pdf);
  faults::failWritesAfter(3'000'000);  // room for about ten of the pages
  Job job("Print Tickets", &device, 500, [](PRINTER& p, int page) {
    p.HANDLE()->drawImage(600, 3000, 300, -300, noise(page));
  });
  EXPECT_FALSE(job.START());
  faults::clear();
  EXPECT_FALSE(job.ISABORTED());
  EXPECT_EQ(job.error(), "The PDF file " + pdf + " could not be written: the disk is full.");
  EXPECT_LT(job.seen.size(), 20u);
  const PdfOutcome outcome = device.ENDRUN();
  EXPECT_EQ(outcome.pages, 0);
  EXPECT_TRUE(filesIn(dir_.path().toStdString()).empty());
}

namespace {

// What stands at a path, a symbolic link not followed.
struct Node {
  mode_t type = 0;
  ino_t inode = 0;
  bool operator==(const Node&) const = default;
};

void PrintTo(const Node& node, std::ostream* out) { *out << "type " << std::oct << node.type << std::dec << ", inode " << node.inode; }

std::optional<Node> nodeAt(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return Node{st.st_mode & S_IFMT, st.st_ino};
}

// A child process that runs until the guard ends it, or one that has already ended.
class Child {
 public:
  explicit Child(bool running) : running_(running) {
    pid_ = ::fork();
    if (pid_ == 0) {
      while (running) ::pause();
      ::_exit(0);
    }
    if (!running_ && pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  ~Child() {
    if (!running_ || pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  bool running_;
  pid_t pid_ = -1;
};

}  // namespace

// What the run is to replace is looked at without being opened, before the first sheet is drawn:
// anything but a regular file (or a read-only one) is refused, says what it is, and stays as it
// was; a named pipe's reader gets nothing and nothing is left beside it. A read-only file is
// refused by its permission bits, also for the superuser, whom the bits do not stop.
TEST_F(PdfFileEnd, ATargetThatIsNotAWritableFileIsRefusedBeforeTheFirstSheet) {
  int reader = -1;  // the test's own reader of a named pipe, waiting without blocking
  int socketFd = -1;
  auto socketAt = [&](const std::string& at) {
    socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketFd < 0 || at.size() >= sizeof address.sun_path) return false;
    std::strcpy(address.sun_path, at.c_str());
    return ::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  };
  auto fileAt = [](const std::string& at, const char* text) {
    std::ofstream(at, std::ios::binary) << text;
    return true;
  };
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> make;  // FALSE: cannot be made here (the case is skipped)
    std::string why;
  };
  const std::vector<Case> cases = {
      {"a folder", [](const std::string& at) { return ::mkdir(at.c_str(), 0755) == 0; }, "it is a folder, not a file"},
      {"a named pipe without a reader", [](const std::string& at) { return ::mkfifo(at.c_str(), 0644) == 0; },
       "it is a named pipe, not a file"},
      {"a named pipe with a reader waiting",
       [&](const std::string& at) {
         return ::mkfifo(at.c_str(), 0644) == 0 && (reader = ::open(at.c_str(), O_RDONLY | O_NONBLOCK)) >= 0;
       },
       "it is a named pipe, not a file"},
      {"a socket", socketAt, "it is a socket, not a file"},
      {"a device, as the file layer sees it",
       [&](const std::string& at) {
         faults::seeAs(at, S_IFCHR);
         return fileAt(at, "a device");
       },
       "it is a device, not a file"},
      {"a device node (made only where the test may)",
       [](const std::string& at) { return ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0; },
       "it is a device, not a file"},
      {"a symbolic link to a named pipe",
       [](const std::string& at) {
         const std::string pipe = std::filesystem::path(at).parent_path() / "pipe";
         return ::mkfifo(pipe.c_str(), 0644) == 0 && ::symlink("pipe", at.c_str()) == 0;
       },
       "it is a named pipe, not a file"},
      {"a read-only file", [&](const std::string& at) { return fileAt(at, "read-only") && ::chmod(at.c_str(), 0444) == 0; },
       "the file is read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = path("case" + std::to_string(&c - cases.data()));
    std::filesystem::create_directory(folder);
    const std::string pdf = folder + "/run.pdf";
    if (!c.make(pdf)) {
      std::printf("[  SKIPPED ] %s: cannot be made here\n", c.name);
      continue;
    }
    const std::optional<Node> before = nodeAt(pdf);
    const std::vector<std::string> made = filesIn(folder);
    const std::string content = before && before->type == S_IFREG ? contentOf(pdf) : "";
    PRINTINGDEVICE device("no such printer");
    device.OUTPUTFILE(pdf);
    Job job("Print Tickets", &device, 3, [](PRINTER& p, int page) {
      gdi::TextOutA(p.HANDLE(), 600, 3000, "Sheet" + std::to_string(page));
    });
    EXPECT_FALSE(job.START());
    EXPECT_TRUE(job.seen.empty()) << "a sheet was drawn";
    EXPECT_EQ(job.error(), "The PDF file " + pdf + " could not be written: " + c.why + ".");
    EXPECT_EQ(device.ENDRUN().pages, 0);
    faults::clear();
    EXPECT_EQ(nodeAt(pdf), before);
    EXPECT_EQ(filesIn(folder), made);
    if (!content.empty()) {
      EXPECT_EQ(contentOf(pdf), content);
    }
    if (reader >= 0) {
      char byte;
      EXPECT_LE(::read(reader, &byte, 1), 0) << "the pipe's reader got something";
      ::close(reader);
      reader = -1;
    }
    if (socketFd >= 0) ::close(socketFd);
    socketFd = -1;
  }
}

// A symbolic link chosen as the file stays a link: the file it names, or would name, takes the
// run's pages and keeps its permission bits, and the scratch file is made beside that file, so
// that the rename that puts it in place is one step in one folder.
TEST_F(PdfFileEnd, ASymbolicLinkIsFollowedToTheFileItNames) {
  const std::string links = path("links"), files = path("files");
  std::filesystem::create_directory(links);
  std::filesystem::create_directory(files);
  const std::string link = links + "/run.pdf";
  struct Case {
    const char* name;
    std::string linkText;  // what the link holds
    std::string named;     // the file it names, in `files`
    bool exists;
  };
  const std::vector<Case> cases = {
      {"to a file, by a relative path", "../files/real.pdf", "real.pdf", true},
      {"dangling, by an absolute path", files + "/missing.pdf", "missing.pdf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(link);
    ASSERT_EQ(::symlink(c.linkText.c_str(), link.c_str()), 0);
    const std::string named = files + "/" + c.named;
    if (c.exists) {
      std::ofstream(named, std::ios::binary) << "the earlier file";
      ::chmod(named.c_str(), 0600);
    }
    PRINTINGDEVICE device("no such printer");
    device.OUTPUTFILE(link);
    std::vector<std::string> besideLink, besideFile;
    EXPECT_TRUE(printRun(device, 3, [&] {
      besideLink = filesIn(links);
      besideFile = filesIn(files);
    }));
    const PdfOutcome outcome = device.ENDRUN();
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.pages, 3);
    EXPECT_EQ(besideLink, (std::vector<std::string>{"run.pdf"}));
    ASSERT_EQ(besideFile.size(), c.exists ? 2u : 1u);
    const auto scratch = fileops::ownScratchName(besideFile.back());
    ASSERT_TRUE(scratch) << besideFile.back();
    EXPECT_EQ(scratch->stem, c.named);
    EXPECT_EQ(scratch->pid, ::getpid());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), c.linkText);
    EXPECT_EQ(pdfInfo(named, "Pages"), "3");
    EXPECT_EQ(filesIn(files), (std::vector<std::string>{c.named}));
    if (c.exists) {
      struct stat st;
      ASSERT_EQ(::stat(named.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    std::filesystem::remove(named);
  }
}

// Scratch files of the same target left by runs killed on the way (empty, partial) are removed
// by the next run to the folder; those of a process that still runs, of another file, what is
// not a regular file or does not begin as a PDF, and names that only look like a scratch name
// (other digits, leading zeros, a process id no process can have, another machine's) stay.
TEST_F(PdfFileEnd, TheNextRunRemovesScratchFilesOfRunsThatAreGone) {
  const std::string folder = dir_.path().toStdString();
  const Child gone(false), running(true);
  auto scratch = [](const std::string& target, pid_t pid, int serial) {
    return fileops::scratchNameFor(target, pid, static_cast<unsigned long>(serial));
  };
  const std::string dead = std::to_string(gone.pid());
  std::string foreign = scratch("run.pdf", gone.pid(), 6);
  const size_t mark = foreign.find(".admitron-") + 10;
  foreign[mark] = foreign[mark] == 'f' ? 'e' : 'f';  // another machine's or container's writer
  std::ofstream(folder + "/" + scratch("run.pdf", gone.pid(), 1));
  std::ofstream(folder + "/" + scratch("run.pdf", gone.pid(), 2), std::ios::binary) << "%PDF-1.4\n" << std::string(262144, 'x');
  std::ofstream(folder + "/" + scratch("run.pdf", running.pid(), 1), std::ios::binary) << "%PDF-1.4\n";
  std::ofstream(folder + "/" + scratch("other.pdf", gone.pid(), 1), std::ios::binary) << "%PDF-1.4\n";
  std::ofstream(folder + "/" + scratch("run.pdf", gone.pid(), 4), std::ios::binary) << "my own notes";
  ASSERT_EQ(::mkfifo((folder + "/" + scratch("run.pdf", gone.pid(), 3)).c_str(), 0644), 0);
  const std::vector<std::string> lookAlikes = {"run.pdf.new-2025-11", "run.pdf.new-0002025-1", "run.pdf.new-99999999-1",
                                               "run.pdf.new-" + dead + "-1", foreign};
  for (const std::string& name : lookAlikes) std::ofstream(folder + "/" + name, std::ios::binary) << "%PDF-1.4\n";
  PRINTINGDEVICE device("no such printer");
  device.OUTPUTFILE(folder + "/run.pdf");
  EXPECT_TRUE(printRun(device, 1));
  EXPECT_EQ(device.ENDRUN().pages, 1);
  std::vector<std::string> left = {"run.pdf", scratch("other.pdf", gone.pid(), 1), scratch("run.pdf", gone.pid(), 3),
                                   scratch("run.pdf", gone.pid(), 4), scratch("run.pdf", running.pid(), 1)};
  left.insert(left.end(), lookAlikes.begin(), lookAlikes.end());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(filesIn(folder), left);
}

// Any name the file system takes for the file prints: the scratch file beside a name of 251
// characters (255 bytes in all with a two-byte letter) keeps only the start of the name.
TEST_F(PdfFileEnd, ALongNameTheFileSystemTakesPrints) {
  const std::string folder = dir_.path().toStdString();
  for (const std::string& name : {std::string(247, 'n') + ".pdf", std::string(249, 'n') + "\xc3\xa9.pdf"}) {
    SCOPED_TRACE(name.size());
    const std::string target = folder + "/" + name;
    std::vector<std::string> during;
    PRINTINGDEVICE device("no such printer");
    device.OUTPUTFILE(target);
    EXPECT_TRUE(printRun(device, 2, [&] { during = filesIn(folder); }));
    const PdfOutcome outcome = device.ENDRUN();
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.pages, 2);
    EXPECT_EQ(pdfInfo(target, "Pages"), "2");
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(QString::fromStdString(during[0]).toStdString() == during[0]) << "not cut inside a letter";
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{name});
    std::filesystem::remove(target);
  }
}

// Setup refuses a PDF file that cannot be written when it is chosen, says why, and the device
// keeps its earlier choices.
TEST_F(PrintingTest, SetupRefusesAChosenFileThatCannotBeWritten) {
  struct Case {
    std::string name;
    std::function<bool(const std::string&)> make;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"pipe.pdf", [](const std::string& at) { return ::mkfifo(at.c_str(), 0644) == 0; }, "it is a named pipe, not a file"},
      {"folder.pdf", [](const std::string& at) { return ::mkdir(at.c_str(), 0755) == 0; }, "it is a folder, not a file"},
      {"read-only.pdf",
       [](const std::string& at) {
         std::ofstream(at) << "kept";
         return ::chmod(at.c_str(), 0444) == 0;
       },
       "the file is read-only"},
      {"missing/run.pdf", [](const std::string&) { return true; }, "the folder " + path("missing") + " does not exist"},
  };
  PRINTINGDEVICE device("no such printer");
  device.OUTPUTFILE(path("earlier.pdf"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string chosen = path(c.name);
    ASSERT_TRUE(c.make(chosen));
    seam::answerPrinterSetup([&](QPrinter& settings) {
      settings.setOutputFormat(QPrinter::PdfFormat);
      settings.setOutputFileName(QString::fromStdString(chosen));
      settings.setPageOrientation(QPageLayout::Landscape);
      settings.setCopyCount(3);
      return true;
    });
    seam::answerBox(gui::BOXREPLYOK);
    EXPECT_FALSE(device.SETUP());
    ASSERT_FALSE(seam::boxes().empty());
    EXPECT_EQ(seam::boxes().back().title, "Print Setup");
    EXPECT_EQ(seam::boxes().back().text, "The PDF file " + chosen + " cannot be written: " + c.why + ".");
    EXPECT_EQ(device.OUTPUTFILE(), path("earlier.pdf"));
    EXPECT_EQ(device.ORIENTATION(), DMORIENT_PORTRAIT);
    EXPECT_EQ(device.COPIES(), 1);
  }
}

namespace {

// Tells whether anything but the watch itself opens a named pipe, and sees to it that such an
// open, and reading or writing after it, never waits: the watch holds both ends of the pipe
// open, so that an open for either end finds the other; on the first open it lets go of its
// writing end, so that a reader reaches the end of the pipe instead of waiting for data, and
// from then on reads what comes, so that a writer never finds the pipe full. The kernel queues
// the open's event before the open returns, so that the answer, read when watching stops, does
// not depend on when the watch's thread ran.
class PipeOpenWatch {
 public:
  explicit PipeOpenWatch(const std::string& pipe) {
    reader_ = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer_ = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    if (reader_ < 0 || writer_ < 0 || notify_ < 0 || stop_ < 0 || ::inotify_add_watch(notify_, pipe.c_str(), IN_OPEN) < 0)
      return;
    thread_ = std::thread([this] { watch(); });
  }
  ~PipeOpenWatch() {
    stop();
    for (const int fd : {reader_, writer_, notify_, stop_})
      if (fd >= 0) ::close(fd);
  }
  bool watching() const { return thread_.joinable(); }
  // Stops watching; whether anything opened the pipe until then.
  bool opened() {
    stop();
    takeEvents();
    return opened_;
  }

 private:
  void watch() {
    bool reading = false;
    for (;;) {
      pollfd fds[] = {{stop_, POLLIN, 0}, {notify_, POLLIN, 0}, {reading ? reader_ : -1, POLLIN, 0}};
      if (::poll(fds, 3, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[0].revents != 0) return;
      if (fds[1].revents != 0 && takeEvents()) reading = true;
      if (fds[2].revents != 0) {
        char data[4096];
        // No writer left: the next open's event says when there is something to read again.
        if (::read(reader_, data, sizeof data) == 0) reading = false;
      }
    }
  }
  // Reads the queued events; whether one was an open.
  bool takeEvents() {
    alignas(inotify_event) char events[4096];
    bool open = false;
    for (ssize_t n; (n = ::read(notify_, events, sizeof events)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        open = open || (event->mask & IN_OPEN) != 0;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    if (open) {
      opened_ = true;
      if (writer_ >= 0) ::close(std::exchange(writer_, -1));
    }
    return open;
  }
  void stop() {
    if (!thread_.joinable()) return;
    const std::uint64_t one = 1;
    while (::write(stop_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
  }

  int reader_ = -1, writer_ = -1, notify_ = -1, stop_ = -1;
  bool opened_ = false;
  std::thread thread_;
};

}  // namespace

// The setup dialog itself looks at a chosen file without opening it: a named pipe is refused
// without being opened (opening it waits for the other end), a dangling symbolic link is taken
// and stays a link, and an existing file is replaced only when the user says so.
TEST_F(PrintingTest, TheSetupDialogLooksAtAChosenFileWithoutOpeningIt) {
  const std::string pipe = path("pipe.pdf"), link = path("link.pdf"), existing = path("existing.pdf");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  ASSERT_EQ(::symlink("missing.pdf", link.c_str()), 0);
  std::ofstream(existing) << "the earlier file";
  PipeOpenWatch watch(pipe);
  ASSERT_TRUE(watch.watching());
  // Boxes of the dialog's own that the seam does not see are closed.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->reject();
  });
  closer.start(100);

  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pipe));
  const auto dialog = gui::makePrinterSetupDialog(nullptr, printer);
  // The file entry of the printer list is chosen first, whatever printers the machine has and
  // whichever of them is its default.
  auto choose = [&](const std::string& file) {
    dialog->show();
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!printers || !name) return false;
    const int fileEntry = printers->count() - 1;  // after the printers, whatever their names
    if (!printers->itemText(fileEntry).contains(QStringLiteral("File"))) return false;
    printers->setCurrentIndex(fileEntry);
    if (!name->isEnabled()) return false;
    name->setText(QString::fromStdString(file));
    dialog->setResult(QDialog::Rejected);
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
    buttons->button(QDialogButtonBox::Ok)->click();
    return dialog->result() == QDialog::Accepted;
  };

  seam::answerBox(gui::BOXREPLYOK);
  EXPECT_FALSE(choose(pipe));
  ASSERT_FALSE(seam::boxes().empty());
  EXPECT_EQ(seam::boxes().back().title, "Print Setup");
  EXPECT_EQ(seam::boxes().back().text,
            "The PDF file " + pipe + " cannot be written: it is a named pipe, not a file.\nChoose another file.");
  EXPECT_TRUE(dialog->isVisible());

  const size_t boxes = seam::boxes().size();
  EXPECT_TRUE(choose(link));
  EXPECT_EQ(seam::boxes().size(), boxes);  // nothing there yet: nothing to confirm
  EXPECT_EQ(printer.outputFileName().toStdString(), link);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_FALSE(std::filesystem::exists(path("missing.pdf")));

  for (const int reply : {gui::BOXREPLYNO, gui::BOXREPLYYES}) {
    seam::answerBox(reply);
    EXPECT_EQ(choose(existing), reply == gui::BOXREPLYYES);
    EXPECT_EQ(seam::boxes().back().text, existing + " already exists.\nDo you want to replace it?");
  }
  EXPECT_EQ(contentOf(existing), "the earlier file");
  EXPECT_FALSE(watch.opened()) << "the dialog opened the named pipe";
  EXPECT_TRUE(nodeAt(pipe) && nodeAt(pipe)->type == S_IFIFO);
}
