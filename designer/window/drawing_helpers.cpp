#include "designer/window/drawing_helpers.h"

#include <cmath>
#include <limits>

#include "designer/window/element_spec.h"
#include "platform/gdi/fonts.h"
#include "platform/gui/metrics.h"
#include "platform/gui/standard_dialogs.h"
#include "platform/runtime/strings.h"

namespace {

int weightNumber(FontObject::Weight w) {
  switch (w) {
    case FontObject::Weight::Light: return 300;
    case FontObject::Weight::Bold: return 700;
    case FontObject::Weight::Normal: break;
  }
  return 400;
}

// A font object's scale factor: the one given when it is above 0 and at most 100, else 1.
double fontFactor(std::optional<double> factor) { return factor && *factor > 0 && *factor <= 100 ? *factor : 1.0; }

FontObject::Weight weightClass(int weight) {
  return weight > 500 ? FontObject::Weight::Bold : weight < 300 ? FontObject::Weight::Light : FontObject::Weight::Normal;
}

// A font object of Arial at 10 points times the factor (the fraction dropped), normal weight: what
// a FontSpec with a blank face gives.
FontObject blankFaceFont(double factor) {
  FontObject font;
  font.face = "Arial";
  font.pointSize = static_cast<int>(std::trunc(10 * factor));
  return font;
}

// The face cut to the 31 characters a font description holds.
QString faceName(const std::string& face) {
  return QString::fromStdString(platform::PadR(face, std::min(platform::Len(face), 31)));
}

}  // namespace

platform::gdi::LogFont ROTFONT(std::string_view fontSpec, int escapement, double heightFactor) {
  platform::gdi::LogFont font;
  font.weight = 0;
  if (platform::Len(fontSpec) < 11) return font;
  const FontSpec spec = FontSpec::parse(fontSpec);
  if (spec.faceBlank()) return font;
  const double factor = heightFactor == 0 ? 1.0 : heightFactor;
  font.faceName = faceName(spec.face);
  font.height = static_cast<int>(std::trunc(FontSpec::heightOf(fontSpec) * factor));
  font.weight = spec.weight;
  font.italic = FontSpec::flagByte(spec.italic) != 0;
  font.underline = FontSpec::flagByte(spec.underline) != 0;
  if (escapement != 0) {
    font.escapement = escapement;
    font.orientation = escapement;
  }
  return font;
}

QFont FontObject::screenFont() const {
  return platform::gui::screenFont(face, pointSize, weightNumber(weight), italic, underline);
}

QFont FontObject::printerFont() const {
  QFont font = screenFont();
  if (pointSize > 0) font.setPointSizeF(pointSize);
  return font;
}

platform::gdi::LogFont FontObject::logFont(int pixelsPerInch) const {
  platform::gdi::LogFont font;
  font.faceName = QString::fromStdString(face);
  if (deviceHeight > 0) {
    font.height = -deviceHeight;
    font.width = deviceWidth;
  } else {
    font.height = -platform::gdi::pointsToPixels(pointSize, pixelsPerInch);
  }
  font.weight = weightNumber(weight);
  font.italic = italic;
  font.underline = underline;
  return font;
}

FontObject FONTOBJECT(std::string_view fontSpec, std::optional<double> factor) {
  const double f = fontFactor(factor);
  const FontSpec spec = FontSpec::parse(fontSpec);
  if (spec.faceBlank()) return blankFaceFont(f);
  FontObject font;
  font.face = spec.face;
  font.pointSize = static_cast<int>(std::floor(spec.pointSize * f + 0.5));
  font.weight = weightClass(spec.weight);
  font.italic = FontSpec::flagOn(spec.italic);
  font.underline = FontSpec::flagOn(spec.underline);
  return font;
}

FontObject PRINTFONT(std::string_view fontSpec, std::optional<double> factor, platform::gdi::Surface* device) {
  const double f = fontFactor(factor);
  const FontSpec spec = FontSpec::parse(fontSpec);
  FontObject font = blankFaceFont(f);
  if (!spec.faceBlank()) {
    font.face = spec.face;
    font.pointSize = spec.pointSize;
    font.weight = weightClass(spec.weight);
    font.italic = FontSpec::flagByte(spec.italic) != 0;
    font.underline = FontSpec::flagByte(spec.underline) != 0;
  }
  if (device != nullptr) {
    const int height =
        platform::gdi::pointsToPixels(font.pointSize, platform::gdi::GetDeviceCaps(device, platform::LOGPIXELSY));
    font.deviceHeight = static_cast<int>(std::trunc(height * f));
    font.deviceWidth = font.deviceHeight;
  }
  return font;
}

std::string FONTSELECT(std::string_view fontSpec, platform::gui::Window* owner, int /*escapement*/) {
  const FontSpec old = FontSpec::parse(fontSpec);
  platform::gui::FontChoice choice;
  // The sizes whose FontSpec agrees with itself: from 3 points (stored as 4, the smallest size
  // the size rule keeps) up to the largest whose screen height fits its three characters (-99).
  choice.minPoints = 3;
  choice.maxPoints = 3;
  while (platform::gui::pointsToPixels(choice.maxPoints + 1) <= 99) ++choice.maxPoints;
  choice.red = old.red;
  choice.green = old.green;
  choice.blue = old.blue;
  if (!old.faceBlank()) {
    choice.face = platform::PadR(old.face, std::min(platform::Len(old.face), 31));
    choice.height = old.height;
    choice.weight = old.weight;
    choice.italic = FontSpec::flagByte(old.italic) != 0;
    choice.underline = FontSpec::flagByte(old.underline) != 0;
  }
  if (!platform::gui::fontDialog(owner, choice)) return std::string(fontSpec);

  FontSpec chosen;
  const int size = choice.sizeTenths / 10 + 1;  // 10 points are written as 11
  chosen.pointSize = (size < 4 || size > 99) ? 10 : size;
  chosen.height = choice.height;
  chosen.weight = choice.weight;
  // The flag byte of a font description: 255 for on, written as the character of that code.
  const std::string on = "\u00FF", off = "0";
  chosen.italic = choice.italic ? on : off;
  chosen.underline = choice.underline ? on : off;
  chosen.face = platform::Trim(choice.face).empty() ? "Arial" : platform::Trim(choice.face);
  chosen.red = choice.red;
  chosen.green = choice.green;
  chosen.blue = choice.blue;
  return chosen.text();
}

int blockLinesShown(long height, long lineHeight) {
  if (height - 4 - lineHeight < 2) return 0;
  // Without a height of their own the lines would all sit on the first one's place.
  if (lineHeight <= 0) return std::numeric_limits<int>::max();
  return static_cast<int>(std::min<long>((height - 6) / lineHeight, std::numeric_limits<int>::max()));
}

int GETTXLEN(platform::gdi::Surface* surface, std::string_view text) {
  if (!surface) return 0;
  return surface->textExtent(QString::fromUtf8(text.data(), static_cast<int>(text.size()))).width();
}

int GETTXHGT(platform::gdi::Surface* surface, std::string_view text) {
  if (!surface) return 0;
  return surface->textExtent(QString::fromUtf8(text.data(), static_cast<int>(text.size()))).height();
}
