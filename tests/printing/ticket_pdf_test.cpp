// The sample compositions printed to a PDF file as a user does it: every number and seat read
// back with pdftotext -bbox inside its field on its ticket of its sheet, the pages rendered with
// pdftoppm to see the picture layers.
#include <gtest/gtest.h>

#include <QImage>
#include <QPrinter>
#include <sys/stat.h>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "designer/window/element_spec.h"
#include "designer/window/element_controls.h"
#include "designer/window/tickets.h"
#include "platform/gui/control.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_seam.h"
#include "platform/printing/printing_device.h"
#include "printing/print_units.h"
#include "tests/platform/printing/pdf_reading.h"
#include "tests/platform/printing/private_cups.h"
#include "printing/printing_device_factory.h"
#include "printing/registration.h"
#include "printing/sheet_layout.h"
#include "shell/settings.h"
#include "platform/runtime/file_ops.h"
#include "tests/designer/designer_fixture.h"
#include "tests/printing/cancel_soon.h"

using namespace platform::gui;
namespace seam = platform::gui::test;

namespace {

using printingtest::commandOutput;
using Word = printingtest::PdfWord;
using printingtest::pdfWords;

int pageCount(const std::string& pdf) { return std::atoi(printingtest::pdfInfo(pdf, "Pages").c_str()); }

// A field's box on the sheet, in points from the top-left corner of the page.
struct Box {
  double left, top, right, bottom;
  bool holds(const Word& w, double slack) const {
    return w.xMin >= left - slack && w.xMax <= right + slack && w.yMin >= top - slack && w.yMax <= bottom + slack;
  }
};

class TicketPdf : public designertest::DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    REGISTERTICKETPRINTING();
    pdf = path("run.pdf").string();
    previous_ = setPrintingDeviceFactory([this] {
      auto device = std::make_shared<platform::printing::PRINTINGDEVICE>();
      device->OUTPUTFILE(pdf);
      return device;
    });
    options_ = {LPMFEDGE, LRITEDGE, LPJSPOOL, LPFROT, LPSETSIZ};
    LPMFEDGE = true, LPFROT = false, LPSETSIZ = false;
  }
  void TearDown() override {
    setPrintingDeviceFactory(previous_);
    LPMFEDGE = options_[0], LRITEDGE = options_[1], LPJSPOOL = options_[2], LPFROT = options_[3], LPSETSIZ = options_[4];
    if (const char* keep = std::getenv("ADMITRON_SHOTS"); keep && std::filesystem::exists(pdf))
      std::filesystem::copy_file(pdf, std::filesystem::path(keep) / (::testing::UnitTest::GetInstance()->current_test_info()->name() + std::string(".pdf")),
                                 std::filesystem::copy_options::overwrite_existing);
    DesignerTest::TearDown();
  }

  TICKETS* openSample(const char* formatArg, const char* layout) {
    TICKETLAYOUTNAME() = layout;
    return open(formatArg, clickOpen);
  }

  // The box of a field on ticket position i of a sheet, in points: where its control stands on
  // the designer's canvas (less a bottom scroll bar's offset). The page is the whole sheet: a
  // PDF's printable area starts at its corner.
  Box fieldBox(TICKETS* t, const Control* field, int position) const {
    const PrintUnits units(600, platform::asNumber(t->APRINTS[27]), 1.0);
    const SheetPoint at = sheetPosition(t->APRINTS, position, units, RunGeometry{});
    const BoundingBox box = field->BOUNDINGBOX();
    const Point origin = fromControlPosition(box.origin, CoordForm::Working, t->LBSBAR);
    const double pt = 72.0 / 600.0;
    const double left = (at.x + units.designToPixels(origin.x)) * pt;
    const double right = (at.x + units.designToPixels(origin.x + box.size.width)) * pt;
    const double bottom = (at.y + units.designToPixels(origin.y)) * pt;
    const double top = (at.y + units.designToPixels(origin.y + box.size.height)) * pt;
    const double height = pageHeight > 0 ? pageHeight : platform::asNumber(t->APRINTS[22]) * 72.0;
    return Box{marginLeft + left, height - marginBottom - top, marginLeft + right, height - marginBottom - bottom};
  }

  // Where the printable area lies on the page, in points (0 on a PDF file's page), and the
  // page's height (0: the format's paper height).
  double marginLeft = 0, marginBottom = 0, pageHeight = 0;

  void expectSampleRaffle(TICKETS* t, const std::string& file);

  std::string pdf;

 private:
  PrintingDeviceFactory previous_;
  std::array<bool, 5> options_{};
};

// The sample raffle, 200 tickets for booklets from "0001", through the raffle dialog.
void printSampleRaffle(TICKETS* t) {
  seam::driveDialog(
      [](DIALOGWINDOW& d) {
        d.clickButton(110);
        d.setText(104, "200");
        d.setText(107, "0001");
        d.clickButton(100);
      },
      "TKStdPrintDlg");
  t->PRINTIT();
}

// Every number of the sample raffle's run on its sheet, inside its ticket's two number fields.
void TicketPdf::expectSampleRaffle(TICKETS* t, const std::string& file) {
  // 200 tickets, 3 a sheet, for booklets of 67: sheet k holds k + 1, k + 68, k + 135 (up to 200).
  ASSERT_EQ(pageCount(file), 67);
  std::map<int, std::vector<Word>> numbers;  // page -> the number words, in reading order
  for (const Word& w : pdfWords(file))
    if (std::regex_match(w.text, std::regex("[0-9]{4}"))) numbers[w.page].push_back(w);
  int found = 0;
  for (int k = 0; k < 67; ++k) {
    for (int j = 1; j <= 3; ++j) {
      const int number = 1 + k + 67 * (j - 1);
      if (number > 200) continue;
      char text[8];
      std::snprintf(text, sizeof text, "%04d", number);
      const Box ticket = fieldBox(t, t->OTN[1], j);  // the ticket's number, right-aligned
      const Box stub = fieldBox(t, t->OTN[2], j);    // the stub's, reading upward
      int inTicket = 0, inStub = 0;
      for (const Word& w : numbers[k + 1]) {
        if (w.text != text) continue;
        inTicket += ticket.holds(w, 1.0);
        inStub += stub.holds(w, 1.0);
      }
      EXPECT_EQ(inTicket, 1) << text << " on sheet " << k + 1;
      EXPECT_EQ(inStub, 1) << text << " on sheet " << k + 1;
      found += inTicket;
    }
  }
  EXPECT_EQ(found, 200);
  // The ticket's number is right-aligned: it ends near the right edge of its 180-point box (3
  // design pixels inside it, less what the measuring font's width differs from the drawn one).
  const Box first = fieldBox(t, t->OTN[1], 1);
  for (const Word& w : numbers[1])
    if (w.text == "0001" && first.holds(w, 1.0)) EXPECT_GT(w.xMax, first.right - 8);
}

TEST_F(TicketPdf, SampleRaffleInBookletsFromOneWithLeadingZeros) {
  TICKETS* t = openSample("T3012", "Spring Raffle");
  ASSERT_NE(t, nullptr);
  LPJSPOOL = false;  // one job per sheet: the run is still one file
  printSampleRaffle(t);
  expectSampleRaffle(t, pdf);
}

// The same run on a CUPS queue of a private daemon: one job titled "Print Tickets" with every
// sheet, the numbers where they belong on the printer's page.
TEST_F(TicketPdf, SampleRaffleOnACupsQueue) {
  printingtest::PrivateCupsd cups;
  const std::string why = cups.start();
  if (!why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(cups.addQueue("Admitron_Tickets")) << cups.log();
  std::shared_ptr<platform::printing::PRINTINGDEVICE> device;
  setPrintingDeviceFactory([&device] {
    device = std::make_shared<platform::printing::PRINTINGDEVICE>("Admitron_Tickets");
    return device;
  });
  TICKETS* t = openSample("T3012", "Spring Raffle");
  ASSERT_NE(t, nullptr);
  LPJSPOOL = true;
  printSampleRaffle(t);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(device->PRINTERNAME(), "Admitron_Tickets");
  const QStringList jobs = cups.waitForJobs(1);
  ASSERT_EQ(jobs.size(), 1) << cups.log();
  EXPECT_EQ(cups.titleOf(jobs[0]), "Print Tickets\n");
  // The page frame starts at the printable area's corner, inside the printer's margins.
  const QPageLayout layout = device->pageLayout();
  const QRectF paper = layout.fullRect(QPageLayout::Point), printable = layout.paintRect(QPageLayout::Point);
  marginLeft = printable.left();
  marginBottom = paper.height() - printable.bottom();
  pageHeight = paper.height();
  expectSampleRaffle(t, (cups.outFolder() + "/" + jobs[0]).toStdString());
  cups.stop();
}

TEST_F(TicketPdf, SampleTheaterTwoBlocks) {
  std::filesystem::copy_file(std::filesystem::path(ADMITRON_BINARY_DIR) / "shipped" / "xseating.dbf", path("SEATING.DBF"));
  TICKETS* t = openSample("T6012", "Evening Performance");
  ASSERT_NE(t, nullptr);
  LPJSPOOL = true;
  seam::driveDialog(
      [](DIALOGWINDOW& d) {
        auto* list = d.control<LISTVIEW>(102);
        for (int r = 1; r <= list->ITEMCOUNT(); ++r) {
          const std::string section = list->GETITEMTEXT(r, "SECTION");
          if (section == "Box A" || section == "Balcony") list->SELECTITEM(r);
        }
        d.clickButton(104);
      },
      "TTPrintDlg");
  t->PRINTIT();

  // Balcony: rows 1-8, seats 1-30 (240 seats), then Box A: row A, seats 1-6: 246 tickets on
  // 41 sheets of six.
  ASSERT_EQ(pageCount(pdf), 41);
  const auto all = pdfWords(pdf);
  auto seatAt = [&](int ticket) {
    struct Seat { std::string section, row, seat; };
    if (ticket <= 240) return Seat{"Balcony", std::to_string((ticket - 1) / 30 + 1), std::to_string((ticket - 1) % 30 + 1)};
    return Seat{"Box A", "A", std::to_string(ticket - 240)};
  };
  int checked = 0;
  for (int ticket = 1; ticket <= 246; ++ticket) {
    const int page = (ticket - 1) / 6 + 1, position = (ticket - 1) % 6 + 1;
    const auto seat = seatAt(ticket);
    // The ticket's own section, row and seat fields (the first three), read horizontally.
    const std::pair<int, std::string> fields[] = {{1, seat.section}, {2, seat.row}, {3, seat.seat}};
    for (const auto& [k, value] : fields) {
      const Box box = fieldBox(t, t->OTS[k], position);
      std::string inBox;
      for (const Word& w : all)
        if (w.page == page && box.holds(w, 1.0)) inBox += (inBox.empty() ? "" : " ") + w.text;
      EXPECT_EQ(inBox, value) << "ticket " << ticket << " field " << k;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 246 * 3);
}

// A theater run whose seats can no longer be read (here its seat list is gone from under it)
// ends before the sheet that needs them: no ticket goes out without its seat, the PDF file holds
// the sheet printed before, and the message says why and what the file holds.
TEST_F(TicketPdf, ARunThatCannotReadItsSeatsEndsBeforeTheSheetThatNeedsThem) {
  std::filesystem::copy_file(std::filesystem::path(ADMITRON_BINARY_DIR) / "shipped" / "xseating.dbf", path("SEATING.DBF"));
  TICKETS* t = openSample("T6012", "Evening Performance");
  ASSERT_NE(t, nullptr);
  struct LosingItsSeats : platform::printing::PRINTINGDEVICE {
    TICKETS* designer = nullptr;
    int jobs = 0;
    std::unique_ptr<platform::printing::DeviceJob> makeJob(const std::string& title) override {
      if (++jobs == 2) designer->runSeats.release();
      return PRINTINGDEVICE::makeJob(title);
    }
  };
  const PrintingDeviceFactory fixture = setPrintingDeviceFactory([this, t] {
    auto device = std::make_shared<LosingItsSeats>();
    device->designer = t;
    device->OUTPUTFILE(pdf);
    return device;
  });
  LPJSPOOL = false;  // one job a sheet
  seam::driveDialog(
      [](DIALOGWINDOW& d) {
        auto* list = d.control<LISTVIEW>(102);
        for (int r = 1; r <= list->ITEMCOUNT(); ++r) {
          const std::string section = list->GETITEMTEXT(r, "SECTION");
          if (section == "Box A" || section == "Box B") list->SELECTITEM(r);
        }
        d.clickButton(104);
      },
      "TTPrintDlg");
  seam::answerBox(BOXREPLYOK);
  t->PRINTIT();
  setPrintingDeviceFactory(fixture);

  ASSERT_EQ(seam::boxes().size(), 1u);
  EXPECT_EQ(seam::boxes()[0].title, "Print Tickets");
  EXPECT_EQ(seam::boxes()[0].text, "The tickets could not be printed.\nThe seat list is not held for this run.\n"
                                   "The PDF file " + pdf + " holds 1 sheet of the run's 2.");
  ASSERT_EQ(pageCount(pdf), 1);
  std::multiset<std::string> words;
  for (const Word& w : pdfWords(pdf)) words.insert(w.text);
  EXPECT_EQ(words.count("B"), 0u) << "no ticket of Box B";
  EXPECT_EQ(words.count("ADMIT"), 6u);
  for (const char* seat : {"1", "2", "3", "4", "5", "6"}) EXPECT_GE(words.count(seat), 2u) << seat;
}

// Two pictures of one ticket, one beneath ("U": black left half, white right half) and the
// background over it ("B", combined by AND: white top half, grey bottom half), and a third on top
// ("O": a small blue square). On paper the background darkens only where it is grey, the black
// shows through it, and the top picture covers both.
TEST_F(TicketPdf, PictureLayersCombineByAnd) {
  QImage beneath(40, 40, QImage::Format_RGB32), background(40, 40, QImage::Format_RGB32), top(10, 10, QImage::Format_RGB32);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      beneath.setPixel(x, y, x < 20 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
      background.setPixel(x, y, y < 20 ? qRgb(255, 255, 255) : qRgb(128, 128, 128));
    }
  top.fill(qRgb(0, 0, 255));
  ASSERT_TRUE(beneath.save(QString::fromStdString(path("under.bmp").string()), "BMP"));
  ASSERT_TRUE(background.save(QString::fromStdString(path("ground.bmp").string()), "BMP"));
  ASSERT_TRUE(top.save(QString::fromStdString(path("over.bmp").string()), "BMP"));

  TICKETS* t = openSample("T3012", "Spring Raffle");
  ASSERT_NE(t, nullptr);
  // All three on the same 200 x 200 design-pixel square, the top one on its upper-right quarter.
  auto place = [t](int slot, const char* file, int x, int y, int side, const char* layer) {
    t->ALAYOUT[slot] = ElementSpec::compose(file, x, y, side, side, layer, Padding::Zeros).text();
    if (t->OOLEO[slot - 20]) t->OOLEO[slot - 20]->DESTROY();
    t->OOLEO[slot - 20] = t->IMAGELOAD(t->ALAYOUT[slot], slot);
  };
  place(21, "ground.bmp", 300, 100, 200, "B");
  place(22, "under.bmp", 300, 100, 200, "U");
  place(23, "over.bmp", 450, 250, 50, "O");
  seam::driveDialog([](DIALOGWINDOW& d) { d.setText(104, "1"); d.clickButton(100); }, "TKStdPrintDlg");
  t->PRINTIT();
  ASSERT_EQ(pageCount(pdf), 1);

  const std::string png = path("page").string();
  if (const char* keep = std::getenv("ADMITRON_SHOTS")) commandOutput("pdftoppm -r 100 -png -singlefile '" + pdf + "' '" + keep + "/layers'");
  commandOutput("pdftoppm -r 100 -png -singlefile '" + pdf + "' '" + png + "'");
  const QImage page(QString::fromStdString(png + ".png"));
  ASSERT_FALSE(page.isNull());
  // Ticket 1's square at design (300..500, 100..300): f = 5.76 at 600 dpi, so 100 dpi pages
  // hold 0.96 pixels per design pixel, from the position's origin less 22 design pixels.
  const PrintUnits units(600, 2.88, 1.0);
  const SheetPoint at = sheetPosition(t->APRINTS, 1, units, RunGeometry{});
  auto pixel = [&](double designX, double designY) {
    const double x = (at.x + designX * 5.76) / 6.0, y = (at.y + designY * 5.76) / 6.0;
    return QColor(page.pixel(static_cast<int>(x), page.height() - 1 - static_cast<int>(y)));
  };
  auto grey = [](const QColor& c) { return (c.red() + c.green() + c.blue()) / 3; };
  EXPECT_LT(grey(pixel(340, 260)), 30) << "black beneath, white background";
  EXPECT_LT(grey(pixel(340, 140)), 30) << "black beneath, grey background";
  EXPECT_GT(grey(pixel(460, 230)), 225) << "white beneath, white background";
  EXPECT_NEAR(grey(pixel(460, 140)), 128, 20) << "white beneath, grey background";
  const QColor blue = pixel(475, 275);
  EXPECT_GT(blue.blue(), 200);
  EXPECT_LT(blue.red(), 40) << "the top picture covers both";
}

// --- the end of a run on a PDF file ---------------------------------------------------------

// The sample raffle, `quantity` consecutive tickets from 1 through the raffle dialog; the
// message boxes the run shows are answered with OK.
void printRaffleRun(TICKETS* t, const std::string& quantity, int boxes = 1) {
  seam::driveDialog(
      [quantity](DIALOGWINDOW& d) {
        d.setText(104, quantity);
        d.setText(107, "1");
        d.clickButton(100);
      },
      "TKStdPrintDlg");
  for (int k = 0; k < boxes; ++k) seam::answerBox(platform::gui::BOXREPLYOK);
  t->PRINTIT();
}

std::string contentOf(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files of the folder that holds `file` whose names start with its name (the file itself,
// and any scratch file of it left behind).
std::vector<std::string> filesLike(const std::string& file) {
  const std::filesystem::path p(file);
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(p.parent_path()))
    if (e.path().filename().string().rfind(p.filename().string(), 0) == 0) out.push_back(e.path().filename().string());
  return out;
}

// The numbers printed on each page of the file.
std::map<int, std::vector<std::string>> numbersByPage(const std::string& file) {
  std::map<int, std::vector<std::string>> out;
  for (const Word& w : pdfWords(file))
    if (std::regex_match(w.text, std::regex("[0-9]+"))) out[w.page].push_back(w.text);
  return out;
}

// 1,500 tickets (500 sheets) of the sample raffle on a PDF file, one job a sheet or one job for
// all, and the user cancels: inside the first sheet, the run leaves the earlier file as it was and
// says that nothing was printed; after a few sheets (a click of the mouse, its press and release
// reaching the program at different moments, or Escape), the file ends with the last complete
// sheet and the message says how many of the run's sheets it holds. One abort box stands for the
// whole run.
TEST_F(TicketPdf, CancelEndsTheFileWithItsLastCompleteSheet) {
  using printingtest::CancelLater;
  TICKETS* t = openSample("T3012", "Spring Raffle");
  ASSERT_NE(t, nullptr);
  struct Case {
    bool spool;
    long afterTickets;  // printed before the user cancels; 0: inside the first sheet
    CancelLater::How how;
  };
  const std::vector<Case> cases = {
      {false, 0, CancelLater::How::Mouse}, {true, 0, CancelLater::How::Mouse},
      {false, 12, CancelLater::How::Mouse}, {true, 12, CancelLater::How::Mouse},
      {false, 12, CancelLater::How::Escape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.spool ? "spooled" : "one job a sheet") + ", after " + std::to_string(c.afterTickets));
    { std::ofstream(pdf, std::ios::binary) << "the earlier file"; }
    LPJSPOOL = c.spool;
    const size_t boxesBefore = seam::boxes().size();
    std::optional<printingtest::CancelSoon> soon;
    std::optional<CancelLater> later;
    if (c.afterTickets == 0)
      soon.emplace();
    else
      later.emplace([t, &c] { return t->NLEFT <= 1500 - c.afterTickets; }, c.how);
    printRaffleRun(t, "1500");
    EXPECT_EQ(t->NLEFT, 0);
    EXPECT_EQ(t->OPRNTR, nullptr);
    ASSERT_EQ(seam::boxes().size(), boxesBefore + 1);
    const seam::BoxRecord& box = seam::boxes().back();
    EXPECT_EQ(box.title, "Print Tickets");
    EXPECT_EQ(filesLike(pdf), (std::vector<std::string>{"run.pdf"}));  // no scratch file left
    if (c.afterTickets == 0) {
      EXPECT_EQ(box.text, "Printing was cancelled before the first sheet was complete. Nothing was printed.");
      EXPECT_EQ(contentOf(pdf), "the earlier file");
      continue;
    }
    EXPECT_EQ(later->boxesSeen(), 1);
    std::smatch m;
    const std::regex said("Printing was cancelled\\. The PDF file (.*) holds ([0-9]+) sheets of the run's 500\\.");
    ASSERT_TRUE(std::regex_match(box.text, m, said)) << box.text;
    EXPECT_EQ(m[1].str(), pdf);
    const int sheets = std::stoi(m[2].str());
    EXPECT_GE(sheets, 4);
    EXPECT_LT(sheets, 500);
    EXPECT_EQ(pageCount(pdf), sheets);
    // The last sheet whole: its three tickets, each number on the ticket and on its stub.
    const auto numbers = numbersByPage(pdf);
    ASSERT_EQ(numbers.count(sheets), 1u);
    for (int n = 3 * sheets - 2; n <= 3 * sheets; ++n)
      EXPECT_GE(std::count(numbers.at(sheets).begin(), numbers.at(sheets).end(), std::to_string(n)), 2) << n;
  }
}

// One job a sheet prints what one job for the whole run prints, pixel for pixel, and the file
// holds each picture once either way.
TEST_F(TicketPdf, OneJobASheetPrintsTheSamePagesAsOneJob) {
  TICKETS* t = openSample("T3012", "Spring Raffle");
  ASSERT_NE(t, nullptr);
  std::map<bool, std::vector<QImage>> pages;
  std::map<bool, std::set<std::string>> imageObjects;
  for (bool spool : {true, false}) {
    LPJSPOOL = spool;
    printRaffleRun(t, "12", 0);
    ASSERT_EQ(pageCount(pdf), 4);
    const std::string prefix = path(spool ? "spooled" : "unspooled").string();
    commandOutput("pdftoppm -r 40 -png '" + pdf + "' '" + prefix + "'");
    for (int k = 1; k <= 4; ++k) {
      pages[spool].emplace_back(QString::fromStdString(prefix + "-" + std::to_string(k) + ".png"));
      ASSERT_FALSE(pages[spool].back().isNull()) << k;
    }
    // pdfimages -list: one line per picture laid on a page; its object number names the stored copy.
    std::istringstream list(commandOutput("pdfimages -list '" + pdf + "'"));
    int laid = 0;
    for (std::string line; std::getline(list, line);) {
      std::istringstream fields(line);
      std::vector<std::string> f{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
      if (f.size() < 12 || !std::all_of(f[0].begin(), f[0].end(), ::isdigit) || f[2] == "smask") continue;
      imageObjects[spool].insert(f[10]);
      ++laid;
    }
    EXPECT_EQ(laid, 12);  // a composed picture on each ticket
  }
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(pages[true][k] == pages[false][k]) << "sheet " << k + 1;
  EXPECT_EQ(imageObjects[true].size(), 1u);
  EXPECT_EQ(imageObjects[false].size(), 1u);
}

// A description of one line far longer than the sheet (its text a hundred kilobytes) prints what
// the sheet shows of it and no more: the raffle's stub field, aligned left, starts the line at its
// bottom and reads upward off the sheet, and the sheets look as they do when the field holds only
// the line's first two thousand characters, which reach past the sheet's edge as well; the file
// is no bigger than that run's. So it does with ligatures and tabs, in a face that joins "ffi" and
// "fl" into one glyph (Verdana stands in as DejaVu Sans).
TEST_F(TicketPdf, ADescriptionFarLongerThanTheSheetPrintsOnlyWhatTheSheetShows) {
  TICKETS* t = openSample("T3012", "Spring Raffle");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->ODE[1], nullptr);
  t->ALAYOUT[32][71] = 'L';
  const struct {
    const char* face;  // null: as the raffle has it
    const char* words;
  } cases[] = {{nullptr, "KEEP THIS STUB "}, {"Verdana", "office\twaffle fluffy "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    if (c.face != nullptr) {
      FontSpec font = FontSpec::parse(t->ALAYOUT[32]);
      font.face = c.face;
      t->ALAYOUT[32].replace(0, kFontSpecLength, font.text());
    }
    std::string line;
    for (int i = 1; line.size() < 100 * 1024; ++i) line += c.words + std::to_string(i) + " ";
    std::map<bool, std::vector<QImage>> pages;
    std::map<bool, std::uintmax_t> size;
    for (bool whole : {false, true}) {
      SCOPED_TRACE(whole ? "the whole line" : "its first 2,000 characters");
      t->ODE[1]->CTEXT = whole ? line : line.substr(0, 2000);
      printRaffleRun(t, "12", 0);
      ASSERT_EQ(pageCount(pdf), 4);
      size[whole] = std::filesystem::file_size(pdf);
      const std::string prefix = path(whole ? "whole" : "part").string();
      commandOutput("pdftoppm -r 50 -png '" + pdf + "' '" + prefix + "'");
      for (int k = 1; k <= 4; ++k) {
        pages[whole].emplace_back(QString::fromStdString(prefix + "-" + std::to_string(k) + ".png"));
        ASSERT_FALSE(pages[whole].back().isNull()) << k;
      }
    }
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(pages[true][k] == pages[false][k]) << "sheet " << k + 1;
    EXPECT_LE(size[true], size[false]);
  }
}

// A description laid across its ticket and far wider than its box prints the part of its line
// that lies on the sheet, where the canvas puts it: aligned right, it ends where a short text
// ends, centred its middle lies where a short text's middle lies, aligned left it starts where a
// short text starts. So it does for a line that is measured whole and for one longer than 4,096
// characters, in the raffle's own face and in DejaVu Sans. A word marks the line's end, middle or
// start; each ticket of the sheet shows it where it shows when it is the whole text.
TEST_F(TicketPdf, ADescriptionFarWiderThanItsBoxShowsWhereTheCanvasPutsIt) {
  TICKETS* t = openSample("T3012", "Spring Raffle");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->ODE[1], nullptr);
  const std::string spec = t->ALAYOUT[32];
  const auto repeated = [](const std::string& unit, size_t size) {
    std::string out;
    while (out.size() + unit.size() <= size) out += unit;
    return out;
  };
  // Where the marker shows on each ticket of the sheet (xMin for a start, the middle for a
  // middle, xMax for an end), in points; empty where it does not show.
  const auto markerPlaces = [&](const std::string& text, const std::string& marker, char alignment) {
    t->ODE[1]->CTEXT = text;
    printRaffleRun(t, "3", 0);
    std::vector<double> places;
    for (int j = 1; j <= 3; ++j) {
      const Box box = fieldBox(t, t->ODE[1], j);
      const Box line{-1e4, box.top, 1e4, box.top + 16};
      for (const Word& w : pdfWords(pdf)) {
        if (w.text != marker || !line.holds(w, 2.0)) continue;
        places.push_back(alignment == 'R' ? w.xMax : alignment == 'C' ? (w.xMin + w.xMax) / 2 : w.xMin);
      }
    }
    return places;
  };
  for (const char* face : {"", "DejaVu Sans"}) {
    t->ALAYOUT[32] = spec;
    if (*face) {
      FontSpec font = FontSpec::parse(t->ALAYOUT[32]);
      font.face = face;
      t->ALAYOUT[32].replace(0, kFontSpecLength, font.text());
    }
    t->ALAYOUT[32][72] = 'C';  // across the ticket
    for (const char alignment : {'R', 'C', 'L'}) {
      t->ALAYOUT[32][71] = alignment;
      const std::string marker = alignment == 'R' ? "END" : alignment == 'C' ? "MID" : "START";
      const std::vector<double> expected = markerPlaces(marker, marker, alignment);
      ASSERT_EQ(expected.size(), 3u) << face << " " << alignment;
      for (const size_t size : {1403u, 4097u}) {
        SCOPED_TRACE(std::string(*face ? face : "the raffle's face") + ", alignment " + alignment + ", " +
                     std::to_string(size) + " characters");
        std::string text;
        if (alignment == 'R') {
          text = repeated("office waffle ", size - marker.size()) + marker;
        } else if (alignment == 'C') {
          // The same characters on either side of the marker, so that it stands at the middle.
          const size_t half = (size - marker.size()) / 2;
          text = repeated("office waffle ", half) + marker + repeated(" office waffle", half);
        } else {
          text = marker + repeated(" office waffle", size - marker.size());
        }
        ASSERT_GT(text.size(), size - 16);
        const std::vector<double> places = markerPlaces(text, marker, alignment);
        EXPECT_EQ(places.size(), 3u);
        if (places.size() != 3u) continue;
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(places[j], expected[j], 0.5) << "ticket " << j + 1;
      }
    }
  }
}

// The words of `page` that lie in `area`, left to right.
std::string shownWords(const std::vector<Word>& words, int page, const Box& area) {
  std::vector<Word> across;
  for (const Word& w : words)
    if (w.page == page && area.holds(w, 2.0)) across.push_back(w);
  std::sort(across.begin(), across.end(), [](const Word& a, const Word& b) { return a.xMin < b.xMin; });
  std::string shown;
  for (const Word& w : across) shown += (shown.empty() ? "" : " ") + w.text;
  return shown;
}

// A soft hyphen shows on no printed ticket, as on the canvas: at the end of a description or of a
// text block's line, and inside a long description at the end of a piece that is drawn alone
// (before a tab). Every ticket of a run of nine shows the same words as the first, which is drawn
// from the text itself while the others are drawn from what was kept of its first drawing.
TEST_F(TicketPdf, ASoftHyphenShowsOnNoTicketOfARun) {
  TICKETS* t = openSample("T3012", "Spring Raffle");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->ODE[1], nullptr);
  MULTILINE* block = nullptr;
  for (int k = 1; k <= 20 && block == nullptr; ++k) block = t->OEDIT[k].data();
  ASSERT_NE(block, nullptr);
  // The description laid across its ticket, from the left of its box.
  t->ALAYOUT[32][71] = 'L';
  t->ALAYOUT[32][72] = 'C';
  const std::string shy = "\xC2\xAD";
  std::string filler;
  while (filler.size() < 5000) filler += " and more";
  const struct {
    const char* what;
    std::string description, block;
    const char* shown;  // what the first ticket's description shows
    // (the text block is left out where the long line runs across it)
  } cases[] = {
      {"at the end", "KEEP THIS STUB" + shy, "Raffle" + shy, "KEEP THIS STUB"},
      {"before a tab in a long line", "office staf" + shy + "\tprize" + filler, "", "office staf prize and"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    t->ODE[1]->CTEXT = c.description;
    if (!c.block.empty()) block->CAPTION(c.block);
    printRaffleRun(t, "9", 0);
    ASSERT_EQ(pageCount(pdf), 3);
    const std::vector<Word> words = pdfWords(pdf);
    // The description's line, from its box's top-left corner to the sheet's right edge.
    const auto line = [&](int j) {
      const Box box = fieldBox(t, t->ODE[1], j);
      return Box{box.left, box.top, 1e4, box.top + 16};
    };
    const std::string first = shownWords(words, 1, line(1));
    EXPECT_EQ(first.substr(0, std::strlen(c.shown)), c.shown);
    const std::string firstBlock = shownWords(words, 1, fieldBox(t, block, 1));
    if (!c.block.empty()) {
      EXPECT_EQ(firstBlock, "Raffle");
    }
    for (int page = 1; page <= 3; ++page) {
      for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(shownWords(words, page, line(j)), first) << "sheet " << page << ", ticket " << j;
        if (!c.block.empty()) {
          EXPECT_EQ(shownWords(words, page, fieldBox(t, block, j)), firstBlock) << "sheet " << page << ", ticket " << j;
        }
      }
    }
  }
}

// A disk that fills up during a one-job run of 1,500 tickets stops the run at the first failed
// write, says that the disk is full, and leaves neither a broken file nor the scratch file; the
// earlier file stays. A disk that has room for the pages but not for the file's end, and a
// target folder removed during the run, are told the same way.
TEST_F(TicketPdf, AFileThatCannotBeWrittenIsToldAndLeavesNothingBehind) {
  TICKETS* t = openSample("T3012", "Spring Raffle");
  ASSERT_NE(t, nullptr);
  const std::string folder = path("out").string();
  std::filesystem::create_directory(folder);
  pdf = folder + "/run.pdf";
  LPJSPOOL = true;
  printRaffleRun(t, "60", 0);
  const auto size = static_cast<long long>(std::filesystem::file_size(pdf));
  struct Case {
    const char* name;
    bool spool;
    std::string quantity;
    std::function<void()> arm;     // before the run
    std::function<bool()> during;  // while the run prints, until it says TRUE
    std::string why;
    bool stopsEarly;
  };
  const std::vector<Case> cases = {
      {"full disk mid-run", true, "1500", [size] { platform::faults::failWritesAfter(size); }, {},
       "the disk is full.", true},
      {"no room for the file's end", true, "60", [size] { platform::faults::failWritesAfter(size - 64); }, {},
       "the disk is full.", false},
      {"target folder removed", false, "60", {},
       [t, folder] {
         if (t->NLEFT > 30) return false;
         std::filesystem::remove_all(folder);
         return true;
       },
       "the folder " + folder + " does not exist.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(folder);
    { std::ofstream(pdf, std::ios::binary) << "the earlier file"; }
    LPJSPOOL = c.spool;
    if (c.arm) c.arm();
    QTimer watch;
    if (c.during) {
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (c.during()) watch.stop();
      });
      watch.start(0);
    }
    const size_t boxesBefore = seam::boxes().size();
    printRaffleRun(t, c.quantity);
    platform::faults::clear();
    ASSERT_EQ(seam::boxes().size(), boxesBefore + 1);
    EXPECT_EQ(seam::boxes().back().text,
              "The tickets could not be printed.\nThe PDF file " + pdf + " could not be written: " + c.why);
    // The file reaches the disk in large blocks, so the run stops at the page after the first
    // block that does not fit, before its end.
    if (c.stopsEarly) EXPECT_GT(t->NLEFT, 100);
    if (std::filesystem::exists(folder)) {
      EXPECT_EQ(contentOf(pdf), "the earlier file");
      EXPECT_EQ(filesLike(pdf), (std::vector<std::string>{"run.pdf"}));
    }
    EXPECT_EQ(t->OPRNTR, nullptr);
  }
}

// A named pipe as the run's file: another chosen in the raffle dialog's Setup is refused when it
// is chosen, and Print is refused before the first ticket; both pipes stay pipes.
TEST_F(TicketPdf, ANamedPipeIsRefusedAtSetupAndBeforeTheFirstTicket) {
  TICKETS* t = openSample("T3012", "Spring Raffle");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(::mkfifo(pdf.c_str(), 0644), 0);
  const std::string chosen = path("chosen.pdf").string();
  ASSERT_EQ(::mkfifo(chosen.c_str(), 0644), 0);
  seam::driveDialog(
      [](DIALOGWINDOW& d) {
        d.clickButton(101);  // Setup
        d.setText(104, "60");
        d.clickButton(100);
      },
      "TKStdPrintDlg");
  seam::answerPrinterSetup([&](QPrinter& settings) {
    settings.setOutputFormat(QPrinter::PdfFormat);
    settings.setOutputFileName(QString::fromStdString(chosen));
    return true;
  });
  seam::answerBox(BOXREPLYOK);
  seam::answerBox(BOXREPLYOK);
  t->PRINTIT();
  ASSERT_GE(seam::boxes().size(), 2u);
  const auto& boxes = seam::boxes();
  EXPECT_EQ(boxes[boxes.size() - 2].text, "The PDF file " + chosen + " cannot be written: it is a named pipe, not a file.");
  EXPECT_EQ(boxes.back().text, "The tickets could not be printed.\nThe PDF file " + pdf +
                                   " could not be written: it is a named pipe, not a file.");
  EXPECT_EQ(t->NLEFT, 60);
  EXPECT_EQ(t->OPRNTR, nullptr);
  for (const std::string& pipe : {pdf, chosen}) {
    EXPECT_TRUE(std::filesystem::is_fifo(pipe)) << pipe;
    EXPECT_EQ(filesLike(pipe), (std::vector<std::string>{std::filesystem::path(pipe).filename().string()}));
  }
}

}  // namespace
