// Where an auction card's parts land on a printed sheet: card origins, the number grid, the
// number and field text boxes, text block lines and the numbers' texts.
#include <gtest/gtest.h>

#include "auction/fields_printing/auction_page.h"

using namespace auction;
using platform::gui::BoundingBox;

namespace {

// The shipped auction format: two cards side by side, design scale 1.8.
FormatSlots auctionFormat() {
  FormatSlots aprints(kFormatSlots);
  for (int slot = 1; slot <= kFormatSlots; ++slot) aprints[slot] = platform::Value(0.0);
  aprints[3] = platform::Value(5.5);
  aprints[26] = platform::Value(2.0);
  aprints[27] = platform::Value(1.8);
  return aprints;
}

}  // namespace

TEST(AuctionPage, CardOriginsPutTheCanvasPoint27By22OnTheCardsCorner) {
  const FormatSlots aprints = auctionFormat();
  const PrintUnits at600(600, 1.8, 1.0);  // f = 3.6: 27 -> 97, 22 -> 79
  EXPECT_EQ(cardOrigin(aprints, 1, at600, RunGeometry{}), (SheetPoint{-97, -79}));
  EXPECT_EQ(cardOrigin(aprints, 2, at600, RunGeometry{}), (SheetPoint{3203, -79}));
  // Offsets of 1/32 inch right and 2/32 down: whole pixels, truncated toward zero.
  EXPECT_EQ(cardOrigin(aprints, 2, at600, RunGeometry{1.0, 0.03125, -0.0625}), (SheetPoint{3221, -116}));
  const PrintUnits at300(300, 0, 1.1);  // SCAL 0 counts as 1.8; f = 1.98
  EXPECT_EQ(cardOrigin(aprints, 2, at300, RunGeometry{}), (SheetPoint{1650 - 53, -43}));
}

TEST(AuctionPage, NumberGridIsFiveByFiveFixedBoxesUnderTheTopBand) {
  const PrintUnits at600(600, 1.8, 1.0);
  const auto boxes = numberGrid(SheetPoint{-97, -79}, 1461, at600);
  ASSERT_EQ(boxes.size(), 25u);
  EXPECT_EQ(boxes[0], (PageBox{3, 3452, 510, 780}));      // 28 and 981 design pixels in, 0.85 x 1.3 in
  EXPECT_EQ(boxes[4], (PageBox{3 + 4 * 510, 3452, 510, 780}));
  EXPECT_EQ(boxes[24], (PageBox{2043, 332, 510, 780}));   // 0.55 in above the card's bottom edge
  // The scale adjustment moves the grid but does not change its boxes.
  const auto scaled = numberGrid(SheetPoint{0, 0}, 1461, PrintUnits(600, 1.8, 1.2));
  EXPECT_EQ(scaled[0].width, 510);
  EXPECT_EQ(scaled[0].height, 780);
}

// The canvas shows the number boxes where they print: every printed box, taken back to design
// pixels from the card's origin, is its canvas box to within a pixel, whatever the resolution,
// design scale and saved scale adjustment.
TEST(AuctionPage, CanvasGridIsThePrintedGridInDesignPixels) {
  struct Case {
    int dpi;
    double scal;
    long sdev;
  };
  for (const Case& c : {Case{300, 1.8, 0}, Case{600, 1.8, 0}, Case{600, 2.4, 0}, Case{300, 1.8, 10},
                        Case{600, 0.0, -20}}) {
    SCOPED_TRACE(std::to_string(c.dpi) + " dpi, SCAL " + std::to_string(c.scal) + ", " + std::to_string(c.sdev) + "%");
    FormatSlots aprints = auctionFormat();
    aprints[27] = platform::Value(c.scal);
    aprints[30] = platform::Value(static_cast<double>(c.sdev));
    const PrintUnits units(c.dpi, c.scal, PrintUnits::scaleFromPercent(c.sdev));
    const auto printed = numberGrid(SheetPoint{0, 0}, 1461, units);
    const auto canvas = canvasNumberGrid(1461, aprints);
    ASSERT_EQ(canvas.size(), printed.size());
    const double f = units.factor();
    for (size_t i = 0; i < canvas.size(); ++i) {
      EXPECT_NEAR(canvas[i].left(), printed[i].left() / f, 1.0) << i;
      EXPECT_NEAR(canvas[i].right(), printed[i].right() / f, 1.0) << i;
      EXPECT_NEAR(canvas[i].bottom(), printed[i].bottom() / f, 1.0) << i;
      EXPECT_NEAR(canvas[i].top(), printed[i].top() / f, 1.0) << i;
    }
  }
  // The shipped card (971 wide): the grid ends at 736, so its right quarter holds no number;
  // the last row ends 114 pixels above the canvas's bottom edge.
  const auto shipped = canvasNumberGrid(1461, auctionFormat());
  EXPECT_EQ(shipped[0], (BoundingBox{{28, 981}, {142, 217}}));
  EXPECT_EQ(shipped[4].right(), 736);
  EXPECT_EQ(shipped[24].bottom(), 114);
}

TEST(AuctionPage, NumberBoxTextIsCentredVerticallyAndLeftOfCentre) {
  const PrintUnits at600(600, 1.8, 1.0);
  const PageBox box{3, 3452, 510, 780};
  EXPECT_EQ(numberBoxText(box, 300, 90, true, at600), (PageBox{123, 3692, 90, 300}));
  EXPECT_EQ(numberBoxText(box, 300, 90, false, at600), (PageBox{63, 3692, 90, 300}));
}
