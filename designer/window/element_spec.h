#pragma once
// The fixed-position strings a composition is made of.
//
// ElementSpec: one element of a composition, 72 characters for text blocks and pictures, 74 for
// number, seat and description fields:
//   1-51  FontSpec (text-bearing kinds) or picture file name (pictures)
//   52-56 x, 57-61 y, 62-66 width, 67-71 height: five-character decimals, zero-padded ("00050",
//         written when an element is added) or right-aligned with blanks ("   50", every later
//         rewrite); both read the same, an all-blank piece reads 0, a minus sign counts
//   72    alignment ("L", "C", "R") or a picture's layer flag ("U", "B", "O", blank)
//   73    rotation of fields ("C", "L", "R"), 74 their kind
//
// x and y come in three forms. With b = 17 while the designer window shows a bottom scroll bar
// (else 0) and a canvas margin of 20:
//   control position  Xc, Yc            where the element's control sits on the canvas
//   working form      Xc, Yc - b        an ALAYOUT slot while the designer is open
//   stored form       Xc - 20, Yc - 20 - b   a field of a composition record
// Width and height are the same in all three.
//
// FontSpec: the first 51 characters of a text-bearing ElementSpec:
//   1-2 point size, 3-5 height (logical units, negative: character height), 6-8 weight,
//   9 italic and 10 underline ("0" off, else the character whose code is the flag byte),
//   11-42 face name (blank: no font chosen), 43-51 colour red, green, blue (three decimals each,
//   blank-padded when written; "000" reads the same). A leading "!" marks a layout whose height
//   is in 2-5; only ROTFONT reads it.
//
// Strings are UTF-8; positions and lengths count characters.

#include <QColor>
#include <string>
#include <string_view>

#include "platform/gui/geometry.h"

// The number of characters of an element's spec by kind.
inline constexpr int kShortSpecLength = 72;  // text blocks and pictures
inline constexpr int kLongSpecLength = 74;   // number, seat and description fields
inline constexpr int kFontSpecLength = 51;

inline constexpr int kCanvasMargin = 20;
inline constexpr int kBottomBarOffset = 17;

enum class CoordForm { Control, Working, Stored };
enum class Padding { Zeros, Blanks };

// A point of one form as a control position, and back.
platform::gui::Point toControlPosition(platform::gui::Point p, CoordForm form, bool bottomBar);
platform::gui::Point fromControlPosition(platform::gui::Point p, CoordForm form, bool bottomBar);

// Characters of a UTF-8 string by 1-based position.
std::string specPart(std::string_view text, int from, int count);
char specChar(std::string_view text, int pos);  // '\0' past the end or for a non-ASCII character

struct FontSpec {
  int pointSize = 0;
  int height = 0;
  int weight = 0;
  std::string italic = "0";     // one character as written
  std::string underline = "0";
  std::string face;             // trimmed; empty for no chosen font
  int red = 0, green = 0, blue = 0;

  // Reads the first 51 characters by the positions of the layout (the "!" form is not told apart:
  // its point size then reads from "!x").
  static FontSpec parse(std::string_view text);
  // The 51 characters: size and height and weight right-aligned, face padded to 32, colours
  // blank-padded. Values that do not fit their width are held to it (height -99 .. 999, weight
  // 0 .. 999, size 0 .. 99, colours 0 .. 255), so the other fields keep their places.
  std::string text() const;

  bool faceBlank() const { return face.empty(); }
  QColor colour() const { return QColor(red, green, blue); }
  // The flag byte of a flag character as ROTFONT reads it: 0 for "0", else the character's code.
  static int flagByte(std::string_view flag);
  // On as FONTOBJECT reads it: any character but "0", white space or NUL.
  static bool flagOn(std::string_view flag);

  // The height as ROTFONT reads it: positions 3-5, or 2-5 when position 1 is "!".
  static int heightOf(std::string_view text);
};

class ElementSpec {
 public:
  ElementSpec() = default;
  explicit ElementSpec(std::string text) : text_(std::move(text)) {}

  const std::string& text() const { return text_; }
  // No element: the empty string or blanks only.
  bool isEmpty() const;
  int length() const;

  std::string fontPart() const { return specPart(text_, 1, kFontSpecLength); }
  FontSpec font() const { return FontSpec::parse(fontPart()); }
  std::string fileName() const;  // characters 1-51 trimmed
  int x() const { return number(52); }
  int y() const { return number(57); }
  int width() const { return number(62); }
  int height() const { return number(67); }
  char alignment() const { return specChar(text_, 72); }
  char rotation() const { return specChar(text_, 73); }
  char kind() const { return specChar(text_, 74); }
  std::string tail() const { return specPart(text_, 72, length()); }  // characters 72 on

  // The control box the geometry stands for when the slot holds that form.
  platform::gui::BoundingBox controlBox(CoordForm form, bool bottomBar) const;
  // The same spec with its geometry taken from a control box, written in the form given,
  // right-aligned with blanks; characters 1-51 and 72 on unchanged.
  ElementSpec withControlBox(const platform::gui::BoundingBox& box, CoordForm form, bool bottomBar) const;

  // A spec from its parts: the head cut or padded to 51, four numbers, then the tail as given.
  static ElementSpec compose(std::string_view head, int x, int y, int width, int height, std::string_view tail,
                             Padding padding);
  // One geometry number in five characters; values beyond -9999 .. 99999 are held to them.
  static std::string number5(int value, Padding padding);
  // A geometry piece read as a number: blanks and zeros ahead ignored, sign honoured, whole part.
  static int readNumber(std::string_view piece);

 private:
  int number(int from) const { return readNumber(specPart(text_, from, 5)); }
  std::string text_;
};
