/*
 * Turns a packed bitmap into Qt RGB32 images by nearest-neighbour sampling. sampleRows does the
 * work for every entry point: it maps each visible target column and row to the source pixel under
 * its centre and hands each finished row to a callback. sampleDib copies those rows into a fresh
 * image, and andSampledDib ANDs them into an existing one. dibToImage is sampleDib at one-to-one
 * scale, and sourceImage puts a small most-recently-used list in front of sampleDib so that
 * repeated requests return the same QImage.
 */
#include "platform/gdi/dib_sampler.h"

#include <QHash>

#include <bit>
#include <cstring>
#include <list>
#include <vector>

namespace platform::gdi {

namespace {

// An index at or past colourCount gives black instead of reading past the colour table.
QRgb tableColour(const dib::Layout& p, unsigned index) {
  if (index >= p.colourCount) return qRgb(0, 0, 0);
  const RGBQUAD& q = p.colours[index];
  return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

}  // namespace

namespace {

// Samples the part `part` of `source` stretched to `target` (mirrored as asked) row by row: each
// target row goes to `take(j, row)` as RGB32 pixels. An enlarged picture repeats its rows; a
// repeated row is handed over again without being sampled again.
template <class Take>
void sampleRows(const dib::Layout& picture, const QRect& source, const QSize& target, bool mirrorX, bool mirrorY,
                const QRect& part, Take take) {
  // Source column of each visible target column.
  std::vector<int> columns(part.width());
  for (int i = 0; i < part.width(); ++i) {
    int tx = part.x() + i;
    if (mirrorX) tx = target.width() - 1 - tx;
    // Takes the centre of target column tx, (tx + 0.5) / target width, scales it to the source and
    // floors it, in integers by doubling both sides: a source 3 wide stretched to 2 gives columns
    // 3/4 = 0 and 9/4 = 2. The 64-bit products keep large sizes from overflowing int.
    columns[i] = source.x() + static_cast<int>((2LL * tx + 1) * source.width() / (2LL * target.width()));
  }
  // A palette picture is looked up through a ready-made table of Qt colours.
  QRgb table[256];
  // Every 8-bit index gets an entry, so the 1-, 4- and 8-bit cases below can index the table
  // without a bound check; entries past the colour table are black.
  if (picture.bitsPerPixel <= 8) {
    for (unsigned i = 0; i < 256; ++i) table[i] = tableColour(picture, i);
  }
  std::vector<QRgb> line(part.width());
  // -1 matches no source row, so the first target row is always sampled.
  int previousSy = -1;
  for (int j = 0; j < part.height(); ++j) {
    int ty = part.y() + j;
    if (mirrorY) ty = target.height() - 1 - ty;
    const int sy = source.y() + static_cast<int>((2LL * ty + 1) * source.height() / (2LL * target.height()));
    // When a picture is enlarged, neighbouring target rows map to the same sy; line still holds
    // that row's pixels and is handed over again.
    if (sy != previousSy) {
      previousSy = sy;
      // sy counts from the top, while a bottom-up picture stores its top row last.
      const int stored = picture.bottomUp ? picture.height - 1 - sy : sy;
      const std::uint8_t* row = picture.rows + picture.stride * static_cast<std::uint64_t>(stored);
      switch (picture.bitsPerPixel) {
        case 24:
          for (int i = 0; i < part.width(); ++i) {
            const std::uint8_t* p = row + 3 * static_cast<std::size_t>(columns[i]);
            // Stored order is blue, green, red.
            line[i] = qRgb(p[2], p[1], p[0]);
          }
          break;
        case 8:
          for (int i = 0; i < part.width(); ++i) line[i] = table[row[columns[i]]];
          break;
        case 4:
          for (int i = 0; i < part.width(); ++i) {
            const int x = columns[i];
            // Two pixels a byte, the even column in the high nibble.
            line[i] = table[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
          }
          break;
        case 1:
          for (int i = 0; i < part.width(); ++i) {
            const int x = columns[i];
            // Eight pixels a byte, the leftmost in the most significant bit.
            line[i] = table[(row[x >> 3] >> (7 - (x & 7))) & 1];
          }
          break;
        default:  // 16 and 32 bits go through their masks
          for (int i = 0; i < part.width(); ++i) {
            // The alpha byte is forced to opaque.
            line[i] = 0xFF000000u | dib::pixelRgb(picture, columns[i], sy);
          }
          break;
      }
    }
    // The same buffer is refilled for the next source row, so the pointer is good only until the
    // next call.
    take(j, line.data());
  }
}

}  // namespace

QImage sampleDib(const dib::Layout& picture, const QRect& source, const QSize& target,
                 bool mirrorX, bool mirrorY, const QRect& visible) {
  // Clipped to the stretched picture; an empty part or an empty source gives a null image.
  const QRect part = visible & QRect(QPoint(0, 0), target);
  if (part.isEmpty() || source.isEmpty()) return {};
  QImage out(part.size(), QImage::Format_RGB32);
  // A failed allocation leaves the image null.
  if (out.isNull()) return {};
  const std::size_t bytes = sizeof(QRgb) * static_cast<std::size_t>(part.width());
  sampleRows(picture, source, target, mirrorX, mirrorY, part,
             [&](int j, const QRgb* row) { std::memcpy(out.scanLine(j), row, bytes); });
  return out;
}

bool andSampledDib(QImage& into, const QPoint& at, const dib::Layout& picture, const QRect& source,
                   const QSize& target, bool mirrorX, bool mirrorY, const QRect& visible) {
  if (into.format() != QImage::Format_RGB32) return false;
  const QRect part = visible & QRect(QPoint(0, 0), target);
  // Nothing to draw counts as success and leaves into untouched.
  if (part.isEmpty() || source.isEmpty()) return true;
  // The whole placed part must lie inside into, so the scan-line writes below need no clipping.
  if (!QRect(QPoint(0, 0), into.size()).contains(QRect(at, part.size()))) return false;
  sampleRows(picture, source, target, mirrorX, mirrorY, part, [&](int j, const QRgb* row) {
    auto* line = reinterpret_cast<QRgb*>(into.scanLine(at.y() + j)) + at.x();
    // Keeps only the bits set in both pixels, then forces alpha back to opaque.
    for (int i = 0; i < part.width(); ++i) line[i] = (line[i] & row[i]) | 0xFF000000u;
  });
  return true;
}

QImage dibToImage(const dib::Layout& picture) {
  const QSize size(picture.width, picture.height);
  // Source and target have the same size, so each column maps to itself: (2x + 1) * w / (2w) = x.
  return sampleDib(picture, QRect(QPoint(0, 0), size), size, false, false, QRect(QPoint(0, 0), size));
}

QImage sourceImage(const dib::Layout& picture, const QRect& source, bool mirrorX, bool mirrorY,
                   std::uint64_t identity) {
  struct Entry {
    bool byIdentity;
    std::size_t hash;
    QRect source;
    bool mirrorX, mirrorY;
    QImage image;
  };
  // A handful of pictures serve a whole print run; only the GUI thread draws.
  static std::list<Entry> recent;
  // When the list grows past this many entries, the least recently used one at the back is
  // dropped.
  constexpr std::size_t kKept = 16;

  const bool byIdentity = identity != 0;
  std::size_t hash = static_cast<std::size_t>(identity);
  if (!byIdentity) {
    // Without an identity, the key is a hash of the header (biSize bytes, none when there is no
    // header), the colour table, the masks, every row and the size.
    const std::size_t headerSize = picture.header ? picture.header->biSize : 0;
    hash = qHashBits(picture.header, headerSize);
    if (picture.colours && picture.colourCount)
      hash = qHashBits(picture.colours, picture.colourCount * sizeof(RGBQUAD), hash);
    hash = qHashBits(picture.masks, sizeof picture.masks, hash);
    hash = qHashBits(picture.rows, picture.stride * static_cast<std::uint64_t>(picture.height), hash);
    hash ^= static_cast<std::size_t>(picture.width) * 1000003u + static_cast<std::size_t>(picture.height);
  }

  for (auto it = recent.begin(); it != recent.end(); ++it) {
    // A hit needs the same kind of key, so an identity never matches a content hash of equal
    // value.
    if (it->byIdentity == byIdentity && it->hash == hash && it->source == source && it->mirrorX == mirrorX &&
        it->mirrorY == mirrorY) {
      // Moved to the front so it stays longest; the stored QImage is returned, so callers share
      // one image.
      recent.splice(recent.begin(), recent, it);
      return recent.front().image;
    }
  }
  // Sampled at its own size: the target is the source rectangle's size, and all of it is visible.
  QImage image = sampleDib(picture, source, source.size(), mirrorX, mirrorY, QRect(QPoint(0, 0), source.size()));
  // A failed sample is not cached, so a later call tries again.
  if (image.isNull()) return image;
  recent.push_front(Entry{byIdentity, hash, source, mirrorX, mirrorY, image});
  if (recent.size() > kKept) recent.pop_back();
  return image;
}

}  // namespace platform::gdi
