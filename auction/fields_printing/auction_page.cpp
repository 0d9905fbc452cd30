#include "auction/fields_printing/auction_page.h"

#include <cmath>

namespace auction {

int cardsPerSheet(long stored) { return stored >= 1 && stored <= 10 ? static_cast<int>(stored) : 1; }

SheetPoint cardOrigin(const FormatSlots& aprints, int position, const PrintUnits& units, const RunGeometry& run) {
  return SheetPoint{units.inchesToPixels(slotNumber(aprints, 2 * position - 1)) +
                        units.inchesToPixels(run.horizontalOffset) - units.designToPixels(27),
                    units.inchesToPixels(slotNumber(aprints, 2 * position)) +
                        units.inchesToPixels(run.verticalOffset) - units.designToPixels(22)};
}

namespace {

// The number grid: boxes of fixed inches, the first 28 design pixels in from the card's left
// edge, the first row's lower edge 480 design pixels below the card's top edge.
constexpr double kBoxWidthInches = 0.85;
constexpr double kBoxHeightInches = 1.3;
constexpr int kGridLeft = 28;
constexpr int kFirstRowBelowTop = 480;
constexpr int kGridSide = 5;

}  // namespace

std::vector<PageBox> numberGrid(const SheetPoint& card, int cardHeight, const PrintUnits& units) {
  const long w = units.inchesToPixels(kBoxWidthInches);
  const long h = units.inchesToPixels(kBoxHeightInches);
  const long x1 = card.x + units.designToPixels(kGridLeft);
  const long y1 = card.y + units.designToPixels(cardHeight - kFirstRowBelowTop);
  std::vector<PageBox> boxes;
  for (int row = 0; row < kGridSide; ++row)
    for (int column = 0; column < kGridSide; ++column) boxes.push_back(PageBox{x1 + column * w, y1 - row * h, w, h});
  return boxes;
}

std::vector<platform::gui::BoundingBox> canvasNumberGrid(int ntopy, const FormatSlots& aprints) {
  // Any resolution converts back alike: design pixels are inches x R / f.
  const long percent = static_cast<long>(std::trunc(slotNumber(aprints, 30)));
  const PrintUnits units(300, designScale(aprints), PrintUnits::scaleFromPercent(percent));
  const double w = kBoxWidthInches * units.resolution() / units.factor();
  const double h = kBoxHeightInches * units.resolution() / units.factor();
  auto nearest = [](double v) { return static_cast<int>(std::lround(v)); };
  std::vector<platform::gui::BoundingBox> boxes;
  for (int row = 0; row < kGridSide; ++row) {
    const int bottom = nearest(ntopy - kFirstRowBelowTop - row * h);
    const int top = nearest(ntopy - kFirstRowBelowTop - (row - 1) * h);
    for (int column = 0; column < kGridSide; ++column) {
      const int left = nearest(kGridLeft + column * w);
      const int right = nearest(kGridLeft + (column + 1) * w);
      boxes.push_back(platform::gui::BoundingBox{{left, bottom}, {right - left, top - bottom}});
    }
  }
  return boxes;
}

PageBox numberBoxText(const PageBox& box, long tl, long th, bool readsUpward, const PrintUnits& units) {
  const long across = box.x + (box.width - th) / 2;
  const long bottom = box.y + (box.height - tl) / 2;
  if (readsUpward) return PageBox{across - th, bottom, th, tl};
  return PageBox{across - units.inchesToPixels(0.25), bottom, th, tl};
}

PageBox fieldText(const SheetPoint& card, const platform::gui::BoundingBox& field, char rotation, char alignment,
                  long tw, long th, double factor) {
  const long X = card.x, Y = card.y;
  const int ox = field.left(), oy = field.bottom(), ow = field.size.width, oh = field.size.height;
  auto d = [factor](int designPixels) { return PrintUnits::truncate(designPixels * factor); };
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
  const long bottom = Y + d(oy + oh - 4) - th;
  const long left = alignment == 'L'   ? X + d(ox + 3)
                    : alignment == 'R' ? X + d(ox + ow - 3) - tw
                                       : X + d(ox + ow / 2) - tw / 2;
  return PageBox{left, bottom, tw, th};
}

LinePlace blockLine(const SheetPoint& card, const platform::gui::BoundingBox& block, char alignment, int lh, int i,
                    long w, double factor) {
  const int ox = block.left(), oy = block.bottom(), ow = block.size.width, oh = block.size.height;
  const int y = oy + oh - 4 - lh * i;
  if (y < oy + 2) return {};
  int x = ox + 3;
  long shift = 0;
  if (alignment == 'C') {
    x = ox + ow / 2;
    shift = w > 1 ? w / 2 : 0;
  } else if (alignment == 'R') {
    x = ox + ow - 3;
    shift = w;
  }
  return LinePlace{true, card.x + PrintUnits::truncate(x * factor) - shift, card.y + PrintUnits::truncate(y * factor)};
}

TextPoint textReference(const PageBox& box, int escapement) {
  if (escapement == 2700) return TextPoint{box.left(), box.bottom()};  // reads upward
  if (escapement == 900) return TextPoint{box.right(), box.top()};     // reads downward
  return TextPoint{box.left(), box.top()};
}

}  // namespace auction
