#pragma once
// Where the texts of an element land on a printed page, for raffle tickets and auction cards
// alike. Positions are in the page frame: printer pixels from the bottom-left corner of the
// printable area, y upward. An element's box is in design pixels; a design length d prints as
// trunc(d x factor) printer pixels.

#include "printing/sheet_layout.h"

// A rectangle: lower-left corner and size.
struct PageBox {
  long x = 0, y = 0, width = 0, height = 0;
  long left() const { return x; }
  long bottom() const { return y; }
  long right() const { return x + width; }
  long top() const { return y + height; }
  bool operator==(const PageBox&) const = default;
};

// The box a one-line field's text takes on the page (number, seat, description) for a field
// whose box (design pixels) stands on a ticket or card whose origin is `at`; tw and th are the
// text's width and height in the measuring font, printer pixels. Rotation "R" reads downward
// along the right side, "L" upward along the left side, anything else is upright; alignment
// "L", "R", anything else centred. 3 design pixels from the edges along the text, 4 from the
// top for upright text; half an odd width or height is rounded down.
PageBox fieldText(const SheetPoint& at, const PageBox& field, char rotation, char alignment, long tw, long th,
                  double factor);

// Where line i (from 1) of a text block whose box (design pixels) stands at `at` is drawn: the
// lower-left corner of the line's text, or nothing when the line falls below the block. lh is
// the line height in design pixels, w the line's width in printer pixels.
struct LinePlace {
  bool drawn = false;
  long x = 0, y = 0;
};
LinePlace blockLine(const SheetPoint& at, const PageBox& block, char alignment, long lh, int i, long w,
                    double factor);

// The reference point of TextOut for a text box on a y-up page.
struct TextPoint {
  long x = 0, y = 0;
  bool operator==(const TextPoint&) const = default;
};
// With TA_LEFT | TA_TOP: the start of the text on the side of its character tops, by the
// escapement the text is drawn with.
TextPoint textReference(const PageBox& box, int escapement);
// With TA_LEFT | TA_BOTTOM: the start of the text on the side of its character bottoms, by the
// field's rotation letter.
TextPoint textBottomReference(const PageBox& box, char rotation);
