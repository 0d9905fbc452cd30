// Print runs of auction sheets through the designer's print command, on the recording printing
// device: card origins, the number box grid and its numbers, consecutive and booklet numbering,
// Roman numerals and the prefix, spooling, adjustments, paper size, the abort box and a device
// that takes no jobs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "designer/window/drawing_helpers.h"
#include "designer/window/tickets.h"
#include "platform/gdi/fonts.h"
#include "auction_fixture.h"
#include "platform/gui/message_box.h"
#include "platform/runtime/strings.h"
#include "platform/gui/test_seam.h"
#include "tests/printing/cancel_soon.h"
#include "tests/printing/numbering_entries.h"
#include "platform/printing/recording_device.h"
#include "printing/field_placement.h"
#include "printing/printing_device_factory.h"
#include "printing/registration.h"
#include "shell/settings.h"
#include "tests/printing/recording_runs.h"
#include "tests/platform/printing/private_cups.h"

using namespace platform::gui;
using platform::gdi::Recorded;
using platform::printing::RecordingPrintingDevice;
namespace seam = platform::gui::test;

namespace {

struct RunEntries {
  std::string quantity = "4";
  std::string start = "001";
  bool booklets = false;
  bool prefix = true;
};

// One printed text with the page it fell on.
struct Printed {
  std::string text;
  QPoint at;
  int escapement = 0;
  int page = 0;  // counted over the whole run, from 1
};

class AuctionPrinting : public auctiontest::AuctionTest {
 protected:
  void SetUp() override {
    AuctionTest::SetUp();
    runs = std::make_unique<printingtest::RecordingRuns>();
  }
  void TearDown() override {
    runs.reset();
    AuctionTest::TearDown();
  }

  // A card with number field 1 in the top band (upright, centred) and a description.
  AUCTION* card() {
    AUCTION* w = openAuction();
    if (!w) return nullptr;
    w->OADPOINT = Point{400, 1300};
    w->ADDNUMBERFIELD();
    w->OADPOINT = Point{600, 1250};
    w->ADDDESC();
    w->ODE[1]->CTEXT = "Lot";
    return w;
  }

  void print(AUCTION* w, const RunEntries& r, const std::function<void()>& then = {}) {
    seam::driveDialog(
        [r](DIALOGWINDOW& d) {
          printingtest::enterNumbering(d, r.quantity, r.start, r.booklets, r.prefix, 113);
          d.clickButton(100);
        },
        "AUStdPrintDlg");
    if (then) then();
    w->CALLMETHOD("PRINTIT");
  }

  std::vector<Printed> printed() const {
    std::vector<Printed> out;
    int pagesBefore = 0;
    for (const auto& job : runs->device->jobs()) {
      for (const Recorded& r : job.records)
        if (r.kind == Recorded::Kind::Text)
          out.push_back(Printed{r.text.toStdString(), r.point, r.font.escapement, pagesBefore + r.page});
      pagesBefore += job.pages;
    }
    return out;
  }
  // The numbers of the number field on each page, in printing order (prefix taken off).
  std::vector<std::vector<std::string>> fieldNumbers() const {
    std::vector<std::vector<std::string>> pages;
    for (const Printed& p : printed()) {
      if (p.escapement != 0 || p.text == "Lot") continue;  // the grid's numbers stand on their side
      if (static_cast<int>(pages.size()) < p.page) pages.resize(static_cast<size_t>(p.page));
      pages[static_cast<size_t>(p.page - 1)].push_back(p.text);
    }
    return pages;
  }

  // The recording device the print command prints on, and the printer options, for the test.
  std::unique_ptr<printingtest::RecordingRuns> runs;
};


}  // namespace

TEST_F(AuctionPrinting, ConsecutiveRunSpooledOrOneSheetPerJob) {
  AUCTION* w = card();
  ASSERT_NE(w, nullptr);
  for (bool spool : {true, false}) {
    SCOPED_TRACE(spool ? "spooled" : "one sheet per job");
    runs->device = std::make_shared<RecordingPrintingDevice>();
    LPJSPOOL = spool;
    print(w, {.quantity = "5"});
    EXPECT_EQ(runs->device->jobs().size(), spool ? 1u : 3u);
    for (const auto& job : runs->device->jobs()) EXPECT_EQ(job.title, "Print Auction sheets");
    EXPECT_EQ(fieldNumbers(), (std::vector<std::vector<std::string>>{
                                  {"No. 001", "No. 002"}, {"No. 003", "No. 004"}, {"No. 005"}}));
    EXPECT_EQ(w->NLEFT, 0);
    EXPECT_EQ(w->NCARDS, 5);
    EXPECT_EQ(w->OPRNTR, nullptr);
  }
}

namespace {

// The number boxes of card 1 or 2 of the auction sheet, 1461 design pixels high, at 600 dpi,
// where f = 600 / 300 x 1.8 = 3.6. The first card, at 0, 0 in, has its corner at -Int(27 f) = -97,
// -Int(22 f) = -79, and its first box's lower-left corner at -97 + Int(28 f) = -97 + 100 = 3,
// -79 + Int((1461 - 480) f) = -79 + 3531 = 3452. The second card stands 5.5 in, 3300 pixels,
// further right. A box is Int(0.85 x 600) = 510 by Int(1.3 x 600) = 780 pixels; five rows of
// five, each row one box lower than the last.
std::vector<PageBox> numberBoxes(int position) {
  const long x1 = position == 1 ? 3 : 3303, y1 = 3452;
  std::vector<PageBox> boxes;
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 5; ++column) boxes.push_back(PageBox{x1 + column * 510, y1 - row * 780, 510, 780});
  return boxes;
}

}  // namespace

TEST_F(AuctionPrinting, EveryGridBoxHoldsItsCardsNumber) {
  AUCTION* w = card();
  ASSERT_NE(w, nullptr);
  print(w, {.quantity = "2", .start = "7", .prefix = false});
  ASSERT_EQ(runs->device->jobs().size(), 1u);
  ASSERT_EQ(w->NTOPY, 1461);
  for (int position : {1, 2}) {
    const std::vector<PageBox> boxes = numberBoxes(position);
    const std::string number = std::to_string(6 + position);
    int inBoxes = 0;
    for (const Printed& p : printed()) {
      if (p.text != number || p.escapement != 900) continue;
      // A downward number's reference point is the upper-right corner of its text.
      for (const auto& box : boxes)
        if (p.at.x() > box.left() && p.at.x() <= box.right() && p.at.y() > box.bottom() && p.at.y() <= box.top())
          ++inBoxes;
    }
    EXPECT_EQ(inBoxes, 25) << "card " << position;
  }
}

namespace {

// Width and height of a text in the face of a FontSpec at a height in printer pixels.
QSize extentAt(const std::string& spec, int pixels, const std::string& text) {
  platform::gdi::LogFont font = FONTOBJECT(spec).logFont(600);
  font.height = -pixels;
  const QFontMetrics metrics(platform::gdi::toQFont(font));
  return QSize(metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height());
}

// Gives an ElementSpec a size of points and, when asked, an alignment.
std::string resized(std::string spec, int points, char align = 0) {
  spec.replace(0, 2, (points < 10 ? " " : "") + std::to_string(points));
  if (align) spec[71] = align;
  return spec;
}

}  // namespace

// A printer font is its point size at the printer's resolution, not a screen font scaled up, in
// the ticket and the auction printer alike: the text block's drawn font, and the extents that
// place a right-aligned line or number field (a description is placed by its width as drawn). Where a right-aligned text ends does not depend on its
// size, only on the resolution (Int: the whole part):
// - ticket, sample "Spring Raffle" on T301 (sheet at 0, 7.333 in; f = dpi / 300 x 2.88, the
//   sheet drawn from 22 f in): the block TO2 ends 3 inside its box, at 300 + 330 - 3 = 627
//   design pixels, and the number field TN1 at 640 + 250 - 3 = 887, its lower edge 4 above
//   36 + 40, at 72. At 300 dpi (f = 2.88): -Int(63.36) + Int(1805.76) = -63 + 1805 = 1742,
//   -63 + Int(2554.56) = 2491 and Int(2199.9) - 63 + Int(207.36) = 2343. At 600 dpi (f = 5.76):
//   -126 + 3611 = 3485, -126 + 5109 = 4983 and 4399 - 126 + 414 = 4687.
// - auction, the card at 0 (f = dpi / 300 x 1.8, the card drawn from 27 f in): the description,
//   its box's right edge at 650, ends 3 inside it, at 647: at 300 dpi -Int(48.6) + Int(1164.6) =
//   -48 + 1164 = 1116; at 600 dpi -97 + Int(2329.2) = 2232.
TEST_F(AuctionPrinting, PrinterFontsAreTheirPointSizesAtThePrintersResolution) {
  REGISTERTICKETPRINTING();
  TICKETLAYOUTNAME() = "Spring Raffle";
  TICKETS* t = open("T3012", clickOpen);
  ASSERT_NE(t, nullptr);
  t->APRINTS[32] = 1.0;  // font scale 1: a FontSpec's points print as they are
  const std::string line = "Grand prize: a weekend for two";
  const std::string block = t->ALAYOUT[2], number = t->ALAYOUT[24];
  AUCTION* w = card();
  ASSERT_NE(w, nullptr);
  ASSERT_FALSE(w->LBSBAR);
  ASSERT_EQ(w->ODE[1]->BOUNDINGBOX().right(), 650);
  w->OADPOINT = Point{100, 1300};
  w->ADDTEXTFIELD();
  w->OEDIT[1]->CAPTION("Gala");
  w->APRINTS[32] = 1.0;
  const std::string cardBlock = w->ALAYOUT[1], description = w->ALAYOUT[32];

  struct Ends { int line, number, numberBottom, description; };
  const std::map<int, Ends> ends = {{300, {1742, 2491, 2343, 1116}}, {600, {3485, 4983, 4687, 2232}}};
  struct Case { int points, dpi, pixels; };
  for (const Case& c : {Case{4, 300, 17}, Case{4, 600, 33}, Case{11, 300, 46}, Case{11, 600, 92}, Case{13, 300, 54},
                        Case{13, 600, 108}}) {
    SCOPED_TRACE(std::to_string(c.points) + " pt at " + std::to_string(c.dpi) + " dpi");
    const Ends& e = ends.at(c.dpi);
    const int d = c.dpi;
    {
      SCOPED_TRACE("ticket");
      t->ALAYOUT[2] = resized(block, c.points, 'R');
      t->ALAYOUT[24] = resized(number, c.points);
      runs->device = std::make_shared<RecordingPrintingDevice>(
          platform::gdi::DeviceCaps{d, d, 8 * d, 21 * d / 2, d / 4, d / 4, 17 * d / 2, 11 * d});
      seam::driveDialog(
          [](DIALOGWINDOW& dialog) {
            printingtest::enterNumbering(dialog, "1", "42", false, true, 111);
            dialog.clickButton(100);
          },
          "TKStdPrintDlg");
      t->CALLMETHOD("PRINTIT");
      const std::vector<Printed> all = printed();
      std::vector<Printed> lines, numbers;
      for (const Printed& p : all) {
        if (p.text == line) lines.push_back(p);
        if (p.text == "No. 42") numbers.push_back(p);
      }
      ASSERT_EQ(lines.size(), 1u);
      ASSERT_EQ(numbers.size(), 2u);
      for (const auto& job : runs->device->jobs())
        for (const Recorded& r : job.records)
          if (r.kind == Recorded::Kind::Text && r.text.toStdString() == line) {
            EXPECT_EQ(r.font.height, -c.pixels);
          }
      EXPECT_EQ(lines[0].at.x(), e.line - extentAt(t->ALAYOUT[2], c.pixels, line).width());
      const QSize extent = extentAt(t->ALAYOUT[24], c.pixels, "No. 42");
      EXPECT_EQ(numbers[0].at, QPoint(e.number - extent.width(), e.numberBottom - extent.height()));
    }
    {
      SCOPED_TRACE("auction");
      w->ALAYOUT[1] = resized(cardBlock, c.points);
      w->ALAYOUT[32] = resized(description, c.points, 'R');
      w->ALAYOUT[32][72] = 'C';
      runs->device = std::make_shared<RecordingPrintingDevice>(
          platform::gdi::DeviceCaps{d, d, 21 * d / 2, 8 * d, d / 4, d / 4, 11 * d, 17 * d / 2});
      print(w, {.quantity = "1"});
      const std::vector<Printed> all = printed();
      auto find = [&all](const std::string& text) {
        return std::find_if(all.begin(), all.end(), [&](const Printed& p) { return p.text == text; });
      };
      ASSERT_NE(find("Gala"), all.end());
      ASSERT_NE(find("Lot"), all.end());
      int lotWidth = -1;  // as drawn
      for (const auto& job : runs->device->jobs())
        for (const Recorded& r : job.records) {
          if (r.kind == Recorded::Kind::Text && r.text == "Gala") {
            EXPECT_EQ(r.font.height, -c.pixels);
          }
          if (r.kind == Recorded::Kind::Text && r.text == "Lot")
            lotWidth = QFontMetrics(platform::gdi::toQFont(r.font)).horizontalAdvance(QStringLiteral("Lot"));
        }
      EXPECT_EQ(find("Lot")->at.x(), e.description - lotWidth);
    }
  }
}

// A description laid across its card and far wider than its box is placed as the canvas places
// it: aligned right it ends where a short text ends, centred its middle lies where a short text's
// middle lies, aligned left it starts where a short text starts, for a line measured whole and for
// one longer than 4,096 characters. Where the printed line ends and has its middle is worked out
// from the point it is drawn at and its width in the font it is drawn in.
TEST_F(AuctionPrinting, ADescriptionFarWiderThanItsBoxIsPlacedAsTheCanvasPlacesIt) {
  AUCTION* w = card();
  ASSERT_NE(w, nullptr);
  w->ALAYOUT[32][72] = 'C';
  // Where the printed description has its start, middle or end, in printer pixels.
  const auto placeOf = [&](const std::string& text, char alignment) {
    w->ODE[1]->CTEXT = text;
    runs->device = std::make_shared<RecordingPrintingDevice>();
    print(w, {.quantity = "1"});
    std::optional<double> place;
    for (const auto& job : runs->device->jobs())
      for (const Recorded& r : job.records) {
        if (r.kind != Recorded::Kind::Text || r.text.toStdString() != text) continue;
        const double width = QFontMetricsF(platform::gdi::toQFont(r.font)).horizontalAdvance(r.text);
        place = r.point.x() + (alignment == 'R' ? width : alignment == 'C' ? width / 2 : 0);
      }
    return place;
  };
  const auto repeated = [](const std::string& unit, size_t size) {
    std::string out;
    while (out.size() + unit.size() <= size) out += unit;
    return out;
  };
  for (const char alignment : {'R', 'C', 'L'}) {
    w->ALAYOUT[32][71] = alignment;
    const std::optional<double> expected = placeOf("Lot", alignment);
    ASSERT_TRUE(expected.has_value());
    for (const size_t size : {1403u, 4097u}) {
      SCOPED_TRACE(std::string("alignment ") + alignment + ", " + std::to_string(size) + " characters");
      const std::string words = repeated("office waffle ", size);
      const std::optional<double> place = placeOf(words + "END", alignment);
      ASSERT_TRUE(place.has_value());
      EXPECT_NEAR(*place, *expected, 1.0);
    }
  }
}

// Picture files that cannot be read are named together when the composition opens and again at
// Print, where Cancel stops the run and OK prints it without them.
TEST_F(AuctionPrinting, UnreadablePicturesAreNamedAtOpenAndAtPrint) {
  // A card with a background picture and a picture on top, stored.
  AUCTION* stored = card();
  ASSERT_NE(stored, nullptr);
  stored->EDITLAYOUT();
  stored->OADPOINT = Point{30, 1180};
  stored->ADDIMAGE();
  stored->ALAYOUT[21] = platform::PadR("stage.bmp", 51) + stored->ALAYOUT[21].substr(51);
  stored->ADDBACKGROUND();
  stored->ALAYOUT[22] = platform::PadR("paper.bmp", 51) + stored->ALAYOUT[22].substr(51);
  answerSave("Pictures");
  ASSERT_TRUE(stored->SAVE());
  stored->DESTROY();
  designertest::flushEvents();

  std::filesystem::resize_file(path("paper.bmp"), std::filesystem::file_size(path("paper.bmp")) / 2);
  std::filesystem::remove(path("stage.bmp"));
  seam::reset();
  AUCTION* w = openAuction([](DIALOGWINDOW& d) {
    auto* list = d.control<LISTBOX>(108);
    list->CURRENTITEMNO(list->FINDITEM("Pictures", false));
    seam::answerBox(BOXREPLYOK);  // the warning that follows the choice
    d.clickButton(100);
  });
  ASSERT_NE(w, nullptr);
  const std::string named =
      "These picture files cannot be read, so their pictures are left out:\n\"stage.bmp\" cannot be found.\n"
      "\"paper.bmp\" is damaged or is not a picture.";
  ASSERT_EQ(seam::boxes().size(), 1u);
  EXPECT_EQ(seam::boxes()[0].title, "Warning");
  EXPECT_EQ(seam::boxes()[0].text, named);
  EXPECT_EQ(seam::boxes()[0].style, BOXOK + BOXICONEXCLAMATION);

  print(w, {.quantity = "2"}, [] { seam::answerBox(BOXREPLYCANCEL); });
  ASSERT_EQ(seam::boxes().size(), 2u);
  EXPECT_EQ(seam::boxes()[1].text, named + "\n\nContinue print without them?");
  EXPECT_EQ(seam::boxes()[1].style, BOXOKCANCEL + BOXICONEXCLAMATION);
  EXPECT_TRUE(runs->device->jobs().empty());

  print(w, {.quantity = "2"}, [] { seam::answerBox(BOXREPLYOK); });
  ASSERT_EQ(runs->device->jobs().size(), 1u);
  EXPECT_EQ(w->NLEFT, 0);
  for (const Recorded& r : runs->device->jobs()[0].records)
    EXPECT_TRUE(r.kind != Recorded::Kind::Picture && r.kind != Recorded::Kind::Image);
}

TEST_F(AuctionPrinting, BookletsRomanNumeralsAndThePrefix) {
  AUCTION* w = card();
  ASSERT_NE(w, nullptr);
  print(w, {.quantity = "10", .booklets = true});
  EXPECT_EQ(fieldNumbers(), (std::vector<std::vector<std::string>>{{"No. 001", "No. 006"},
                                                                     {"No. 002", "No. 007"},
                                                                     {"No. 003", "No. 008"},
                                                                     {"No. 004", "No. 009"},
                                                                     {"No. 005", "No. 010"}}));
  runs->device = std::make_shared<RecordingPrintingDevice>();
  w->OSELEDIT = w->OTN[1];
  w->NUMCHANGE();
  print(w, {.quantity = "3", .start = "5", .prefix = false});
  EXPECT_EQ(fieldNumbers(), (std::vector<std::vector<std::string>>{{"V", "VI"}, {"VII"}}));
  int roman = 0;
  for (const Printed& p : printed())
    if (p.escapement == 900 && (p.text == "V" || p.text == "VI" || p.text == "VII")) ++roman;
  EXPECT_EQ(roman, 3 * 25);
}

// What prints does not depend on the designer window: a bottom scroll bar moves the controls
// and the canvas by 17, the printed card not at all.
TEST_F(AuctionPrinting, TheWindowsScrollBarDoesNotMoveThePrint) {
  std::vector<std::pair<std::string, QPoint>> texts[2];
  for (bool wide : {false, true}) {
    setCardWidth(wide ? 1300 : 971);
    AUCTION* w = openLayout("Silent Auction");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->LBSBAR, wide);
    runs->device = std::make_shared<RecordingPrintingDevice>();
    print(w, {.quantity = "2"});
    for (const Printed& p : printed()) texts[wide].emplace_back(p.text, p.at);
    w->DESTROY();
    designertest::flushEvents();
  }
  ASSERT_GT(texts[0].size(), 50u);
  EXPECT_EQ(texts[0], texts[1]);
}

// The pictures of a card are composed once for the run, the background combined by AND, and
// laid beneath each card's texts; a picture whose file is missing is left out. The card-sized
// composition is laid in bands of rows that leave no gap between them.
TEST_F(AuctionPrinting, PicturesAreLaidBeneathEachCard) {
  AUCTION* w = card();
  ASSERT_NE(w, nullptr);
  w->OADPOINT = Point{30, 1180};
  w->ADDIMAGE();
  w->ALAYOUT[21] = platform::PadR("stage.bmp", 51) + w->ALAYOUT[21].substr(51, 20) + "U";
  w->ADDBACKGROUND();
  w->ALAYOUT[22] = platform::PadR("paper.bmp", 51) + w->ALAYOUT[22].substr(51);
  w->ADDIMAGE();  // no file chosen: prints nothing
  print(w, {.quantity = "2"});
  ASSERT_EQ(runs->device->jobs().size(), 1u);
  std::vector<QRect> images;
  size_t firstText = 0, lastImage = 0;
  const auto& records = runs->device->jobs()[0].records;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].kind == Recorded::Kind::Image || records[i].kind == Recorded::Kind::Picture) {
      images.push_back(records[i].rect);
      lastImage = i;
    }
    if (records[i].kind == Recorded::Kind::Text && firstText == 0) firstText = i;
  }
  EXPECT_LT(lastImage, firstText);
  // The images of each card (the cards lie 5.5 inches apart): their left edge, and their bands
  // (y-up, from their top edge down) from the composition's top to its bottom without a gap.
  std::map<int, std::vector<QRect>> cards;  // by the card's left edge
  std::sort(images.begin(), images.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
  for (const QRect& r : images) {
    if (cards.empty() || r.x() - cards.rbegin()->first > 1000) cards[r.x()];
    cards.rbegin()->second.push_back(r);
  }
  ASSERT_EQ(cards.size(), 2u);  // one composition a card
  EXPECT_EQ(cards.rbegin()->first - cards.begin()->first, 3300);  // the second card, 5.5 inches on
  std::vector<std::pair<int, int>> extents;  // top, bottom
  for (auto& [x, bands] : cards) {
    std::sort(bands.begin(), bands.end(), [](const QRect& a, const QRect& b) { return a.y() > b.y(); });
    int reached = bands.front().y();
    for (const QRect& band : bands) {
      EXPECT_GE(band.y(), reached) << "a gap above the band at " << band.y();
      reached = std::min(reached, band.y() + band.height());
    }
    extents.emplace_back(bands.front().y(), reached);
  }
  EXPECT_EQ(extents[0], extents[1]);
  // The background, 40 in from the canvas edges, reaches from 40 to NTOPY - 40 on the card. At
  // 600 dpi (f = 3.6) the first card's corner is at -Int(27 f) = -97, -Int(22 f) = -79; the
  // pictures start at -97 + Int(30 f) = -97 + 108 = 11, and the background's top stands at
  // -79 + Int(40 f) + Int((1461 - 80) f) = -79 + 144 + 4971 = 5036.
  ASSERT_EQ(w->NTOPY, 1461);
  EXPECT_EQ(cards.begin()->first, 11);
  EXPECT_EQ(extents[0].first, 5036);
}

TEST_F(AuctionPrinting, AdjustmentsMoveTheSheetAndPaperSizeGoesToTheDriver) {
  AUCTION* w = card();
  ASSERT_NE(w, nullptr);
  print(w, {.quantity = "1"});
  const auto plain = printed();
  // Offsets of 40/32 inch right and up, saved with the format, print as the dialog shows them.
  w->APRINTS[28] = 40.0;
  w->APRINTS[29] = 40.0;
  runs->device = std::make_shared<RecordingPrintingDevice>();
  LPSETSIZ = true;
  print(w, {.quantity = "1"});
  const auto moved = printed();
  ASSERT_EQ(plain.size(), moved.size());
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(moved[i].at - plain[i].at, QPoint(750, 750)) << plain[i].text;
  // The auction sheet is 11 x 8.5 inches in landscape: the driver's paper is 11 inches long.
  const auto mode = runs->device->GETDEVMODE();
  EXPECT_EQ(mode.dmPaperLength, 2794);
  EXPECT_EQ(mode.dmPaperWidth, 2159);
}

// Cancel at once or after a few sheets, with one job for the run or one job a sheet: one abort
// box stands for the whole run and no job starts after the one cancelled.
TEST_F(AuctionPrinting, CancelInTheAbortBoxEndsTheRun) {
  AUCTION* w = card();
  ASSERT_NE(w, nullptr);
  for (bool spool : {true, false}) {
    for (long after : {0L, 20L}) {
      SCOPED_TRACE(std::string(spool ? "spooled" : "one job a sheet") + ", after " + std::to_string(after));
      runs->device = std::make_shared<RecordingPrintingDevice>();
      LPJSPOOL = spool;
      printingtest::CancelLater cancel([w, after] { return w->NLEFT <= 400 - after; });
      print(w, {.quantity = "400"});
      EXPECT_TRUE(cancel.done());
      EXPECT_EQ(cancel.boxesSeen(), 1);
      EXPECT_LE(w->NLEFT, 0);  // the card in progress still counts
      EXPECT_EQ(w->OPRNTR, nullptr);
      const auto& jobs = runs->device->jobs();
      ASSERT_FALSE(jobs.empty());
      for (size_t i = 0; i + 1 < jobs.size(); ++i) EXPECT_TRUE(jobs[i].ended) << i;
      EXPECT_LT(fieldNumbers().size(), 100u);  // far short of the run's two hundred sheets
      EXPECT_GE(fieldNumbers().size(), static_cast<size_t>(after / 2));
    }
  }
}

TEST_F(AuctionPrinting, ADeviceThatTakesNoJobsEndsTheRunWithAMessage) {
  AUCTION* w = card();
  ASSERT_NE(w, nullptr);
  runs->device->refuseJobs("The queue is stopped.");
  print(w, {.quantity = "9"}, [] { seam::answerBox(BOXREPLYOK); });
  ASSERT_FALSE(seam::boxes().empty());
  EXPECT_NE(seam::boxes().back().text.find("The queue is stopped."), std::string::npos);
  EXPECT_EQ(w->OPRNTR, nullptr);
  EXPECT_EQ(w->NLEFT, 9);

  // A cancelled dialog prints nothing.
  runs->device->refuseJobs("");
  const size_t jobs = runs->device->jobs().size();
  seam::driveDialog([](DIALOGWINDOW& d) { d.clickButton(102); }, "AUStdPrintDlg");
  w->PRINTIT();
  EXPECT_EQ(runs->device->jobs().size(), jobs);
}

namespace {

using printingtest::commandOutput;

struct Word {
  int page = 0;
  std::string text;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// The words of a PDF file with their boxes in points from the page's top-left corner.
std::vector<Word> pdfWords(const std::string& pdf) {
  std::vector<Word> words;
  std::istringstream html(commandOutput("pdftotext -bbox '" + pdf + "' -"));
  const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  int page = 0;
  for (std::string line; std::getline(html, line);) {
    if (line.find("<page ") != std::string::npos) ++page;
    std::smatch m;
    if (std::regex_search(line, m, word))
      words.push_back(Word{page, m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
  }
  return words;
}

}  // namespace

// Fifty sheets of the shipped sample from "001" into one PDF file: every number box of every
// card holds that card's number, as another reader finds it in the file.
TEST_F(AuctionPrinting, FiftySheetsToAPdfFileWithEveryBoxHoldingItsCardsNumber) {
  const std::string pdf = path("auction.pdf").string();
  auto file = std::make_shared<platform::printing::PRINTINGDEVICE>("no such printer");
  file->OUTPUTFILE(pdf);
  setPrintingDeviceFactory([file] { return file; });
  AUCTION* w = openLayout("Silent Auction");
  ASSERT_NE(w, nullptr);
  print(w, {.quantity = "100"});
  ASSERT_EQ(w->NLEFT, 0);
  ASSERT_EQ(commandOutput("pdfinfo '" + pdf + "' | grep '^Pages:' | tr -s ' '"), "Pages: 50\n");

  const std::vector<Word> words = pdfWords(pdf);
  const double pt = 72.0 / 600, pageHeight = 612;  // letter in landscape
  ASSERT_EQ(w->NTOPY, 1461);
  std::map<std::pair<int, int>, int> found;  // (page, card) -> boxes holding the card's number
  for (int position : {1, 2}) {
    const std::vector<PageBox> boxes = numberBoxes(position);
    for (int page = 1; page <= 50; ++page) {
      char number[8];
      std::snprintf(number, sizeof number, "%03d", 2 * (page - 1) + position);
      for (const auto& box : boxes) {
        int inside = 0;
        for (const Word& word : words)
          if (word.page == page && word.text == number && word.xMin >= box.left() * pt &&
              word.xMax <= box.right() * pt && word.yMin >= pageHeight - box.top() * pt &&
              word.yMax <= pageHeight - box.bottom() * pt)
            ++inside;
        if (inside == 1) ++found[{page, position}];
      }
    }
  }
  for (int page = 1; page <= 50; ++page)
    for (int position : {1, 2}) EXPECT_EQ((found[{page, position}]), 25) << "page " << page << " card " << position;

  // A page as a person sees it, for a look: ADMITRON_SHOTS names where it goes.
  if (const char* shots = std::getenv("ADMITRON_SHOTS"))
    std::system(("pdftoppm -r 100 -png -f 1 -l 1 -singlefile '" + pdf + "' '" + shots + "/auction_sheet'").c_str());
}

// A folder chosen as the run's file is told before the first card is drawn, as a missing folder
// is, and stays as it was.
TEST_F(AuctionPrinting, AFolderChosenAsTheFileIsRefusedBeforeTheFirstCard) {
  const std::string folder = path("auction.pdf").string();
  std::filesystem::create_directory(folder);
  auto file = std::make_shared<platform::printing::PRINTINGDEVICE>("no such printer");
  file->OUTPUTFILE(folder);
  setPrintingDeviceFactory([file] { return file; });
  AUCTION* w = openLayout("Silent Auction");
  ASSERT_NE(w, nullptr);
  print(w, {.quantity = "100"}, [] { seam::answerBox(BOXREPLYOK); });
  ASSERT_FALSE(seam::boxes().empty());
  EXPECT_EQ(seam::boxes().back().text, "The auction sheets could not be printed.\nThe PDF file " + folder +
                                           " could not be written: it is a folder, not a file.");
  EXPECT_EQ(w->NLEFT, 100);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  std::vector<std::string> beside;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(folder).parent_path()))
    if (e.path().filename().string().rfind("auction.pdf", 0) == 0) beside.push_back(e.path().filename().string());
  EXPECT_EQ(beside, (std::vector<std::string>{"auction.pdf"}));
}

// The same run on a real CUPS queue of a private daemon: one spooled job of fifty pages reaches
// the queue with its title, and on every page each card's number stands in a 5 x 5 lattice of
// 0.85 x 1.3 inch boxes, the second card's 5.5 inches right of the first's.
TEST_F(AuctionPrinting, FiftySheetsOnAPrivateCupsQueue) {
  printingtest::PrivateCupsd cups;
  if (const std::string why = cups.start(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(cups.addQueue("Auction_Test")) << cups.log();
  auto queue = std::make_shared<platform::printing::PRINTINGDEVICE>("Auction_Test");
  ASSERT_EQ(queue->PRINTERNAME(), "Auction_Test");
  setPrintingDeviceFactory([queue] { return queue; });
  AUCTION* w = openLayout("Silent Auction");
  ASSERT_NE(w, nullptr);
  print(w, {.quantity = "100"});
  ASSERT_EQ(w->NLEFT, 0);
  const QStringList jobs = cups.waitForJobs(1);
  ASSERT_EQ(jobs.size(), 1) << cups.log();
  const std::string pdf = (cups.outFolder() + "/" + jobs[0]).toStdString();
  EXPECT_EQ(cups.titleOf(jobs[0]), "Print Auction sheets\n");
  ASSERT_EQ(commandOutput("pdfinfo '" + pdf + "' | grep '^Pages:' | tr -s ' '"), "Pages: 50\n");

  const std::vector<Word> words = pdfWords(pdf);
  for (int page = 1; page <= 50; ++page) {
    double firstLeft[2] = {0, 0};
    for (int position : {1, 2}) {
      char number[8];
      std::snprintf(number, sizeof number, "%03d", 2 * (page - 1) + position);
      std::vector<Word> standing;  // the grid's numbers read downward: taller than wide
      for (const Word& word : words)
        if (word.page == page && word.text == number && word.yMax - word.yMin > word.xMax - word.xMin)
          standing.push_back(word);
      ASSERT_EQ(standing.size(), 25u) << "page " << page << " card " << position;
      double left = 1e9, top = 1e9;
      for (const Word& word : standing) left = std::min(left, word.xMin), top = std::min(top, word.yMin);
      std::set<std::pair<int, int>> boxes;
      for (const Word& word : standing) {
        const double column = (word.xMin - left) / 61.2, row = (word.yMin - top) / 93.6;
        EXPECT_NEAR(column, std::round(column), 0.05) << number;
        EXPECT_NEAR(row, std::round(row), 0.05) << number;
        boxes.insert({static_cast<int>(std::lround(column)), static_cast<int>(std::lround(row))});
      }
      EXPECT_EQ(boxes.size(), 25u) << "page " << page << " card " << position;
      firstLeft[position - 1] = left;
    }
    EXPECT_NEAR(firstLeft[1] - firstLeft[0], 396.0, 1.0) << "page " << page;
  }
}
