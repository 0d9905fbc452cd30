#include "printing/picture_layers.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/gdi/painter_surface.h"
#include "platform/gdi/picture_cache.h"
#include "platform/gdi/picture_draw.h"
#include "printing/print_run_cache.h"

namespace gdi = platform::gdi;

namespace {

// The layers in the order they are laid down, and whether each is combined by AND.
struct Layer {
  char flag;
  bool combined;
};
constexpr Layer kLayers[] = {{'U', false}, {'B', true}, {'O', false}, {' ', false}};

// At most this many pixels are composed at once; larger pictures go to the page one by one.
constexpr qint64 kMaxComposedPixels = 64LL * 1024 * 1024;
// Compositions larger than this are made in bands of about kBandPixels, each repeating the last
// kOverlapRows rows of the band above it.
constexpr qint64 kBandAbovePixels = 8LL * 1024 * 1024;
constexpr qint64 kBandPixels = 1024LL * 1024;
constexpr int kOverlapRows = 32;

bool isLayer(char flag) {
  return std::any_of(std::begin(kLayers), std::end(kLayers), [flag](const Layer& l) { return l.flag == flag; });
}

}  // namespace

PictureLayers::PictureLayers(std::vector<LayerPicture> pictures, int resolution, std::optional<LayerArea> area)
    : resolution_(resolution), area_(area) {
  for (LayerPicture& p : pictures)
    if (isLayer(p.flag) && p.width > 0 && p.height > 0 && gdi::cachedPicture(p.file) != 0)
      pictures_.push_back(std::move(p));
}

PictureLayers::Composed PictureLayers::compose() const {
  Composed composed;
  if (pictures_.empty()) return composed;
  long minLeft = pictures_[0].left, minBottom = pictures_[0].bottom;
  long maxRight = minLeft + pictures_[0].width, maxTop = minBottom + pictures_[0].height;
  for (const LayerPicture& p : pictures_) {
    minLeft = std::min(minLeft, p.left), minBottom = std::min(minBottom, p.bottom);
    maxRight = std::max(maxRight, p.left + p.width), maxTop = std::max(maxTop, p.bottom + p.height);
  }
  if (area_) {
    // Only what lies within the area is composed: each picture is sampled where it shows.
    minLeft = std::max(minLeft, area_->left), minBottom = std::max(minBottom, area_->bottom);
    maxRight = std::min(maxRight, area_->left + area_->width), maxTop = std::min(maxTop, area_->bottom + area_->height);
    if (maxRight <= minLeft || maxTop <= minBottom) return composed;
  }
  const QSize size(static_cast<int>(maxRight - minLeft), static_cast<int>(maxTop - minBottom));
  if (static_cast<qint64>(size.width()) * size.height() > kMaxComposedPixels) {
    composed.direct = true;
    return composed;
  }
  // Large compositions are made and laid in bands of rows, so that neither the composing nor the
  // page (a PDF file writes each image through buffers of its size) ever holds more than a band
  // beyond the composition itself. Each band also repeats the last rows of the band above it, so
  // that a viewer that scales the page leaves no seam between them; at the printer's resolution
  // every band lies on whole pixels and the page is the same as with one image.
  const int rowsPerBand = static_cast<qint64>(size.width()) * size.height() > kBandAbovePixels
                              ? std::max(kOverlapRows * 2, static_cast<int>(kBandPixels / size.width()))
                              : size.height();
  for (int top = 0; top < size.height(); top += rowsPerBand) {
    const int first = top == 0 ? 0 : top - kOverlapRows;
    const int last = std::min(size.height(), top + rowsPerBand);
    Band band = composeRows(minLeft, maxTop, size.width(), first, last, rowsPerBand < size.height());
    if (!band.image.isNull()) composed.bands.push_back(std::move(band));
  }
  composed.left = minLeft;
  composed.bottom = minBottom;
  composed.height = size.height();
  return composed;
}

PictureLayers::Band PictureLayers::composeRows(long minLeft, long maxTop, int width, int first, int last,
                                              bool banded) const {
  // The pictures on white, as they would lie on paper, and beside them where any was drawn. Each
  // picture is sampled only where it meets the rows, pixel for pixel as in the whole.
  const QSize size(width, last - first);
  Band band;
  QImage image;
  QImage covered(size, QImage::Format_Alpha8);
  covered.fill(0);
  {
    // The canvas is the band's own image, so that it is kept without a copy once drawn.
    image = QImage(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int dotsPerMeter = static_cast<int>(std::lround(resolution_ / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    {
      gdi::PainterSurface canvas(&painter);
      gdi::DeviceCaps caps = canvas.caps();
      caps.dpiX = caps.dpiY = resolution_;
      canvas.setCaps(caps);
      gdi::SetStretchBltMode(&canvas, platform::COLORONCOLOR);
      QPainter cover(&covered);
      for (const Layer& layer : kLayers) {
        for (const LayerPicture& p : pictures_) {
          if (p.flag != layer.flag) continue;
          const int x = static_cast<int>(p.left - minLeft);
          const int y = static_cast<int>(maxTop - p.bottom - p.height) - first;  // the image is y-down
          const int w = static_cast<int>(p.width), h = static_cast<int>(p.height);
          if (y >= size.height() || y + h <= 0) continue;
          const bool drawn =
              layer.combined ? _STRETCHDIBA(&canvas, x, y, w, h, p.file) : _STRETCHDIB(&canvas, x, y, w, h, p.file);
          if (drawn) cover.fillRect(x, y, w, h, Qt::black);
        }
      }
      cover.end();
    }
    painter.end();
  }
  // Only the part any picture covers is kept: a band clear of a picture that sticks out beside
  // the others is then whole, without an alpha channel.
  int top = covered.height(), bottom = -1, left = covered.width(), right = -1;
  for (int row = 0; row < covered.height(); ++row) {
    const uchar* line = covered.constScanLine(row);
    const uchar* end = line + covered.width();
    const uchar* firstCovered = std::find_if(line, end, [](uchar a) { return a != 0; });
    if (firstCovered == end) continue;
    const uchar* lastCovered = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(line),
                                            [](uchar a) { return a != 0; }).base() - 1;
    top = std::min(top, row), bottom = row;
    left = std::min(left, static_cast<int>(firstCovered - line));
    right = std::max(right, static_cast<int>(lastCovered - line));
  }
  if (bottom < 0) return Band{};
  const QRect kept(left, top, right - left + 1, bottom - top + 1);
  if (kept != QRect(QPoint(0, 0), size)) {
    image = image.copy(kept);
    covered = covered.copy(kept);
  }
  band.top = first + top;
  band.left = left;
  bool opaque = true;
  for (int row = 0; row < covered.height() && opaque; ++row) {
    const uchar* line = covered.constScanLine(row);
    opaque = std::all_of(line, line + covered.width(), [](uchar a) { return a == 255; });
  }
  if (!opaque) {
    image.convertTo(QImage::Format_ARGB32);
    image.setAlphaChannel(covered);
  } else if (banded) {
    // The same pixels in three quarters of the memory; the PDF writer widens one band at a time.
    image.convertTo(QImage::Format_RGB888);
  }
  band.image = std::move(image);
  return band;
}

void PictureLayers::drawDirect(gdi::Surface* dc, const SheetPoint& at) const {
  for (const Layer& layer : kLayers) {
    for (const LayerPicture& p : pictures_) {
      if (p.flag != layer.flag) continue;
      const int left = static_cast<int>(at.x + p.left), bottom = static_cast<int>(at.y + p.bottom);
      const int width = static_cast<int>(p.width), height = static_cast<int>(p.height);
      gdi::SetStretchBltMode(dc, platform::COLORONCOLOR);
      // Upright on the y-up page: the top edge and a negative height.
      if (layer.combined)
        _STRETCHDIBA(dc, left, bottom + height, width, -height, p.file);
      else
        _STRETCHDIB(dc, left, bottom + height, width, -height, p.file);
    }
  }
}

std::string PictureLayers::key() const {
  std::string key = std::to_string(resolution_);
  if (area_)
    key += " in " + std::to_string(area_->left) + ',' + std::to_string(area_->bottom) + ',' + std::to_string(area_->width) +
           ',' + std::to_string(area_->height);
  for (const LayerPicture& p : pictures_) {
    key += '\n' + p.file + '\t' + p.flag + '\t' + std::to_string(p.left) + ',' + std::to_string(p.bottom) + ',' +
           std::to_string(p.width) + ',' + std::to_string(p.height) + '\t' +
           std::to_string(gdi::pictureFileIdentity(p.file));
  }
  return key;
}

void PictureLayers::draw(gdi::Surface* dc, const SheetPoint& at) {
  if (dc == nullptr || pictures_.empty()) return;
  if (!composed_)
    composed_ = PrintRunCache::shared<Composed>("pictures\n" + key(), [this] { return compose(); });
  if (composed_->direct) {
    drawDirect(dc, at);
    return;
  }
  // Upright on the y-up page, and the same images every time, so a PDF holds them once.
  const int top = static_cast<int>(at.y + composed_->bottom + composed_->height);
  for (const Band& band : composed_->bands) {
    if (band.image.isNull()) continue;
    dc->drawImage(static_cast<int>(at.x + composed_->left + band.left), top - band.top, band.image.width(),
                  -band.image.height(), band.image);
  }
}
