// Fonts from a FontSpec, text extents and Roman numerals.
#include <gtest/gtest.h>

#include "designer/window/drawing_helpers.h"
#include "designer/window/tickets.h"
#include "designer_fixture.h"
#include "platform/gdi/recording_surface.h"

namespace {
const std::string kBlanks27(27, ' ');
}

TEST(RotFont, ReadsTheFontSpecForADeviceFont) {
  const std::string placeholder = "10-1380000Arial" + kBlanks27 + "000000000";
  auto f = ROTFONT(placeholder, 900);
  EXPECT_EQ(f.faceName, "Arial");
  EXPECT_EQ(f.height, -13);
  EXPECT_EQ(f.weight, 800);
  EXPECT_FALSE(f.italic);
  EXPECT_FALSE(f.underline);
  EXPECT_EQ(f.escapement, 900);
  EXPECT_EQ(f.orientation, 900);

  EXPECT_EQ(ROTFONT(placeholder, 0, 1.8).height, -23);  // -23.4 truncated
  EXPECT_EQ(ROTFONT("!-1207000Arial" + kBlanks27 + "000000000").height, -120);
  EXPECT_EQ(ROTFONT("10-13400 0Arial" + kBlanks27 + "000000000").italic, true);  // a blank is code 32

  // A blank face or a short FontSpec gives the default font, unrotated.
  for (const std::string& s : {std::string(51, ' '), std::string("10-13")}) {
    const auto d = ROTFONT(s, 900);
    EXPECT_TRUE(d.faceName.isEmpty());
    EXPECT_EQ(d.height, 0);
    EXPECT_EQ(d.escapement, 0);
  }
}

TEST(FontObject, SizeWeightAndFlagsByTheRules) {
  const std::string arial10 = "10-1340000Arial" + kBlanks27 + "000000000";
  const std::string blank(51, ' ');
  struct Case {
    std::string spec;
    std::optional<double> factor;
    int points;
    FontObject::Weight weight;
  } cases[] = {
      {blank, 2.5, 25, FontObject::Weight::Normal},
      {blank, 0.75, 7, FontObject::Weight::Normal},     // 7.5 with the fraction dropped
      {arial10, 0.75, 8, FontObject::Weight::Normal},   // 7.5 rounded
      {arial10, 0.0, 10, FontObject::Weight::Normal},   // no factor
      {arial10, 101.0, 10, FontObject::Weight::Normal}, // out of range
      {"10-13500" + arial10.substr(8), std::nullopt, 10, FontObject::Weight::Normal},
      {"10-13501" + arial10.substr(8), std::nullopt, 10, FontObject::Weight::Bold},
      {"10-13300" + arial10.substr(8), std::nullopt, 10, FontObject::Weight::Normal},
      {"10-13299" + arial10.substr(8), std::nullopt, 10, FontObject::Weight::Light},
  };
  for (const Case& c : cases) {
    const FontObject f = FONTOBJECT(c.spec, c.factor);
    EXPECT_EQ(f.pointSize, c.points) << c.spec;
    EXPECT_EQ(f.weight, c.weight) << c.spec;
    EXPECT_EQ(f.face, "Arial");
  }
  EXPECT_TRUE(FONTOBJECT("10-13400\u00FF\u00FFArial" + kBlanks27 + "000000000").italic);
  EXPECT_TRUE(FONTOBJECT("10-13400\u00FF\u00FFArial" + kBlanks27 + "000000000").underline);
  EXPECT_FALSE(FONTOBJECT("10-13400  Arial" + kBlanks27 + "000000000").italic);

  // On a 600-dpi page 10 points are 83 pixels high.
  EXPECT_EQ(FONTOBJECT(arial10).logFont(600).height, -83);
  EXPECT_EQ(FONTOBJECT(arial10).logFont(96).height, -13);
}

// PRINTFONT: the FontSpec's own point size (a blank face: Arial of 10 times the factor), and on a
// device width and height both the point size's device height times the factor.
TEST(PrintFont, SizesForADevice) {
  const std::string arial10 = "10-1340000Arial" + kBlanks27 + "000000000";
  const std::string times24 = "24-3270100Times New Roman" + std::string(17, ' ') + "000000000";
  const std::string blank(51, ' ');
  platform::gdi::RecordingSurface screen, page300, page600;
  screen.setCaps(platform::gdi::DeviceCaps{96, 96, 800, 600});
  page300.setCaps(platform::gdi::DeviceCaps{300, 300, 2400, 3300});
  page600.setCaps(platform::gdi::DeviceCaps{600, 600, 4800, 6600});
  struct Case {
    std::string spec;
    std::optional<double> factor;
    platform::gdi::Surface* device;
    std::string face;
    int points, size;  // size: device width and height, 0 without a device
    FontObject::Weight weight;
  } cases[] = {
      {blank, 2.5, nullptr, "Arial", 25, 0, FontObject::Weight::Normal},
      {blank, 0.75, nullptr, "Arial", 7, 0, FontObject::Weight::Normal},      // 7.5, fraction dropped
      {arial10, 2.0, nullptr, "Arial", 10, 0, FontObject::Weight::Normal},    // the factor waits for a device
      {arial10, 1.5, &page600, "Arial", 10, 124, FontObject::Weight::Normal}, // 83 x 1.5 = 124.5
      {blank, 2.5, &page300, "Arial", 25, 260, FontObject::Weight::Normal},   // 104 x 2.5: the factor twice
      {arial10, 0.0, &screen, "Arial", 10, 13, FontObject::Weight::Normal},   // no factor
      {arial10, 101.0, &page600, "Arial", 10, 83, FontObject::Weight::Normal},// out of range
      {arial10, std::nullopt, &page300, "Arial", 10, 42, FontObject::Weight::Normal},
      {times24, 0.5, &screen, "Times New Roman", 24, 16, FontObject::Weight::Bold},
      {"10-13501" + arial10.substr(8), 1.0, nullptr, "Arial", 10, 0, FontObject::Weight::Bold},
      {"10-13500" + arial10.substr(8), 1.0, nullptr, "Arial", 10, 0, FontObject::Weight::Normal},
      {"10-13300" + arial10.substr(8), 1.0, nullptr, "Arial", 10, 0, FontObject::Weight::Normal},
      {"10-13299" + arial10.substr(8), 1.0, nullptr, "Arial", 10, 0, FontObject::Weight::Light},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec + " x " + (c.factor ? std::to_string(*c.factor) : "none"));
    const FontObject f = PRINTFONT(c.spec, c.factor, c.device);
    EXPECT_EQ(f.face, c.face);
    EXPECT_EQ(f.pointSize, c.points);
    EXPECT_EQ(f.deviceHeight, c.size);
    EXPECT_EQ(f.deviceWidth, c.size);
    EXPECT_EQ(f.weight, c.weight);
    // What the device is given to draw with.
    const platform::gdi::LogFont drawn = f.logFont(c.device ? c.device->deviceCaps(platform::LOGPIXELSY) : 96);
    if (c.size > 0) {
      EXPECT_EQ(drawn.height, -c.size);
      EXPECT_EQ(drawn.width, c.size);
    } else {
      EXPECT_EQ(drawn.width, 0);
    }
  }

  // Italic and underline as ROTFONT reads them: off for "0" and the character of code 0 only.
  struct Flags {
    std::string flags;
    bool on;
  };
  for (const Flags& c : {Flags{"00", false}, Flags{std::string(2, '\0'), false}, Flags{"  ", true},
                         Flags{"11", true}, Flags{"\u00FF\u00FF", true}}) {
    const FontObject f = PRINTFONT("10-13400" + c.flags + "Arial" + kBlanks27 + "000000000", 1.0);
    EXPECT_EQ(f.italic, c.on) << int(static_cast<unsigned char>(c.flags[0]));
    EXPECT_EQ(f.underline, c.on) << int(static_cast<unsigned char>(c.flags[0]));
  }
  // A blank face is never italic nor underlined.
  const FontObject plain = PRINTFONT(std::string(8, ' ') + "11" + std::string(41, ' '), 1.0);
  EXPECT_FALSE(plain.italic);
  EXPECT_FALSE(plain.underline);
}

TEST(TextExtent, NullSurfaceAndEmptyText) {
  designertest::ensureApplication();
  EXPECT_EQ(GETTXLEN(nullptr, "No. 000001"), 0);
  EXPECT_EQ(GETTXHGT(nullptr, "No. 000001"), 0);
  platform::gdi::RecordingSurface surface;
  surface.setFont(ROTFONT("10-1370000Arial" + kBlanks27 + "000000000"));
  EXPECT_EQ(GETTXLEN(&surface, ""), 0);
}

TEST(Numroman, GivesTheNumbersRomanNumeral) {
  EXPECT_EQ(TICKETS::NUMROMAN(1994), "MCMXCIV");
  EXPECT_EQ(TICKETS::NUMROMAN(3999), "");
}
