// The auction card's fixed geometry: grid lines, stub line and the placement of new elements.
#include <gtest/gtest.h>

#include "auction/designer/auction_geometry.h"

using namespace auction;

TEST(AuctionGrid, LinesOutlineEveryRowAndColumnOfTheBoxes) {
  // Two rows of three boxes, the way the canvas grid lays them: 10 wide, 20 high.
  std::vector<BoundingBox> boxes;
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column) boxes.push_back(BoundingBox{{5 + 10 * column, 50 - 20 * row}, {10, 20}});
  EXPECT_EQ(gridLines(boxes), (std::vector<Line>{{{5, 70}, {35, 70}},
                                                 {{5, 50}, {35, 50}},
                                                 {{5, 30}, {35, 30}},
                                                 {{5, 70}, {5, 30}},
                                                 {{15, 70}, {15, 30}},
                                                 {{25, 70}, {25, 30}},
                                                 {{35, 70}, {35, 30}}}));
  EXPECT_TRUE(gridLines({}).empty());
}

TEST(AuctionGrid, StubLineSpansTheTopBandAtOneOrFourColumns) {
  EXPECT_EQ(stubLine(1003, 1400, "L"), (Line{{200, 1073}, {200, 1400}}));
  EXPECT_EQ(stubLine(1003, 1400, "R"), (Line{{800, 1073}, {800, 1400}}));
  EXPECT_EQ(stubLineX(1000, "B"), 200);  // anything but "R" is the left side
  EXPECT_EQ(stubLineX(1000, ""), 200);
}

// The stub line runs down to the grid's top edge, where the grid lies under it.
TEST(AuctionGrid, StubLineEndsWhereTheGridStarts) {
  const std::vector<BoundingBox> grid{{{28, 900}, {140, 200}}, {{168, 900}, {140, 200}}};  // 28 .. 308, top 1100
  struct Case {
    int x, bottom, top;
    std::optional<Line> shown;
  } cases[] = {
      {194, 1073, 1400, Line{{194, 1100}, {194, 1400}}},  // over a column edge: ends at the top row's edge
      {28, 1073, 1400, Line{{28, 1100}, {28, 1400}}},     // on the grid's left edge too
      {800, 1073, 1400, Line{{800, 1073}, {800, 1400}}},  // beside the grid: all of it
      {194, 1120, 1400, Line{{194, 1120}, {194, 1400}}},  // above the grid: all of it
      {194, 1073, 1100, std::nullopt},                    // the grid covers it
  };
  for (const Case& c : cases)
    EXPECT_EQ(stubLineAboveGrid(Line{{c.x, c.bottom}, {c.x, c.top}}, grid), c.shown) << c.x << " " << c.bottom;
  EXPECT_EQ(stubLineAboveGrid(Line{{194, 1073}, {194, 1400}}, {}), (Line{{194, 1073}, {194, 1400}}));
}

TEST(AuctionPlacement, NewElementsAreHeldInsideTheCanvas) {
  const Canvas canvas{600, 800, false};
  struct Case {
    const char* what;
    std::optional<Point> add;
    Dimension span;
    Point placed;
  };
  const Case cases[] = {
      {"no add point", std::nullopt, kBlockSpan, {0, 724}},
      {"no add point, rotated number", std::nullopt, kRotatedNumberSpan, {0, 634}},
      {"near the corner", Point{10, 5}, kBlockSpan, {22, 22}},
      {"x + 76 at the edge stays", Point{524, 300}, kBlockSpan, {524, 300}},
      {"one further is pulled in", Point{525, 300}, kBlockSpan, {524, 300}},
      {"x 21 becomes 22", Point{21, 300}, kBlockSpan, {22, 300}},
      {"upright number near the right edge", Point{500, 300}, kUprightNumberSpan, {434, 300}},
      {"rotated number near the right edge keeps x", Point{500, 300}, kRotatedNumberSpan, {500, 300}},
      {"rotated number near the top", Point{100, 650}, kRotatedNumberSpan, {100, 634}},
      {"upright number near the top keeps y", Point{100, 650}, kUprightNumberSpan, {100, 650}},
  };
  for (const auto& c : cases) EXPECT_EQ(placeElement(c.add, c.span, canvas), c.placed) << c.what;
}

TEST(AuctionPlacement, DescriptionsTakeTheBottomBarOffFirst) {
  EXPECT_EQ(placeDescription(Point{100, 100}, Canvas{600, 800, true}), (Point{100, 83}));
  EXPECT_EQ(placeDescription(Point{100, 100}, Canvas{600, 800, false}), (Point{100, 100}));
  EXPECT_EQ(placeDescription(Point{100, 790}, Canvas{600, 800, true}), (Point{100, 707}));
  EXPECT_EQ(placeDescription(Point{100, 5}, Canvas{600, 800, true}), (Point{100, 22}));
  EXPECT_EQ(placeDescription(std::nullopt, Canvas{600, 800, true}), (Point{0, 724}));
}
