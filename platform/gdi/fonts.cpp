/*
 * Maps logical fonts to Qt fonts and back. substituteFace picks an installed face for a requested
 * name. toQFont builds a pixel-sized QFont from a LogFont through that face, and logFontFor goes
 * the other way for a device resolution. averageWidth caches, by font key and under a mutex, the
 * average character width that toQFont needs to turn a requested width into a stretch.
 */
#include "platform/gdi/fonts.h"

#include <QFontMetrics>
#include <QHash>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "platform/gdi/surface.h"

namespace platform::gdi {
namespace {

// Lower-cases through unsigned char so bytes above 127 reach tolower as non-negative values, then
// strips spaces at both ends.
std::string lowerTrimmed(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  while (!out.empty() && out.back() == ' ') out.pop_back();
  while (!out.empty() && out.front() == ' ') out.erase(out.begin());
  return out;
}

// Average character width of a face at a pixel size, as the width of a logical font counts it.
int averageWidth(const QFont& font) {
  // Measuring is slow, so widths are kept by QFont::key and shared across threads under this lock.
  static std::mutex lock;
  static QHash<QString, int> known;
  const QString key = font.key();
  std::lock_guard<std::mutex> guard(lock);
  if (auto it = known.constFind(key); it != known.constEnd()) return *it;
  // At least 1, since toQFont divides by it.
  const int width = std::max(1, QFontMetrics(font).averageCharWidth());
  known.insert(key, width);
  return width;
}

}  // namespace

std::string substituteFace(std::string_view face) {
  static const std::array<std::pair<const char*, const char*>, 13> kMap{{
      {"ms sans serif", "Liberation Sans"},
      {"ms shell dlg", "Liberation Sans"},
      {"ms shell dlg 2", "Liberation Sans"},
      {"microsoft sans serif", "Liberation Sans"},
      {"arial", "Liberation Sans"},
      {"helvetica", "Liberation Sans"},
      {"tahoma", "Liberation Sans"},
      {"system", "Liberation Sans"},
      {"arial narrow", "Liberation Sans Narrow"},
      {"times new roman", "Liberation Serif"},
      {"times", "Liberation Serif"},
      {"courier new", "Liberation Mono"},
      {"courier", "Liberation Mono"},
  }};
  // Matching uses the lower-cased, trimmed name; a name that is returned keeps its case and
  // leading blanks and loses only trailing ones.
  const std::string key = lowerTrimmed(face);
  for (const auto& [from, to] : kMap)
    if (key == from) return to;
  // A name of blanks only lands here too after trimming.
  if (key.empty()) return "Liberation Sans";
  std::string kept(face);
  while (!kept.empty() && kept.back() == ' ') kept.pop_back();
  return kept;
}

int pointsToPixels(double points, int dpi) {
  // 8 points at 96 dpi: 8 * 96 / 72 = 10.67, which rounds to 11.
  return static_cast<int>(std::lround(points * dpi / 72.0));
}

QFont toQFont(const LogFont& font) {
  QFont f(QString::fromStdString(substituteFace(font.faceName.toStdString())));
  // Height 0 takes 13 pixels; any other height takes its magnitude.
  const int size = font.height == 0 ? 13 : std::abs(font.height);
  f.setPixelSize(std::max(1, size));
  f.setKerning(false);
  if (font.height > 0) {
    // A positive height is the whole cell; shrink the character size to make the cell fit.
    const QFontMetrics metrics(f);
    if (metrics.height() > 0 && metrics.height() != size) {
      // Scales by the wanted cell over the measured one: a 20-pixel cell in a face whose metrics
      // give 23 at pixel size 20 becomes round(20 * 20 / 23) = 17.
      f.setPixelSize(std::max(1, static_cast<int>(std::lround(double(size) * size / metrics.height()))));
    }
  }
  // Weight 0 or below takes the normal weight; other weights are clamped to 100..900.
  const int weight = font.weight <= 0 ? FW_NORMAL : std::clamp(font.weight, 100, 900);
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  f.setStrikeOut(font.strikeOut);
  if (font.width > 0) {
    // Stretch is a percentage of the face's own average width: a width of 7 in a face averaging 6
    // gives round(700 / 6) = 117, clamped to Qt's 1..4000.
    const int stretch = static_cast<int>(std::lround(100.0 * font.width / averageWidth(f)));
    f.setStretch(std::clamp(stretch, 1, 4000));
  }
  return f;
}

LogFont logFontFor(const QFont& font, int dpi) {
  LogFont out;
  if (font.pointSizeF() > 0) {
    // Negative, to ask for the character height, and at least 1 pixel.
    out.height = -std::max(1, pointsToPixels(font.pointSizeF(), dpi));
  } else {
    // A pixel-sized font counts as 96-dpi pixels: 16 pixels at 600 dpi give 100.
    out.height = -std::max(1, static_cast<int>(std::lround(double(font.pixelSize()) * dpi / 96.0)));
  }
  out.faceName = font.family();
  out.weight = font.weight();
  out.italic = font.italic();
  out.underline = font.underline();
  out.strikeOut = font.strikeOut();
  return out;
}

}  // namespace platform::gdi
