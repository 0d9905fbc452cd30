// Points, sizes and boxes in the window layer's coordinates: pixels, origin at the bottom left
// of a window's canvas, y growing upwards. A box's origin is its lower-left corner. Qt's
// y-down rectangles appear only inside the layer, through the conversions below.
#pragma once

#include <QRect>

namespace platform::gui {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Dimension {
  int width = 0;
  int height = 0;
  friend bool operator==(const Dimension&, const Dimension&) = default;
};

struct BoundingBox {
  Point origin;    // lower-left corner
  Dimension size;
  int left() const { return origin.x; }
  int bottom() const { return origin.y; }
  int right() const { return origin.x + size.width; }   // exclusive
  int top() const { return origin.y + size.height; }    // exclusive
  bool contains(Point p) const {
    return p.x >= left() && p.x < right() && p.y >= bottom() && p.y < top();
  }
  friend bool operator==(const BoundingBox&, const BoundingBox&) = default;
};

// Conversions between a y-up box and Qt's y-down rectangle inside a canvas of the given height.
inline QRect toQtRect(const BoundingBox& box, int canvasHeight) {
  return QRect(box.origin.x, canvasHeight - box.origin.y - box.size.height, box.size.width,
               box.size.height);
}
inline BoundingBox fromQtRect(const QRect& r, int canvasHeight) {
  return BoundingBox{Point{r.x(), canvasHeight - r.y() - r.height()}, Dimension{r.width(), r.height()}};
}
// A pixel position: Qt's row y (from the top) is row canvasHeight - 1 - y from the bottom.
inline Point fromQtPoint(const QPoint& p, int canvasHeight) {
  return Point{p.x(), canvasHeight - 1 - p.y()};
}
inline QPoint toQtPoint(Point p, int canvasHeight) {
  return QPoint(p.x, canvasHeight - 1 - p.y);
}

}  // namespace platform::gui
