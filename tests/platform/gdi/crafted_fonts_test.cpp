// Long lines in fonts whose layout tables are made here from an installed face: whatever the tables
// hold (contextual lookups that apply others, ligatures passed over, contexts after marks, cursive
// attachments, rules that would take long to read, letters that shaping composes with their marks,
// glyphs deleted, ranges out of order), a long line measures and draws as Qt measures and draws it
// whole, and reading the tables stays within its bound.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>

#include <map>
#include <string>
#include <vector>

#include "platform/gdi/fonts.h"
#include "platform/gdi/joining_characters.h"
#include "platform/gdi/long_text.h"
#include "platform/gdi/painter_surface.h"
#include "support/font_tables.h"
#include "support/gui_application.h"
#include "support/whole_line.h"

using namespace platform;
using namespace platform::gdi;
using namespace font_tables;

namespace {

class CraftedFonts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    withGuiApplication();
  }
};

// A font made from the base face with `tables` in place of its own, known to Qt under a family of
// its own: that family, or an empty one when Qt did not take it.
QString registered(const std::map<std::string, QByteArray>& tables) {
  static int made = 0;
  const QString family = QStringLiteral("Crafted Face %1").arg(++made);
  return registerFace(tables, family) ? family : QString();
}

QString repeatedTo(const QString& unit, qsizetype size) {
  QString line;
  while (line.size() < size) line += unit;
  return line;
}

// A size of text on a device, and the size of the image it is drawn in.
struct Device {
  int dpi;
  int height;
  QSize size;
};
const std::vector<Device> kScreenAndPage = {{96, -13, {500, 60}}, {96, -40, {500, 60}}, {600, -100, {1000, 160}}};

// The line measures as Qt measures it whole, and draws, aligned left, centred and right, what Qt
// draws of it, on each device (two sizes on the screen and one on a 600 dpi page, unless told);
// the face's tables are read within the bound.
void expectAsQtShapesTheWholeLine(const QString& family, const QString& line,
                                  const std::vector<Device>& devices = kScreenAndPage) {
  for (const Device& device : devices) {
    LogFont font;
    font.faceName = family;
    font.height = device.height;
    const QFont qfont = toQFont(font);
    ASSERT_EQ(QFontInfo(qfont).family(), family);
    EXPECT_LE(JoiningCharacters::of(qfont).work(), kMostReadingWork);
    for (const int align : {TA_LEFT, TA_CENTER, TA_RIGHT}) {
      SCOPED_TRACE(std::to_string(device.height) + " px at " + std::to_string(device.dpi) + " dpi, alignment " +
                   std::to_string(align));
      whole_line::expectDrawnAsTheWholeLine(font, {device.dpi, device.size}, line, align, 10);
    }
  }
}

// A face made with each case's tables measures and draws its line as Qt shapes it whole.
struct TablesAndLine {
  const char* what;
  std::map<std::string, QByteArray> tables;
  QString line;
};
void expectEachAsQtShapesTheWholeLine(const std::vector<TablesAndLine>& cases) {
  for (const TablesAndLine& c : cases) {
    SCOPED_TRACE(c.what);
    const QString family = registered(c.tables);
    ASSERT_FALSE(family.isEmpty());
    expectAsQtShapesTheWholeLine(family, c.line);
  }
}

}  // namespace

// A lookup that a contextual lookup applies through its lookup records is applied whatever feature
// names it, at any depth: a contextual "x" applying a contextual "x then y" applying x -> W, and a
// contextual "x" applying a pair adjustment "x then y".
TEST_F(CraftedFonts, LookupsThatContextualLookupsApplyShapeTheLine) {
  const int x = glyphOf(u'x'), y = glyphOf(u'y');
  const QString line = repeatedTo(QStringLiteral("xy ax "), 6000);
  const std::map<std::string, QByteArray> cases[] = {
      {{"GSUB", layoutTable({{"calt", {0}}}, {{6, 0, chainedContext({}, {x}, {}, {{0, 1}})},
                                              {6, 0, chainedContext({}, {x}, {y}, {{0, 2}})},
                                              {1, 0, single(x, glyphOf(u'W'))}})}},
      {{"GPOS", layoutTable({{"dist", {0}}}, {{8, 0, chainedContext({}, {x}, {}, {{0, 1}})}, {2, 0, pair(x, y, 2000)}})}},
  };
  for (const auto& tables : cases) {
    SCOPED_TRACE(tables.begin()->first);
    const QString family = registered(tables);
    ASSERT_FALSE(family.isEmpty());
    expectAsQtShapesTheWholeLine(family, line);
  }
}

// In a font without glyph classes, shaping classes the glyph a ligature makes as a ligature, which
// a lookup that passes over ligatures passes over: "x", the ligature "fi", then "y", moved apart.
// After a combining mark, a context's next glyph goes with whatever base the mark is on (bases
// that no precomposed character has with the mark, which shaping would compose).
TEST_F(CraftedFonts, LigaturesPassedOverAndContextsAfterMarksShapeTheLine) {
  const int x = glyphOf(u'x'), y = glyphOf(u'y');
  expectEachAsQtShapesTheWholeLine({
      {"a ligature passed over",
       {{"GSUB", layoutTable({{"liga", {0}}}, {{4, 0, ligature(glyphsOf(u"fi"), glyphOf(u'\uFB01'))}})},
        {"GPOS", layoutTable({{"dist", {0}}}, {{2, 4, pair(x, y, 2000)}})},
        {"GDEF", {}}},
       repeatedTo(QStringLiteral("xfiy "), 6000)},
      {"a context after a mark",
       {{"GSUB", layoutTable({{"calt", {0}}}, {{6, 0, chainedContext({glyphOf(u'\u0301')}, {x}, {}, {{0, 1}})},
                                               {1, 0, single(x, glyphOf(u'W'))}})}},
       repeatedTo(QStringLiteral("=\u0301x q\u0301x "), 6000)},
  });
}

// A font with a 'morx' table beside its GSUB is shaped by it: a line where it joins "x" then "y"
// into "W".
TEST_F(CraftedFonts, AFontWithMorxBesideGsubShapesTheLineByIt) {
  const int x = glyphOf(u'x'), y = glyphOf(u'y');
  const QString family = registered({{"morx", morxLigature(x, y, glyphOf(u'W'))}});
  ASSERT_FALSE(family.isEmpty());
  LogFont font;
  font.faceName = family;
  ASSERT_NE(QFontMetrics(toQFont(font)).horizontalAdvance("xy"), QFontMetrics(toQFont(font)).horizontalAdvance("x") +
                                                                       QFontMetrics(toQFont(font)).horizontalAdvance("y"))
      << "the morx table is not applied";
  expectAsQtShapesTheWholeLine(family, repeatedTo(QStringLiteral("xy ax "), 6000));
}

// A cursive attachment moves a glyph with an entry anchor onto the exit anchor of the glyph before
// it: "x", with an exit anchor, then "y", with an entry anchor, are drawn closer, and no other pair
// of them ("y" then "x", "x" then "x", "y" then "y").
TEST_F(CraftedFonts, ACursiveAttachmentShapesTheLine) {
  const int x = glyphOf(u'x'), y = glyphOf(u'y');
  ASSERT_LT(x, y);
  const QString family = registered({{"GPOS", layoutTable({{"curs", {0}}}, {{3, 0, cursive({x, y}, {y}, {x})}})}});
  ASSERT_FALSE(family.isEmpty());
  LogFont font;
  font.faceName = family;
  const QFontMetricsF metrics(toQFont(font));
  ASSERT_NE(metrics.horizontalAdvance("xy"), metrics.horizontalAdvance("x") + metrics.horizontalAdvance("y"))
      << "the attachment is not applied";
  ASSERT_EQ(metrics.horizontalAdvance("yx"), metrics.horizontalAdvance("y") + metrics.horizontalAdvance("x"));
  expectAsQtShapesTheWholeLine(family, repeatedTo(QStringLiteral("xy yx xx yy axyb "), 6000));
}

// Tables that cost much to read: a class-based context of 1,000 rules of 64 places that twenty
// offsets of one lookup point to, read once, and sixty such contexts, which would take too long to
// read and join every pair.
TEST_F(CraftedFonts, TablesThatCostMuchToReadShapeTheLineWithinTheBound) {
  Glyphs covered;
  for (char16_t c = 0x20; c < 0x7F; ++c) covered.push_back(glyphOf(c));
  std::vector<Bytes> distinct;
  for (int k = 0; k < 60; ++k) distinct.push_back(contextOfClassZero(covered, 1000, 64 - k % 3));
  const std::map<std::string, QByteArray> cases[] = {
      {{"GSUB", layoutTable({{"liga", {0}}}, {{5, 0, contextOfClassZero(covered, 1000, 64), 20}})}},
      {{"GSUB", layoutTableOfExtensions("liga", 7, 5, distinct)}},
  };
  const QString line = repeatedTo(QStringLiteral("Spring raffle, office waffle; "), 6000);
  for (const auto& tables : cases) {
    const QString family = registered(tables);
    ASSERT_FALSE(family.isEmpty());
    expectAsQtShapesTheWholeLine(family, line);
  }
}

// Shaping composes a letter and the combining marks after it into the precomposed letter's glyph
// where the font has it, which lookups then match: "f" made "W" before "\u00EA" (also written
// "e\u0302"), and before "\u1EBF" ("\u00EA\u0301", "e\u0302\u0301"); a character that decomposes
// to another alone, followed by marks, takes that one's glyph: "x" made "W" before ";", then
// U+037E with a mark. Vollkorn's "f" takes another form before "\u00EA".
TEST_F(CraftedFonts, LettersThatShapingComposesShapeTheLine) {
  const int f = glyphOf(u'f'), x = glyphOf(u'x'), wide = glyphOf(u'W');
  expectEachAsQtShapesTheWholeLine({
      {"a letter and a mark",
       {{"GSUB", layoutTable({{"calt", {0}}}, {{6, 0, chainedContext({}, {f}, {glyphOf(u'\u00EA')}, {{0, 1}})},
                                               {1, 0, single(f, wide)}})}},
       repeatedTo(QStringLiteral("fe\u0302 f\u00EA "), 6000)},
      {"a letter and two marks, composed from U+0590 up",
       {{"GSUB", layoutTable({{"calt", {0}}}, {{6, 0, chainedContext({}, {f}, {glyphOf(u'\u1EBF')}, {{0, 1}})},
                                               {1, 0, single(f, wide)}})}},
       repeatedTo(QStringLiteral("fe\u0302\u0301 f\u00EA\u0301 "), 6000)},
      {"a character that decomposes alone",
       {{"GSUB", layoutTable({{"calt", {0}}}, {{6, 0, chainedContext({}, {x}, {glyphOf(u';')}, {{0, 1}})},
                                               {1, 0, single(x, wide)}})}},
       repeatedTo(QStringLiteral("x\u037E\u0301 "), 6000)},
  });
  SCOPED_TRACE("Vollkorn");
  expectAsQtShapesTheWholeLine(QStringLiteral("Vollkorn"), repeatedTo(QStringLiteral("fe\u0302 "), 6000));
}

// A multiple substitution may delete a glyph, and its neighbours then meet: "x" deleted between
// "a" and "b", and "a" made "W" before "b".
TEST_F(CraftedFonts, GlyphsThatSubstitutionsDeleteShapeTheLine) {
  const int a = glyphOf(u'a');
  const QString family = registered(
      {{"GSUB", layoutTable({{"ccmp", {0}}, {"calt", {1}}}, {{2, 0, multiple(glyphOf(u'x'), {})},
                                                             {6, 0, chainedContext({}, {a}, {glyphOf(u'b')}, {{0, 2}})},
                                                             {1, 0, single(a, glyphOf(u'W'))}})}});
  ASSERT_FALSE(family.isEmpty());
  expectAsQtShapesTheWholeLine(family, repeatedTo(QStringLiteral("zaxbz "), 6000));
}

// Shaping looks glyphs up among the ranges of a class definition and the glyphs of a coverage by
// halves, as if they were in ascending order, and misses some when they are not: "b" missed by a
// class definition is of class 0, so that a rule "x" then class 0 makes "x" "W" before it; an "x"
// missed by a coverage starts no match.
TEST_F(CraftedFonts, RangesOutOfOrderShapeTheLineAsShapingSearchesThem) {
  const int x = glyphOf(u'x'), b = glyphOf(u'b'), wide = glyphOf(u'W');
  ASSERT_LT(b, x);
  ASSERT_LT(x, glyphOf(u'z'));
  // Every glyph of a class but "b", whose range comes last, after those of greater glyphs.
  const std::vector<ClassRange> ranges = {{1, b - 1, 3}, {b + 1, x - 1, 3}, {x, x, 1}, {x + 1, 0xFFFF, 3}, {b, b, 2}};
  const QString line = repeatedTo(QStringLiteral("xb "), 6000);
  expectEachAsQtShapesTheWholeLine({
      {"a class definition",
       {{"GSUB", layoutTable({{"calt", {0}}}, {{5, 0, classContext(coverage({x}), ranges, {{1, 0}}, {{0, 1}})},
                                               {1, 0, single(x, wide)}})}},
       line},
      {"a coverage",
       {{"GSUB", layoutTable({{"calt", {0}}}, {{5, 0, classContext(coverageAsGiven({glyphOf(u'z'), x}), {{b, b, 2}, {x, x, 1}},
                                                                   {{1, 2}}, {{0, 1}})},
                                               {1, 0, single(x, wide)}})}},
       line},
  });
}

// A face that joins every pair is measured in whole runs, each alone as Qt shapes it in the line,
// never beside a character of the measure: a 'morx' table that joins "x" then "a" into "W", in a
// line where "bx" ends each run of Latin before a Greek letter.
TEST_F(CraftedFonts, AFaceThatJoinsEveryPairIsMeasuredInWholeRuns) {
  const QString family = registered({{"morx", morxLigature(glyphOf(u'x'), glyphOf(u'a'), glyphOf(u'W'))}});
  ASSERT_FALSE(family.isEmpty());
  ASSERT_TRUE(JoiningCharacters::of(QFont(family)).joinsEverything());
  expectAsQtShapesTheWholeLine(family, repeatedTo(QStringLiteral("bx\u03A9"), 6000));
}

// A piece is measured between letters of its run's script: in a face whose Latin 'locl' makes "."
// a "W", and whose default script has no features, "." in a line of words measures as it does among
// them. The face's discretionary ligatures (which shaping does not apply) join most of the letters
// and digits that fonts draw plainly, and the space joins nothing.
TEST_F(CraftedFonts, APieceIsMeasuredInItsRunsScript) {
  std::vector<Lookup> lookups = {{1, 0, single(glyphOf(u'.'), glyphOf(u'W'))}};
  Feature ligatures{"dlig", {}};
  for (const char16_t* pair : {u"an", u"ox", u"eu", u"sz", u"rv", u"cm", u"00"}) {
    ligatures.lookups.push_back(static_cast<int>(lookups.size()));
    lookups.push_back({4, 0, ligature(glyphsOf(pair), glyphOf(u'Q'))});
  }
  const QString family = registered({{"GSUB", layoutTableOfScripts({{"DFLT", {1}}, {"latn", {0, 1}}}, {{"locl", {0}}, ligatures}, lookups)}});
  ASSERT_FALSE(family.isEmpty());
  LogFont font;
  font.faceName = family;
  const QFontMetricsF metrics(toQFont(font));
  ASSERT_GT(metrics.horizontalAdvance("a.a") - metrics.horizontalAdvance("aa"), metrics.horizontalAdvance(" . ") - metrics.horizontalAdvance("  "))
      << "the Latin 'locl' is not applied";
  expectAsQtShapesTheWholeLine(family, repeatedTo(QStringLiteral("Tickets at the door. Prizes at noon. "), 6000));
}

// A piece is measured between neighbours that join neither of its ends, whether or not they join
// other characters: in a face where every Latin letter makes a ligature with itself (a
// discretionary one, which shaping does not apply), "e" then "a" and "a" then "t" are moved apart,
// so that "a", the first letter tried, may stand neither after a piece that ends with "e" nor before
// one that starts with "t".
TEST_F(CraftedFonts, APieceIsMeasuredBetweenNeighboursThatJoinNeitherOfItsEnds) {
  std::vector<Glyphs> doubled;
  for (char16_t c = 0; c < kJoinableCharacters; ++c) {
    if (QChar::script(c) == QChar::Script_Latin && glyphOf(c) != 0) doubled.push_back({glyphOf(c), glyphOf(c)});
  }
  const int a = glyphOf(u'a');
  const QString family = registered(
      {{"GSUB", layoutTable({{"dlig", {0}}}, {{4, 0, ligatures(doubled, glyphOf(u'W'))}})},
       {"GPOS", layoutTable({{"dist", {0, 1}}}, {{2, 0, pair(glyphOf(u'e'), a, 2000)}, {2, 0, pair(a, glyphOf(u't'), 2000)}})}});
  ASSERT_FALSE(family.isEmpty());
  const JoiningCharacters joins = JoiningCharacters::of(QFont(family));
  for (char16_t c = 0; c < kJoinableCharacters; ++c) {
    if (QChar::script(c) == QChar::Script_Latin && glyphOf(c) != 0) {
      ASSERT_FALSE(joins.alone(c)) << static_cast<int>(c);
    }
  }
  expectAsQtShapesTheWholeLine(family, repeatedTo(QStringLiteral("the tea at eat, ten tents; "), 6000));
}

// Where the face has no neighbour to measure pieces of a script between, each run of the script is
// measured whole. A run of spaces and punctuation after a tab has no script of its own: in the line
// Qt shapes it in the script of the letters before the tab, and so it is measured. In a face whose
// Latin 'locl' makes "!" a "W" and whose every character joins every other (a context of three
// places of any glyph after "H"): "Hi", a tab, then "! " 2,998 times.
TEST_F(CraftedFonts, ARunOfNoScriptAfterATabMeasuresInTheScriptBeforeIt) {
  const QString family = registered({{"GSUB", layoutTableOfScripts({{"DFLT", {0}}, {"latn", {0, 1}}}, {{"calt", {0}}, {"locl", {1}}},
                                                                   {{5, 0, contextOfClassZero({glyphOf(u'H')}, 1, 3)},
                                                                    {1, 0, single(glyphOf(u'!'), glyphOf(u'W'))}})}});
  ASSERT_FALSE(family.isEmpty());
  LogFont font;
  font.faceName = family;
  const QFontMetricsF metrics(toQFont(font));
  ASSERT_NE(metrics.horizontalAdvance("a!") - metrics.horizontalAdvance("a"), metrics.horizontalAdvance("!"))
      << "the Latin 'locl' is not applied";
  const JoiningCharacters joins = JoiningCharacters::of(toQFont(font));
  for (const char16_t* pair : {u"ab", u"!!", u" a"}) ASSERT_TRUE(joins.joined(pair[0], pair[1]));
  const QString line = QStringLiteral("Hi\t") + QStringLiteral("! ").repeated(2998);
  for (const Device& device : kScreenAndPage) {
    SCOPED_TRACE(std::to_string(device.height) + " px at " + std::to_string(device.dpi) + " dpi");
    font.height = device.height;
    ImageSurface s(QSize(10, 10), Qt::white, device.dpi);
    s.setFont(font);
    const QImage image = s.image();
    EXPECT_EQ(s.textExtent(line).width(), QFontMetrics(toQFont(font), &image).horizontalAdvance(line));
  }
}

// Qt shapes the characters that another face draws for the font apart from those the font draws:
// a character the face lacks joins none of its neighbours then, unless none of the fallback faces
// draws it either, and it is shaped in the face, with the glyph of none. In a face that lacks
// U+0192 (which DejaVu Sans draws) and U+0378 (which no face draws), and whose "a" becomes "W"
// where the glyph of none then "b" follow it: "a", "b" and those two between them, and U+0192
// followed by a mark. Between letters that join nothing, U+0192 leaves pieces of one character,
// of which nothing is kept, where U+0378 joins its neighbours into pieces that are kept.
TEST_F(CraftedFonts, ACharacterAnotherFaceDrawsJoinsNoneOfItsNeighbours) {
  const int a = glyphOf(u'a'), b = glyphOf(u'b');
  ASSERT_LT(a, b);
  const QString family = registered(
      {{"GSUB", layoutTable({{"calt", {0}}}, {{5, 0, classContext(coverage({a}), {{0, 0, 3}, {a, a, 1}, {b, b, 2}}, {{1, 3, 2}}, {{0, 1}})},
                                              {1, 0, single(a, glyphOf(u'W'))}})},
       {"cmap", cmapWithout(u"\u0192")}});
  ASSERT_FALSE(family.isEmpty());
  LogFont font;
  font.faceName = family;
  const QFontMetricsF metrics(toQFont(font));
  auto joinedMinusParts = [&](const QString& middle) {
    return metrics.horizontalAdvance("a" + middle + "b") - metrics.horizontalAdvance("a") - metrics.horizontalAdvance(middle) -
           metrics.horizontalAdvance("b");
  };
  ASSERT_EQ(joinedMinusParts(QStringLiteral("\u0192")), 0) << "U+0192 is not drawn by another face";
  ASSERT_NE(joinedMinusParts(QStringLiteral("\u0378")), 0) << "the context is not applied across U+0378";
  expectAsQtShapesTheWholeLine(family, repeatedTo(QStringLiteral("a\u0192b a\u0378b b\u0192a a\u0192\u0301b ab. "), 6000));

  auto keptOfALine = [&](QChar lacked, int height) {
    font.height = height;
    const QFont qfont = toQFont(font);
    const QString line = repeatedTo(QStringLiteral("x%1y ").arg(lacked), 6000);
    EXPECT_EQ(textAdvance(QFontMetrics(qfont), qfont, nullptr, line), QFontMetrics(qfont).horizontalAdvance(line));
    return keptPieceBytes(qfont, nullptr);
  };
  const JoiningCharacters joins = JoiningCharacters::of(toQFont(font));
  ASSERT_TRUE(joins.alone(u'x') && joins.alone(u'y') && joins.alone(u' '));
  EXPECT_LT(keptOfALine(QChar(0x0192), -14), keptOfALine(QChar(0x0378), -15));
}
