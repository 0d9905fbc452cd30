/*
 * Converts point sizes and dialog units to pixels at the fixed logical resolution, and builds
 * screen and dialog fonts from a face name. Face names go through the gdi substitution before a
 * QFont is made. The classic 8-point dialog faces, and an empty face, get fixed values: a 10-pixel
 * Liberation Sans font and base units 6 x 13. For any other face or size, the base units are
 * measured with QFontMetrics on screenFont.
 */
#include "platform/gui/metrics.h"

#include "platform/gdi/fonts.h"

#include <QFontMetrics>
#include <QString>
#include <algorithm>
#include <cctype>

namespace platform::gui {
namespace {

// Computes a*b/c in 64 bits, so the product cannot overflow, and rounds half away from zero. For
// example, mulDiv(8, 96, 72) is (768 + 36) / 72 = 11, and mulDiv(-8, 96, 72) is (-768 - 36) / 72 =
// -11. Callers must not pass c = 0.
int mulDiv(int a, int b, int c) {
  long long p = static_cast<long long>(a) * b;
  long long half = c / 2;
  return static_cast<int>(p >= 0 ? (p + half) / c : (p - half) / c);
}

// Lowercases byte by byte; the unsigned char parameter keeps tolower defined for bytes above 127.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

int pointsToPixels(int points) { return mulDiv(points, kLogicalDpi, 72); }

std::string substituteFace(std::string_view face) { return gdi::substituteFace(face); }

QFont screenFont(std::string_view face, int points, int weight, bool italic, bool underline) {
  QFont font(QString::fromStdString(substituteFace(face)));
  font.setPixelSize(std::max(1, pointsToPixels(points)));
  // A weight of zero or less means the default 400; any other weight is clamped into Qt's 100–900
  // range.
  font.setWeight(static_cast<QFont::Weight>(std::clamp(weight <= 0 ? 400 : weight, 100, 900)));
  font.setItalic(italic);
  font.setUnderline(underline);
  return font;
}

namespace {
// Expects a lowercased key. An empty face name counts as a classic dialog face.
bool classicDialogFace(const std::string& key) {
  return key == "ms shell dlg" || key == "ms shell dlg 2" || key == "ms sans serif" ||
         key == "microsoft sans serif" || key == "tahoma" || key.empty();
}
}  // namespace

QFont dialogFont(std::string_view face, int points) {
  // Only exactly 8 points takes this path; the result is 10 pixels, one less than
  // pointsToPixels(8) = 11.
  if (points == 8 && classicDialogFace(lower(face))) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(10);
    return font;
  }
  return screenFont(face, points);
}

// With x = 6, 10 units give 60 / 4 = 15 pixels. With y = 13, 10 vertical units give 130 / 8 =
// 16.25, which rounds to 16.
int DialogBaseUnits::toPixelsX(int dlu) const { return mulDiv(dlu, x, 4); }
int DialogBaseUnits::toPixelsY(int dlu) const { return mulDiv(dlu, y, 8); }

DialogBaseUnits dialogBaseUnits(std::string_view face, int points) {
  const std::string key = lower(face);
  if (points == 8 && classicDialogFace(key))
    return DialogBaseUnits{6, 13};
  QFontMetrics fm(screenFont(face, points));
  const int width =
      fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The 52 letters divided by 26 give twice the average width; adding 1 and halving rounds half
  // up. For example, a width of 338 gives 13, then 14 / 2 = 7.
  return DialogBaseUnits{std::max(1, (width / 26 + 1) / 2), std::max(1, fm.height())};
}

}  // namespace platform::gui
