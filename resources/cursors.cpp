/*
 * Draws the two resize cursors with QPainter, so no picture files are read: the name is
 * upper-cased once, and the vertical arrow is a single painter path. The horizontal cursor is that
 * same picture turned a quarter turn. cursor() draws the picture afresh on each call and pairs it
 * with the matching hot spot. cursorImage and cursorHotSpot must know the same names, since an
 * unknown name gives a null image and makes cursor() return the arrow pointer.
 */
#include "resources/cursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cctype>
#include <string>

namespace resources {
namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char keeps std::toupper defined for bytes above 127.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

// A two-headed arrow along the vertical centre line of a 32 x 32 image, from row 4 to row 28.
QImage verticalArrow() {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainterPath arrow;
  arrow.moveTo(15.5, 3);   // top point
  arrow.lineTo(21, 9);
  arrow.lineTo(17, 9);
  arrow.lineTo(17, 23);
  arrow.lineTo(21, 23);
  arrow.lineTo(15.5, 29);  // bottom point
  arrow.lineTo(10, 23);
  arrow.lineTo(14, 23);
  arrow.lineTo(14, 9);
  arrow.lineTo(10, 9);
  arrow.closeSubpath();
  QPainter p(&image);
  // With antialiasing off, every pixel is pure white, pure black or transparent, with no grey
  // fringe at the half-pixel points.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Qt::white, 2));
  // The outline is stroked before the fill, so the fill covers the inner half of the 2-pixel pen
  // and leaves a 1-pixel white border outside the black arrow.
  p.drawPath(arrow);
  p.fillPath(arrow, Qt::black);
  return image;
}

}  // namespace

QImage cursorImage(std::string_view name) {
  const std::string key = upper(name);
  if (key == "IDC_SIZET") return verticalArrow();
  if (key == "IDC_SIZER") {
    QTransform quarter;
    quarter.rotate(90);
    // Turning the image round the origin moves the picture out of place, and transformed() shifts
    // the result back to its bounding box; copy() then holds the cursor at exactly 32 x 32.
    return verticalArrow().transformed(quarter).copy(0, 0, 32, 32);
  }
  return {};
}

QPoint cursorHotSpot(std::string_view name) {
  const std::string key = upper(name);
  // Column 15 is the pixel just left of the arrow's centre line at x 15.5; row 16 is halfway
  // between the two points.
  if (key == "IDC_SIZET") return QPoint(15, 16);
  if (key == "IDC_SIZER") return QPoint(16, 16);
  return {};
}

QCursor cursor(std::string_view name) {
  const QImage image = cursorImage(name);
  if (image.isNull()) return QCursor(Qt::ArrowCursor);
  const QPoint hot = cursorHotSpot(name);
  return QCursor(QPixmap::fromImage(image), hot.x(), hot.y());
}

}  // namespace resources
