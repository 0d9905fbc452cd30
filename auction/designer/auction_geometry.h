#pragma once
// The fixed geometry of an auction card on the designer canvas, in design pixels with the origin
// at the canvas's lower-left corner and y upward (the canvas is NENDX wide and NTOPY high):
//
//   top band   the strip from NTOPY - 327 up to NTOPY, which holds the stub line;
//   stub line  vertical through the top band at one column width (NENDX / 5, remainder dropped)
//              from the left edge, or at four column widths when the stub is on the right;
//   grid       the dotted outline of the number boxes where they print (the boxes themselves
//              come from the printed layout, auction/fields_printing/auction_page.h).
//
// Also here: the selection frame and its handles, the clamps of moving and stretching a frame
// with the mouse, where a new element lands, and the position line of the status bar. Everything
// is plain arithmetic on the designer's numbers; the window code calls it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/geometry.h"

namespace auction {

using platform::gui::BoundingBox;
using platform::gui::Dimension;
using platform::gui::Point;

inline constexpr int kTopBand = 327;
inline constexpr int kGridColumns = 5;
// The height a bottom scroll bar adds to the canvas; element controls stand this much higher.
inline constexpr int kBottomBar = 17;

// --- grid and stub line ------------------------------------------------------------------------

int columnWidth(int nendx);
// x of the stub line: four column widths for stub side "R", one for anything else.
int stubLineX(int nendx, std::string_view stubSide);
struct Line {
  Point from, to;
  bool operator==(const Line&) const = default;
};
Line stubLine(int nendx, int ntopy, std::string_view stubSide);
// The dotted lines that outline a grid of boxes (rows of equal boxes side by side, row under
// row): one horizontal line at every row edge across the grid, then one vertical line at every
// column edge from the grid's top to its bottom.
std::vector<Line> gridLines(const std::vector<BoundingBox>& boxes);

// --- selection frame -----------------------------------------------------------------------------

// The frame 2 pixels outside an element box.
BoundingBox frameAround(const BoundingBox& element);
// The 4 x 4 handles: on the middle of the frame's top edge and of its right edge.
BoundingBox topHandle(const BoundingBox& frame);
BoundingBox rightHandle(const BoundingBox& frame);
// What a frame covers when it is repainted: its origin, width and height each 2 larger.
BoundingBox frameRepaintBox(const BoundingBox& frame);

// --- moving and stretching -------------------------------------------------------------------------

enum class DragKind { None = 0, Move = 1, Height = 2, Width = 3 };

struct DragStart {
  DragKind kind = DragKind::None;
  Point pressPoint;   // OMDPOINT
  Point dragOrigin;   // ODRAGORI: the frame's origin (move) or the pressed handle's (stretch)
  Dimension frameSize;  // ORECTSIZ
};

struct Canvas {
  int width = 0;   // NENDX
  int height = 0;  // NTOPY
  bool bottomBar = false;  // LBSBAR
};

// The frame after one drag step to the pointer position, or nullopt when the step changes
// nothing (the pointer outside the bounds of the gesture, or no gesture). Moves keep the frame's
// origin at least 20 from the left and bottom edges (37 from the bottom with a bottom scroll bar)
// and its top and right edges 24 inside the canvas; stretches keep the frame at least 26 high or
// wide and its top 24 (its right edge 24) inside the canvas; where these conflict (a frame near
// the top or right edge) the frame keeps its 26, and a moved frame larger than the room stays off
// the left and bottom edges. These are the ticket designer's limits (draggedFrame), kept equal.
std::optional<BoundingBox> dragStep(const DragStart& start, const BoundingBox& frame, Point pointer,
                                    const Canvas& canvas);

// --- new elements ---------------------------------------------------------------------------------

// Where an element of that span lands for an add point: the add point, held 22 from the left and
// bottom edges and so that the element plus 26 stays inside the canvas; without an add point at
// (0, NTOPY - span.height).
Point placeElement(const std::optional<Point>& addPoint, Dimension span, const Canvas& canvas);
// Spans of the element kinds (the element's size plus 26).
inline constexpr Dimension kBlockSpan{76, 76};           // text blocks, pictures, descriptions
inline constexpr Dimension kUprightNumberSpan{166, 76};  // a number field 140 x 50
inline constexpr Dimension kRotatedNumberSpan{76, 166};  // a number field 50 x 140
// A description field: as a block, but its y is the stored one, 17 less than the add point while
// the window has a bottom scroll bar (its control then lands on the add point).
Point placeDescription(const std::optional<Point>& addPoint, const Canvas& canvas);

// --- status bar ---------------------------------------------------------------------------------------

// "Position: " + x right-aligned in 4 + "," + y + "  Size: " + width right-aligned in 4 + "," +
// height, for an element box in canvas pixels.
std::string positionLine(const BoundingBox& element);

}  // namespace auction
