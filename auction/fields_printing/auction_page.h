#pragma once
// Where the parts of an auction card land on a printed sheet. Positions are in the page frame:
// printer pixels from the bottom-left corner of the printable area, y upward. Lengths in inches
// and in design pixels become printer pixels through PrintUnits (whole pixels, truncated).
//
//   card origin  the card's lower-left corner: the format's position (inches) plus the run's
//                offsets, less 27 design pixels across and 22 up, so that the canvas point
//                (27, 22) lands on the card's corner;
//   number grid  5 rows of 5 boxes of 0.85 x 1.3 inch (fixed: neither the print factor nor the
//                scale adjustment changes them); the first row's lower edge 480 design pixels
//                below the card's top edge, the first box 28 design pixels in from the left;
//   text boxes   the rectangle a field's text takes, placed as its alignment and rotation say.

#include <string>
#include <vector>

#include "platform/gui/geometry.h"
#include "printing/print_units.h"
#include "printing/sheet_layout.h"
#include "tables/formats_seating/format_records.h"

namespace auction {

// A rectangle in the page frame: lower-left corner and size, printer pixels.
struct PageBox {
  long x = 0, y = 0, width = 0, height = 0;
  long left() const { return x; }
  long bottom() const { return y; }
  long right() const { return x + width; }
  long top() const { return y + height; }
  bool operator==(const PageBox&) const = default;
};

// Cards per sheet as the printer takes them: the value given when it lies within 1..10, else 1.
int cardsPerSheet(long stored);

SheetPoint cardOrigin(const FormatSlots& aprints, int position, const PrintUnits& units, const RunGeometry& run);

// The 25 number boxes of a card, row by row from the top, left to right. cardHeight is the
// card's height on the canvas in design pixels (the designer's NTOPY without the height a bottom
// scroll bar adds).
std::vector<PageBox> numberGrid(const SheetPoint& card, int cardHeight, const PrintUnits& units);

// The same 25 boxes as the designer's canvas shows them: the printed boxes converted back to
// design pixels (to the nearest whole pixel) at the format's design scale and saved scale
// adjustment, on a canvas ntopy high. A canvas with a bottom scroll bar is 17 pixels higher and
// its elements stand 17 higher, so the boxes keep their place among the elements either way.
std::vector<platform::gui::BoundingBox> canvasNumberGrid(int ntopy, const FormatSlots& aprints);

// The box of a number's text in a grid box: tl the text's length, th its height, both measured
// in the rotated font. Centred vertically; a text that reads upward ends where a centred text
// would begin, any other begins a quarter inch left of that place.
PageBox numberBoxText(const PageBox& box, long tl, long th, bool readsUpward, const PrintUnits& units);

// The box of a number or description field's text for a field control at (ox, oy) of size
// (ow, oh) in design pixels on a card at `card`, design pixels printing `factor` printer pixels: tw and th the text's width and height in the
// measuring font. rotation "R" reads downward along the right side, "L" upward along the left
// side, anything else is upright; alignment "L", "R" or anything else centred.
PageBox fieldText(const SheetPoint& card, const platform::gui::BoundingBox& field, char rotation, char alignment,
                  long tw, long th, double factor);

// Where a line of a text block is drawn: the lower-left corner of line i's text (i from 1), or
// nothing when the line falls below the block. lh is the line height in design pixels, w the
// line's width in printer pixels.
struct LinePlace {
  bool drawn = false;
  long x = 0, y = 0;
};
LinePlace blockLine(const SheetPoint& card, const platform::gui::BoundingBox& block, char alignment, int lh, int i,
                    long w, double factor);

// The reference point of TextOut for a text box on a y-up page with the text aligned
// TA_LEFT | TA_TOP: the start of the text on the side of its character tops.
struct TextPoint {
  long x = 0, y = 0;
  bool operator==(const TextPoint&) const = default;
};
TextPoint textReference(const PageBox& box, int escapement);

}  // namespace auction
