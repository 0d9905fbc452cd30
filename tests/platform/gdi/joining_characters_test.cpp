// Which neighbouring characters a font's shaping may join, read from its tables: small GSUB, GPOS
// and GDEF tables made here with one lookup of each kind, and real fonts' tables damaged.

#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>
#include <QRawFont>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/gdi/joining_characters.h"

using platform::gdi::JoiningCharacters;
using platform::gdi::kJoinableCharacters;

namespace {

// Big-endian bytes of a table or a part of one.
struct Bytes {
  QByteArray data;
  Bytes& u16(int value) {
    data.append(static_cast<char>((value >> 8) & 0xFF)).append(static_cast<char>(value & 0xFF));
    return *this;
  }
  Bytes& u32(quint32 value) { return u16(static_cast<int>(value >> 16)).u16(static_cast<int>(value & 0xFFFF)); }
  Bytes& tag(const char* name) {
    data.append(name, 4);
    return *this;
  }
  Bytes& add(const Bytes& part) {
    data.append(part.data);
    return *this;
  }
  int size() const { return static_cast<int>(data.size()); }
};

// In these tables a character's glyph is its code, so that rules are written in characters.
Bytes coverage(const std::u16string& glyphs) {
  Bytes b;
  b.u16(1).u16(static_cast<int>(glyphs.size()));
  for (const char16_t g : glyphs) b.u16(g);
  return b;
}

// A ligature of `components` (GSUB 4).
Bytes ligature(const std::u16string& components, int glyph) {
  Bytes lig;
  lig.u16(glyph).u16(static_cast<int>(components.size()));
  for (std::size_t i = 1; i < components.size(); ++i) lig.u16(components[i]);
  Bytes set;
  set.u16(1).u16(4).add(lig);
  Bytes b;
  const int header = 8;
  b.u16(1).u16(header + set.size()).u16(1).u16(header).add(set).add(coverage(components.substr(0, 1)));
  return b;
}

// A chained context (GSUB 6, GPOS 8, format 3) of one glyph at each place: `backtrack` nearest
// first, as stored.
Bytes chainedContext(const std::u16string& backtrack, const std::u16string& input, const std::u16string& lookahead) {
  const int header = 2 + 3 * 2 + 2 * static_cast<int>(backtrack.size() + input.size() + lookahead.size()) + 2;
  Bytes b, coverages;
  b.u16(3);
  for (const std::u16string* places : {&backtrack, &input, &lookahead}) {
    b.u16(static_cast<int>(places->size()));
    for (const char16_t g : *places) {
      b.u16(header + coverages.size());
      coverages.add(coverage(std::u16string(1, g)));
    }
  }
  return b.u16(0).add(coverages);
}

// `from` becomes `to` (GSUB 1, format 2).
Bytes single(char16_t from, int to) {
  return Bytes().u16(2).u16(8).u16(1).u16(to).add(coverage(std::u16string(1, from)));
}

// `first` then `second` moved apart (GPOS 2, format 1, an advance).
Bytes pair(char16_t first, char16_t second) {
  Bytes set;
  set.u16(1).u16(second).u16(-50 & 0xFFFF);
  Bytes b;
  b.u16(1).u16(12 + set.size()).u16(4).u16(0).u16(1).u16(12);
  return b.add(set).add(coverage(std::u16string(1, first)));
}

// A subtable of `type` behind an extension subtable (GSUB 7).
Bytes extension(int type, const Bytes& subtable) { return Bytes().u16(1).u16(type).u32(8).add(subtable); }

struct Lookup {
  int type;
  int flags;
  Bytes subtable;
};
struct Feature {
  const char* tag;
  std::vector<int> lookups;
};

// A GSUB or GPOS table: one script whose default language system has every feature.
QByteArray layoutTable(const std::vector<Feature>& features, const std::vector<Lookup>& lookups) {
  Bytes language;
  language.u16(0).u16(0xFFFF).u16(static_cast<int>(features.size()));
  for (std::size_t i = 0; i < features.size(); ++i) language.u16(static_cast<int>(i));
  Bytes scripts;
  scripts.u16(1).tag("DFLT").u16(8).u16(4).u16(0).add(language);

  Bytes featureList, featureTables;
  const int featureHeader = 2 + 6 * static_cast<int>(features.size());
  featureList.u16(static_cast<int>(features.size()));
  for (const Feature& f : features) {
    featureList.tag(f.tag).u16(featureHeader + featureTables.size());
    featureTables.u16(0).u16(static_cast<int>(f.lookups.size()));
    for (const int l : f.lookups) featureTables.u16(l);
  }
  featureList.add(featureTables);

  Bytes lookupList, lookupTables;
  const int lookupHeader = 2 + 2 * static_cast<int>(lookups.size());
  lookupList.u16(static_cast<int>(lookups.size()));
  for (const Lookup& l : lookups) {
    lookupList.u16(lookupHeader + lookupTables.size());
    lookupTables.u16(l.type).u16(l.flags).u16(1).u16(8).add(l.subtable);
  }
  lookupList.add(lookupTables);

  Bytes table;
  table.u16(1).u16(0).u16(10).u16(10 + scripts.size()).u16(10 + scripts.size() + featureList.size());
  return table.add(scripts).add(featureList).add(lookupList).data;
}

// A GDEF table classing `marks` as marks and every other glyph below U+0590 as a base.
QByteArray gdefWithMarks(const std::u16string& marks) {
  Bytes classes;
  classes.u16(1).u16(0).u16(kJoinableCharacters);
  for (char16_t g = 0; g < kJoinableCharacters; ++g) classes.u16(marks.find(g) == std::u16string::npos ? 1 : 3);
  return Bytes().u16(1).u16(0).u16(12).u16(0).u16(0).u16(0).add(classes).data;
}

// Every character's glyph is its code, but for those of `missing`.
std::vector<quint32> glyphs(const std::u16string& missing = u"") {
  std::vector<quint32> g(kJoinableCharacters);
  for (char16_t c = 0; c < kJoinableCharacters; ++c) g[c] = missing.find(c) == std::u16string::npos ? c : 0;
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

}  // namespace

// Each kind of lookup joins the neighbours a match of it may hold, and only when shaping may apply
// it: a ligature's components pairwise (of discretionary ligatures too); the neighbouring places of
// a contextual rule, not one of a feature shaping leaves off; what a glyph made by a substitution
// comes from; a pair adjustment outside kerning, which is off; a lookup behind an extension. A
// character a ligature may pass over as a mark joins both neighbours, as do controls and characters
// the font has no glyph for; combining marks are attached, other characters alone.
TEST(JoiningCharacters, EachLookupJoinsWhatItsMatchesHold) {
  struct Case {
    const char* what;
    std::map<std::string, QByteArray> tables;
    std::vector<std::u16string> joined, apart;  // pairs
  } cases[] = {
      {"no tables", {}, {}, {u"ab", u"ff", u"fi", u"xy"}},
      {"a ligature",
       {{"GSUB", layoutTable({{"liga", {0}}}, {{4, 0, ligature(u"ffi", 1500)}})}},
       {u"ff", u"fi"},
       {u"if", u"fl", u"af"}},
      {"a discretionary ligature",
       {{"GSUB", layoutTable({{"dlig", {0}}}, {{4, 0, ligature(u"st", 1500)}})}},
       {u"st"},
       {u"ts"}},
      {"a contextual rule",
       {{"GSUB", layoutTable({{"calt", {0}}}, {{6, 0, chainedContext(u"xw", u"y", u"z")}})}},
       {u"wx", u"xy", u"yz"},
       {u"xw", u"wy", u"xz", u"yx", u"zy"}},
      {"a contextual rule of a feature left off",
       {{"GSUB", layoutTable({{"smcp", {0}}}, {{6, 0, chainedContext(u"x", u"y", u"z")}})}},
       {},
       {u"xy", u"yz"}},
      {"a ligature of a glyph a substitution makes",
       {{"GSUB", layoutTable({{"ccmp", {0}}, {"liga", {1}}},
                             {{1, 0, single(u'a', 1500)}, {4, 0, ligature(std::u16string{char16_t{1500}, u'b'}, 1501)}})}},
       {u"ab"},
       {u"ba", u"bb"}},
      {"a ligature behind an extension",
       {{"GSUB", layoutTable({{"liga", {0}}}, {{7, 0, extension(4, ligature(u"gh", 1500))}})}},
       {u"gh"},
       {u"hg"}},
      {"a kerning pair", {{"GPOS", layoutTable({{"kern", {0}}}, {{2, 0, pair(u'T', u'o')}})}}, {}, {u"To"}},
      {"a pair adjustment outside kerning",
       {{"GPOS", layoutTable({{"dist", {0}}}, {{2, 0, pair(u'T', u'o')}})}},
       {u"To"},
       {u"oT"}},
      {"a cursive attachment",
       {{"GPOS", layoutTable({{"curs", {0}}}, {{3, 0, Bytes().u16(1).u16(6).u16(0).add(coverage(u"k"))}})}},
       {u"kk"},
       {u"kl"}},
      {"a ligature that passes over marks",
       {{"GSUB", layoutTable({{"liga", {0}}}, {{4, 8, ligature(u"ki", 1500)}})}, {"GDEF", gdefWithMarks(u"^")}},
       {u"ki", u"a^", u"^a"},
       {u"ab"}},
      {"controls, characters without a glyph, combining marks",
       {},
       {u"a\r", u"\ra", u"aq", u"qa", u"a\u0301", u"a\u00AD"},
       {u"\u0301a", u"ab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const JoiningCharacters joins = joinsOf(c.tables, u"q");
    EXPECT_FALSE(joins.joinsEverything());
    for (const std::u16string& p : c.joined) {
      EXPECT_TRUE(joins.joined(p[0], p[1])) << QString::fromStdU16String(p).toStdString();
    }
    for (const std::u16string& p : c.apart) {
      EXPECT_FALSE(joins.joined(p[0], p[1])) << QString::fromStdU16String(p).toStdString();
    }
  }
  EXPECT_TRUE(joinsOf({}).attached(u'\u0301'));
  EXPECT_TRUE(joinsOf({}).alone(u'a'));
}

// A font whose tables cannot be read whole, that is shaped by other tables than these, or that
// picks alternates at random joins every pair.
TEST(JoiningCharacters, WhatCannotBeToldJoinsEverything) {
  QByteArray beyond = layoutTable({{"liga", {0}}}, {{4, 0, ligature(u"ffi", 1500)}});
  beyond[beyond.size() - 4] = '\x7F';  // the last coverage's glyph count: far past the table's end
  const std::map<std::string, QByteArray> cases[] = {
      {{"GSUB", beyond}},
      {{"GSUB", layoutTable({{"liga", {0}}}, {{4, 0, ligature(u"ffi", 1500)}}).left(40)}},
      {{"Silf", "graphite"}},
      {{"morx", "apple"}},
      {{"GSUB", layoutTable({{"rand", {0}}}, {{3, 0, Bytes().u16(1).u16(6).u16(0).add(coverage(u"a"))}})}},
  };
  for (const auto& tables : cases) {
    SCOPED_TRACE(tables.begin()->first);
    const JoiningCharacters joins = joinsOf(tables);
    EXPECT_TRUE(joins.joinsEverything());
    EXPECT_TRUE(joins.joined(u'a', u'b'));
  }
}

// The tables of installed fonts, cut short or with bytes changed here and there, are read within
// their bounds (the sanitizers watch) and in bounded time.
TEST(JoiningCharacters, DamagedTablesAreReadWithinTheirBounds) {
  if (QGuiApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "gdi_joining_test";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
  }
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
