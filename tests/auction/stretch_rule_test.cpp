// Moving and stretching a selection frame follow one rule in both designers: a frame close to the
// top or right edge keeps its 26 pixels where the edge limit would make it smaller, and a frame
// larger than the room stays off the left and bottom edges.
#include <gtest/gtest.h>

#include "auction/designer/auction_geometry.h"
#include "designer/mouse/selection_frame.h"

using platform::gui::BoundingBox;
using platform::gui::Point;

TEST(DragRule, BothDesignersKeepTheSameLimits) {
  const auction::Canvas canvas{600, 800, false};
  const DragCanvas ticketCanvas{600, 800, BoundingBox{{0, 0}, {600, 800}}, false};
  struct Case {
    const char* what;
    BoundingBox frame;
    DragKind kind;
    Point pointer;
    BoundingBox result;
  };
  const Case cases[] = {
      {"height near the top, pulled up", {{100, 760}, {104, 30}}, DragKind::Height, {152, 795}, {{100, 760}, {104, 26}}},
      {"height near the top, pushed down", {{100, 760}, {104, 30}}, DragKind::Height, {152, 700}, {{100, 760}, {104, 26}}},
      {"height in the open", {{100, 100}, {104, 54}}, DragKind::Height, {152, 300}, {{100, 100}, {104, 202}}},
      {"height at the top limit", {{100, 700}, {104, 40}}, DragKind::Height, {152, 799}, {{100, 700}, {104, 76}}},
      {"width near the right edge, pulled out", {{560, 100}, {30, 54}}, DragKind::Width, {595, 127}, {{560, 100}, {26, 54}}},
      {"width near the right edge, pushed in", {{560, 100}, {30, 54}}, DragKind::Width, {500, 127}, {{560, 100}, {26, 54}}},
      {"width at the right limit", {{400, 100}, {104, 54}}, DragKind::Width, {599, 127}, {{400, 100}, {176, 54}}},
      {"move of a frame wider than the room", {{30, 100}, {590, 54}}, DragKind::Move, {590, 130}, {{20, 120}, {590, 54}}},
      {"move of a frame taller than the room", {{100, 30}, {104, 780}}, DragKind::Move, {130, 790}, {{120, 20}, {104, 780}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Point origin = c.kind == DragKind::Height  ? topHandleOf(c.frame).origin
                         : c.kind == DragKind::Width ? rightHandleOf(c.frame).origin
                                                     : c.frame.origin;
    const Point press = c.kind == DragKind::Move ? Point{c.frame.origin.x + 10, c.frame.origin.y + 10} : origin;
    const auto ticketFrame =
        draggedFrame(c.frame, DragStart{c.kind, press, origin, c.frame.size}, c.pointer, ticketCanvas);
    const auto auctionFrame = auction::dragStep(
        auction::DragStart{static_cast<auction::DragKind>(c.kind), press, origin, c.frame.size}, c.frame, c.pointer,
        canvas);
    ASSERT_TRUE(ticketFrame && auctionFrame);
    EXPECT_EQ(*ticketFrame, c.result);
    EXPECT_EQ(*auctionFrame, *ticketFrame);
  }
}
