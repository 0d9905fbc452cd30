// Moving and stretching a selection frame follow one rule in both designers: a frame close to the
// top or right edge keeps its 26 pixels where the edge limit would make it smaller, and a frame
// larger than the room stays off the left and bottom edges. Each case is dragged with the mouse
// in a ticket designer and in an auction designer; frames and pointers are given from the
// canvas's right edge R (NENDX) and top edge T (NTOPY).
#include <gtest/gtest.h>

#include "auction_fixture.h"
#include "designer/mouse/mouse_editing.h"
#include "designer/window/tickets.h"

using namespace platform::gui;

namespace {

struct Case {
  const char* what;
  DragKind kind;
  // Frame, pointer and result as functions of R and T.
  BoundingBox (*frame)(int R, int T);
  Point (*pointer)(int R, int T);
  BoundingBox (*result)(int R, int T, bool bottomBar);
};

const Case kCases[] = {
    {"height near the top, pulled up", DragKind::Height, [](int, int T) { return BoundingBox{{100, T - 40}, {104, 30}}; },
     [](int, int T) { return Point{152, T - 5}; },
     [](int, int T, bool) { return BoundingBox{{100, T - 40}, {104, 26}}; }},
    {"height near the top, pushed down", DragKind::Height,
     [](int, int T) { return BoundingBox{{100, T - 40}, {104, 30}}; }, [](int, int T) { return Point{152, T - 100}; },
     [](int, int T, bool) { return BoundingBox{{100, T - 40}, {104, 26}}; }},
    // The handle's top is held at T - 22, so the frame's top at T - 24: 100 - 24 = 76 high.
    {"height at the top limit", DragKind::Height, [](int, int T) { return BoundingBox{{100, T - 100}, {104, 40}}; },
     [](int, int T) { return Point{152, T - 1}; },
     [](int, int T, bool) { return BoundingBox{{100, T - 100}, {104, 76}}; }},
    {"width near the right edge, pulled out", DragKind::Width,
     [](int R, int) { return BoundingBox{{R - 40, 300}, {30, 54}}; }, [](int R, int) { return Point{R - 5, 327}; },
     [](int R, int, bool) { return BoundingBox{{R - 40, 300}, {26, 54}}; }},
    // The frame's right edge is held at R - 24: 200 - 24 = 176 wide.
    {"width at the right limit", DragKind::Width, [](int R, int) { return BoundingBox{{R - 200, 300}, {104, 54}}; },
     [](int R, int) { return Point{R - 1, 327}; },
     [](int R, int, bool) { return BoundingBox{{R - 200, 300}, {176, 54}}; }},
    // Pressed at (40, 310) and moved by (R - 50, 20): the right limit would put x at -14, the
    // left one holds it at 20.
    {"move of a frame wider than the room", DragKind::Move,
     [](int R, int) { return BoundingBox{{30, 300}, {R - 10, 54}}; }, [](int R, int) { return Point{R - 10, 330}; },
     [](int R, int, bool) { return BoundingBox{{20, 320}, {R - 10, 54}}; }},
    // Pressed at (110, 40) and moved up: the top limit would put y at -4, the bottom one holds
    // it at 20 (37 above a bottom scroll bar).
    {"move of a frame taller than the room", DragKind::Move,
     [](int, int T) { return BoundingBox{{100, 30}, {104, T - 20}}; }, [](int, int T) { return Point{130, T - 10}; },
     [](int, int T, bool bar) { return BoundingBox{{120, bar ? 37 : 20}, {104, T - 20}}; }},
};

MouseEvent mouse(Point p, int button, int buttons) {
  MouseEvent e;
  e.position = p;
  e.button = button;
  e.buttons = buttons;
  return e;
}

// Puts a selection frame on the canvas, presses where the case's gesture starts and drags to its
// pointer; the frame the window then holds.
template <class W>
BoundingBox dragged(W& w, const Case& c) {
  const BoundingBox frame = c.frame(w.NENDX, w.NTOPY);
  mouseediting::makeFrame(w, elementInFrame(frame));
  const Point press = c.kind == DragKind::Height  ? topHandleOf(frame).origin
                      : c.kind == DragKind::Width ? rightHandleOf(frame).origin
                                                  : Point{frame.origin.x + 10, frame.origin.y + 10};
  w.MOUSEBUTTONDOWN(mouse(press, kButtonLeft, kButtonLeft));
  w.MOUSEDRAG(mouse(c.pointer(w.NENDX, w.NTOPY), 0, kButtonLeft));
  return w.ORECT ? w.ORECT->BOUNDINGBOX() : BoundingBox{};
}

class DragRule : public auctiontest::AuctionTest {};

}  // namespace

TEST_F(DragRule, BothDesignersKeepTheSameLimits) {
  TICKETS* ticket = open("T3012");
  AUCTION* card = openAuction();
  ASSERT_TRUE(ticket && card);
  ticket->EDITLAYOUT();
  card->EDITLAYOUT();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dragged(*ticket, c), c.result(ticket->NENDX, ticket->NTOPY, ticket->LBSBAR)) << "ticket designer";
    EXPECT_EQ(dragged(*card, c), c.result(card->NENDX, card->NTOPY, card->LBSBAR)) << "auction designer";
  }
}
