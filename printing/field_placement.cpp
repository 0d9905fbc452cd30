/*
 * Maps a field's or text block's design-pixel box to printer-pixel page positions: fieldText by
 * rotation and alignment, blockLine line by line, and the reference functions pick the TextOut
 * anchor of a box.
 */
#include "printing/field_placement.h"

PageBox fieldText(const SheetPoint& at, const PageBox& field, char rotation, char alignment, long tw, long th,
                  double factor) {
  const long X = at.x, Y = at.y;
  const long ox = field.x, oy = field.y, ow = field.width, oh = field.height;
  // Halving happens in design pixels before scaling and truncating, while tw and th are already
  // printer pixels and are added unscaled.
  auto d = [factor](long designPixels) { return PrintUnits::truncate(designPixels * factor); };
  if (rotation == 'R') {
    // Reads downward along the right side; the box is th wide and tw high.
    const long left = X + d(ox + ow - 3) - th;
    const long top = alignment == 'L'   ? Y + d(oy + oh - 3)
                     : alignment == 'R' ? Y + d(oy + 3) + tw
                                        : Y + d(oy + oh / 2) + tw / 2;
    return PageBox{left, top - tw, th, tw};
  }
  if (rotation == 'L') {
    // Reads upward along the left side.
    const long right = X + d(ox + 3) + th;
    const long bottom = alignment == 'L'   ? Y + d(oy + 3)
                        : alignment == 'R' ? Y + d(oy + oh - 3) - tw
                                           : Y + d(oy + oh / 2) - tw / 2;
    return PageBox{right - th, bottom, th, tw};
  }
  // Upright text stands 4 design pixels below the field's top, less its height. Centred example:
  // ox 10, ow 100, factor 2, tw 50 gives left X + 120 - 25.
  const long bottom = Y + d(oy + oh - 4) - th;
  const long left = alignment == 'L'   ? X + d(ox + 3)
                    : alignment == 'R' ? X + d(ox + ow - 3) - tw
                                       : X + d(ox + ow / 2) - tw / 2;
  return PageBox{left, bottom, tw, th};
}

LinePlace blockLine(const SheetPoint& at, const PageBox& block, char alignment, long lh, int i, long w,
                    double factor) {
  const long ox = block.x, oy = block.y, ow = block.width, oh = block.height;
  const long y = oy + oh - 4 - lh * i;
  if (y < oy + 2) return {};
  long x = ox + 3;
  long shift = 0;
  if (alignment == 'C') {
    x = ox + ow / 2;
    shift = w / 2;
  } else if (alignment == 'R') {
    x = ox + ow - 3;
    shift = w;
  }
  return LinePlace{true, at.x + PrintUnits::truncate(x * factor) - shift, at.y + PrintUnits::truncate(y * factor)};
}

TextPoint textReference(const PageBox& box, int escapement) {
  if (escapement == 2700) return TextPoint{box.left(), box.bottom()};  // reads upward
  if (escapement == 900) return TextPoint{box.right(), box.top()};     // reads downward
  return TextPoint{box.left(), box.top()};
}

TextPoint textBottomReference(const PageBox& box, char rotation) {
  if (rotation == 'L') return TextPoint{box.right(), box.bottom()};  // reads upward
  if (rotation == 'R') return TextPoint{box.left(), box.top()};      // reads downward
  return TextPoint{box.left(), box.bottom()};
}
