#pragma once
// The fixed geometry of an auction card on the designer canvas, in design pixels with the origin
// at the canvas's lower-left corner and y upward (the canvas is NENDX wide and NTOPY high):
//
//   top band   the strip from NTOPY - 327 up to NTOPY, which holds the stub line;
//   stub line  vertical through the top band at one column width (NENDX / 5, remainder dropped)
//              from the left edge, or at four column widths when the stub is on the right;
//   grid       the dotted outline of the number boxes where they print (the boxes themselves
//              come from the printed layout, auction/fields_printing/auction_page.h); the stub
//              line is drawn down to the grid's top edge where it would run into the grid.
//
// Also here: where a new element lands. Everything is plain arithmetic on the designer's numbers;
// the window code calls it. The selection frame, its handles, the limits of a drag and the
// position text are the ticket designer's (designer/mouse/selection_frame.h).

#include <optional>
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
// The part of a stub line the canvas shows above a grid of boxes: a line that runs down into
// the grid (its x within the grid's width) ends at the grid's top edge; nothing when the grid
// covers the whole line.
std::optional<Line> stubLineAboveGrid(const Line& stub, const std::vector<BoundingBox>& grid);
// The dotted lines that outline a grid of boxes (rows of equal boxes side by side, row under
// row): one horizontal line at every row edge across the grid, then one vertical line at every
// column edge from the grid's top to its bottom.
std::vector<Line> gridLines(const std::vector<BoundingBox>& boxes);

// --- new elements ---------------------------------------------------------------------------------

struct Canvas {
  int width = 0;   // NENDX
  int height = 0;  // NTOPY
  bool bottomBar = false;  // LBSBAR
};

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

}  // namespace auction
