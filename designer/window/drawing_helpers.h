#pragma once
// Drawing helpers shared by the designers' element controls and previews and by the printers:
// fonts from a FontSpec, text extents, pictures stretched into a rectangle.
//
// ROTFONT and FONTOBJECT take a FontSpec (designer/window/element_spec.h). The picture routines
// _STRETCHDIB (copy), _STRETCHDIBA (AND, for the background layer) and _STRETCHDIBPTR (an already
// decoded picture) are the drawing layer's, in platform/gdi/picture_draw.h.

#include <QFont>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gdi/picture_draw.h"
#include "platform/gdi/surface.h"

namespace platform::gui {
class Window;
}

// A font description from a FontSpec, turned by an escapement (tenths of a degree, 0 for none)
// and with its height multiplied by a factor (0 counts as 1, the fraction dropped). A FontSpec
// shorter than 11 characters or with a blank face gives the device's default font (an empty
// description: no face, height 0), unrotated. The caller selects it into its surface.
platform::gdi::LogFont ROTFONT(std::string_view fontSpec, int escapement = 0, double heightFactor = 0);

// A font object as the GUI library makes them: a point size, a face and the weight classes; or,
// made for a device, a character height and an average character width in that device's units.
struct FontObject {
  enum class Weight { Light, Normal, Bold };
  int pointSize = 10;
  std::string face = "Arial";
  Weight weight = Weight::Normal;
  bool italic = false;
  bool underline = false;
  int deviceWidth = 0;   // 0: sized by the point size
  int deviceHeight = 0;

  // The font on screen (the fixed logical resolution), for a control.
  QFont screenFont() const;
  // The font given in points, for a printer job's current font: whatever device it measures or
  // draws on makes it the point size at that device's resolution, as logFont does.
  QFont printerFont() const;
  // The font description on a device of that resolution (pixels per inch): the point size as a
  // character height in device units, or the device size when the font was made for a device.
  platform::gdi::LogFont logFont(int pixelsPerInch) const;
  bool operator==(const FontObject&) const = default;
};

// The font object of a FontSpec, scaled by the factor when it is above 0 and at most 100. A blank
// face gives Arial of 10 times the factor (fraction dropped), normal weight.
FontObject FONTOBJECT(std::string_view fontSpec, std::optional<double> factor = std::nullopt);

// A font object for a device. The factor counts when it is above 0 and at most 100, else 1. A
// blank face gives Arial of 10 times the factor (fraction dropped), normal weight; otherwise the
// FontSpec's point size (not scaled), its weight class, and italic and underline as ROTFONT reads
// them. With a device, the point size becomes a height on it (its LOGPIXELSY), and the font is
// made with width and height both that height times the factor, the fraction dropped.
FontObject PRINTFONT(std::string_view fontSpec, std::optional<double> factor = std::nullopt,
                     platform::gdi::Surface* device = nullptr);

// Runs the font dialog owned by the window, seeded from the FontSpec (height, weight, italic,
// underline, face, colour); returns the new 51-character FontSpec, or the FontSpec unchanged when
// the dialog is cancelled.
std::string FONTSELECT(std::string_view fontSpec, platform::gui::Window* owner, int escapement = 0);

// How many lines of a text block a box of that height shows, its lines spaced by lineHeight:
// line i (from 1) is drawn while the box's top less 4 less i line heights stays at least 2
// above its bottom. Designers and printers lay out no more lines than this.
int blockLinesShown(long height, long lineHeight);

// Width and height of a text in the font selected in the surface; 0 for a null surface.
int GETTXLEN(platform::gdi::Surface* surface, std::string_view text);
int GETTXHGT(platform::gdi::Surface* surface, std::string_view text);
