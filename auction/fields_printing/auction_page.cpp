/*
 * Computes where an auction card and its 5 x 5 number grid land on a printed sheet, and mirrors
 * that grid onto the designer's canvas. Printed positions come from PrintUnits in printer pixels
 * with y upward. The canvas grid takes the fixed box sizes back to design pixels, so the dotted
 * outline on the canvas and the printed boxes share the same constants.
 */
#include "auction/fields_printing/auction_page.h"

#include <cmath>

namespace auction {

// The last two arguments are the canvas point, in design pixels, that is placed on the card's
// corner.
SheetPoint cardOrigin(const FormatSlots& aprints, int position, const PrintUnits& units, const RunGeometry& run) {
  return sheetPosition(aprints, position, units, run, 27, 22);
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

// Rows run downward from y1 because y grows upward. With 0.85 inch at 300 pixels per inch giving w
// = 255 and h = 390, the box at row 1, column 2 sits at (x1 + 510, y1 - 390).
std::vector<PageBox> numberGrid(const SheetPoint& card, int cardHeight, const PrintUnits& units) {
  const long w = units.inchesToPixels(kBoxWidthInches);
  const long h = units.inchesToPixels(kBoxHeightInches);
  const long x1 = card.x + units.designToPixels(kGridLeft);
  // The card's top is card.y plus cardHeight in design pixels, so subtracting 480 before
  // converting puts the first row's lower edge 480 below the top.
  const long y1 = card.y + units.designToPixels(cardHeight - kFirstRowBelowTop);
  std::vector<PageBox> boxes;
  for (int row = 0; row < kGridSide; ++row)
    for (int column = 0; column < kGridSide; ++column) boxes.push_back(PageBox{x1 + column * w, y1 - row * h, w, h});
  return boxes;
}

// The percent is the saved scale adjustment in slot 30, truncated before PrintUnits turns it into
// a scale.
std::vector<platform::gui::BoundingBox> canvasNumberGrid(int ntopy, const FormatSlots& aprints) {
  // Any resolution converts back alike: design pixels are inches x R / f.
  const long percent = static_cast<long>(std::trunc(slotNumber(aprints, 30)));
  const PrintUnits units(300, designScale(aprints), PrintUnits::scaleFromPercent(percent));
  const double w = kBoxWidthInches * units.resolution() / units.factor();
  const double h = kBoxHeightInches * units.resolution() / units.factor();
  auto nearest = [](double v) { return static_cast<int>(std::lround(v)); };
  std::vector<platform::gui::BoundingBox> boxes;
  for (int row = 0; row < kGridSide; ++row) {
    // Each edge is rounded separately from the same expression, so a box's top equals the bottom
    // of the row above and a right edge equals the next left edge, leaving no gaps. For example,
    // with R / f = 100, w = 85 and h = 130: row 0 spans ntopy - 480 up to ntopy - 350.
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

// across is the left edge a text th wide would have if centred. In a box 255 wide with th = 40,
// across = x + 107; an upward text spans x + 67 to x + 107, and any other starts at x + 32 at 300
// pixels per inch.
PageBox numberBoxText(const PageBox& box, long tl, long th, bool readsUpward, const PrintUnits& units) {
  const long across = box.x + (box.width - th) / 2;
  const long bottom = box.y + (box.height - tl) / 2;
  if (readsUpward) return PageBox{across - th, bottom, th, tl};
  return PageBox{across - units.inchesToPixels(0.25), bottom, th, tl};
}

}  // namespace auction
