/*
 * Turns the designer's numbers into auction card geometry: the column width and stub line
 * position, the part of the stub line left visible above the number-box grid, the outline lines of
 * that grid, and where a new element lands. Each function is plain arithmetic on its arguments and
 * keeps no state, so the window passes in NENDX, NTOPY, the stub side and LBSBAR on every call.
 */
#include "auction/designer/auction_geometry.h"

#include <algorithm>
#include <set>


namespace auction {

// Integer division drops the remainder: a card 1003 wide gives columns 200 wide.
int columnWidth(int nendx) { return nendx / kGridColumns; }

int stubLineX(int nendx, std::string_view stubSide) {
  const int col = columnWidth(nendx);
  // With NENDX 1000 the column is 200, so "R" puts the line at x 800 and "L", or any other side,
  // puts it at x 200.
  return stubSide == "R" ? col * 4 : col;
}

Line stubLine(int nendx, int ntopy, std::string_view stubSide) {
  const int x = stubLineX(nendx, stubSide);
  // With NTOPY 700 the line runs from y 373 up to y 700.
  return Line{Point{x, ntopy - kTopBand}, Point{x, ntopy}};
}

std::optional<Line> stubLineAboveGrid(const Line& stub, const std::vector<BoundingBox>& grid) {
  if (grid.empty()) return stub;
  int left = grid.front().left(), right = grid.front().right(), top = grid.front().top();
  for (const BoundingBox& b : grid) {
    left = std::min(left, b.left());
    right = std::max(right, b.right());
    top = std::max(top, b.top());
  }
  const int x = stub.from.x;
  const int low = std::min(stub.from.y, stub.to.y), high = std::max(stub.from.y, stub.to.y);
  // The grid's top is its largest y because y runs upward. A line that misses the grid sideways,
  // or whose lower end is at or above the grid's top, is returned whole.
  if (x < left || x > right || top <= low) return stub;
  if (top >= high) return std::nullopt;
  Line shown = stub;
  (shown.from.y == low ? shown.from : shown.to).y = top;
  return shown;
}

std::vector<Line> gridLines(const std::vector<BoundingBox>& boxes) {
  if (boxes.empty()) return {};
  std::set<int> xs, ys;
  int left = boxes.front().left(), right = left, bottom = boxes.front().bottom(), top = bottom;
  for (const BoundingBox& b : boxes) {
    xs.insert(b.left());
    xs.insert(b.right());
    ys.insert(b.bottom());
    ys.insert(b.top());
    left = std::min(left, b.left());
    right = std::max(right, b.right());
    bottom = std::min(bottom, b.bottom());
    top = std::max(top, b.top());
  }
  std::vector<Line> lines;
  // The sets sort the edges and drop duplicates, so boxes that share an edge give one line.
  // Walking ys backwards emits the top row edge first.
  for (auto y = ys.rbegin(); y != ys.rend(); ++y) lines.push_back(Line{Point{left, *y}, Point{right, *y}});
  for (int x : xs) lines.push_back(Line{Point{x, top}, Point{x, bottom}});
  return lines;
}

namespace {

int clampAxis(int value, int span, int limit) {
  // The overflow check runs first: value 950, span 76 and limit 1000 give 924, and value 10 gives
  // 22. If the span exceeds the limit minus 22, the first rule wins and the result stays below 22.
  if (value + span > limit) return limit - span;
  if (value < 22) return 22;
  return value;
}

}  // namespace

Point placeElement(const std::optional<Point>& addPoint, Dimension span, const Canvas& canvas) {
  if (!addPoint) return Point{0, canvas.height - span.height};
  return Point{clampAxis(addPoint->x, span.width, canvas.width), clampAxis(addPoint->y, span.height, canvas.height)};
}

Point placeDescription(const std::optional<Point>& addPoint, const Canvas& canvas) {
  if (!addPoint) return Point{0, canvas.height - kBlockSpan.height};
  const int b = canvas.bottomBar ? kBottomBar : 0;
  int y = addPoint->y;
  // With a bottom bar and height 717, add y 300 becomes 283, and add y 660 (736 past 700) becomes
  // 624. A y below 22 becomes 22 without the bar being taken off.
  if (y + kBlockSpan.height > canvas.height - b)
    y = canvas.height - kBlockSpan.height - b;
  else if (y < 22)
    y = 22;
  else
    y -= b;
  return Point{clampAxis(addPoint->x, kBlockSpan.width, canvas.width), y};
}

}  // namespace auction
