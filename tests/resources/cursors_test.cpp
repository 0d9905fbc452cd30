// The size cursors: two-headed arrows, vertical and horizontal, black with a white outline on a
// transparent ground, hot spots where the pointer's point is.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPixmap>

#include "resources/cursors.h"

namespace {

QRect inkOf(const QImage& image, QRgb colour) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == colour) box |= QRect(x, y, 1, 1);
  return box;
}

}  // namespace

TEST(Cursors, SizeCursorsAreTwoHeadedArrowsWithTheirHotSpots) {
  static int argc = 1;
  static char name[] = "cursors_test";
  static char* argv[] = {name, nullptr};
  if (QGuiApplication::instance() == nullptr) new QGuiApplication(argc, argv);
  struct Case { const char* name; bool vertical; QPoint hot; };
  for (const Case& c : {Case{"IDC_SIZET", true, {15, 16}}, Case{"idc_sizer", false, {16, 16}}}) {
    SCOPED_TRACE(c.name);
    const QImage image = resources::cursorImage(c.name);
    ASSERT_EQ(image.size(), QSize(32, 32));
    const QRect black = inkOf(image, 0xFF000000), white = inkOf(image, 0xFFFFFFFF);
    ASSERT_FALSE(black.isEmpty());
    EXPECT_TRUE(white.contains(black));  // the outline goes round the arrow
    if (c.vertical) {
      EXPECT_GT(black.height(), 2 * black.width());
    } else {
      EXPECT_GT(black.width(), 2 * black.height());
    }
    EXPECT_TRUE(black.contains(c.hot));  // the hot spot is on the arrow's middle
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(resources::cursorHotSpot(c.name), c.hot);
    const QCursor cursor = resources::cursor(c.name);
    EXPECT_EQ(cursor.hotSpot(), c.hot);
    EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
  }
  EXPECT_TRUE(resources::cursorImage("IDC_OTHER").isNull());
  EXPECT_EQ(resources::cursor("IDC_OTHER").shape(), Qt::ArrowCursor);
}
