// The selection frame, its handles, the position-and-size text and the limits of a drag.
#include <gtest/gtest.h>

#include "designer/mouse/selection_frame.h"

using platform::gui::BoundingBox;
using platform::gui::Dimension;
using platform::gui::Point;

namespace {
// Builds a box from its origin (x, y) and size (w, h). Every expected value below is written in
// this order, and y grows upward, so a box's top is y + h.
BoundingBox box(int x, int y, int w, int h) { return BoundingBox{Point{x, y}, Dimension{w, h}}; }
}  // namespace

// The frame adds a 2-pixel margin on every side: (100, 100) 50 x 50 becomes (98, 98) 54 x 54, and
// elementInFrame strips that margin off again.
TEST(SelectionFrame, FrameHandlesAndRepaintBox) {
  const BoundingBox frame = frameAround(box(100, 100, 50, 50));
  EXPECT_EQ(frame, box(98, 98, 54, 54));
  EXPECT_EQ(elementInFrame(frame), box(100, 100, 50, 50));
  // A handle is 4 x 4 and sits 2 pixels back from the edge it straddles. Here x is 98 + 54 / 2 =
  // 125 and y is 98 + 54 - 2 = 150.
  EXPECT_EQ(topHandleOf(frame), box(125, 150, 4, 4));    // straddles the top edge at its middle
  EXPECT_EQ(rightHandleOf(frame), box(150, 125, 4, 4));  // straddles the right edge
  // The repaint box is 2 wider and taller than the frame, so it also covers the handles that stick
  // out past the top and right edges.
  EXPECT_EQ(frameRepaintBox(frame), box(98, 98, 56, 56));
  // Half of an odd size is rounded down.
  EXPECT_EQ(topHandleOf(box(0, 0, 55, 31)).origin, (Point{27, 29}));
  // For the 55 x 31 box, x is 55 - 2 = 53 and y is 31 / 2 = 15.
  EXPECT_EQ(rightHandleOf(box(0, 0, 55, 31)).origin, (Point{53, 15}));
}

// In pixels the text reports the element, not the frame. For box(20, 30, 54, 34), the 2-pixel
// margin gives position 22,32 and size 50,30.
TEST(SelectionFrame, PositionTextInPixelsAndInInches) {
  struct Case {
    BoundingBox frame;
    const char* format;
    int NENDX, NTOPY;
    std::string text;
  } cases[] = {
      {box(20, 30, 54, 34), "T301", 720, 300, "Position:   22,32  Size:   50,30"},
      {box(43, 118, 54, 54), "T501", 720, 300, "Position:   45,120  Size:   50,50"},
      {box(-7, -2, 1204, 4), "T301", 720, 300, "Position:   -5,0  Size: 1200,0"},
      {box(12343, 98, 54, 54), "C901", 720, 300, "Position: 12345,100  Size:   50,50"},  // written whole
      {box(78, 608, 164, 88), "T001", 640, 840, "Position: 1.250 , 3.125  Size: 2.000 , 1.050"},
      {box(98, 498, 204, 104), "T001", 800, 1050, "Position: 1.250 , 5.750  Size: 2.000 , 1.000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(framePositionText(c.frame, c.format, c.NENDX, c.NTOPY), c.text) << c.format;
  // pixelPositionText takes the box exactly as given, without removing any margin.
  EXPECT_EQ(pixelPositionText(box(35, 120, 140, 50)), "Position:   35,120  Size:  140,50");
}

// The limits on this canvas are: 20 at the left and bottom, 37 at the bottom when the bar is
// present (17 more), NENDX - 24 at the right and NTOPY - 24 at the top. A stretch never goes below
// 26.
TEST(SelectionFrame, DragLimits) {
  // Canvas 600 x 800, frame at (100, 100) of 54 x 54, pressed at (120, 120).
  const DragCanvas canvas{600, 800, box(0, 0, 600, 800), false};
  const DragCanvas barred{600, 800, box(0, 0, 600, 800), true};
  const BoundingBox frame = box(100, 100, 54, 54);
  // A DragStart holds the gesture kind, the press point, the origin being dragged and the frame
  // size at the press.
  const DragStart move{DragKind::Move, {120, 120}, {100, 100}, {54, 54}};
  const DragStart height{DragKind::Height, {127, 152}, topHandleOf(frame).origin, {54, 54}};
  const DragStart width{DragKind::Width, {152, 127}, rightHandleOf(frame).origin, {54, 54}};
  // Move inside: the pointer offset is (150 - 120, 170 - 120) = (30, 50), which takes the frame to
  // (130, 150). Right limit: 600 - 24 - 54 = 522. Height to the top: 800 - 24 - 100 = 676.
  struct Case {
    const char* what;
    BoundingBox frame;
    DragStart start;
    Point pointer;
    const DragCanvas* canvas;
    // nullopt means the pointer position is refused and the frame is left unchanged. This happens
    // at x or y equal to 0, at x of NENDX or beyond, and when no gesture is in progress.
    std::optional<BoundingBox> result;
  } cases[] = {
      {"move beyond NENDX is ignored", frame, move, {700, 120}, &canvas, std::nullopt},
      {"move with y at 0 is ignored", frame, move, {120, 0}, &canvas, std::nullopt},
      {"move to the right limit", frame, move, {590, 120}, &canvas, box(522, 100, 54, 54)},
      {"move to the left limit", frame, move, {0, 120}, &canvas, box(20, 100, 54, 54)},
      {"move left of the canvas", frame, move, {-300, 120}, &canvas, box(20, 100, 54, 54)},
      {"move to the bottom limit", frame, move, {120, 5}, &canvas, box(100, 20, 54, 54)},
      {"bottom limit with the bar", frame, move, {120, 5}, &barred, box(100, 37, 54, 54)},
      {"move above the top", frame, move, {120, 2000}, &canvas, box(100, 722, 54, 54)},
      {"move inside", frame, move, {150, 170}, &canvas, box(130, 150, 54, 54)},
      {"height to the top limit", frame, height, {120, 2000}, &canvas, box(100, 100, 54, 676)},
      {"height down to the bottom", frame, height, {120, 60}, &canvas, box(100, 100, 54, 26)},
      {"height with y at 0 is ignored", frame, height, {120, 0}, &canvas, std::nullopt},
      {"width to the right limit", frame, width, {599, 127}, &canvas, box(100, 100, 476, 54)},
      {"width left to the frame", frame, width, {10, 127}, &canvas, box(100, 100, 26, 54)},
      {"width at NENDX is ignored", frame, width, {600, 127}, &canvas, std::nullopt},
      {"width at x 0 is ignored", frame, width, {0, 127}, &canvas, std::nullopt},
      {"no gesture", frame, DragStart{}, {150, 170}, &canvas, std::nullopt},
      // Limits in conflict: the lower one holds, the element stays on the canvas with its size.
      {"frame wider than the room", box(100, 100, 600, 54), DragStart{DragKind::Move, {120, 120}, {100, 100}, {600, 54}},
       {200, 120}, &canvas, box(20, 100, 600, 54)},
      {"frame taller than the room", box(100, 100, 54, 900), DragStart{DragKind::Move, {120, 120}, {100, 100}, {54, 900}},
       {120, 300}, &canvas, box(100, 20, 54, 900)},
      {"height of a frame near the top", box(100, 760, 54, 10),
       DragStart{DragKind::Height, {127, 768}, topHandleOf(box(100, 760, 54, 10)).origin, {54, 10}}, {127, 790},
       &canvas, box(100, 760, 54, 26)},
      {"height of a frame beyond the limit", box(100, 785, 54, 10),
       DragStart{DragKind::Height, {127, 793}, topHandleOf(box(100, 785, 54, 10)).origin, {54, 10}}, {127, 799},
       &canvas, box(100, 785, 54, 26)},
      {"width of a frame beyond the limit", box(590, 100, 8, 54),
       DragStart{DragKind::Width, {596, 127}, rightHandleOf(box(590, 100, 8, 54)).origin, {8, 54}}, {598, 127},
       &canvas, box(590, 100, 26, 54)},
  };
  // Wider than the room: the right limit 600 - 24 - 600 = -24 is below the left limit 20, so x
  // becomes 20.
  for (const Case& c : cases) EXPECT_EQ(draggedFrame(c.frame, c.start, c.pointer, *c.canvas), c.result) << c.what;
}
