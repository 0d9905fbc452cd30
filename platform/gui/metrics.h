// Fixed metrics of the window layer. The windows and dialogs are laid out with these constants,
// never with what the running desktop reports, so sizes are the same on every machine.
#pragma once

#include <QFont>
#include <string>
#include <string_view>

namespace platform::gui {

// Logical resolution of screen fonts and of point-to-pixel conversions.
constexpr int kLogicalDpi = 96;
// Thickness of a horizontal scroll bar (the height it adds at the bottom of a window)
// and width of a vertical one.
constexpr int kScrollBarSize = 17;
// The frame of a child (MDI) window: a border on each side and a caption bar above the client
// area. Outer size = client size + 2 * kBorderWidth across, + kCaptionHeight + 2 * kBorderWidth
// down, + kScrollBarSize for each scroll bar shown.
constexpr int kBorderWidth = 3;
constexpr int kCaptionHeight = 18;

// Pixels of a font of the given point size at the fixed logical resolution (as Windows rounds:
// 8 points give 11 pixels).
int pointsToPixels(int points);

// The installed face that stands in for a face name used by the program's resources and
// compositions: "MS Sans Serif", "MS Shell Dlg", "Arial" and the like map to Liberation Sans,
// "Times New Roman" to Liberation Serif, "Courier New" to Liberation Mono; other names are
// kept as they are (fontconfig substitutes). The map itself is platform/gdi's substituteFace.
std::string substituteFace(std::string_view face);

// A screen font for a face and point size (pixel size fixed by kLogicalDpi).
QFont screenFont(std::string_view face, int points, int weight = 400, bool italic = false,
                 bool underline = false);

// The font of dialogs and windows built from templates. The classic 8-point dialog faces are
// bitmap faces with narrower letters than their stand-in, which is therefore taken one pixel
// smaller, so that texts fit the controls their templates size for them. Other faces and sizes
// are screenFont's.
QFont dialogFont(std::string_view face, int points);

// Pixel metrics of the controls (Fusion style with these values, whatever the desktop says).
constexpr int kIndicatorSize = 13;       // check box and radio button
constexpr int kIndicatorSpacing = 3;     // between the indicator and its text

// Dialog base units of a dialog font: the average character width and the character height
// in pixels. One horizontal dialog unit is a quarter of the width, one vertical unit an eighth
// of the height. The usual 8-point dialog faces have the fixed units 6 x 13.
struct DialogBaseUnits {
  int x = 6;
  int y = 13;
  int toPixelsX(int dlu) const;  // rounds to nearest, like MulDiv
  int toPixelsY(int dlu) const;
};
DialogBaseUnits dialogBaseUnits(std::string_view face, int points);

}  // namespace platform::gui
