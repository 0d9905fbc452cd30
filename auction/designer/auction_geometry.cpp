#include "auction/designer/auction_geometry.h"

#include <algorithm>
#include <set>

#include "platform/runtime/strings.h"

namespace auction {

int columnWidth(int nendx) { return nendx / kGridColumns; }

int stubLineX(int nendx, std::string_view stubSide) {
  const int col = columnWidth(nendx);
  return stubSide == "R" ? col * 4 : col;
}

Line stubLine(int nendx, int ntopy, std::string_view stubSide) {
  const int x = stubLineX(nendx, stubSide);
  return Line{Point{x, ntopy - kTopBand}, Point{x, ntopy}};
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
  for (auto y = ys.rbegin(); y != ys.rend(); ++y) lines.push_back(Line{Point{left, *y}, Point{right, *y}});
  for (int x : xs) lines.push_back(Line{Point{x, top}, Point{x, bottom}});
  return lines;
}

BoundingBox frameAround(const BoundingBox& element) {
  return BoundingBox{Point{element.origin.x - 2, element.origin.y - 2},
                     Dimension{element.size.width + 4, element.size.height + 4}};
}

BoundingBox topHandle(const BoundingBox& frame) {
  return BoundingBox{Point{frame.left() + frame.size.width / 2, frame.top() - 2}, Dimension{4, 4}};
}

BoundingBox rightHandle(const BoundingBox& frame) {
  return BoundingBox{Point{frame.right() - 2, frame.bottom() + frame.size.height / 2}, Dimension{4, 4}};
}

BoundingBox frameRepaintBox(const BoundingBox& frame) {
  return BoundingBox{frame.origin, Dimension{frame.size.width + 2, frame.size.height + 2}};
}

std::optional<BoundingBox> dragStep(const DragStart& start, const BoundingBox& frame, Point pointer,
                                    const Canvas& canvas) {
  constexpr int kHandle = 4;
  const int dx = pointer.x - start.pressPoint.x;
  const int dy = pointer.y - start.pressPoint.y;
  Point p{start.dragOrigin.x + dx, start.dragOrigin.y + dy};
  switch (start.kind) {
    case DragKind::Height: {
      if (pointer.y <= 0) return std::nullopt;
      if (p.y + kHandle >= canvas.height - 22)
        p.y = canvas.height - 22 - kHandle;
      else if (p.y <= frame.bottom() + 24)
        p.y = frame.bottom() + 24;
      p.y = std::max(p.y, frame.bottom() + 24);  // near the top the frame still keeps its 26
      return BoundingBox{frame.origin, Dimension{start.frameSize.width, start.frameSize.height + p.y - start.dragOrigin.y}};
    }
    case DragKind::Width: {
      if (pointer.x <= 0 || pointer.x >= canvas.width) return std::nullopt;
      if (p.x + kHandle > canvas.width - 22)
        p.x = canvas.width - 22 - kHandle;
      else if (p.x <= frame.left() + 24)
        p.x = frame.left() + 24;
      p.x = std::max(p.x, frame.left() + 24);  // near the right edge the frame still keeps its 26
      return BoundingBox{frame.origin, Dimension{start.frameSize.width + p.x - start.dragOrigin.x, start.frameSize.height}};
    }
    case DragKind::Move: {
      if (pointer.x >= canvas.width || pointer.y <= 0) return std::nullopt;
      const int w = frame.size.width, h = frame.size.height;
      if (p.x + w > canvas.width - 24)
        p.x = canvas.width - 24 - w;
      else if (p.x < 20)
        p.x = 20;
      const int bottom = (canvas.bottomBar ? kBottomBar : 0) + 20;
      if (p.y + h > canvas.height - 24)
        p.y = canvas.height - 24 - h;
      else if (p.y < bottom)
        p.y = bottom;
      p.x = std::max(p.x, 20);  // a frame larger than the room stays off the left and bottom edges
      p.y = std::max(p.y, bottom);
      return BoundingBox{p, frame.size};
    }
    case DragKind::None: break;
  }
  return std::nullopt;
}

namespace {

int clampAxis(int value, int span, int limit) {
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
  if (y + kBlockSpan.height > canvas.height - b)
    y = canvas.height - kBlockSpan.height - b;
  else if (y < 22)
    y = 22;
  else
    y -= b;
  return Point{clampAxis(addPoint->x, kBlockSpan.width, canvas.width), y};
}

std::string positionLine(const BoundingBox& element) {
  using platform::Str;
  using platform::Trim;
  return "Position: " + Str(element.origin.x, 4) + "," + Trim(Str(element.origin.y, 4)) + "  Size: " +
         Str(element.size.width, 4) + "," + Trim(Str(element.size.height));
}

}  // namespace auction
