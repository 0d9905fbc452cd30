// The arithmetic of a print run: units and their truncation, number texts, consecutive and
// booklet order, sheet positions and how a run meets the paper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printing/field_placement.h"
#include "printing/print_units.h"
#include "printing/sheet_layout.h"
#include "printing/ticket_numbers.h"

namespace {

TEST(PrintUnits, AdjustmentsCountOnlyWithinTheirRanges) {
  struct Case { long percent; double scale; };
  for (const Case& c : {Case{0, 1.0}, Case{1, 1.01}, Case{20, 1.2}, Case{21, 1.0}, Case{-20, 0.8}, Case{-21, 1.0}})
    EXPECT_DOUBLE_EQ(PrintUnits::scaleFromPercent(c.percent), c.scale) << c.percent;
  struct Offset { long n; double inches; };
  for (const Offset& c : {Offset{0, 0}, Offset{1, 0.03125}, Offset{-64, -2.0}, Offset{64, 2.0}, Offset{65, 0}, Offset{-65, 0}})
    EXPECT_DOUBLE_EQ(PrintUnits::inchesFromThirtySeconds(c.n), c.inches) << c.n;
}

TEST(PrintUnits, PaperSizesInTenthsOfAMillimetreAreTruncated) {
  EXPECT_EQ(PrintUnits::tenthsOfMillimetre(11), 2794);
  EXPECT_EQ(PrintUnits::tenthsOfMillimetre(8.5), 2159);
  EXPECT_EQ(PrintUnits::tenthsOfMillimetre(5.5), 1397);
  EXPECT_EQ(PrintUnits::tenthsOfMillimetre(4.25), 1079);  // 1079.5
}

TEST(PrintUnits, PrintFactorAndPixelsTruncateTowardZero) {
  EXPECT_DOUBLE_EQ(PrintUnits(300, 0, 1).factor(), 1.8);  // no SCAL: 1.8
  EXPECT_DOUBLE_EQ(PrintUnits(600, 1.8, 1.2).factor(), 4.32);
  const PrintUnits u(600, 1.8, 1.0);  // f = 3.6
  EXPECT_EQ(u.designToPixels(22), 79);     // 79.2
  EXPECT_EQ(u.designToPixels(-3), -10);    // -10.8 toward zero
  EXPECT_EQ(u.inchesToPixels(0.7), 420);
  // Lengths stored with three decimals are whole pixels where the arithmetic says so, even when
  // the binary product falls a hair short (0.7 x 300 = 209.99999999999997).
  EXPECT_EQ(PrintUnits(300, 1.8, 1).inchesToPixels(0.7), 210);
  EXPECT_EQ(PrintUnits(300, 1.8, 1).inchesToPixels(-0.7), -210);
}

// The text of a number field, the same for raffle tickets and auction cards.
TEST(TicketNumbers, NumberText) {
  struct Case { const char* start; long number; bool roman, noPrefix; const char* text; };
  const Case cases[] = {
      {"1", 42, false, true, "42"},
      {"1", 42, false, false, "No. 42"},
      {"001", 42, false, true, "042"},
      {"001", 42, false, false, "No. 042"},
      {"001", 3, false, false, "No. 003"},
      {"0", 42, false, true, "000042"},        // a lone 0 pads to six
      {"0", 7, false, true, "000007"},
      {"0000001", 42, false, true, "000042"},  // seven characters pad to six too
      {"0000001", 42, false, false, "No. 000042"},
      {" 007 ", 7, false, true, "007"},        // blanks around the start do not count
      {" 012", 13, false, true, "013"},
      {"12", 12, false, true, "12"},
      {"1", 1234567, false, true, "1234567"},  // past six digits the number still prints whole
      {"001", 1000, false, true, "1000"},
      {"", 5, false, true, "5"},
      // Roman numerals from 1 to 3998, whatever the start; nothing outside.
      {"5", 7, true, true, "VII"},
      {"1", 42, true, false, "No. XLII"},
      {"1", 42, true, true, "XLII"},
      {"1", 1, true, true, "I"},
      {"1", 4, true, true, "IV"},
      {"1", 9, true, true, "IX"},
      {"1", 14, true, true, "XIV"},
      {"1", 40, true, true, "XL"},
      {"1", 90, true, true, "XC"},
      {"1", 400, true, true, "CD"},
      {"1", 1994, true, true, "MCMXCIV"},
      {"1", 2000, true, true, "MM"},
      {"1", 3998, true, true, "MMMCMXCVIII"},
      {"1", 3999, true, false, "No. "},
      {"1", 4000, true, true, ""},
      {"1", 0, true, false, "No. "},
      {"1", -5, true, true, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(numberText(c.start, c.number, c.roman, c.noPrefix), c.text) << c.start << " " << c.number << c.roman;
}

TEST(TicketNumbers, RangeLimitFollowsTheStartingNumberAsTyped) {
  struct Case { const char* start; long limit; };
  for (const Case& c : {Case{"1", 1000000}, Case{"995000", 1000000}, Case{"001", 1000}, Case{"000", 1000},
                        Case{"007", 1000}, Case{"00", 100}, Case{"0", 10}, Case{"000000", 1000000},
                        Case{" 012", 1000}, Case{"0 ", 10}, Case{"0000000", 1000000}, Case{"", 1000000}})
    EXPECT_EQ(numberRangeLimit(c.start), c.limit) << c.start;
}

// The numbers of each sheet of a run, counted the way the printers count: NLEFT falls per
// position and ends the run, the numbering may end a sheet early.
std::vector<std::vector<long>> sheetsOf(long start, long quantity, int perSheet, bool consecutive) {
  const TicketNumbering numbering(consecutive, quantity, start, perSheet);
  std::vector<std::vector<long>> sheets;
  long left = quantity, base = start;
  while (left > 0) {
    sheets.emplace_back();
    for (int j = 1; j <= perSheet; ++j) {
      sheets.back().push_back(numbering.numberAt(base, j));
      if (--left <= 0) break;
      if (numbering.advance(base, j)) break;
    }
  }
  return sheets;
}

TEST(TicketNumbers, ConsecutiveAndBookletOrder) {
  using Sheets = std::vector<std::vector<long>>;
  EXPECT_EQ(sheetsOf(1, 7, 3, true), (Sheets{{1, 2, 3}, {4, 5, 6}, {7}}));
  EXPECT_EQ(sheetsOf(1, 10, 3, false), (Sheets{{1, 5, 9}, {2, 6, 10}, {3, 7}, {4, 8}}));  // early ends
  EXPECT_EQ(sheetsOf(1, 12, 3, false), (Sheets{{1, 5, 9}, {2, 6, 10}, {3, 7, 11}, {4, 8, 12}}));
  EXPECT_EQ(sheetsOf(101, 6, 2, false), (Sheets{{101, 104}, {102, 105}, {103, 106}}));
  EXPECT_EQ(sheetsOf(1, 2, 3, false), (Sheets{{1, 2}}));
  EXPECT_EQ(TicketNumbering(false, 10, 1, 3).stride(), 4);
}

TEST(TicketNumbers, BookletRunPrintsEveryNumberOnce) {
  for (long quantity : {1L, 5L, 13L, 200L, 201L}) {
    for (int perSheet : {1, 3, 8, 10}) {
      std::vector<int> seen(static_cast<size_t>(quantity), 0);
      for (const auto& sheet : sheetsOf(1, quantity, perSheet, false))
        for (long n : sheet) {
          ASSERT_GE(n, 1);
          ASSERT_LE(n, quantity) << quantity << "/" << perSheet;
          ++seen[static_cast<size_t>(n - 1)];
        }
      for (long n = 1; n <= quantity; ++n) EXPECT_EQ(seen[static_cast<size_t>(n - 1)], 1) << n;
    }
  }
}

TEST(TicketNumbers, RangesOfNumbersAsTheRunPrintsThem) {
  struct Case {
    std::vector<long> numbers;
    const char* start;
    const char* text;
  } cases[] = {
      {{}, "1", ""},
      {{7}, "1", "7"},
      {{3, 1, 2}, "0001", "0001 to 0003"},
      {{1, 2, 668, 669, 1335, 1336}, "0001", "0001 to 0002, 0668 to 0669, 1335 to 1336"},
      {{5, 5, 4, 9}, "000", "004 to 005, 009"},  // met twice: once
      {{98, 99, 100, 101}, "1", "98 to 101"},
  };
  for (const Case& c : cases) EXPECT_EQ(numberRanges(c.numbers, c.start), c.text) << c.text;
}

FormatSlots slots(std::initializer_list<std::pair<int, platform::Value>> values) {
  FormatSlots a(kFormatSlots);
  for (const auto& [slot, value] : values) a[slot] = value;
  return a;
}

TEST(SheetLayout, TicketsPerSheetAndFontScale) {
  for (double n : {0.0, 11.0, 12.0, -3.0}) EXPECT_EQ(ticketsPerSheet(slots({{26, n}})), 1) << n;
  EXPECT_EQ(ticketsPerSheet(slots({{26, 10.0}})), 10);
  EXPECT_EQ(ticketsPerSheet(slots({})), 1);  // nothing stored
  EXPECT_DOUBLE_EQ(fontScale(slots({})), 1.0);
  EXPECT_DOUBLE_EQ(fontScale(slots({{32, 0.58}})), 0.58);
  EXPECT_EQ(sheetCopies(slots({{26, 3.0}}), 10), 4);
  EXPECT_EQ(sheetCopies(slots({{26, 3.0}}), 25), 9);
  EXPECT_EQ(sheetCopies(slots({{26, 12.0}}), 25), std::nullopt);
}

TEST(SheetLayout, PositionsWithOffsetsAndScale) {
  const FormatSlots a = slots({{1, 0.5}, {2, 1.0}, {3, 4.75}, {4, 7.25}});
  struct Case { int dpi; double scal; RunGeometry run; int position; SheetPoint at; };
  const Case cases[] = {
      // (22, 22) lands on X1UP, Y1UP: 600 dpi, f 3.6, trunc(22 f) = 79.
      {600, 1.8, {1, 0, 0}, 1, {300 - 79, 600 - 79}},
      {600, 1.8, {1, 0, 0}, 2, {2850 - 79, 4350 - 79}},
      {300, 0, {1, 0, 0}, 1, {150 - 39, 300 - 39}},  // no SCAL: 1.8
      // Offsets of 2/32 inch right and 1 inch down.
      {600, 1.8, {1, 0.0625, -1.0}, 1, {300 + 37 - 79, 600 - 600 - 79}},
      // Scale 1.2: f 4.32, trunc(22 f) = 95; the format's origins do not move.
      {600, 1.8, {1.2, 0, 0}, 1, {300 - 95, 600 - 95}},
  };
  for (const Case& c : cases) {
    const PrintUnits u(c.dpi, c.scal, c.run.scale);
    EXPECT_EQ(sheetPosition(a, c.position, u, c.run), c.at) << c.dpi << " " << c.position;
  }
}

TEST(SheetLayout, PaperFit) {
  struct Case {
    bool landscape; double fhig, fwid; PrinterOptions options;
    std::optional<DriverPaperSize> driver; double addH, addV;
  };
  const Case cases[] = {
      // Portrait letter offsets: short stock meets the top, narrow stock is centred on a centred feed.
      {false, 5.5, 8.5, {false, false, true}, std::nullopt, 0, 5.5},
      {false, 11, 4.25, {false, false, true}, std::nullopt, 2.125, 0},
      {false, 11, 4.25, {false, true, true}, std::nullopt, 0, 0},
      {false, 0, -1, {false, false, true}, std::nullopt, 0, 0},
      {false, 11.5, 9, {false, false, true}, std::nullopt, 0, 0},
      // Landscape: the right-edge feed moves the stock to the right and top edges.
      {true, 4, 11, {false, true, false}, std::nullopt, 0, 0},
      {true, 4, 11, {false, true, true}, std::nullopt, 0, 4.5},
      {true, 4, 9, {false, true, true}, std::nullopt, 2, 4.5},
      {true, 4, 9, {false, false, true}, std::nullopt, 2, 2.25},
      {true, 4, 9, {false, false, false}, std::nullopt, 0, 2.25},
      // The driver gets the size, and no offset is added.
      {true, 8.5, 11, {true, true, true}, DriverPaperSize{2794, 2159}, 0, 0},
      {false, 5.5, 8.5, {true, false, true}, DriverPaperSize{1397, 2159}, 0, 0},
  };
  for (const Case& c : cases) {
    RunGeometry run{1, 0.25, -0.5};
    EXPECT_EQ(fitPaper(c.landscape, c.fhig, c.fwid, c.options, run), c.driver) << c.fhig << "x" << c.fwid;
    EXPECT_DOUBLE_EQ(run.horizontalOffset, 0.25 + c.addH) << c.fhig << "x" << c.fwid << " " << c.landscape;
    EXPECT_DOUBLE_EQ(run.verticalOffset, -0.5 + c.addV) << c.fhig << "x" << c.fwid << " " << c.landscape;
  }
}

}  // namespace

// Where a field's text and a text block's lines land, the same for raffle tickets and auction
// cards: a field of 140 x 50 design pixels at (100, 200) printed at 600 dpi with factor 3.6.
TEST(FieldPlacement, FieldTextBoxesByRotationAndAlignment) {
  const PrintUnits at600(600, 1.8, 1.0);
  const PageBox field{100, 200, 140, 50};
  struct Case {
    char rotation, alignment;
    PageBox box;
  };
  const Case cases[] = {
      {'C', 'L', {370, 825, 300, 60}}, {'C', 'R', {553, 825, 300, 60}}, {'C', 'C', {462, 825, 300, 60}},
      {'R', 'L', {793, 589, 60, 300}}, {'R', 'R', {793, 730, 60, 300}}, {'R', 'C', {793, 660, 60, 300}},
      {'L', 'L', {370, 730, 60, 300}}, {'L', 'R', {370, 589, 60, 300}}, {'L', 'C', {370, 660, 60, 300}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fieldText(SheetPoint{0, 0}, field, c.rotation, c.alignment, 300, 60, at600.factor()), c.box)
        << c.rotation << c.alignment;
  // The ticket or card origin moves every box.
  EXPECT_EQ(fieldText(SheetPoint{1000, -50}, field, ' ', 'L', 300, 60, at600.factor()), (PageBox{1370, 775, 300, 60}));
}

TEST(FieldPlacement, TextBlockLinesStopAboveTheBlocksBottom) {
  const PrintUnits at600(600, 1.8, 1.0);
  const PageBox block{100, 200, 140, 50};
  const SheetPoint card{0, 0};
  const LinePlace first = blockLine(card, block, 'L', 16, 1, 200, at600.factor());
  EXPECT_TRUE(first.drawn);
  EXPECT_EQ(first.x, 370);
  EXPECT_EQ(first.y, 828);
  EXPECT_TRUE(blockLine(card, block, 'L', 16, 2, 200, at600.factor()).drawn);
  EXPECT_FALSE(blockLine(card, block, 'L', 16, 3, 200, at600.factor()).drawn);  // a third line does not fit
  EXPECT_EQ(blockLine(card, block, 'C', 16, 1, 101, at600.factor()).x, 562);
  EXPECT_EQ(blockLine(card, block, 'C', 16, 1, 1, at600.factor()).x, 612);  // a line 1 pixel wide is not shifted
  EXPECT_EQ(blockLine(card, block, 'R', 16, 1, 200, at600.factor()).x, 653);
}

TEST(FieldPlacement, ReferencePointsForTheThreeWritingDirections) {
  const PageBox box{10, 20, 30, 40};
  EXPECT_EQ(textReference(box, 0), (TextPoint{10, 60}));
  EXPECT_EQ(textReference(box, 2700), (TextPoint{10, 20}));
  EXPECT_EQ(textReference(box, 900), (TextPoint{40, 60}));
  // Aligned on the bottom of the characters, by the rotation letter.
  EXPECT_EQ(textBottomReference(box, ' '), (TextPoint{10, 20}));
  EXPECT_EQ(textBottomReference(box, 'L'), (TextPoint{40, 20}));
  EXPECT_EQ(textBottomReference(box, 'R'), (TextPoint{10, 60}));
}
