#include "platform/gdi/painter_surface.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/dib_sampler.h"

namespace platform::gdi {

QFont toQFont(const LogFont& font) {
  QFont f(font.faceName.isEmpty() ? QStringLiteral("Arial") : font.faceName);
  const int size = font.height == 0 ? 13 : std::abs(font.height);
  f.setPixelSize(std::max(1, size));
  if (font.height > 0) {
    // A positive height is the whole cell; shrink the character size to make the cell fit.
    const QFontMetrics metrics(f);
    if (metrics.height() > 0 && metrics.height() != size) {
      f.setPixelSize(std::max(1, static_cast<int>(std::lround(double(size) * size / metrics.height()))));
    }
  }
  const int weight = font.weight <= 0 ? FW_NORMAL : std::clamp(font.weight, 100, 900);
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  f.setStrikeOut(font.strikeOut);
  f.setKerning(false);
  return f;
}

PainterSurface::PainterSurface(QPainter* painter) : painter_(painter) {}

void PainterSurface::setFont(const LogFont& font) { font_ = font; }

void PainterSurface::setTextColor(const QColor& colour) { textColour_ = colour; }

void PainterSurface::textOut(int x, int y, const QString& text) {
  if (painter_ == nullptr || text.isEmpty()) return;
  const QFont font = toQFont(font_);
  const QFontMetrics metrics(font, painter_->device());
  painter_->save();
  painter_->setFont(font);
  painter_->setPen(textColour_);
  painter_->translate(toSurface(x, y));
  // Counter-clockwise on the page is clockwise-negative in the y-down surface coordinates.
  if (font_.escapement != 0) painter_->rotate(-font_.escapement / 10.0);
  painter_->drawText(QPointF(0, metrics.ascent()), text);
  painter_->restore();
}

QSize PainterSurface::textExtent(const QString& text) {
  const QFontMetrics metrics(toQFont(font_), painter_ ? painter_->device() : nullptr);
  return QSize(metrics.horizontalAdvance(text), metrics.height());
}

void PainterSurface::setPen(const Pen& pen) { pen_ = pen; }

void PainterSurface::setBrush(const Brush& brush) { brush_ = brush; }

void PainterSurface::moveTo(int x, int y) { current_ = toSurface(x, y); }

void PainterSurface::lineTo(int x, int y) {
  const QPointF to = toSurface(x, y);
  if (painter_ != nullptr && pen_.visible) {
    painter_->save();
    painter_->setPen(QPen(pen_.colour, std::max(1, pen_.width)));
    painter_->drawLine(current_, to);
    painter_->restore();
  }
  current_ = to;
}

void PainterSurface::rectangle(int left, int top, int right, int bottom) {
  if (painter_ == nullptr) return;
  const QRectF r = QRectF(toSurface(left, top), toSurface(right, bottom)).normalized();
  painter_->save();
  painter_->setPen(pen_.visible ? QPen(pen_.colour, std::max(1, pen_.width)) : QPen(Qt::NoPen));
  painter_->setBrush(brush_.hollow ? QBrush(Qt::NoBrush) : QBrush(brush_.colour));
  // The outline lies inside the rectangle, which excludes its right and bottom edges.
  const double inset = pen_.visible ? std::max(1, pen_.width) / 2.0 : 0.0;
  painter_->drawRect(r.adjusted(inset, inset, -inset, -inset));
  painter_->restore();
}

namespace {

void chooseRasterOp(QPainter* painter, std::uint32_t rop) {
  if (rop != SRCAND) {
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return;
  }
  const QPaintEngine* engine = painter->paintEngine();
  if (engine != nullptr && engine->hasFeature(QPaintEngine::RasterOpModes)) {
    painter->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  } else {
    // Engines without raster operations (printer, PDF) get the nearest blend; exact AND comes
    // from composing on an ImageSurface first.
    painter->setCompositionMode(QPainter::CompositionMode_Multiply);
  }
}

}  // namespace

bool PainterSurface::drawPicture(const PictureCall& call) {
  if (painter_ == nullptr || !painter_->isActive()) return false;
  const QRect& d = call.destination;
  const QTransform transform = painter_->combinedTransform();
  const QPointF a = transform.map(toSurface(d.x(), d.y()));
  const QPointF b = transform.map(toSurface(double(d.x()) + d.width(), double(d.y()) + d.height()));

  painter_->save();
  chooseRasterOp(painter_, call.rop);
  bool drawn = false;
  if (transform.type() <= QTransform::TxScale) {
    // Sample at device resolution, so each device pixel takes its own source pixel.
    // Clamped far outside any device, so the arithmetic below cannot overflow.
    auto pixel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, -268435456.0, 268435456.0))); };
    const int x1 = pixel(a.x()), x2 = pixel(b.x());
    const int y1 = pixel(a.y()), y2 = pixel(b.y());
    const QRect device(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
    QRect bounds(0, 0, painter_->device()->width(), painter_->device()->height());
    if (painter_->hasClipping()) {
      bounds &= transform.mapRect(painter_->clipBoundingRect()).toAlignedRect();
    }
    if (!device.isEmpty()) {
      const QRect visible = device & bounds;
      drawn = true;
      if (!visible.isEmpty()) {
        const QImage image = sampleDib(call.picture, call.source, device.size(),
                                       (x2 < x1) != call.mirrorSourceX, (y2 < y1) != call.mirrorSourceY,
                                       visible.translated(-device.topLeft()));
        painter_->resetTransform();
        painter_->drawImage(visible.topLeft(), image);
      }
    }
  } else {
    // Rotated or sheared painters: sample at logical size and let the painter transform it.
    const QPointF la = toSurface(d.x(), d.y());
    const QPointF lb = toSurface(double(d.x()) + d.width(), double(d.y()) + d.height());
    const QRectF logical = QRectF(la, lb).normalized();
    const QSize size(std::max(1, static_cast<int>(std::lround(logical.width()))),
                     std::max(1, static_cast<int>(std::lround(logical.height()))));
    if (size.width() * static_cast<qint64>(size.height()) <= dib::kMaxPixels) {
      const QImage image = sampleDib(call.picture, call.source, size, (lb.x() < la.x()) != call.mirrorSourceX,
                                     (lb.y() < la.y()) != call.mirrorSourceY, QRect(QPoint(0, 0), size));
      painter_->drawImage(logical, image);
      drawn = !image.isNull();
    }
  }
  painter_->restore();
  return drawn;
}

ImageSurface::ImageSurface(const QSize& size, const QColor& fill)
    : image_(size, QImage::Format_RGB32) {
  image_.fill(fill);
  ownPainter_ = std::make_unique<QPainter>(&image_);
  setPainter(ownPainter_.get());
}

ImageSurface::~ImageSurface() {
  setPainter(nullptr);
  ownPainter_.reset();
}

const QImage& ImageSurface::image() {
  // Whatever the painter still holds is on the image already (raster painting is immediate).
  return image_;
}

}  // namespace platform::gdi
