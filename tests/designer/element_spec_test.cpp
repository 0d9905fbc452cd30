// The ElementSpec and FontSpec codec: geometry in its three forms, both paddings, fonts.
#include <gtest/gtest.h>

#include "designer/window/element_spec.h"

using platform::gui::BoundingBox;
using platform::gui::Dimension;
using platform::gui::Point;

namespace {

// The 51-character font part, so geometry always begins at index 51 of a spec built here.
const std::string kFont = "10-1370000Arial                           000000000";

// Joins the font part, the 20-character geometry and the flag tail into one spec text.
std::string spec(const std::string& geometry, const std::string& tail) { return kFont + geometry + tail; }

}  // namespace

// readNumber accepts zero or blank padding and a leading sign, reads digits up to the first other
// character (" 12ab" gives 12), and returns 0 for blanks or for text that starts with no digits.
TEST(ElementSpec, GeometryReadsZeroAndBlankPaddedAlikeAndHonoursSigns) {
  struct Case {
    const char* piece;
    int value;
  } cases[] = {{"00050", 50}, {"   50", 50}, {"     ", 0}, {"   -5", -5}, {"-0005", -5},
               {"abcde", 0},  {"99999", 99999}, {"00000", 0}, {" 12ab", 12}};
  for (const Case& c : cases) EXPECT_EQ(ElementSpec::readNumber(c.piece), c.value) << c.piece;

  // The paddings may be mixed field by field, here "00040" beside "   60".
  const ElementSpec s(spec("00040   60  120   35", "C"));
  EXPECT_EQ(s.x(), 40);
  EXPECT_EQ(s.y(), 60);
  EXPECT_EQ(s.width(), 120);
  EXPECT_EQ(s.height(), 35);
  EXPECT_EQ(s.alignment(), 'C');
  // Alignment sits at index 71 and rotation at index 72, which a 72-character spec does not have,
  // so it reads as '\0'.
  EXPECT_EQ(s.rotation(), '\0');  // a 72-character spec has no rotation
  EXPECT_EQ(s.length(), 72);
}

// number5 clamps to what five characters hold: 123456 becomes 99999, and -20000 becomes -9999
// because the sign takes one place; zero padding puts the sign first, as in "-0005".
TEST(ElementSpec, NumbersAreWrittenInFiveCharactersEitherPadding) {
  struct Case {
    int value;
    const char* zeros;
    const char* blanks;
  } cases[] = {{50, "00050", "   50"}, {0, "00000", "    0"}, {-5, "-0005", "   -5"},
               {123456, "99999", "99999"}, {-20000, "-9999", "-9999"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ElementSpec::number5(c.value, Padding::Zeros), c.zeros) << c.value;
    EXPECT_EQ(ElementSpec::number5(c.value, Padding::Blanks), c.blanks) << c.value;
  }
}

// A stored element at (x, y) comes back as a control at (x + 20, y + 20 + b), and a slot in
// working form at (x, y + b); writing back inverts both.
TEST(ElementSpec, ThreeCoordinateFormsWithAndWithoutTheBottomBar) {
  // Trace: the stored slot (40, 60) with the bar becomes control (40 + 20, 60 + 20 + 17) = (60,
  // 97); a working slot only gains the 17, and a control-form slot passes through unchanged.
  struct Case {
    CoordForm form;
    bool bar;
    Point slot;
    Point control;
  } cases[] = {
      {CoordForm::Stored, false, {0, 0}, {20, 20}},   {CoordForm::Stored, true, {0, 0}, {20, 37}},
      {CoordForm::Stored, true, {40, 60}, {60, 97}},  {CoordForm::Working, false, {60, 80}, {60, 80}},
      {CoordForm::Working, true, {60, 80}, {60, 97}}, {CoordForm::Control, true, {60, 97}, {60, 97}},
      {CoordForm::Stored, false, {-5, 180}, {15, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.form) << " bar " << c.bar << " " << c.slot.x << "," << c.slot.y);
    const ElementSpec s =
        ElementSpec::compose(kFont, c.slot.x, c.slot.y, 120, 35, "CCA", Padding::Zeros);
    const BoundingBox box = s.controlBox(c.form, c.bar);
    EXPECT_EQ(box.origin, c.control);
    EXPECT_EQ(box.size, (Dimension{120, 35}));
    // withControlBox inverts controlBox, so the slot's x and y come back while the font part and
    // the tail stay untouched.
    const ElementSpec back = s.withControlBox(box, c.form, c.bar);
    EXPECT_EQ(back.x(), c.slot.x);
    EXPECT_EQ(back.y(), c.slot.y);
    EXPECT_EQ(back.fontPart(), kFont);
    EXPECT_EQ(back.tail(), "CCA");
  }
}

// A rewrite writes blank-padded numbers even when the original geometry was zero-padded.
TEST(ElementSpec, RewriteIsBlankPaddedAndKeepsHeadAndTail) {
  // A number field at (120, 200), 50 by 50, saved without a bottom bar: 100, 180.
  const ElementSpec s(spec("00001000010005000050", "CLR"));
  const ElementSpec stored = s.withControlBox(BoundingBox{{120, 200}, {50, 50}}, CoordForm::Stored, false);
  EXPECT_EQ(stored.text(), spec("  100  180   50   50", "CLR"));
  // With the bar, y 217 loses both the 20 and the 17 and stores as the same 180.
  EXPECT_EQ(s.withControlBox(BoundingBox{{120, 217}, {50, 50}}, CoordForm::Stored, true).text(), stored.text());
  // x 15 stores as -5.
  EXPECT_EQ(specPart(s.withControlBox(BoundingBox{{15, 30}, {50, 50}}, CoordForm::Stored, false).text(), 52, 5),
            "   -5");
}

// isEmpty holds for empty text and for text made only of blanks.
TEST(ElementSpec, EmptyAndPictureNames) {
  EXPECT_TRUE(ElementSpec("").isEmpty());
  EXPECT_TRUE(ElementSpec(std::string(74, ' ')).isEmpty());
  EXPECT_FALSE(ElementSpec(spec("00050000500005000050", "C")).isEmpty());

  // A picture name longer than 51 characters is cut; characters count, not bytes.
  const std::string longName = std::string(49, 'a') + "\xC3\xA9\xC3\xA9" + "bb.bmp";
  // A picture's name fills the 51-character head in place of a font, and composing cuts it to 51
  // characters, counted as characters, so 49 'a' and two 'é' remain and "bb.bmp" is dropped; the
  // single-letter tail keeps the length at 72.
  const ElementSpec picture = ElementSpec::compose(longName, 40, 40, 50, 50, "O", Padding::Zeros);
  EXPECT_EQ(picture.length(), 72);
  EXPECT_EQ(picture.fileName(), std::string(49, 'a') + "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(picture.alignment(), 'O');
  // A short name comes back without its blank padding.
  EXPECT_EQ(ElementSpec::compose("logo.bmp", 40, 40, 50, 50, "B", Padding::Zeros).fileName(), "logo.bmp");
}

// The font part is two characters of size, three of height, three of weight, one each of italic
// and underline, 32 of face and three blank-padded colour numbers of three characters each.
TEST(FontSpec, ReadsAndWritesTheFiftyOneCharacters) {
  const FontSpec f = FontSpec::parse("10-1340000Arial                           000000000");
  EXPECT_EQ(f.pointSize, 10);
  EXPECT_EQ(f.height, -13);
  EXPECT_EQ(f.weight, 400);
  EXPECT_EQ(f.italic, "0");
  EXPECT_EQ(f.underline, "0");
  EXPECT_EQ(f.face, "Arial");
  EXPECT_EQ(f.colour(), QColor(0, 0, 0));
  // A font part made only of blanks has a blank face.
  EXPECT_TRUE(FontSpec::parse(std::string(51, ' ')).faceBlank());

  FontSpec g;
  g.pointSize = 8;
  g.height = -11;
  g.weight = 700;
  g.italic = "\u00FF";
  g.underline = "0";
  g.face = "Times New Roman";
  g.red = 255;
  g.green = 0;
  g.blue = 12;
  const std::string text = g.text();
  EXPECT_EQ(text, " 8-11700\u00FF0Times New Roman                 255  0 12");
  EXPECT_EQ(FontSpec::parse(text).text(), text);
  EXPECT_EQ(FontSpec::parse(text).colour(), QColor(255, 0, 12));
  EXPECT_EQ(FontSpec::flagByte(FontSpec::parse(text).italic), 255);

  // Heights that do not fit three characters keep the other fields in place.
  g.height = -160;
  // A height of -160 is written as "-99", so the face after it does not move.
  EXPECT_EQ(specPart(g.text(), 3, 3), "-99");
  EXPECT_EQ(FontSpec::parse(g.text()).face, "Times New Roman");

  // The "!" layout: height in 2-5.
  EXPECT_EQ(FontSpec::heightOf("!-1207000Arial"), -120);
  EXPECT_EQ(FontSpec::heightOf("10-1340000Arial"), -13);
}

TEST(FontSpec, FlagReadings) {
  struct Case {
    const char* c;
    int byte;
    bool on;
  } cases[] = {{"0", 0, false}, {"1", '1', true}, {" ", 32, false}, {"\u00FF", 255, true}, {"", 0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(FontSpec::flagByte(c.c), c.byte) << c.c;
    EXPECT_EQ(FontSpec::flagOn(c.c), c.on) << c.c;
  }
}
