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
//   number boxes the rectangle a number's text takes in a grid box (a field's text and a text
//                block's lines are placed as on a ticket: printing/field_placement.h).

#include <string>
#include <vector>

#include "platform/gui/geometry.h"
#include "printing/field_placement.h"
#include "printing/print_units.h"
#include "printing/sheet_layout.h"
#include "tables/formats_seating/format_records.h"

namespace auction {

using ::PageBox;
using ::TextPoint;

// The card's origin at position i of the sheet: sheetPosition with the canvas point (27, 22) as
// the card's corner.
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

}  // namespace auction
