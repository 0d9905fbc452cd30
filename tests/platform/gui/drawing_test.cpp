// A window's painting goes through the drawing surface: the paint handler's surface is y-up,
// drawing objects draw through it, and a recording sees the whole of a window's painting.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <array>

#include "platform/gdi/painter_surface.h"
#include "platform/gdi/recording_surface.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/metrics.h"
#include "platform/gui/window.h"
#include "tests/platform/gui/gui_fixture.h"

using namespace platform;
using namespace platform::gui;
using platform::gdi::Recorded;

namespace {

class DrawingTest : public guitest::GuiTest {};

struct Painted : DIALOGWINDOW {
  using DIALOGWINDOW::DIALOGWINDOW;
  RECTANGLEOBJECT outline{Point{2, 2}, Dimension{36, 36}};
  TEXTOBJECT label{Point{5, 10}, "Admit", screenFont("Arial", 10)};
  void EXPOSE(ExposeEvent& e) override {
    gdi::Surface* dc = e.SURFACE();
    gdi::LogFont font;
    font.faceName = "Arial";
    font.height = -12;
    gdi::SelectObject(dc, font);
    gdi::TextOutA(dc, 20, 35, "top");
    const gui::PEN keep = PEN();
    PEN(gui::PEN{Qt::black, LINEDOT, 1});
    DRAW(outline);
    PEN(keep);
    DRAW(label);
  }
};

const std::array<ControlTemplate, 0> kNone{};
const DialogTemplate kPaint{"Paint", "", 0, 0, 27, 25, "MS Shell Dlg", 8, DialogFrame::Modal, true, kNone};

QImage render(Window& w) {
  QImage image(w.canvas()->size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  w.canvas()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

}  // namespace

TEST_F(DrawingTest, ARecordingSeesTheWholePaintingInYUpCoordinates) {
  Painted w(nullptr, kPaint);
  gdi::RecordingSurface rec;
  w.paintOn(rec);
  EXPECT_TRUE(rec.yAxisUp());
  EXPECT_EQ(rec.yUpHeight(), w.canvas()->height());
  const auto texts = rec.recordsOf(Recorded::Kind::Text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "top");
  EXPECT_EQ(texts[0].point, QPoint(20, 35));
  EXPECT_EQ(texts[0].align, TA_LEFT | TA_TOP);
  // The text object: anchored at its lower-left corner, its font made at the surface's 96 dpi.
  EXPECT_EQ(texts[1].text, "Admit");
  EXPECT_EQ(texts[1].point, QPoint(5, 10));
  EXPECT_EQ(texts[1].align, TA_LEFT | TA_BOTTOM);
  EXPECT_EQ(texts[1].font.height, -13);
  const auto boxes = rec.recordsOf(Recorded::Kind::Rectangle);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rect, QRect(2, 2, 36, 36));
  EXPECT_EQ(boxes[0].pen.style, PS_DOT);
  EXPECT_TRUE(boxes[0].brush.hollow);
  // Drawing objects give the surface back its state.
  EXPECT_EQ(rec.textAlign(), TA_LEFT | TA_TOP);
  EXPECT_EQ(rec.font().height, -12);
}

TEST_F(DrawingTest, OnTheScreenTextObjectsStandOnTheirOriginAndDottedFramesHaveGaps) {
  Painted w(nullptr, kPaint);
  const QImage image = render(w);
  const int h = image.height();
  auto dark = [&](int x, int y) { return qGray(image.pixel(x, h - 1 - y)) < 128; };  // y up
  // The label's ink starts at its origin's row and rises above it, never below.
  int lowest = h, highest = -1;
  for (int y = 3; y < 30; ++y)
    for (int x = 5; x < 36; ++x)
      if (dark(x, y)) lowest = std::min(lowest, y), highest = std::max(highest, y);
  EXPECT_GE(lowest, 10);
  EXPECT_LE(lowest, 13);  // the baseline of "Admit" sits just above the cell's bottom
  EXPECT_GT(highest, 15);
  // The dotted outline along the bottom row of its box: some pixels drawn, some not.
  int inked = 0;
  for (int x = 2; x < 38; ++x) inked += dark(x, 2);
  EXPECT_GT(inked, 6);
  EXPECT_LT(inked, 30);
  EXPECT_FALSE(dark(20, 1));
}

TEST_F(DrawingTest, TextObjectsInPointsGrowWithThePrinterResolution) {
  const TEXTOBJECT label{Point{10, 10}, "No. 42", screenFont("Arial", 10)};
  QFont points("Arial");
  points.setPointSizeF(10);
  const TEXTOBJECT pointLabel{Point{10, 10}, "No. 42", points};
  // A font in points is made from its points; a screen font (13 pixels at 96 dpi) from its pixels.
  for (auto [object, height] : {std::pair{&pointLabel, -83}, std::pair{&label, -81}}) {
    gdi::RecordingSurface page;
    page.setCaps(gdi::DeviceCaps{600, 600, 4800, 6400});
    object->draw(page, gui::PEN{});
    ASSERT_EQ(page.recordsOf(Recorded::Kind::Text).size(), 1u);
    EXPECT_EQ(page.recordsOf(Recorded::Kind::Text)[0].font.height, height);
  }
  EXPECT_EQ(pointLabel.BOUNDINGBOX().size, label.BOUNDINGBOX().size);
}
