// Print runs of the sample compositions through the print command, on the recording printing
// device: numbering, pictures, modes, spooling, seats, placement, the abort box, failures.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>

#include "designer/window/drawing_helpers.h"
#include "designer/window/element_spec.h"
#include "platform/gdi/fonts.h"
#include "designer/window/tickets.h"
#include "platform/gdi/recording_surface.h"
#include "platform/gui/control.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_seam.h"
#include "tests/printing/cancel_soon.h"
#include "tests/printing/numbering_entries.h"
#include "tests/printing/recording_runs.h"
#include "platform/printing/recording_device.h"
#include "platform/gdi/painter_surface.h"
#include "platform/gdi/picture_draw.h"
#include "printing/picture_layers.h"
#include "printing/print_units.h"
#include "printing/printing_device_factory.h"
#include "printing/registration.h"
#include "printing/tk_printer.h"
#include "printing/sheet_layout.h"
#include "shell/settings.h"
#include "tables/formats_seating/seating.h"
#include "tests/designer/designer_fixture.h"
#include "tests/support/peer_process.h"

using namespace platform::gui;
using platform::gdi::Recorded;
using platform::printing::RecordingPrintingDevice;
namespace seam = platform::gui::test;

namespace {

using Sheets = std::vector<std::vector<std::string>>;

class TicketPrinting : public designertest::DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    REGISTERTICKETPRINTING();
    runs = std::make_unique<printingtest::RecordingRuns>();
  }
  void TearDown() override {
    runs.reset();
    DesignerTest::TearDown();
  }

  TICKETS* openSample(const char* formatArg, const char* layout) {
    TICKETLAYOUTNAME() = layout;
    TICKETS* t = open(formatArg, clickOpen);
    EXPECT_NE(t, nullptr);
    return t;
  }

  struct Raffle {
    std::string quantity = "7";
    std::string start = "1";
    bool booklets = false;
    bool prefix = true;
    int modeItem = 1;  // 1 standard, 2 numbers only, 3 text and images only
  };
  // The raffle dialog filled in as the user does, then Print; `then` scripts what comes after it.
  void printRaffle(TICKETS* t, const Raffle& r, const std::function<void()>& then = {}) {
    seam::driveDialog(
        [r](DIALOGWINDOW& d) {
          printingtest::enterNumbering(d, r.quantity, r.start, r.booklets, r.prefix, 111);
          auto* modes = d.control<COMBOBOX>(114);
          modes->CURRENTITEMNO(r.modeItem);
          d.LISTBOXSELECT(ControlEvent{modes});
          d.clickButton(100);
        },
        "TKStdPrintDlg");
    if (then) then();
    t->CALLMETHOD("PRINTIT");
  }

  // Texts drawn on each page of every job, in drawing order; only those the filter keeps.
  Sheets pages(bool (*keep)(const std::string&)) const {
    Sheets out;
    for (const auto& job : runs->device->jobs()) {
      const size_t first = out.size();
      out.resize(first + static_cast<size_t>(job.pages));
      for (const Recorded& r : job.records)
        if (r.kind == Recorded::Kind::Text && r.page >= 1 && keep(r.text.toStdString()))
          out[first + static_cast<size_t>(r.page - 1)].push_back(r.text.toStdString());
    }
    return out;
  }
  // Composed pictures laid on each page.
  std::vector<int> picturesPerPage() const {
    std::vector<int> out;
    for (const auto& job : runs->device->jobs()) {
      const size_t first = out.size();
      out.resize(first + static_cast<size_t>(job.pages), 0);
      for (const Recorded& r : job.records)
        if ((r.kind == Recorded::Kind::Image || r.kind == Recorded::Kind::Picture) && r.page >= 1)
          ++out[first + static_cast<size_t>(r.page - 1)];
    }
    return out;
  }
  std::vector<Recorded> texts(const std::string& text) const {
    std::vector<Recorded> out;
    for (const auto& job : runs->device->jobs())
      for (const Recorded& r : job.records)
        if (r.kind == Recorded::Kind::Text && r.text.toStdString() == text) out.push_back(r);
    return out;
  }

  // The recording device the print command prints on, and the printer options, for the test.
  std::unique_ptr<printingtest::RecordingRuns> runs;
};

bool isNumber(const std::string& text) { return text.rfind("No. ", 0) == 0; }

// The first number field (slot 24) prints each number once; the stub's field (25) again.
Sheets firstFieldNumbers(const Sheets& sheets) {
  Sheets out;
  for (const auto& sheet : sheets) {
    out.emplace_back();
    for (size_t i = 0; i < sheet.size(); i += 2) out.back().push_back(sheet[i].substr(4));
  }
  return out;
}

TEST_F(TicketPrinting, ConsecutiveRunSpooledAndSheetBySheet) {
  TICKETS* t = openSample("T3012", "Spring Raffle");
  for (bool spool : {true, false}) {
    runs->device = std::make_shared<RecordingPrintingDevice>();
    LPJSPOOL = spool;
    printRaffle(t, {});
    EXPECT_EQ(runs->device->jobs().size(), spool ? 1u : 3u);
    for (const auto& job : runs->device->jobs()) {
      EXPECT_EQ(job.title, "Print Tickets");
      EXPECT_TRUE(job.ended);
    }
    EXPECT_EQ(firstFieldNumbers(pages(isNumber)), (Sheets{{"1", "2", "3"}, {"4", "5", "6"}, {"7"}}));
    // Pictures only where a ticket is.
    EXPECT_EQ(picturesPerPage(), (std::vector<int>{3, 3, 1}));
    EXPECT_EQ(t->NLEFT, 0);
    EXPECT_EQ(t->NTIC, 7);
    EXPECT_EQ(t->OPRNTR, nullptr);
  }
}

TEST_F(TicketPrinting, BookletRunEndsSheetsEarly) {
  TICKETS* t = openSample("T3012", "Spring Raffle");
  printRaffle(t, {.quantity = "10", .start = "1", .booklets = true});
  EXPECT_EQ(firstFieldNumbers(pages(isNumber)), (Sheets{{"1", "5", "9"}, {"2", "6", "10"}, {"3", "7"}, {"4", "8"}}));
  EXPECT_EQ(picturesPerPage(), (std::vector<int>{3, 3, 2, 2}));
  // Leading zeros and the prefix left out.
  runs->device = std::make_shared<RecordingPrintingDevice>();
  printRaffle(t, {.quantity = "6", .start = "0101", .booklets = true, .prefix = false});
  EXPECT_EQ(pages([](const std::string& s) { return s.size() == 4 && s[0] == '0'; }),
            (Sheets{{"0101", "0101", "0103", "0103", "0105", "0105"}, {"0102", "0102", "0104", "0104", "0106", "0106"}}));
}

TEST_F(TicketPrinting, PrintModes) {
  TICKETS* t = openSample("T3012", "Spring Raffle");
  const auto isText = [](const std::string& s) { return s == "SPRING RAFFLE" || s == "KEEP THIS STUB"; };
  struct Case { int item; long mode; int copies; size_t pages; bool numbers, pictures, texts; };
  for (const Case& c : {Case{1, 1, 1, 2, true, true, true}, Case{2, 3, 1, 2, true, false, false},
                        Case{3, 2, 2, 1, false, true, true}}) {
    runs->device = std::make_shared<RecordingPrintingDevice>();
    printRaffle(t, {.quantity = "4", .modeItem = c.item});
    ASSERT_EQ(runs->device->jobs().size(), 1u) << c.mode;
    // Mode 2 prints one sheet's worth of tickets in copies: 4 tickets at 3 a sheet, 2 copies.
    EXPECT_EQ(runs->device->jobs()[0].copies, c.copies) << c.mode;
    EXPECT_EQ(pages(isNumber).size(), c.pages) << c.mode;
    EXPECT_EQ(!pages(isNumber)[0].empty(), c.numbers) << c.mode;
    EXPECT_EQ(picturesPerPage()[0] > 0, c.pictures) << c.mode;
    EXPECT_EQ(!pages(isText)[0].empty(), c.texts) << c.mode;
    if (c.texts) EXPECT_EQ(pages(isText)[0].size(), 6u) << c.mode;  // both texts on three tickets
  }
}

// Width and height of a text in the face of a FontSpec at a height in printer pixels.
QSize measuredAt(const std::string& spec, int pixels, const std::string& text) {
  platform::gdi::LogFont font = FONTOBJECT(spec).logFont(600);
  font.height = -pixels;
  const QFontMetrics metrics(platform::gdi::toQFont(font));
  return QSize(metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height());
}

// Width and height of a text as a printer job measures it: the field's measuring font (its
// FontSpec's points times the format's font scale and the run's scale) at 600 dpi, that is
// points x 600 / 72 printer pixels high.
QSize measured(const std::string& spec, double factor, const std::string& text) {
  const int points = FONTOBJECT(spec, factor).pointSize;
  return measuredAt(spec, static_cast<int>(std::lround(points * 600 / 72.0)), text);
}

TEST_F(TicketPrinting, NumberFieldsLandWhereTheirBoxesAndRulesPutThem) {
  TICKETS* t = openSample("T3012", "Spring Raffle");
  ASSERT_FALSE(t->LBSBAR);
  // T301 at 600 dpi: f = 600 / 300 x 2.88 = 5.76; its font scale is 0.92.
  const double f = 5.76;
  auto px = [f](double design) { return PrintUnits::truncate(design * f); };
  const PrintUnits units(600, 2.88, 1.0);
  const long x0 = units.inchesToPixels(platform::asNumber(t->APRINTS[1])) - px(22);
  const long y0 = units.inchesToPixels(platform::asNumber(t->APRINTS[2])) - px(22);
  const std::string tn1 = ElementSpec(t->ALAYOUT[24]).fontPart(), tn2 = ElementSpec(t->ALAYOUT[25]).fontPart();

  for (bool reversed : {false, true}) {
    runs->device = std::make_shared<RecordingPrintingDevice>();
    LPFROT = reversed;
    printRaffle(t, {.quantity = "1", .start = "42"});
    const auto numbers = texts("No. 42");
    ASSERT_EQ(numbers.size(), 2u);
    // TN1, stored at 620, 16, 250 x 40, right-aligned and horizontal (working form 20 more on
    // both axes): the text ends 3 design pixels inside the right edge, its top 4 below the top.
    const QSize one = measured(tn1, 0.92, "No. 42");
    EXPECT_EQ(numbers[0].font.escapement, 0);
    EXPECT_EQ(numbers[0].align, platform::TA_LEFT | platform::TA_BOTTOM);
    EXPECT_EQ(numbers[0].point, QPoint(x0 + px(640 + 250 - 3) - one.width(), y0 + px(36 + 40 - 4) - one.height()));
    // TN2, stored at 14, 20, 36 x 320, centred, rotated "L": reads upward along the left edge,
    // centred on the box's middle; the printer option turns the other way round only.
    const QSize two = measured(tn2, 0.92, "No. 42");
    EXPECT_EQ(numbers[1].font.escapement, reversed ? 900 : 2700);
    EXPECT_EQ(numbers[1].point, QPoint(x0 + px(34 + 3) + two.height(), y0 + px(40 + 160) - two.width() / 2));
    // The drawing font's height is the FontSpec's height times f and the scale.
    EXPECT_EQ(numbers[0].font.height, static_cast<int>(std::trunc(-21 * f)));
  }
  // A scale adjustment of 20 % acts twice on the drawing font (once inside the print factor):
  // 1.44 times its height.
  t->APRINTS[30] = 20.0;
  runs->device = std::make_shared<RecordingPrintingDevice>();
  printRaffle(t, {.quantity = "1", .start = "42"});
  EXPECT_EQ(texts("No. 42").at(0).font.height, static_cast<int>(std::trunc(-21 * f * 1.2 * 1.2)));
}

// Every alignment and rotation of a field: the stub's number field (working box 34, 40, 36 x 320)
// given each pair in turn. The reference point is the start of the text on its lower edge.
TEST_F(TicketPrinting, PlacementOfEveryAlignmentAndRotation) {
  TICKETS* t = openSample("T3012", "Spring Raffle");
  const double f = 5.76;
  auto px = [f](double design) { return PrintUnits::truncate(design * f); };
  const PrintUnits units(600, 2.88, 1.0);
  const long x0 = units.inchesToPixels(platform::asNumber(t->APRINTS[1])) - px(22);
  const long y0 = units.inchesToPixels(platform::asNumber(t->APRINTS[2])) - px(22);
  const long X = 34, Y = 40, W = 36, H = 320;
  const std::string spec = t->ALAYOUT[25];
  const QSize m = measured(ElementSpec(spec).fontPart(), 0.92, "No. 7");
  const long w = m.width(), h = m.height();
  struct Case { char align, rotation; int escapement; long x, y; };
  const Case cases[] = {
      {'L', 'C', 0, px(X + 3), px(Y + H - 4) - h},
      {'R', 'C', 0, px(X + W - 3) - w, px(Y + H - 4) - h},
      {'C', 'C', 0, px(X + W / 2) - w / 2, px(Y + H - 4) - h},
      {'L', 'L', 2700, px(X + 3) + h, px(Y + 3)},
      {'R', 'L', 2700, px(X + 3) + h, px(Y + H - 3) - w},
      {'C', 'L', 2700, px(X + 3) + h, px(Y + H / 2) - w / 2},
      {'L', 'R', 900, px(X + W - 3) - h, px(Y + H - 3)},
      {'R', 'R', 900, px(X + W - 3) - h, px(Y + 3) + w},
      {' ', 'R', 900, px(X + W - 3) - h, px(Y + H / 2) + w / 2},
  };
  for (const Case& c : cases) {
    std::string changed = spec;
    changed[71] = c.align;
    changed[72] = c.rotation;
    t->ALAYOUT[25] = changed;
    runs->device = std::make_shared<RecordingPrintingDevice>();
    printRaffle(t, {.quantity = "1", .start = "7"});
    const auto drawn = texts("No. 7");
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].font.escapement, c.escapement) << c.align << c.rotation;
    EXPECT_EQ(drawn[1].point, QPoint(x0 + c.x, y0 + c.y)) << c.align << c.rotation;
  }
}

// That a printer font is its point size at the printer's resolution is tested over the ticket and
// the auction printer together (tests/auction/auction_printing_test.cpp).

// A picture file that cannot be read is named when the composition opens and again at Print,
// where Cancel stops the run and OK prints it without the picture.
TEST_F(TicketPrinting, UnreadablePicturesAreNamedAtOpenAndAtPrint) {
  const std::filesystem::path picture = path("raffle.bmp");
  const auto size = std::filesystem::file_size(picture);
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> spoil;
    const char* says;
  };
  const Case cases[] = {
      {"missing", [](const std::filesystem::path& p) { std::filesystem::remove(p); }, "cannot be found."},
      {"cut short", [size](const std::filesystem::path& p) { std::filesystem::resize_file(p, size / 3); },
       "is damaged or is not a picture."},
      {"not a picture", [](const std::filesystem::path& p) { std::ofstream(p) << "Spring Raffle prizes\n"; },
       "is damaged or is not a picture."},
  };
  const std::string named = "This picture file cannot be read, so its picture is left out:\n\"raffle.bmp\" ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.spoil(picture);
    seam::reset();
    TICKETLAYOUTNAME() = "Spring Raffle";
    TICKETS* t = open("T3012", [](DIALOGWINDOW& d) {
      seam::answerBox(BOXREPLYOK);  // the warning that follows the choice
      d.clickButton(100);
    });
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(seam::boxes().size(), 1u);
    EXPECT_EQ(seam::boxes()[0].title, "Warning");
    EXPECT_EQ(seam::boxes()[0].text, named + c.says);
    EXPECT_EQ(seam::boxes()[0].style, BOXOK + BOXICONEXCLAMATION);

    runs->device = std::make_shared<RecordingPrintingDevice>();
    printRaffle(t, {.quantity = "3"}, [] { seam::answerBox(BOXREPLYCANCEL); });
    ASSERT_EQ(seam::boxes().size(), 2u);
    EXPECT_EQ(seam::boxes()[1].text, named + c.says + "\n\nContinue print without it?");
    EXPECT_EQ(seam::boxes()[1].style, BOXOKCANCEL + BOXICONEXCLAMATION);
    EXPECT_TRUE(runs->device->jobs().empty());

    printRaffle(t, {.quantity = "3"}, [] { seam::answerBox(BOXREPLYOK); });
    EXPECT_EQ(seam::boxes().size(), 3u);
    EXPECT_EQ(firstFieldNumbers(pages(isNumber)), (Sheets{{"1", "2", "3"}}));
    EXPECT_EQ(picturesPerPage(), (std::vector<int>{0}));
    // Numbers only: no picture prints, so nothing is asked.
    runs->device = std::make_shared<RecordingPrintingDevice>();
    printRaffle(t, {.quantity = "3", .modeItem = 2});
    EXPECT_EQ(seam::boxes().size(), 3u);
    EXPECT_EQ(runs->device->jobs().size(), 1u);

    t->LCHANGE = false;
    t->DESTROY();
    designertest::flushEvents();
    std::filesystem::remove(picture);
    std::filesystem::copy_file(std::filesystem::path(ADMITRON_BINARY_DIR) / "shipped" / "raffle.bmp", picture);
  }
}

TEST_F(TicketPrinting, OrientationIsLandscapeOnlyForAnL) {
  TICKETS* t = openSample("T3012", "Spring Raffle");
  for (const char* flag : {"L", "l", "P"}) {
    t->APRINTS[21] = std::string(flag);
    runs->device = std::make_shared<RecordingPrintingDevice>();
    printRaffle(t, {.quantity = "1"});
    EXPECT_EQ(runs->device->ORIENTATION(), std::string(flag) == "L" ? platform::printing::DMORIENT_LANDSCAPE
                                                              : platform::printing::DMORIENT_PORTRAIT)
        << flag;
  }
}

TEST_F(TicketPrinting, TextBlockLinesStepDownAndStopAboveTheBottom) {
  TICKETS* t = openSample("T3012", "Spring Raffle");
  // TO2: three lines, left-aligned, box 300, 200, 330 x 100 in working form.
  MULTILINE* block = t->OEDIT[2];
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->LINECOUNT(), 3);
  const long L = QFontMetrics(block->FONT()).height();
  const double f = 5.76;
  auto px = [f](double design) { return PrintUnits::truncate(design * f); };
  const PrintUnits units(600, 2.88, 1.0);
  const long x0 = units.inchesToPixels(platform::asNumber(t->APRINTS[1])) - px(22);
  const long y0 = units.inchesToPixels(platform::asNumber(t->APRINTS[2])) - px(22);
  const char* lines[] = {"Grand prize: a weekend for two", "Second prize: a mountain bike", "Drawing May 15 at 8 pm"};
  printRaffle(t, {.quantity = "1"});
  for (int i = 1; i <= 3; ++i) {
    const auto drawn = texts(lines[i - 1]);
    ASSERT_EQ(drawn.size(), 1u) << i;
    EXPECT_EQ(drawn[0].point, QPoint(x0 + px(300 + 3), y0 + px(200 + 100 - 4 - L * i))) << i;
  }
  // A box too low for the third line: L x 3 > H - 6.
  runs->device = std::make_shared<RecordingPrintingDevice>();
  const BoundingBox box = block->BOUNDINGBOX();
  block->SIZE(Dimension{box.size.width, static_cast<int>(3 * L + 5)});
  printRaffle(t, {.quantity = "1"});
  EXPECT_EQ(texts(lines[0]).size(), 1u);
  EXPECT_EQ(texts(lines[1]).size(), 1u);
  EXPECT_TRUE(texts(lines[2]).empty());
}

TEST_F(TicketPrinting, WhatPrintsDoesNotDependOnTheWindowsScrollBar) {
  TICKETS* roomy = openSample("T3012", "Spring Raffle");
  ASSERT_FALSE(roomy->LBSBAR);
  printRaffle(roomy, {.quantity = "3"});
  const auto records = runs->device->jobs().at(0).records;
  roomy->DESTROY();
  designertest::flushEvents();

  shellArea(700, 600);  // narrower than the 929-pixel canvas: a bottom scroll bar
  TICKETS* narrow = openSample("T3012", "Spring Raffle");
  ASSERT_TRUE(narrow->LBSBAR);
  runs->device = std::make_shared<RecordingPrintingDevice>();
  printRaffle(narrow, {.quantity = "3"});
  const auto again = runs->device->jobs().at(0).records;
  ASSERT_EQ(again.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(again[i].text, records[i].text) << i;
    EXPECT_EQ(again[i].point, records[i].point) << i << " " << records[i].text.toStdString();
    EXPECT_EQ(again[i].rect, records[i].rect) << i;
  }
}

TEST_F(TicketPrinting, OffsetsScaleAndPaperSize) {
  TICKETS* t = openSample("T3012", "Spring Raffle");
  printRaffle(t, {.quantity = "1", .start = "5"});
  const QPoint plain = texts("No. 5").at(0).point;
  // Saved adjustments of the format: 16/32 inch right, 32/32 down; out-of-range scale ignored.
  t->APRINTS[28] = 16.0;
  t->APRINTS[29] = -32.0;
  t->APRINTS[30] = 25.0;
  runs->device = std::make_shared<RecordingPrintingDevice>();
  printRaffle(t, {.quantity = "1", .start = "5"});
  EXPECT_EQ(texts("No. 5").at(0).point, plain + QPoint(300, -600));
  // The format's paper size goes to the driver instead of letter-size offsets: 8.5 x 5.5 inches.
  LPSETSIZ = true;
  t->APRINTS[22] = 5.5;
  runs->device = std::make_shared<RecordingPrintingDevice>();
  printRaffle(t, {.quantity = "1", .start = "5"});
  const auto mode = runs->device->GETDEVMODE();
  EXPECT_EQ(mode.dmPaperSize, 0);
  EXPECT_EQ(mode.dmPaperLength, 1397);
  EXPECT_EQ(mode.dmPaperWidth, 2159);
  EXPECT_EQ(runs->device->ORIENTATION(), platform::printing::DMORIENT_PORTRAIT);
  EXPECT_EQ(texts("No. 5").at(0).point, plain + QPoint(300, -600));  // no letter-size offset added
  // Without it, stock 5.5 inches high is raised to meet the top of an 11-inch page.
  LPSETSIZ = false;
  runs->device = std::make_shared<RecordingPrintingDevice>();
  printRaffle(t, {.quantity = "1", .start = "5"});
  EXPECT_EQ(texts("No. 5").at(0).point, plain + QPoint(300, -600 + 3300));
  // The driver's orientation capability sets the right-edge option for the run.
  LRITEDGE = false;
  runs->device = std::make_shared<RecordingPrintingDevice>();
  printRaffle(t, {.quantity = "1", .start = "5"});
  EXPECT_TRUE(LRITEDGE);
}

TEST_F(TicketPrinting, NothingToPrintAndCancelledDialogs) {
  TICKETS* t = openSample("T3012", "Spring Raffle");
  // A quantity of 0 is refused in the dialog, in every mode; the user then cancels.
  for (int modeItem : {1, 3}) {
    seam::driveDialog(
        [modeItem](DIALOGWINDOW& d) {
          d.setText(104, "0");
          auto* modes = d.control<COMBOBOX>(114);
          modes->CURRENTITEMNO(modeItem);
          d.LISTBOXSELECT(ControlEvent{modes});
          seam::answerBox(BOXREPLYOK);
          d.clickButton(100);
          EXPECT_FALSE(d.isEnded());
          d.clickButton(102);
        },
        "TKStdPrintDlg");
    t->PRINTIT();
    EXPECT_TRUE(runs->device->jobs().empty());
  }
  seam::driveDialog([](DIALOGWINDOW& d) { d.clickButton(102); }, "TKStdPrintDlg");
  t->PRINTIT();
  EXPECT_TRUE(runs->device->jobs().empty());
  EXPECT_EQ(t->NCARDS, 3);  // the tickets per sheet the dialog started from
}

// A device whose queue takes no job: the run ends with a message instead of trying again.
TEST_F(TicketPrinting, AJobThatCannotPrintEndsTheRun) {
  TICKETS* t = openSample("T3012", "Spring Raffle");
  LPJSPOOL = false;
  runs->device->refuseJobs("The queue is stopped.");
  printRaffle(t, {.quantity = "9"}, [] { seam::answerBox(BOXREPLYOK); });
  ASSERT_EQ(seam::boxes().size(), 1u);
  EXPECT_NE(seam::boxes()[0].text.find("The queue is stopped."), std::string::npos);
  EXPECT_EQ(t->OPRNTR, nullptr);
  EXPECT_EQ(t->NLEFT, 9);
}

using printingtest::CancelLater;

// The user cancels with a click of the mouse (its press and its release reaching the program at
// different moments) or with Escape, at once or after a few sheets, with one job for the run or
// one job a sheet: one abort box stands for the whole run, the job under way is abandoned and no
// further job starts.
TEST_F(TicketPrinting, CancelInTheAbortBoxStopsTheRun) {
  TICKETS* t = openSample("T3012", "Spring Raffle");
  struct Case {
    bool spool;
    long afterTickets;
    CancelLater::How how;
  };
  const std::vector<Case> cases = {
      {true, 0, CancelLater::How::Mouse},   {false, 0, CancelLater::How::Mouse},
      {true, 30, CancelLater::How::Mouse},  {false, 30, CancelLater::How::Mouse},
      {false, 30, CancelLater::How::Escape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.spool ? "spooled" : "one job a sheet") + ", after " + std::to_string(c.afterTickets));
    runs->device = std::make_shared<RecordingPrintingDevice>();
    LPJSPOOL = c.spool;
    CancelLater cancel([t, &c] { return t->NLEFT <= 1500 - c.afterTickets; }, c.how);
    printRaffle(t, {.quantity = "1500"});
    EXPECT_TRUE(cancel.done());
    EXPECT_EQ(cancel.boxesSeen(), 1);
    EXPECT_EQ(t->NLEFT, 0);
    EXPECT_EQ(t->OPRNTR, nullptr);  // the designer may close again
    const auto& jobs = runs->device->jobs();
    ASSERT_FALSE(jobs.empty());
    const size_t sheets = pages(isNumber).size();
    EXPECT_LT(sheets, 250u);  // far short of the run's 500 sheets
    EXPECT_GE(sheets, static_cast<size_t>(c.afterTickets / 3));
    // Every job before the last ended normally; none came after the one cancelled.
    for (size_t i = 0; i + 1 < jobs.size(); ++i) EXPECT_TRUE(jobs[i].ended) << i;
    if (c.spool) {
      EXPECT_EQ(jobs.size(), 1u);
      EXPECT_TRUE(jobs.back().aborted);
    }
  }
  // While a run goes the designer refuses to close.
  t->OPRNTR = t;
  EXPECT_FALSE(t->QUERYCLOSE());
  t->OPRNTR = nullptr;
}

// --- theater runs ---------------------------------------------------------------------------

class TheaterPrinting : public TicketPrinting {
 protected:
  void SetUp() override {
    TicketPrinting::SetUp();
    std::filesystem::copy_file(std::filesystem::path(ADMITRON_BINARY_DIR) / "shipped" / "xseating.dbf", path("SEATING.DBF"));
  }
  // The theater dialog: the blocks of these sections of the first theater, then Print.
  void printTheater(TICKETS* t, std::vector<std::string> sections, int modeItem = 1,
                    const std::function<void()>& then = {}) {
    seam::driveDialog(
        [sections, modeItem](DIALOGWINDOW& d) {
          auto* list = d.control<LISTVIEW>(102);
          for (int r = 1; r <= list->ITEMCOUNT(); ++r)
            if (std::find(sections.begin(), sections.end(), list->GETITEMTEXT(r, "SECTION")) != sections.end())
              list->SELECTITEM(r);
          auto* modes = d.control<COMBOBOX>(108);
          modes->CURRENTITEMNO(modeItem);
          d.LISTBOXSELECT(ControlEvent{modes});
          d.clickButton(104);
        },
        "TTPrintDlg");
    if (then) then();
    t->CALLMETHOD("PRINTIT");
  }
};

bool isSeat(const std::string& s) {
  return s.rfind("Box", 0) == 0 || (s.size() <= 2 && !s.empty() && s != "C");
}

TEST_F(TheaterPrinting, OneTicketPerSeatInListOrder) {
  TICKETS* t = openSample("T6012", "Evening Performance");
  for (bool spool : {true, false}) {
    runs->device = std::make_shared<RecordingPrintingDevice>();
    LPJSPOOL = spool;
    printTheater(t, {"Box A", "Box B"});
    EXPECT_EQ(runs->device->jobs().size(), spool ? 1u : 2u);
    // Box A and Box B: row A, seats 1-6 each; six tickets a sheet. Each ticket prints its
    // section, row and seat twice (stub and ticket).
    const Sheets sheets = pages(isSeat);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(sheets[0].begin(), sheets[0].begin() + 6),
              (std::vector<std::string>{"Box A", "A", "1", "Box A", "A", "1"}));
    EXPECT_EQ(std::vector<std::string>(sheets[1].end() - 6, sheets[1].end()),
              (std::vector<std::string>{"Box B", "A", "6", "Box B", "A", "6"}));
    EXPECT_EQ(t->NLEFT, 0);
    EXPECT_EQ(t->NTIC, 12);
    EXPECT_EQ(picturesPerPage(), (std::vector<int>{6, 6}));
  }
  // "uplace.ntx" stays in the folder.
  EXPECT_TRUE(std::filesystem::exists(path("uplace.ntx")));
}

TEST_F(TheaterPrinting, ModesAndTicketsPastTheEndOfTheSeatList) {
  TICKETS* t = openSample("T6012", "Evening Performance");
  const auto isAdmit = [](const std::string& s) { return s == "ADMIT ONE"; };
  // A box of four seats.
  {
    SEATING seating;
    seating.APPEND();
    seating.THEATER("Sample Playhouse");
    seating.SECTION("Box C");
    seating.FIRSTROW("A");
    seating.LASTROW("A");
    seating.FIRSTSEAT(1);
    seating.LASTSEAT(4);
    seating.ODDEVENALL("B");
    seating.CLOSE();
  }
  // Mode 2 with four seats: one full sheet of six in one copy, no seat fields, every position
  // with its pictures and texts, those past the seat list's end too.
  printTheater(t, {"Box C"}, 3);
  ASSERT_EQ(runs->device->jobs().size(), 1u);
  EXPECT_EQ(runs->device->jobs()[0].copies, 1);
  EXPECT_TRUE(pages(isSeat)[0].empty());
  EXPECT_EQ(pages(isAdmit)[0].size(), 6u);
  EXPECT_EQ(picturesPerPage(), (std::vector<int>{6}));
  // Mode 3: seat fields only.
  runs->device = std::make_shared<RecordingPrintingDevice>();
  printTheater(t, {"Box C"}, 2);
  EXPECT_EQ(pages(isSeat)[0].size(), 24u);  // four tickets of six seat fields
  EXPECT_TRUE(pages(isAdmit)[0].empty());
  EXPECT_EQ(picturesPerPage(), (std::vector<int>{0}));
  // Print without a block: the dialog says so and stays open; then Cancel prints nothing.
  runs->device = std::make_shared<RecordingPrintingDevice>();
  seam::driveDialog(
      [](DIALOGWINDOW& d) {
        seam::answerBox(BOXREPLYOK);
        d.clickButton(104);
        d.clickButton(106);
      },
      "TTPrintDlg");
  t->PRINTIT();
  EXPECT_TRUE(runs->device->jobs().empty());
}

// A recording device that lets something happen before each job of a run: another copy of the
// program acting between two sheets of the run (one job a sheet), or before the first.
class DeviceBetweenSheets : public RecordingPrintingDevice {
 public:
  std::function<void(size_t jobsBefore)> beforeJob;
  std::unique_ptr<platform::printing::DeviceJob> makeJob(const std::string& title) override {
    if (beforeJob) beforeJob(jobs().size());
    return RecordingPrintingDevice::makeJob(title);
  }
};

// Another copy of the program on the same folder prints reserved seats of another block between
// two sheets of a run, letting its seat list go at once or holding it for its own run until this
// run is over: it is told the seat list is in use and prints nothing, and every sheet of this run
// carries the run's own seats. Once the run is over, the other copy prints its seats.
TEST_F(TheaterPrinting, AnotherCopyPrintingMeanwhileIsRefusedAndTheRunKeepsItsSeats) {
  TICKETS* t = openSample("T6012", "Evening Performance");
  peertest::Peer other({COPY_PEER});
  ASSERT_EQ(other.readLine(), "ready");
  for (const char* command : {"seats", "run-seats"}) {
    SCOPED_TRACE(command);
    auto device = std::make_shared<DeviceBetweenSheets>();
    std::vector<std::vector<std::string>> told;
    device->beforeJob = [&](size_t jobsBefore) {
      if (jobsBefore == 1) told.push_back(peertest::carryOut(other, command + std::string(" Gallery K L 1 6")));
    };
    runs->device = device;
    LPJSPOOL = false;
    printTheater(t, {"Box A", "Box B"});
    peertest::carryOut(other, "end-run");
    EXPECT_EQ(told, (std::vector<std::vector<std::string>>{
                        {"error The table SEATLIST.DBF is in use elsewhere and cannot be opened for exclusive use. Another copy of "
                "the program is printing reserved seats; Print works once its run ends.",
                         "seats 0"}}));
    const Sheets sheets = pages(isSeat);
    ASSERT_EQ(sheets.size(), 2u);
    for (int sheet = 0; sheet < 2; ++sheet) {
      std::vector<std::string> expected;
      for (int seat = 1; seat <= 6; ++seat)
        for (int copy = 0; copy < 2; ++copy)
          for (const std::string& s : {std::string(sheet == 0 ? "Box A" : "Box B"), std::string("A"), std::to_string(seat)})
            expected.push_back(s);
      EXPECT_EQ(sheets[static_cast<size_t>(sheet)], expected) << "sheet " << sheet + 1;
    }
    EXPECT_TRUE(seam::boxes().empty());
    EXPECT_EQ(peertest::carryOut(other, "seats Gallery K L 1 6"), std::vector<std::string>{"seats 12"});
  }
}

// A block of rows 1 to 999 by seats 1 to 2000 (two million seats) takes its time to write: the
// abort box stands while the seat list is built, the designer repaints meanwhile, and Cancel (a
// click or Escape) stops the build. Nothing is printed, no further box comes, and SEATLIST.DBF
// holds the previous run's seats byte for byte, with nothing left beside it.
TEST_F(TheaterPrinting, CancelWhileTheSeatListIsBuiltPrintsNothingAndKeepsThePreviousSeats) {
  TICKETS* t = openSample("T6012", "Evening Performance");
  printTheater(t, {"Box A"});
  ASSERT_EQ(pages(isSeat).size(), 1u);
  {
    SEATING seating;
    seating.APPEND();
    seating.THEATER("Sample Playhouse");
    seating.SECTION("Gallery");
    seating.FIRSTROW("1");
    seating.LASTROW("999");
    seating.FIRSTSEAT(1);
    seating.LASTSEAT(2000);
    seating.ODDEVENALL("B");
    seating.CLOSE();
  }
  const auto bytes = [this](const char* name) {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string previous = bytes("SEATLIST.DBF");
  const auto folder = [this] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path(".")))
      if (e.path().filename().string().rfind("SEATLIST", 0) == 0) names.push_back(e.path().filename().string());
    return names;
  };

  // Counts the designer's repaints.
  struct Paints : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      count += e->type() == QEvent::Paint;
      return false;
    }
  } paints;
  QWidget* canvas = t->widget();
  canvas->installEventFilter(&paints);

  for (const CancelLater::How how : {CancelLater::How::Mouse, CancelLater::How::Escape}) {
    SCOPED_TRACE(how == CancelLater::How::Mouse ? "mouse" : "Escape");
    runs->device = std::make_shared<RecordingPrintingDevice>();
    // Once the box stands, the designer is asked to repaint; the user cancels once it has.
    int paintsBefore = -1;
    CancelLater cancel(
        [&] {
          if (paintsBefore < 0) {
            paintsBefore = paints.count;
            canvas->update();
            return false;
          }
          return paints.count > paintsBefore;
        },
        how);
    printTheater(t, {"Gallery"});
    EXPECT_TRUE(cancel.done());
    EXPECT_EQ(cancel.boxesSeen(), 1);
    EXPECT_TRUE(runs->device->jobs().empty());
    EXPECT_TRUE(seam::boxes().empty());
    EXPECT_EQ(t->OPRNTR, nullptr);
    EXPECT_TRUE(bytes("SEATLIST.DBF") == previous) << "SEATLIST.DBF is not the previous run's";
    EXPECT_EQ(folder(), std::vector<std::string>{"SEATLIST.DBF"});
  }
  canvas->removeEventFilter(&paints);
}

}  // namespace

namespace {

// A picture the layers of a large composition are made of: stripes of colour, so that every
// source pixel shows where it lands.
void savePattern(const std::string& file, int w, int h, int seed) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgb((x * 37 + seed) % 256, (y * 53 + seed * 3) % 256, ((x + y) * 11 + seed * 7) % 256));
  ASSERT_TRUE(image.save(QString::fromStdString(file), "BMP"));
}

// The pictures drawn one by one on a page, layer by layer (beneath, background by AND, on top, no
// layer), with the position's origin at `at`: what the composition must come to.
void layOneByOne(platform::gdi::ImageSurface& page, const std::vector<LayerPicture>& pictures, const SheetPoint& at) {
  for (char flag : {'U', 'B', 'O', ' '})
    for (const LayerPicture& p : pictures) {
      if (p.flag != flag) continue;
      const int left = at.x + p.left, bottom = at.y + p.bottom;
      platform::gdi::SetStretchBltMode(&page, platform::COLORONCOLOR);
      if (flag == 'B')
        _STRETCHDIBA(&page, left, bottom + p.height, p.width, -p.height, p.file);
      else
        _STRETCHDIB(&page, left, bottom + p.height, p.width, -p.height, p.file);
    }
}

}  // namespace

// A composition too large to hold in one image is made and laid in bands of rows; at the
// printer's resolution the page shows it pixel for pixel as the pictures drawn one by one
// (beneath, background by AND, on top, no layer) would, uncovered corners included.
TEST_F(TicketPrinting, LargePictureLayersArePrintedPixelForPixel) {
  const std::string beneath = path("beneath.bmp").string(), ground = path("ground.bmp").string(),
                    top = path("top.bmp").string();
  savePattern(beneath, 37, 41, 1);
  savePattern(ground, 53, 61, 2);
  savePattern(top, 29, 23, 3);
  // In printer pixels from the position's origin, y up: the background 2700 x 3300 (over the
  // band limit), the picture beneath it sticking out to the left, the one on top out at the top.
  const std::vector<LayerPicture> pictures = {
      {ground, 'B', 100, 50, 2700, 3300}, {beneath, 'U', 0, 400, 900, 1100}, {top, 'O', 1200, 3100, 500, 400},
      {beneath, ' ', 300, 1500, 250, 130}};
  const QSize pageSize(2900, 3600);
  const SheetPoint at{40, 60};
  platform::gdi::ImageSurface laid(pageSize, Qt::white, 600), oneByOne(pageSize, Qt::white, 600);
  for (auto* page : {&laid, &oneByOne}) page->setYAxisUp(pageSize.height());
  {
    PictureLayers layers(pictures, 600);
    layers.draw(&laid, at);
  }
  layOneByOne(oneByOne, pictures, at);
  const QImage a = laid.image().convertToFormat(QImage::Format_RGB32), b = oneByOne.image().convertToFormat(QImage::Format_RGB32);
  int differingRows = 0;
  for (int y = 0; y < a.height(); ++y)
    differingRows += std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<size_t>(a.bytesPerLine())) != 0;
  EXPECT_EQ(differingRows, 0);
  EXPECT_NE(a.pixel(at.x + 1000, pageSize.height() - at.y - 1000), qRgb(255, 255, 255));  // something was laid
}

// Pictures are laid only within the area they are printed in (the designer's canvas), however
// far their boxes reach: inside it the page is pixel for pixel what the whole pictures would
// make, outside it nothing is laid.
TEST_F(TicketPrinting, PicturesAreLaidOnlyWithinTheirArea) {
  const std::string ground = path("ground.bmp").string(), beneath = path("beneath.bmp").string();
  savePattern(ground, 53, 61, 2);
  savePattern(beneath, 37, 41, 1);
  const std::vector<LayerPicture> pictures = {{ground, 'B', -900000, -700000, 2000000, 1900000},
                                              {beneath, 'U', 300, 200, 900, 1100}};
  const LayerArea area{0, 0, 2000, 2500};
  const QSize pageSize(2900, 3600);
  const SheetPoint at{40, 60};
  platform::gdi::ImageSurface laid(pageSize, Qt::white, 600), whole(pageSize, Qt::white, 600);
  for (auto* page : {&laid, &whole}) page->setYAxisUp(pageSize.height());
  {
    PictureLayers layers(pictures, 600, area);
    layers.draw(&laid, at);
  }
  layOneByOne(whole, pictures, at);
  const QImage a = laid.image().convertToFormat(QImage::Format_RGB32), b = whole.image().convertToFormat(QImage::Format_RGB32);
  // The area on the y-down image.
  const QRect inside(at.x + area.left, pageSize.height() - at.y - area.bottom - area.height, area.width, area.height);
  int differing = 0, outsideLaid = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (inside.contains(x, y))
        differing += a.pixel(x, y) != b.pixel(x, y);
      else
        outsideLaid += a.pixel(x, y) != qRgb(255, 255, 255);
    }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(outsideLaid, 0);
  EXPECT_NE(b.pixel(5, 5), qRgb(255, 255, 255));  // the whole background reaches beyond the area
}
