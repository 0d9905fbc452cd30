// The auction card's fixed geometry: grid lines, stub line, selection frame, drag clamps, placement of
// new elements and the status bar's position line.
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

TEST(AuctionFrame, FrameAndHandlesStraddleTheEdgesTheyStretch) {
  const BoundingBox frame = frameAround(BoundingBox{{35, 120}, {140, 50}});
  EXPECT_EQ(frame, (BoundingBox{{33, 118}, {144, 54}}));
  EXPECT_EQ(topHandle(frame), (BoundingBox{{105, 170}, {4, 4}}));
  EXPECT_EQ(rightHandle(frame), (BoundingBox{{175, 145}, {4, 4}}));
  EXPECT_EQ(frameRepaintBox(frame), (BoundingBox{{33, 118}, {146, 56}}));
}

TEST(AuctionDrag, StepsAreClampedIntoTheCanvas) {
  const Canvas canvas{600, 800, false};
  const BoundingBox frame{{100, 100}, {104, 54}};
  const DragStart move{DragKind::Move, {150, 120}, frame.origin, frame.size};
  const DragStart height{DragKind::Height, {152, 152}, topHandle(frame).origin, frame.size};  // handle at (152, 152)
  const DragStart width{DragKind::Width, {202, 127}, rightHandle(frame).origin, frame.size};  // handle at (202, 127)
  struct Case {
    const char* what;
    DragStart start;
    Point pointer;
    Canvas canvas;
    std::optional<BoundingBox> frame;
  };
  const Case cases[] = {
      {"move freely", move, {160, 130}, canvas, BoundingBox{{110, 110}, {104, 54}}},
      {"move held 24 inside the right edge", move, {599, 130}, canvas, BoundingBox{{472, 110}, {104, 54}}},
      {"move held 24 below the top", move, {160, 790}, canvas, BoundingBox{{110, 722}, {104, 54}}},
      {"move held 20 from the left", move, {10, 130}, canvas, BoundingBox{{20, 110}, {104, 54}}},
      {"move held 20 from the bottom", move, {160, 5}, canvas, BoundingBox{{110, 20}, {104, 54}}},
      {"move held 37 from the bottom with a bottom bar", move, {160, 5}, Canvas{600, 800, true},
       BoundingBox{{110, 37}, {104, 54}}},
      {"move frozen at the right edge", move, {600, 130}, canvas, std::nullopt},
      {"move frozen at the bottom edge", move, {160, 0}, canvas, std::nullopt},
      {"move left of the canvas is clamped, not frozen", move, {-30, 130}, canvas, BoundingBox{{20, 110}, {104, 54}}},
      {"height grows", height, {152, 252}, canvas, BoundingBox{{100, 100}, {104, 154}}},
      {"height held at 26", height, {152, 100}, canvas, BoundingBox{{100, 100}, {104, 26}}},
      // The handle's top reaching NTOPY - 22 is clamped to it: the frame's top is NTOPY - 24.
      {"height at the top limit", height, {152, 774}, canvas, BoundingBox{{100, 100}, {104, 676}}},
      {"height beyond the top limit", height, {152, 799}, canvas, BoundingBox{{100, 100}, {104, 676}}},
      {"height frozen at y 0", height, {152, 0}, canvas, std::nullopt},
      {"width grows", width, {302, 127}, canvas, BoundingBox{{100, 100}, {204, 54}}},
      {"width held at 26", width, {110, 127}, canvas, BoundingBox{{100, 100}, {26, 54}}},
      {"width held 24 inside the right edge", width, {599, 127}, canvas, BoundingBox{{100, 100}, {476, 54}}},
      {"width frozen at the right edge", width, {600, 127}, canvas, std::nullopt},
      {"width frozen at x 0", width, {0, 127}, canvas, std::nullopt},
      {"no gesture", DragStart{}, {160, 130}, canvas, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(dragStep(c.start, frame, c.pointer, c.canvas), c.frame) << c.what;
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

TEST(AuctionStatus, PositionLine) {
  EXPECT_EQ(positionLine(BoundingBox{{35, 120}, {140, 50}}), "Position:   35,120  Size:  140,50");
  EXPECT_EQ(positionLine(BoundingBox{{1035, 7}, {9, 1200}}), "Position: 1035,7  Size:    9,1200");
}
