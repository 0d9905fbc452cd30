#pragma once
// Fonts of the drawing layer: the one place where the face names that compositions and
// resources use ("Arial", "Times New Roman", "MS Sans Serif", ...) become installed faces with
// the same metrics, and where a size in points becomes pixels of a device.

#include <QFont>
#include <string>
#include <string_view>

namespace platform::gdi {

struct LogFont;

// The installed face that stands in for a face name: "MS Sans Serif", "MS Shell Dlg", "Arial"
// and the like map to Liberation Sans, "Times New Roman" to Liberation Serif, "Courier New" to
// Liberation Mono; an empty name gives Liberation Sans; other names are kept as they are
// (fontconfig substitutes). Letter case and trailing blanks do not matter.
std::string substituteFace(std::string_view face);

// Pixels of a font of `points` points on a device of `dpi` dots per inch, rounded to nearest
// (8 points are 11 pixels at 96 dpi, 67 at 600 dpi).
int pointsToPixels(double points, int dpi);

// The Qt font that draws a logical font on a device whose pixels are the logical units: pixel
// size from the height (negative: character height; positive: cell height; 0: 13 pixels), the
// substituted face, weight, italic, underline, strike-out, and the width as a stretch of the
// face's own average character width (0 keeps the face's own width). Kerning is off, as GDI
// text output has none.
QFont toQFont(const LogFont& font);

// A logical font for a device of `dpi` dots per inch from a font object of the window layer:
// a QFont given in points (pointSizeF) becomes points x dpi / 72 pixels high, one given in
// pixels (a screen font, made at 96 dpi) pixels x dpi / 96. Face, weight, italic, underline and
// strike-out are kept; the escapement is 0.
LogFont logFontFor(const QFont& font, int dpi);

}  // namespace platform::gdi
