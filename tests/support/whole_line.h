// A line drawn through an image surface against Qt's own drawing of the whole line.
#pragma once

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QSize>
#include <QString>

#include "platform/gdi/fonts.h"
#include "platform/gdi/painter_surface.h"
#include "platform/gdi/surface.h"

namespace whole_line {

// An image of `size` pixels at `dpi`.
struct Picture {
  int dpi;
  QSize size;
};

// `text` in `font`, aligned by `align` with its top at `y` (a quarter of the image's height down
// unless told), measures through the surface as Qt measures it whole and draws what Qt draws of it
// whole at its start on the image, pixel for pixel: aligned left with the line's 4,096th character
// (where Qt cuts its first run) in the middle, centred on the middle, aligned right near the end.
inline void expectDrawnAsTheWholeLine(const platform::gdi::LogFont& font, const Picture& device, const QString& text,
                                      int align, int y = -1) {
  using namespace platform;
  using namespace platform::gdi;
  ImageSurface s(device.size, Qt::white, device.dpi);
  const QImage blank = s.image();
  const QFont qfont = toQFont(font);
  const QFontMetrics metrics(qfont, &blank);
  const int advance = metrics.horizontalAdvance(text), width = device.size.width();
  const int x = align == TA_LEFT ? width / 2 - metrics.horizontalAdvance(text.left(4096)) : align == TA_CENTER ? width / 2 : width - 10;
  if (y < 0) y = device.size.height() / 4;
  s.setFont(font);
  s.setTextAlign(align | TA_TOP);
  s.textOut(x, y, text);
  EXPECT_EQ(s.textExtent(text).width(), advance);

  QImage whole = blank;
  QPainter painter(&whole);
  painter.setFont(qfont);
  painter.setPen(Qt::black);
  painter.drawText(QPointF(x + (align == TA_LEFT ? 0 : align == TA_CENTER ? -advance / 2.0 : -advance), y + metrics.ascent()), text);
  painter.end();
  EXPECT_TRUE(s.image() == whole);
  EXPECT_FALSE(whole == blank);  // the line shows
}

}  // namespace whole_line
