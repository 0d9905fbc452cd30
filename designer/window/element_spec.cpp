/*
 * Reads and writes the fixed-position strings of compositions: character-indexed slicing over
 * UTF-8, the FontSpec reader and writer, ElementSpec geometry, and conversions between the three
 * coordinate forms. Every accessor goes through specPart, which counts characters rather than
 * bytes, so a multi-byte face or file name does not shift later fields. Writers clamp each number
 * to its field's width so the positions stay fixed, and readers drop the fraction of the decimal
 * they read.
 */
#include "designer/window/element_spec.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/strings.h"

using platform::gui::BoundingBox;
using platform::gui::Dimension;
using platform::gui::Point;

namespace {

// Byte offset of the character at 0-based index `n`, or the string's size past the end.
size_t byteOffset(std::string_view s, int n) {
  // The loop steps over a lead byte and then skips continuation bytes (10xxxxxx), passing n whole
  // characters; for the string "é1" with n 1 it returns 2.
  size_t i = 0;
  for (int c = 0; c < n && i < s.size(); ++c) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

std::string rightAligned(long value, int width) {
  std::string digits = std::to_string(value);
  // This only pads: a number wider than width is returned whole, which is why callers clamp first.
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

int decimalAt(std::string_view text, int from, int count) {
  // trunc drops the fraction toward zero, so 12.7 reads 12 and -3.5 reads -3.
  return static_cast<int>(std::trunc(platform::Val(specPart(text, from, count))));
}

}  // namespace

Point toControlPosition(Point p, CoordForm form, bool bottomBar) {
  const int b = bottomBar ? kBottomBarOffset : 0;
  switch (form) {
    case CoordForm::Control: return p;
    case CoordForm::Working: return Point{p.x, p.y + b};
    // For example, a stored point (30, 40) with a bottom bar becomes the control position (50,
    // 77): 30 + 20 and 40 + 20 + 17.
    case CoordForm::Stored: return Point{p.x + kCanvasMargin, p.y + kCanvasMargin + b};
  }
  return p;
}

// This is the exact inverse of toControlPosition for the same form and bar flag; converting back
// with a different bottomBar shifts y by 17.
Point fromControlPosition(Point p, CoordForm form, bool bottomBar) {
  const int b = bottomBar ? kBottomBarOffset : 0;
  switch (form) {
    case CoordForm::Control: return p;
    case CoordForm::Working: return Point{p.x, p.y - b};
    case CoordForm::Stored: return Point{p.x - kCanvasMargin, p.y - kCanvasMargin - b};
  }
  return p;
}

std::string specPart(std::string_view text, int from, int count) {
  // A position before 1 or a count of zero or less gives an empty string; a start past the end
  // does too, since byteOffset stops at the size.
  if (from < 1 || count <= 0) return {};
  const size_t begin = byteOffset(text, from - 1);
  // The count is taken again in characters from begin, and a count that runs past the end stops at
  // the string's end.
  const size_t end = begin + byteOffset(text.substr(begin), count);
  return std::string(text.substr(begin, end - begin));
}

char specChar(std::string_view text, int pos) {
  const std::string c = specPart(text, pos, 1);
  // A multi-byte character yields more than one byte and so gives '\0', as an empty piece does.
  if (c.size() != 1) return '\0';
  return c[0];
}

// --- FontSpec ------------------------------------------------------------------------------

FontSpec FontSpec::parse(std::string_view text) {
  FontSpec f;
  // With "10-1380000Arial…", the pieces read as size 10, height -13, weight 800, and italic and
  // underline both "0".
  f.pointSize = decimalAt(text, 1, 2);
  f.height = decimalAt(text, 3, 3);
  f.weight = decimalAt(text, 6, 3);
  f.italic = specPart(text, 9, 1);
  f.underline = specPart(text, 10, 1);
  f.face = platform::Trim(specPart(text, 11, 32));
  f.red = decimalAt(text, 43, 3);
  f.green = decimalAt(text, 46, 3);
  f.blue = decimalAt(text, 49, 3);
  return f;
}

std::string FontSpec::text() const {
  // A flag that is not exactly one character is written as "0", which keeps the face starting at
  // position 11.
  auto flag = [](const std::string& c) { return platform::Len(c) == 1 ? c : std::string("0"); };
  std::string s;
  s += rightAligned(std::clamp(pointSize, 0, 99), 2);
  s += rightAligned(std::clamp(height, -99, 999), 3);
  s += rightAligned(std::clamp(weight, 0, 999), 3);
  s += flag(italic);
  s += flag(underline);
  s += platform::PadR(face, 32);
  s += rightAligned(std::clamp(red, 0, 255), 3);
  s += rightAligned(std::clamp(green, 0, 255), 3);
  s += rightAligned(std::clamp(blue, 0, 255), 3);
  return s;
}

int FontSpec::flagByte(std::string_view flag) {
  if (flag.empty() || flag == "0") return 0;
  const auto lead = static_cast<unsigned char>(flag[0]);
  // ASCII gives its own code, and a two-byte UTF-8 sequence is decoded, so "é" (C3 A9) gives (3 <<
  // 6) | 0x29 = 233; any longer or malformed sequence gives 0xFF.
  if (lead < 0x80) return lead;
  // A character of the table's code page above 127, held as two bytes of UTF-8.
  if ((lead & 0xE0) == 0xC0 && flag.size() >= 2) return ((lead & 0x1F) << 6) | (static_cast<unsigned char>(flag[1]) & 0x3F);
  return 0xFF;
}

bool FontSpec::flagOn(std::string_view flag) {
  if (flag.empty()) return false;
  const char c = flag[0];
  return !(c == '0' || c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
}

int FontSpec::heightOf(std::string_view text) {
  // In the "!" form the height spans positions 2-5, so "!-120…" reads -120 instead of a
  // three-character piece.
  if (specPart(text, 1, 1) == "!") return decimalAt(text, 2, 4);
  return decimalAt(text, 3, 3);
}

// --- ElementSpec ---------------------------------------------------------------------------

bool ElementSpec::isEmpty() const { return text_.find_first_not_of(' ') == std::string::npos; }

int ElementSpec::length() const { return platform::Len(text_); }

std::string ElementSpec::fileName() const { return platform::Trim(fontPart()); }

BoundingBox ElementSpec::controlBox(CoordForm form, bool bottomBar) const {
  return BoundingBox{toControlPosition(Point{x(), y()}, form, bottomBar), Dimension{width(), height()}};
}

ElementSpec ElementSpec::withControlBox(const BoundingBox& box, CoordForm form, bool bottomBar) const {
  const Point p = fromControlPosition(box.origin, form, bottomBar);
  // tail keeps position 72 to the end, so alignment, rotation and kind survive a move or resize.
  return compose(fontPart(), p.x, p.y, box.size.width, box.size.height, tail(), Padding::Blanks);
}

ElementSpec ElementSpec::compose(std::string_view head, int x, int y, int width, int height, std::string_view tail,
                                 Padding padding) {
  // The head is made 51 characters so the four numbers land at positions 52-71 whatever its
  // length.
  std::string s = platform::PadR(head, kFontSpecLength);
  s += number5(x, padding);
  s += number5(y, padding);
  s += number5(width, padding);
  s += number5(height, padding);
  s += tail;
  return ElementSpec(std::move(s));
}

std::string ElementSpec::number5(int value, Padding padding) {
  // With zero padding the sign goes ahead of four digits: -42 gives "-0042" and 50 gives "00050";
  // the lower bound of -9999 keeps a negative within five characters.
  value = std::clamp(value, -9999, 99999);
  if (padding == Padding::Blanks) return rightAligned(value, 5);
  std::string digits = std::to_string(value < 0 ? -value : value);
  const size_t room = value < 0 ? 4 : 5;
  if (digits.size() < room) digits.insert(0, room - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

int ElementSpec::readNumber(std::string_view piece) {
  return static_cast<int>(std::trunc(platform::Val(piece)));
}
