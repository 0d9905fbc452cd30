#include "platform/gdi/painter_surface.h"

#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/dib_sampler.h"
#include "platform/gdi/long_text.h"

namespace platform::gdi {
namespace {

QPen qtPen(const Pen& pen) {
  if (!pen.visible()) return QPen(Qt::NoPen);
  QPen out(pen.colour, std::max(1, pen.width));
  out.setCapStyle(Qt::FlatCap);
  out.setJoinStyle(Qt::MiterJoin);
  // Dashes and dots are for thin pens only; a wider pen draws solid.
  if (pen.width <= 1) {
    switch (pen.style) {
      case PS_DASH: out.setStyle(Qt::DashLine); break;
      case PS_DOT: out.setStyle(Qt::DotLine); break;
      case PS_DASHDOT: out.setStyle(Qt::DashDotLine); break;
      case PS_DASHDOTDOT: out.setStyle(Qt::DashDotDotLine); break;
      default: break;
    }
  }
  return out;
}

// Clamped far outside any device, so the arithmetic on device pixels cannot overflow.
int pixel(double v) { return static_cast<int>(std::lround(std::clamp(v, -268435456.0, 268435456.0))); }

}  // namespace

const ShapedTexts::Shaped* ShapedTexts::find(const QString& text, const LogFont& key, const QFont& font,
                                              const QFontMetrics& metrics, QPaintDevice* device,
                                              Qt::LayoutDirection direction, bool now) {
  if (!simple(text)) return nullptr;
  Key k{text, key, device->logicalDpiX(), device->logicalDpiY(), device->devType(), direction};
  if (auto it = shaped_.find(k); it != shaped_.end()) return &it->second;
  // Only the key's hash is kept for a text seen once: a collision merely shapes a text early.
  if (seen_.insert(KeyHash{}(k)).second && !now) {
    if (seen_.size() > kSeen) seen_.clear();
    return nullptr;
  }
  auto layout = std::make_unique<QTextLayout>(text, font, device);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(direction);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);
  layout->beginLayout();
  const QTextLine line = layout->createLine();
  layout->endLayout();
  if (!line.isValid() || line.textLength() != text.size()) return nullptr;
  if (shaped_.size() >= kShaped) shaped_.clear();
  return &shaped_.emplace(std::move(k), Shaped{std::move(layout), line.ascent(), metrics.horizontalAdvance(text)}).first->second;
}

bool ShapedTexts::simple(const QString& text) {
  // A laid-out line that ends in a soft hyphen shows it as a hyphen, as at a line break; plain
  // drawText() shows nothing there.
  if (text.endsWith(QChar::SoftHyphen)) return false;
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() >= 0x0590) return false;
  }
  return true;
}

size_t ShapedTexts::KeyHash::operator()(const Key& k) const {
  return qHashMulti(0, k.text, k.font.faceName, k.font.height, k.font.width, k.font.escapement, k.font.weight,
                    k.dpiX, k.devType);
}

PainterSurface::PainterSurface(QPainter* painter) { setPainter(painter); }

void PainterSurface::setPainter(QPainter* painter) {
  painter_ = painter;
  fonts_.reset();  // measured on another device
  QPaintDevice* device = painter_ ? painter_->device() : nullptr;
  if (device != nullptr) {
    DeviceCaps c;
    c.dpiX = device->logicalDpiX();
    c.dpiY = device->logicalDpiY();
    c.width = c.physicalWidth = device->width();
    c.height = c.physicalHeight = device->height();
    setCaps(c);
  }
}

const DeviceFonts::Entry& DeviceFonts::find(const LogFont& wanted, QPaintDevice* device) {
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    if (fonts_[i].key == wanted) {
      if (i != 0) std::rotate(fonts_.begin(), fonts_.begin() + i, fonts_.begin() + i + 1);
      return fonts_.front();
    }
  }
  if (fonts_.size() == kKept) fonts_.pop_back();
  Entry entry;
  entry.key = wanted;
  entry.font = toQFont(wanted);
  entry.metrics.emplace(entry.font, device);
  fonts_.insert(fonts_.begin(), std::move(entry));
  return fonts_.front();
}

const PainterSurface::FontEntry& PainterSurface::currentFont() {
  if (!fonts_) fonts_ = std::make_shared<DeviceFonts>();
  return fonts_->find(deviceFont(), painter_ ? painter_->device() : nullptr);
}

bool PainterSurface::onPaper() const {
  // Only an image (the raster engine, also behind widgets) can read back what it holds; the
  // PDF engine claims raster operations but cannot combine with what it wrote.
  const QPaintEngine* engine = painter_ ? painter_->paintEngine() : nullptr;
  return engine != nullptr && engine->type() != QPaintEngine::Raster;
}

PainterSurface::TextPlace PainterSurface::placeText(const QString& text, Shaping shaping) {
  TextPlace place{currentFont()};
  const FontEntry& f = place.font;
  // A long text is never shaped whole: only the stretch of it that shows is (textOut).
  if (shaping != Shaping::None && !isLongText(text)) place.shaped = shapedOnPaper(text, f, shaping == Shaping::Now);
  const int align = textAlign();
  if ((align & TA_CENTER) == TA_CENTER || (align & TA_RIGHT)) {
    const double advance = place.shaped ? place.shaped->advance : textAdvance(*f.metrics, f.font, painter_->device(), text);
    place.along = (align & TA_CENTER) == TA_CENTER ? -advance / 2.0 : -advance;
  }
  place.across = f.metrics->ascent();  // TA_TOP: the top of the cells at the point
  if ((align & TA_BASELINE) == TA_BASELINE) {
    place.across = 0;
  } else if (align & TA_BOTTOM) {
    place.across = -f.metrics->descent();
  }
  place.angle = deviceTextRotation(f.key.escapement, yAxisUp());
  return place;
}

QRectF PainterSurface::textArea(int x, int y, const QString& text) {
  if (painter_ == nullptr || text.isEmpty()) return {};
  // Text that starts at its point needs no measuring to be placed: its length is bounded by its
  // characters' advances with room for kerning, and it is shaped only when it is drawn.
  const int align = textAlign();
  const bool fromPoint = (align & TA_CENTER) != TA_CENTER && !(align & TA_RIGHT);
  const bool inStretches = drawnInStretches(text);
  TextPlace place = placeText(text, fromPoint || inStretches ? Shaping::None : Shaping::Now);
  const QFontMetrics& metrics = *place.font.metrics;
  double advance = 0;
  if (inStretches) {
    // The stretch that textOut draws of it.
    const TextStretch shown = shownStretch(x, y, text, place);
    place.along += shown.start;
    advance = shown.end - shown.start;
  } else if (place.shaped) {
    advance = place.shaped->advance;
  } else if (fromPoint) {
    for (const QChar c : text) advance += metrics.horizontalAdvance(c) + metrics.height() / 10.0;
  } else {
    advance = metrics.horizontalAdvance(text);
  }
  // The line's cells, from its start to its advance and from its top to its bottom, widened by
  // half a line all round for glyphs that reach beyond their cells.
  const double margin = metrics.height() / 2.0 + 2;
  const QRectF cells(place.along - margin, place.across - metrics.ascent() - margin, advance + 2 * margin,
                     metrics.ascent() + metrics.descent() + 2 * margin);
  const QPointF point = toSurface(x, y);
  QTransform transform;
  transform.translate(point.x(), point.y());
  if (place.angle != 0) transform.rotate(place.angle);
  return transform.mapRect(cells);
}

bool PainterSurface::drawnInStretches(const QString& text) const {
  return isLongText(text) && painter_ != nullptr && painter_->layoutDirection() != Qt::RightToLeft;
}

const ShapedTexts::Shaped* PainterSurface::shapedOnPaper(const QString& text, const FontEntry& font, bool now) {
  if (!onPaper()) return nullptr;
  if (!shapedTexts_) shapedTexts_ = std::make_shared<ShapedTexts>();
  return shapedTexts_->find(text, font.key, font.font, *font.metrics, painter_->device(), painter_->layoutDirection(), now);
}

TextStretch PainterSurface::shownStretch(int x, int y, const QString& text, const TextPlace& place) const {
  // The device, and the paper around it on a printer's page, as far as it is being painted.
  QPaintDevice* device = painter_->device();
  QRectF area(0, 0, device->width(), device->height());
  const DeviceCaps c = caps();
  if (c.physicalWidth > 0 && c.physicalHeight > 0) area |= QRectF(-c.offsetX, -c.offsetY, c.physicalWidth, c.physicalHeight);
  if (!visibleArea_.isNull()) area &= QRectF(visibleArea_);
  bool invertible = false;
  const QTransform toPainter = painter_->combinedTransform().inverted(&invertible);
  if (!invertible) return textStretch(place.font.font, device, text, -HUGE_VAL, HUGE_VAL);
  area = toPainter.mapRect(area);
  if (painter_->hasClipping()) area &= painter_->clipBoundingRect();
  if (area.isEmpty()) return {};
  // That area in the text's own frame: x along the line from its reference point.
  const QPointF point = toSurface(x, y);
  QTransform line;
  line.translate(point.x(), point.y());
  if (place.angle != 0) line.rotate(place.angle);
  const QRectF along = line.inverted().mapRect(area);
  // Glyphs may reach beyond their cells: a line height more on either side.
  const double margin = place.font.metrics->height();
  return textStretch(place.font.font, device, text, along.left() - margin - place.along, along.right() + margin - place.along);
}

void PainterSurface::textOut(int x, int y, const QString& text) {
  if (painter_ == nullptr || !painter_->isActive() || text.isEmpty()) return;
  if (drawnInStretches(text)) {
    // Only what lands on the device is laid out and drawn, run by run from where each starts in
    // the line.
    TextPlace place = placeText(text, Shaping::None);
    const TextStretch shown = shownStretch(x, y, text, place);
    for (const TextRun& run : shown.runs) {
      const QString part = text.mid(run.first, run.length);
      place.run = run.start;
      place.shaped = shapedOnPaper(part, place.font, false);
      drawPlaced(x, y, part, place);
    }
    return;
  }
  drawPlaced(x, y, text, placeText(text, Shaping::WhenSeenBefore));
}

void PainterSurface::drawPlaced(int x, int y, const QString& text, const TextPlace& place) {
  const FontEntry& f = place.font;
  const ShapedTexts::Shaped* shaped = place.shaped;
  const double angle = place.angle;
  // Qt draws a line from its start cut to 64ths of a pixel (toward zero), and its runs from there
  // on: a run of a long line goes where the line's start so cut puts it.
  const auto draw = [&](const QPointF& line) {
    const QPointF at = place.run ? QPointF(std::trunc(line.x() * 64) / 64 + *place.run, line.y()) : line;
    if (shaped != nullptr) {
      // The line draws its baseline at its top plus its ascent.
      shaped->layout->draw(painter_, QPointF(at.x(), at.y() - shaped->ascent));
    } else {
      painter_->drawText(at, text);
    }
  };
  // Level text is drawn at its point in the painter's own frame (on paper the page's), as Qt
  // draws a line there: glyphs larger than 64 pixels Qt fills from their outlines, made in the
  // frame they are drawn in, whose curves a frame of the text's own would put a shade of grey
  // apart.
  const QPointF line = angle == 0 ? toSurface(x, y) + QPointF(place.along, place.across) : QPointF(place.along, place.across);
  if (!onPaper()) {
    painter_->save();
    painter_->setFont(f.font);
    painter_->setPen(textColor());
    if (angle != 0) {
      painter_->translate(toSurface(x, y));
      painter_->rotate(angle);
    }
    draw(line);
    painter_->restore();
    return;
  }
  // On paper the painter is the page's own: the font and pen stay set (everything else drawn on
  // it sets its own), and level text is drawn under the page's transform. Each change of the
  // painter's state makes the PDF engine write the whole graphics state again, which on a sheet
  // of tickets would be more than the texts themselves.
  painter_->setFont(f.font);
  painter_->setPen(textColor());
  if (angle == 0) {
    draw(line);
    return;
  }
  const QTransform page = painter_->worldTransform();
  painter_->translate(toSurface(x, y));
  painter_->rotate(angle);
  draw(line);
  painter_->setWorldTransform(page);
}

QSize PainterSurface::textExtent(const QString& text) {
  const FontEntry& f = currentFont();
  QSize device(textAdvance(*f.metrics, f.font, painter_ ? painter_->device() : nullptr, text), f.metrics->height());
  const double sx = std::abs(mapping().scaleX()), sy = std::abs(mapping().scaleY());
  if (sx != 1.0 || sy != 1.0) {
    device = QSize(static_cast<int>(std::lround(device.width() / sx)),
                   static_cast<int>(std::lround(device.height() / sy)));
  }
  return device;
}

QPoint PainterSurface::devicePixel(int x, int y) const {
  // A point names a pixel: take the device pixel under its centre.
  const QPointF centre = toSurface(x + 0.5, y + 0.5);
  return QPoint(static_cast<int>(std::floor(centre.x())), static_cast<int>(std::floor(centre.y())));
}

void PainterSurface::lineTo(int x, int y) {
  const QPoint from = currentPosition();
  if (painter_ != nullptr && painter_->isActive() && pen().visible()) {
    painter_->save();
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setPen(qtPen(pen()));
    painter_->drawLine(devicePixel(from.x(), from.y()), devicePixel(x, y));
    painter_->restore();
  }
  Surface::moveTo(x, y);
}

void PainterSurface::rectangle(int left, int top, int right, int bottom) {
  if (painter_ == nullptr || !painter_->isActive()) return;
  const QPointF a = toSurface(left, top), b = toSurface(right, bottom);
  const int x0 = pixel(std::min(a.x(), b.x())), x1 = pixel(std::max(a.x(), b.x()));
  const int y0 = pixel(std::min(a.y(), b.y())), y1 = pixel(std::max(a.y(), b.y()));
  const QRect area(x0, y0, x1 - x0, y1 - y0);
  if (area.isEmpty()) return;
  painter_->save();
  painter_->setRenderHint(QPainter::Antialiasing, false);
  if (!brush().hollow) painter_->fillRect(area, brush().colour);
  if (pen().visible()) {
    const int width = std::max(1, pen().width);
    painter_->setPen(qtPen(pen()));
    painter_->setBrush(Qt::NoBrush);
    if (width == 1) {
      // The outline runs along the area's outermost pixels.
      painter_->drawRect(area.adjusted(0, 0, -1, -1));
    } else {
      const double inset = width / 2.0;
      painter_->drawRect(QRectF(area).adjusted(inset, inset, -inset, -inset));
    }
  }
  painter_->restore();
}

void PainterSurface::drawImage(int x, int y, int width, int height, const QImage& image) {
  if (painter_ == nullptr || !painter_->isActive() || image.isNull() || width == 0 || height == 0) return;
  const QPointF a = toSurface(x, y), b = toSurface(double(x) + width, double(y) + height);
  const QRectF target = QRectF(a, b).normalized();
  const bool flipX = b.x() < a.x(), flipY = b.y() < a.y();
  // On paper the image is kept as it is: no JPEG in the file.
  const bool lossless = onPaper();
  if (lossless) {
    painter_->save();
    painter_->setRenderHint(QPainter::LosslessImageRendering, true);
  }
  painter_->drawImage(target, (flipX || flipY) ? image.mirrored(flipX, flipY) : image);
  if (lossless) painter_->restore();
}

void PainterSurface::startPage() { pagePictures_.clear(); }
void PainterSurface::endPage() { pagePictures_.clear(); }

bool PainterSurface::drawPicture(const PictureCall& call) {
  if (painter_ == nullptr || !painter_->isActive()) return false;
  return onPaper() ? drawPictureOnPaper(call) : drawPictureOnRaster(call);
}

bool PainterSurface::drawPictureOnRaster(const PictureCall& call) {
  const QRect& d = call.destination;
  const QTransform transform = painter_->combinedTransform();
  const QPointF a = transform.map(toSurface(d.x(), d.y()));
  const QPointF b = transform.map(toSurface(double(d.x()) + d.width(), double(d.y()) + d.height()));

  painter_->save();
  painter_->setCompositionMode(call.rop == SRCAND ? QPainter::RasterOp_SourceAndDestination
                                                  : QPainter::CompositionMode_SourceOver);
  bool drawn = false;
  if (transform.type() <= QTransform::TxScale) {
    // Sample at device resolution, so each device pixel takes its own source pixel.
    const int x1 = pixel(a.x()), x2 = pixel(b.x());
    const int y1 = pixel(a.y()), y2 = pixel(b.y());
    const QRect device(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
    QRect bounds(0, 0, painter_->device()->width(), painter_->device()->height());
    if (!visibleArea_.isNull()) bounds &= visibleArea_;
    if (painter_->hasClipping()) {
      bounds &= transform.mapRect(painter_->clipBoundingRect()).toAlignedRect();
    }
    if (!device.isEmpty()) {
      const QRect visible = device & bounds;
      drawn = true;
      if (!visible.isEmpty()) {
        const bool mirrorX = (x2 < x1) != call.mirrorSourceX, mirrorY = (y2 < y1) != call.mirrorSourceY;
        // A picture combined by AND into an image of the same pixels (a position's pictures being
        // composed) is sampled straight into it, as the painter's AND would combine it.
        auto* target = dynamic_cast<QImage*>(painter_->device());
        if (call.image.isNull() && call.rop == SRCAND && target != nullptr && !painter_->hasClipping() &&
            target->devicePixelRatio() == 1.0 &&
            andSampledDib(*target, visible.topLeft(), call.picture, call.source, device.size(), mirrorX, mirrorY,
                          visible.translated(-device.topLeft()))) {
          painter_->restore();
          return true;
        }
        const QImage image = call.image.isNull()
                                 ? sampleDib(call.picture, call.source, device.size(), mirrorX, mirrorY,
                                             visible.translated(-device.topLeft()))
                                 : call.image.mirrored(mirrorX, mirrorY)
                                       .scaled(device.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                       .copy(visible.translated(-device.topLeft()));
        painter_->resetTransform();
        painter_->drawImage(visible.topLeft(), image);
      }
    }
  } else {
    // Rotated or sheared painters: sample at logical size and let the painter transform it.
    const QPointF la = toSurface(d.x(), d.y());
    const QPointF lb = toSurface(double(d.x()) + d.width(), double(d.y()) + d.height());
    const QRectF logical = QRectF(la, lb).normalized();
    const QSize size(std::max(1, pixel(logical.width())), std::max(1, pixel(logical.height())));
    if (size.width() * static_cast<qint64>(size.height()) <= dib::kMaxPixels) {
      const bool mirrorX = (lb.x() < la.x()) != call.mirrorSourceX, mirrorY = (lb.y() < la.y()) != call.mirrorSourceY;
      const QImage image = call.image.isNull()
                               ? sampleDib(call.picture, call.source, size, mirrorX, mirrorY, QRect(QPoint(0, 0), size))
                               : call.image.mirrored(mirrorX, mirrorY);
      painter_->drawImage(logical, image);
      drawn = !image.isNull();
    }
  }
  painter_->restore();
  return drawn;
}

bool PainterSurface::drawPictureOnPaper(const PictureCall& call) {
  const QRect& d = call.destination;
  const QTransform transform = painter_->combinedTransform();
  const QPointF a = transform.map(toSurface(d.x(), d.y()));
  const QPointF b = transform.map(toSurface(double(d.x()) + d.width(), double(d.y()) + d.height()));
  const QRectF device = QRectF(a, b).normalized();
  if (device.isEmpty()) return false;
  const bool mirrorX = (b.x() < a.x()) != call.mirrorSourceX;
  const bool mirrorY = (b.y() < a.y()) != call.mirrorSourceY;

  painter_->save();
  painter_->resetTransform();
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter_->setRenderHint(QPainter::LosslessImageRendering, true);  // no JPEG in the file
  if (call.rop != SRCAND) {
    // The picture at its own resolution, scaled by the device: one copy in the document
    // however often it is drawn.
    const QImage image = call.image.isNull() ? sourceImage(call.picture, call.source, mirrorX, mirrorY, call.identity)
                                             : call.image.mirrored(mirrorX, mirrorY);
    if (!image.isNull()) {
      painter_->drawImage(device, image);
      pagePictures_.push_back(PagePicture{device, image});
    }
    painter_->restore();
    return !image.isNull();
  }
  // AND: compose, at device resolution, the pictures of this page that lie beneath with the new
  // one, and lay the result over them. White paper is where no picture lies.
  const QRect area = device.toAlignedRect() & QRect(0, 0, painter_->device()->width(), painter_->device()->height());
  bool drawn = true;
  if (!area.isEmpty() && area.width() * static_cast<qint64>(area.height()) <= dib::kMaxPixels) {
    QImage composed(area.size(), QImage::Format_RGB32);
    composed.fill(Qt::white);
    QPainter compose(&composed);
    compose.translate(-area.topLeft());
    for (const PagePicture& beneath : pagePictures_) {
      if (beneath.device.intersects(QRectF(area))) compose.drawImage(beneath.device, beneath.image);
    }
    compose.resetTransform();
    const QRect whole(device.topLeft().toPoint(), device.size().toSize());
    const QImage picture =
        call.image.isNull()
            ? sampleDib(call.picture, call.source, whole.size(), mirrorX, mirrorY, area.translated(-whole.topLeft()))
            : call.image.mirrored(mirrorX, mirrorY)
                  .scaled(whole.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                  .copy(area.translated(-whole.topLeft()));
    compose.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    compose.drawImage(QPoint(0, 0), picture);
    compose.end();
    painter_->drawImage(area.topLeft(), composed);
    pagePictures_.push_back(PagePicture{QRectF(area), composed});
  }
  painter_->restore();
  return drawn;
}

ImageSurface::ImageSurface(const QSize& size, const QColor& fill, int dpi)
    : image_(size, QImage::Format_RGB32) {
  image_.fill(fill);
  const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
  image_.setDotsPerMeterX(dotsPerMeter);
  image_.setDotsPerMeterY(dotsPerMeter);
  ownPainter_ = std::make_unique<QPainter>(&image_);
  setPainter(ownPainter_.get());
  DeviceCaps c = caps();
  c.dpiX = c.dpiY = dpi;
  setCaps(c);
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
