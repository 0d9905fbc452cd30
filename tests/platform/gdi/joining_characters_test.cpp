// Which neighbouring characters a font's shaping may join, read from its tables: small GSUB, GPOS
// and GDEF tables made here with one lookup of each kind, and real fonts' tables damaged.

#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QRawFont>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/joining_characters.h"
#include "support/font_tables.h"
#include "support/gui_application.h"

using platform::gdi::JoiningCharacters;
using platform::gdi::kJoinableCharacters;

namespace {

using namespace font_tables;

// In these tables a character's glyph is its code, so that rules are written in characters.
Glyphs g(const std::u16string& characters) { return Glyphs(characters.begin(), characters.end()); }

// Every character's glyph is its code, but for those of `missing`.
std::vector<quint32> glyphs(const std::u16string& missing = u"") {
  std::vector<quint32> g;
  for (const char16_t c : JoiningCharacters::charactersWithGlyphs()) g.push_back(missing.find(c) == std::u16string::npos ? c : 0);
  return g;
}

JoiningCharacters joinsOf(const std::map<std::string, QByteArray>& tables, const std::u16string& missing = u"") {
  return JoiningCharacters(
      [&](const char* name) {
        const auto found = tables.find(name);
        return found == tables.end() ? QByteArray() : found->second;
      },
      glyphs(missing));
}

// The characters of each pair of `joined` are joined, those of each pair of `apart` are not.
void expectPairs(const JoiningCharacters& joins, const std::vector<std::u16string>& joined,
                 const std::vector<std::u16string>& apart) {
  for (const std::u16string& p : joined) EXPECT_TRUE(joins.joined(p[0], p[1])) << QString::fromStdU16String(p).toStdString();
  for (const std::u16string& p : apart) EXPECT_FALSE(joins.joined(p[0], p[1])) << QString::fromStdU16String(p).toStdString();
}

}  // namespace

// Each kind of lookup joins the neighbours a match of it may hold, and only when shaping may apply
// it: a ligature's components pairwise (of discretionary ligatures too); the neighbouring places of
// a contextual rule, not one of a feature shaping leaves off; what a glyph made by a substitution
// comes from; what a letter followed by marks may be composed into, or a character decomposed to; a
// pair adjustment outside kerning, which is off; a cursive attachment, a glyph with an exit anchor
// and one with an entry anchor after it; a lookup behind an extension; the classes of a class
// definition as shaping finds them. A character a ligature may pass over as a mark joins both
// neighbours, as do controls, characters the font has no glyph for and those whose glyphs may be
// deleted; combining marks are attached, other characters alone.
TEST(JoiningCharacters, EachLookupJoinsWhatItsMatchesHold) {
  struct Case {
    const char* what;
    std::map<std::string, QByteArray> tables;
    std::vector<std::u16string> joined, apart;  // pairs
    std::u16string missing = u"q";              // characters without a glyph
  } cases[] = {
      {"no tables", {}, {}, {u"ab", u"ff", u"fi", u"xy"}},
      {"a ligature",
       {{"GSUB", layoutTable({{"liga", {0}}}, {{4, 0, ligature(g(u"ffi"), 1500)}})}},
       {u"ff", u"fi"},
       {u"if", u"fl", u"af"}},
      {"a discretionary ligature",
       {{"GSUB", layoutTable({{"dlig", {0}}}, {{4, 0, ligature(g(u"st"), 1500)}})}},
       {u"st"},
       {u"ts"}},
      {"a contextual rule",
       {{"GSUB", layoutTable({{"calt", {0}}}, {{6, 0, chainedContext(g(u"xw"), g(u"y"), g(u"z"))}})}},
       {u"wx", u"xy", u"yz"},
       {u"xw", u"wy", u"xz", u"yx", u"zy"}},
      {"a contextual rule of a feature left off",
       {{"GSUB", layoutTable({{"smcp", {0}}}, {{6, 0, chainedContext(g(u"x"), g(u"y"), g(u"z"))}})}},
       {},
       {u"xy", u"yz"}},
      {"a ligature of a glyph a substitution makes",
       {{"GSUB", layoutTable({{"ccmp", {0}}, {"liga", {1}}},
                             {{1, 0, single(u'a', 1500)}, {4, 0, ligature({1500, u'b'}, 1501)}})}},
       {u"ab"},
       {u"ba", u"bb"}},
      {"a ligature behind an extension",
       {{"GSUB", layoutTable({{"liga", {0}}}, {{7, 0, extension(4, ligature(g(u"gh"), 1500))}})}},
       {u"gh"},
       {u"hg"}},
      {"a kerning pair", {{"GPOS", layoutTable({{"kern", {0}}}, {{2, 0, pair(u'T', u'o')}})}}, {}, {u"To"}},
      {"a pair adjustment outside kerning",
       {{"GPOS", layoutTable({{"dist", {0}}}, {{2, 0, pair(u'T', u'o')}})}},
       {u"To"},
       {u"oT"}},
      {"a cursive attachment: an exit anchor, then an entry anchor",
       {{"GPOS", layoutTable({{"curs", {0}}}, {{3, 0, cursive(g(u"klmn"), g(u"km"), g(u"kl"))}})}},
       {u"kk", u"km", u"lk", u"lm"},
       {u"kl", u"mk", u"ml", u"ll", u"mm", u"kn", u"nk", u"nn"}},
      {"a ligature that passes over marks",
       {{"GSUB", layoutTable({{"liga", {0}}}, {{4, 8, ligature(g(u"ki"), 1500)}})}, {"GDEF", gdefWithMarks(g(u"^"))}},
       {u"ki", u"a^", u"^a"},
       {u"ab"}},
      {"lookups that contextual lookups apply, at any depth",
       {{"GSUB", layoutTable({{"calt", {0}}}, {{6, 0, chainedContext({}, g(u"x"), {}, {{0, 1}})},
                                               {6, 0, chainedContext({}, g(u"x"), g(u"y"), {{0, 2}})},
                                               {1, 0, single(u'x', u'W')}})}},
       {u"xy"},
       {u"yx", u"ax"}},
      {"a pair adjustment a contextual lookup applies",
       {{"GPOS", layoutTable({{"dist", {0}}}, {{8, 0, chainedContext({}, g(u"x"), {}, {{0, 1}})}, {2, 0, pair(u'x', u'y')}})}},
       {u"xy"},
       {u"yx"}},
      {"lookups that only a contextual lookup of a feature left off applies",
       {{"GSUB", layoutTable({{"smcp", {0}}}, {{6, 0, chainedContext({}, g(u"x"), {}, {{0, 1}})},
                                               {6, 0, chainedContext({}, g(u"x"), g(u"y"))}})}},
       {},
       {u"xy"}},
      {"a context after a combining mark, which goes with any base",
       {{"GSUB", layoutTable({{"calt", {0}}}, {{6, 0, chainedContext(g(u"\u0301"), g(u"x"), {})}})}},
       {u"ax", u"bx"},
       {u"xa", u"ab"}},
      {"a lookup that passes over ligatures, in a font without glyph classes",
       {{"GSUB", layoutTable({{"liga", {0}}, {"calt", {1}}},
                             {{4, 0, ligature(g(u"fi"), 1500)}, {6, 4, chainedContext({}, g(u"x"), g(u"y"))}})}},
       {u"xf", u"iy", u"af", u"ia", u"xy"},
       {u"ab", u"yx"}},
      {"a lookup that passes over ligatures, in a font whose glyph classes make no ligature",
       {{"GSUB", layoutTable({{"liga", {0}}, {"calt", {1}}},
                             {{4, 0, ligature(g(u"fi"), 1500)}, {6, 4, chainedContext({}, g(u"x"), g(u"y"))}})},
        {"GDEF", gdefWithMarks({})}},
       {u"fi", u"xy"},
       {u"xf", u"af", u"iy"}},
      {"a context of a letter with a mark, which shaping composes",
       {{"GSUB", layoutTable({{"calt", {0}}}, {{6, 0, chainedContext(g(u"f"), g(u"\u00EA"), {})}})}},
       {u"fe", u"f\u00EA"},
       {u"fa", u"ef", u"\u00EAf"}},
      {"a context of a letter with two marks, from U+0590 up",
       {{"GSUB", layoutTable({{"calt", {0}}}, {{6, 0, chainedContext(g(u"f"), g(u"\u1EBF"), {})}})}},
       {u"fe", u"f\u00EA"},
       {u"fa", u"ef"}},
      {"a context of a letter, into which a precomposed one followed by marks composes again",
       {{"GSUB", layoutTable({{"calt", {0}}}, {{6, 0, chainedContext(g(u"f"), g(u"U"), {})}})}},
       {u"fU"},
       {u"f\u01D5", u"f\u00D9"}},
      {"the same in a font without the letter a precomposed one decomposes through",
       {{"GSUB", layoutTable({{"calt", {0}}}, {{6, 0, chainedContext(g(u"f"), g(u"U"), {})}})}},
       {u"fU", u"f\u01D5"},
       {u"f\u00D9"},
       u"q\u00DC"},
      {"contexts of characters that others decompose to alone",
       {{"GSUB", layoutTable({{"calt", {0, 1}}}, {{6, 0, chainedContext(g(u"x"), g(u";"), {})},
                                               {6, 0, chainedContext(g(u"x"), g(u"\u00B7"), {})}})}},
       {u"x;", u"x\u037E", u"x\u00B7", u"x\u0387"},
       {u"x:", u";x"}},
      {"a context of a character that only decomposes, which composing never gives",
       {{"GSUB", layoutTable({{"calt", {0}}}, {{6, 0, chainedContext(g(u"x"), g(u"\u037E"), {})}})}},
       {u"x\u037E"},
       {u"x;"}},
      {"a glyph a substitution deletes, between a context's places",
       {{"GSUB", layoutTable({{"ccmp", {0}}, {"calt", {1}}},
                             {{2, 0, multiple(u'x', {})}, {6, 0, chainedContext(g(u"a"), g(u"b"), {})}})}},
       {u"ax", u"xb", u"zx", u"xz", u"ab"},
       {u"za", u"bz", u"ba"}},
      {"a glyph a substitution of a feature left off deletes",
       {{"GSUB", layoutTable({{"smcp", {0}}}, {{2, 0, multiple(u'x', {})}})}},
       {},
       {u"ax", u"xb"}},
      {"a class definition out of order, which shaping searches by halves",
       {{"GSUB", layoutTable({{"calt", {0}}}, {{5, 0, classContext(coverage(g(u"%")), {{u'%', u'%', 1}, {u'#', u'#', 2}}, {{1, 0}})}})}},
       {u"%#", u"%a"},
       {u"%%", u"#%"}},
      {"the same class definition in order",
       {{"GSUB", layoutTable({{"calt", {0}}}, {{5, 0, classContext(coverage(g(u"%")), {{u'#', u'#', 2}, {u'%', u'%', 1}}, {{1, 0}})}})}},
       {u"%a"},
       {u"%#", u"%%", u"#%"}},
      {"controls, characters without a glyph, combining marks",
       {},
       {u"a\r", u"\ra", u"aq", u"qa", u"a\u0301", u"a\u00AD"},
       {u"\u0301a", u"ab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const JoiningCharacters joins = joinsOf(c.tables, c.missing);
    EXPECT_FALSE(joins.joinsEverything());
    expectPairs(joins, c.joined, c.apart);
  }
  EXPECT_TRUE(joinsOf({}).attached(u'\u0301'));
  EXPECT_TRUE(joinsOf({}).alone(u'a'));
}

// A font whose tables cannot be read whole, that is shaped by other tables than these, or that
// picks alternates at random joins every pair.
TEST(JoiningCharacters, WhatCannotBeToldJoinsEverything) {
  QByteArray beyond = layoutTable({{"liga", {0}}}, {{4, 0, ligature(g(u"ffi"), 1500)}});
  beyond[beyond.size() - 4] = '\x7F';  // the last coverage's glyph count: far past the table's end
  const std::map<std::string, QByteArray> cases[] = {
      {{"GSUB", beyond}},
      {{"GSUB", layoutTable({{"liga", {0}}}, {{4, 0, ligature(g(u"ffi"), 1500)}}).left(40)}},
      {{"Silf", "graphite"}},
      {{"morx", "apple"}},
      {{"GSUB", layoutTable({{"liga", {0}}}, {{4, 0, ligature(g(u"ffi"), 1500)}})}, {"morx", "apple"}},
      {{"GSUB", layoutTable({{"liga", {0}}}, {{4, 0, ligature(g(u"ffi"), 1500)}})}, {"mort", "apple"}},
      {{"GSUB", layoutTable({{"rand", {0}}}, {{3, 0, Bytes().u16(1).u16(6).u16(0).add(coverage(g(u"a")))}})}},
  };
  for (const auto& tables : cases) {
    SCOPED_TRACE(tables.rbegin()->first);
    const JoiningCharacters joins = joinsOf(tables);
    EXPECT_TRUE(joins.joinsEverything());
    EXPECT_TRUE(joins.joined(u'a', u'b'));
  }
}

// The tables of installed fonts, cut short or with bytes changed here and there, are read within
// their bounds (the sanitizers watch) and in bounded time.
TEST(JoiningCharacters, DamagedTablesAreReadWithinTheirBounds) {
  withGuiApplication();  // installed fonts are read through Qt's font database
  std::uint32_t state = 88172645u;
  auto next = [&state] {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return state;
  };
  for (const char* face : {"DejaVu Sans", "Liberation Sans", "Nimbus Sans [UKWN]"}) {
    QFont font(face);
    font.setPixelSize(13);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid()) << face;
    std::map<std::string, QByteArray> intact;
    for (const char* name : {"GSUB", "GPOS", "GDEF"}) intact[name] = raw.fontTable(name);
    std::vector<QChar> characters;
    for (char16_t c = 0; c < kJoinableCharacters; ++c) characters.emplace_back(c);
    std::vector<quint32> glyphs(kJoinableCharacters);
    int count = static_cast<int>(glyphs.size());
    ASSERT_TRUE(raw.glyphIndexesForChars(characters.data(), count, glyphs.data(), &count));
    for (int trial = 0; trial < 60; ++trial) {
      std::map<std::string, QByteArray> tables = intact;
      QByteArray& table = tables[trial % 3 == 0 ? "GSUB" : trial % 3 == 1 ? "GPOS" : "GDEF"];
      if (table.isEmpty()) continue;
      if (trial % 2 == 0) {
        table.truncate(static_cast<qsizetype>(next() % static_cast<quint32>(table.size())));
      } else {
        for (int k = 0; k < 8; ++k) {
          table[static_cast<qsizetype>(next() % static_cast<quint32>(table.size()))] = static_cast<char>(next());
        }
      }
      const JoiningCharacters joins([&](const char* name) { return tables.count(name) ? tables[name] : QByteArray(); },
                                    glyphs);
      EXPECT_TRUE(joins.joined(u'a', u'\u0301'));  // a combining mark goes with its base whatever the tables hold
    }
  }
}

// Characters from U+0590 up, which no long text holds, are not told apart: asked about, they join
// both neighbours.
TEST(JoiningCharacters, CharactersFromU0590UpJoinBothNeighbours) {
  const JoiningCharacters joins = joinsOf({{"GSUB", layoutTable({{"liga", {0}}}, {{4, 0, ligature(g(u"fi"), 1500)}})}});
  for (const char16_t c : {char16_t{0x0590}, char16_t{0x05D0}, char16_t{0x2026}, char16_t{0xFFFF}}) {
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_TRUE(joins.joined(u'a', c));
    EXPECT_TRUE(joins.joined(c, u'a'));
    EXPECT_TRUE(joins.joined(c, c));
    EXPECT_FALSE(joins.alone(c));
    EXPECT_FALSE(joins.attached(c));
  }
  EXPECT_TRUE(joins.alone(u'a'));
}

// Reading a font's tables costs the work it really does: a subtable that many lookups or offsets
// point to is read once, a rule met again costs little, and tables that would take more than the
// bound join every pair once it is reached. Installed faces read well within it (Charis SIL, the
// costliest, in about a ninth of it), and join every pair only when they are shaped by other tables
// (Graphite).
TEST(JoiningCharacters, ReadingCostsTheWorkReallyDoneUpToABound) {
  std::vector<int> covered;
  for (int c = 0x20; c < 0x7F; ++c) covered.push_back(c);
  auto classZero = [&](int copies) {
    return joinsOf({{"GSUB", layoutTable({{"liga", {0}}}, {{5, 0, contextOfClassZero(covered, 1000, 64), copies}})}});
  };
  const JoiningCharacters once = classZero(1), shared = classZero(20);
  EXPECT_FALSE(once.joinsEverything());
  EXPECT_LT(once.work(), platform::gdi::kMostReadingWork / 2);
  EXPECT_LT(shared.work(), once.work() + 100);
  for (char16_t a = 0; a < kJoinableCharacters; ++a) {
    for (const char16_t b : {u'a', u'x', u'\u00E9', u'\u0416'}) ASSERT_EQ(shared.joined(a, b), once.joined(a, b)) << static_cast<int>(a) << " " << static_cast<int>(b);
  }

  std::vector<Bytes> distinct;
  for (int k = 0; k < 60; ++k) {
    covered.push_back(0x100 + k);
    distinct.push_back(contextOfClassZero(covered, 1000, 64));
  }
  const JoiningCharacters tooMuch = joinsOf({{"GSUB", layoutTableOfExtensions("liga", 7, 5, distinct)}});
  EXPECT_TRUE(tooMuch.joinsEverything());
  EXPECT_LT(tooMuch.work(), platform::gdi::kMostReadingWork + 10'000);

  withGuiApplication();  // installed fonts are read through Qt's font database
  for (const QString& family : QFontDatabase::families()) {
    if (!QFontDatabase::isSmoothlyScalable(family) || QFontDatabase::isPrivateFamily(family)) continue;
    for (const bool plain : {true, false}) {
      QFont font(family);
      font.setPixelSize(13);
      font.setBold(!plain);
      font.setItalic(!plain);
      const JoiningCharacters joins = JoiningCharacters::of(font);
      const QRawFont raw = QRawFont::fromFont(font);
      const bool otherTables = !raw.fontTable("Silf").isEmpty() || !raw.fontTable("morx").isEmpty();
      EXPECT_EQ(joins.joinsEverything(), otherTables) << family.toStdString();
      EXPECT_LT(joins.work(), platform::gdi::kMostReadingWork / 5) << family.toStdString();
    }
  }
}

// Tables whose reading does much more than their size suggests: 16,000 extension subtables met
// again in each of 63 rounds of following substitutions, and 56,000 glyphs reached in no order that
// a pair set and a coverage list. They read within the bound, the first well within it as the subtables
// are found once, not in every round, and join what they hold.
TEST(JoiningCharacters, CostlyTablesReadWithinTheBound) {
  using platform::gdi::kMostReadingWork;
  struct Case {
    const char* what;
    std::map<std::string, QByteArray> tables;
    qint64 mostWork;
    std::vector<std::u16string> joined, apart;  // pairs
  } cases[] = {
      {"16,000 extension subtables met again",
       {{"GSUB", tableOfExtensionsMetAgain(u'a', u'z')}},
       kMostReadingWork / 10,
       {u"az"},
       {u"za", u"ab"}},
      {"56,000 glyphs in no order",
       tablesOfManyGlyphsInNoOrder(u'a', u'b', u'x'),
       kMostReadingWork,
       {u"xa", u"xb", u"ab", u"ba", u"aa"},
       {u"ax", u"bx", u"xx", u"xy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const JoiningCharacters joins = joinsOf(c.tables);
    EXPECT_FALSE(joins.joinsEverything());
    EXPECT_LT(joins.work(), c.mostWork);
    expectPairs(joins, c.joined, c.apart);
  }
}

// A face met again at another size, or on a device of another resolution, is known again without
// its tables being read again; faces made from one face with other layout tables (and names of
// their own) are read each; and what is kept of a face does not grow with its tables' bytes (a
// GSUB followed by 8 MB that nothing reads). Knowing a face again copies its 'head' alone, and so
// does the first reading of a face besides its layout tables: faces whose 'OS/2' or 'hhea' is
// followed by 8 MB read as much as the face without, one whose 'head' is, that table once more.
TEST(JoiningCharacters, AFaceIsKnownAgainWithoutItsTables) {
  withGuiApplication();
  auto ligatureOf = [](const std::u16string& components) {
    return layoutTable({{"liga", {0}}}, {{4, 0, ligature(glyphsOf(components), glyphOf(u'W'))}});
  };
  const QByteArray fi = ligatureOf(u"fi");
  const QByteArray padding(8 << 20, '\0');
  ASSERT_TRUE(registerFace({{"GSUB", fi}}, QStringLiteral("Known Again")));
  ASSERT_TRUE(registerFace({{"GSUB", fi + padding}}, QStringLiteral("Known Again Padded")));
  ASSERT_TRUE(registerFace({{"GSUB", ligatureOf(u"st")}}, QStringLiteral("Known Again Other")));
  // Each table padded, and the bytes of it that knowing the face again may copy.
  const struct {
    const char* tag;
    qint64 copied;
  } longTables[] = {{"OS/2", 0}, {"hhea", 0}, {"head", baseTable("head").size() + padding.size()}};
  for (const auto& table : longTables) {
    ASSERT_TRUE(registerFace({{"GSUB", fi}, {table.tag, baseTable(table.tag) + padding}},
                             QStringLiteral("Known Again Long %1").arg(table.tag)));
  }
  // Faces and what is kept of them are the thread's own: a thread of its own starts with none.
  std::thread([&] {
    QImage printer(10, 10, QImage::Format_RGB32);
    printer.setDotsPerMeterX(23622);  // 600 dpi
    printer.setDotsPerMeterY(23622);
    auto joinsOf = [](const char* family, int points, const QPaintDevice* device = nullptr) {
      QFont font{QString::fromLatin1(family)};
      font.setPointSize(points);
      return JoiningCharacters::of(device ? QFont(font, device) : font);
    };
    ASSERT_EQ(JoiningCharacters::facesRead(), 0);
    struct Step {
      const char* family;
      int points;
      bool onPrinter;
      qint64 facesRead;
      std::u16string joined, apart;
    } steps[] = {
        {"Known Again", 10, false, 1, u"fi", u"ifst"},
        {"Known Again", 11, false, 1, u"fi", u"ifst"},
        {"Known Again", 10, true, 1, u"fi", u"ifst"},
        {"Known Again Padded", 10, false, 2, u"fi", u"ifst"},
        {"Known Again Padded", 13, true, 2, u"fi", u"ifst"},
        {"Known Again Other", 10, false, 3, u"st", u"fits"},
        {"Known Again", 14, false, 3, u"fi", u"ifst"},
    };
    std::size_t keptBefore = 0;
    qint64 firstReading = 0;  // the bytes of tables the first step read
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(step.family) + " " + std::to_string(step.points) + (step.onPrinter ? " on the printer" : ""));
      const qint64 bytesBefore = JoiningCharacters::tableBytesRead();
      const JoiningCharacters joins = joinsOf(step.family, step.points, step.onPrinter ? &printer : nullptr);
      if (&step == &steps[0]) firstReading = JoiningCharacters::tableBytesRead() - bytesBefore;
      EXPECT_EQ(JoiningCharacters::facesRead(), step.facesRead);
      for (std::size_t i = 0; i + 1 < step.joined.size(); i += 2) EXPECT_TRUE(joins.joined(step.joined[i], step.joined[i + 1]));
      for (std::size_t i = 0; i + 1 < step.apart.size(); i += 2) EXPECT_FALSE(joins.joined(step.apart[i], step.apart[i + 1]));
      if (step.facesRead == 1) keptBefore = JoiningCharacters::keptBytes();
    }
    // Three faces kept, the padded one as small as the others.
    EXPECT_LT(JoiningCharacters::keptBytes(), 4 * keptBefore);
    EXPECT_LT(JoiningCharacters::keptBytes(), std::size_t{1} << 20);

    auto bytesRead = [&](const QString& family, int points) {
      const qint64 before = JoiningCharacters::tableBytesRead();
      joinsOf(family.toLatin1().constData(), points);
      return JoiningCharacters::tableBytesRead() - before;
    };
    const qint64 again = bytesRead(QStringLiteral("Known Again"), 20);
    EXPECT_GT(again, 0);
    EXPECT_LT(again, 1024);
    EXPECT_EQ(bytesRead(QStringLiteral("Known Again Padded"), 20), again);
    for (const auto& table : longTables) {
      SCOPED_TRACE(table.tag);
      const QString family = QStringLiteral("Known Again Long %1").arg(table.tag);
      const qint64 facesBefore = JoiningCharacters::facesRead();
      EXPECT_LT(bytesRead(family, 10), firstReading + table.copied + 1024);
      EXPECT_EQ(JoiningCharacters::facesRead(), facesBefore + 1);
      EXPECT_LT(bytesRead(family, 11), table.copied + 1024);
    }
  }).join();
}
