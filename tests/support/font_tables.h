#pragma once
// OpenType layout tables built by hand (GSUB, GPOS, GDEF and their lookups), and font files made
// from an installed font with some of its tables replaced and a family name of their own, for
// tests and benchmarks of how text is shaped and measured.

#include <QByteArray>
#include <QFile>
#include <QFontDatabase>
#include <QRawFont>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace font_tables {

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

using Glyphs = std::vector<int>;

// A coverage table (format 1) of `glyphs`, in the ascending order shaping looks them up in.
inline Bytes coverage(Glyphs glyphs) {
  std::sort(glyphs.begin(), glyphs.end());
  glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
  Bytes b;
  b.u16(1).u16(static_cast<int>(glyphs.size()));
  for (const int g : glyphs) b.u16(g);
  return b;
}

// Ligatures of each of `components` into `glyph` (GSUB 4): one subtable, with a ligature set for
// each first glyph.
inline Bytes ligatures(const std::vector<Glyphs>& components, int glyph) {
  std::map<int, std::vector<Bytes>> byFirst;
  for (const Glyphs& c : components) {
    Bytes lig;
    lig.u16(glyph).u16(static_cast<int>(c.size()));
    for (std::size_t i = 1; i < c.size(); ++i) lig.u16(c[i]);
    byFirst[c.front()].push_back(lig);
  }
  Glyphs firsts;
  std::vector<Bytes> sets;
  for (const auto& [first, ligs] : byFirst) {
    firsts.push_back(first);
    Bytes& set = sets.emplace_back();
    set.u16(static_cast<int>(ligs.size()));
    int at = 2 + 2 * static_cast<int>(ligs.size());
    for (const Bytes& lig : ligs) set.u16(at), at += lig.size();
    for (const Bytes& lig : ligs) set.add(lig);
  }
  const int header = 6 + 2 * static_cast<int>(sets.size());
  int at = header;
  for (const Bytes& set : sets) at += set.size();
  Bytes b;
  b.u16(1).u16(at).u16(static_cast<int>(sets.size()));
  at = header;
  for (const Bytes& set : sets) b.u16(at), at += set.size();
  for (const Bytes& set : sets) b.add(set);
  return b.add(coverage(firsts));
}

// A ligature of `components` into `glyph` (GSUB 4).
inline Bytes ligature(const Glyphs& components, int glyph) { return ligatures({components}, glyph); }

// A coverage table (format 1) of `glyphs` in the order given, which may not be the ascending order
// shaping looks them up in.
inline Bytes coverageAsGiven(const Glyphs& glyphs) {
  Bytes b;
  b.u16(1).u16(static_cast<int>(glyphs.size()));
  for (const int g : glyphs) b.u16(g);
  return b;
}

// `from` becomes `to` (GSUB 1, format 2).
inline Bytes single(int from, int to) { return Bytes().u16(2).u16(8).u16(1).u16(to).add(coverage({from})); }

// `from` becomes the glyphs of `to`, none at all when it is empty (GSUB 2).
inline Bytes multiple(int from, const Glyphs& to) {
  Bytes b;
  b.u16(1).u16(8 + 2 + 2 * static_cast<int>(to.size())).u16(1).u16(8).u16(static_cast<int>(to.size()));
  for (const int g : to) b.u16(g);
  return b.add(coverage({from}));
}

// The lookup at `lookup` of the table applied to the glyph at `index` of a contextual rule's input.
struct LookupRecord {
  int index;
  int lookup;
};

// A chained context (GSUB 6, GPOS 8, format 3) of one glyph at each place, `backtrack` nearest
// first as stored, applying `records`.
inline Bytes chainedContext(const Glyphs& backtrack, const Glyphs& input, const Glyphs& lookahead,
                            const std::vector<LookupRecord>& records = {}) {
  const int header = 2 + 4 * 2 + 2 * static_cast<int>(backtrack.size() + input.size() + lookahead.size()) +
                     4 * static_cast<int>(records.size());
  Bytes b, coverages;
  b.u16(3);
  for (const Glyphs* places : {&backtrack, &input, &lookahead}) {
    b.u16(static_cast<int>(places->size()));
    for (const int g : *places) {
      b.u16(header + coverages.size());
      coverages.add(coverage({g}));
    }
  }
  b.u16(static_cast<int>(records.size()));
  for (const LookupRecord& r : records) b.u16(r.index).u16(r.lookup);
  return b.add(coverages);
}

// A context of glyph classes (GSUB 5, GPOS 7, format 2) whose class definition names no glyph, so
// that every glyph is of class 0: `covered` may start a match, and each of `rules` rules (all one
// record) is `places` glyphs of class 0.
inline Bytes contextOfClassZero(const Glyphs& covered, int rules, int places) {
  Bytes rule;
  rule.u16(places).u16(0);
  for (int i = 1; i < places; ++i) rule.u16(0);
  Bytes set;
  set.u16(rules);
  const int setHeader = 2 + 2 * rules;
  for (int r = 0; r < rules; ++r) set.u16(setHeader);
  set.add(rule);
  const Bytes classDef = Bytes().u16(2).u16(0);
  const Bytes cover = coverage(covered);
  const int header = 2 + 2 + 2 + 2 + 2;  // format, coverage, class definition, one rule set
  Bytes b;
  b.u16(2).u16(header + set.size()).u16(header + set.size() + cover.size()).u16(1).u16(header);
  return b.add(set).add(cover).add(classDef);
}

// The glyphs `first` to `last` are of class `value`.
struct ClassRange {
  int first;
  int last;
  int value;
};

// A context of glyph classes (GSUB 5, GPOS 7, format 2): the glyphs of `coverage` may start a
// match, the class definition (format 2) holds `ranges` in the order given, and each rule is a
// sequence of classes, put in the rule set of its first, that applies `records`.
inline Bytes classContext(const Bytes& coverage, const std::vector<ClassRange>& ranges,
                          const std::vector<std::vector<int>>& rules, const std::vector<LookupRecord>& records = {}) {
  int sets = 1;
  for (const std::vector<int>& rule : rules) sets = std::max(sets, rule.front() + 1);
  // Each rule set holds the rules of its class; each rule, its classes after the first and records.
  std::vector<Bytes> ruleSets(static_cast<std::size_t>(sets));
  for (int k = 0; k < sets; ++k) {
    std::vector<Bytes> own;
    for (const std::vector<int>& rule : rules) {
      if (rule.front() != k) continue;
      Bytes r;
      r.u16(static_cast<int>(rule.size())).u16(static_cast<int>(records.size()));
      for (std::size_t i = 1; i < rule.size(); ++i) r.u16(rule[i]);
      for (const LookupRecord& record : records) r.u16(record.index).u16(record.lookup);
      own.push_back(r);
    }
    Bytes& set = ruleSets[static_cast<std::size_t>(k)];
    set.u16(static_cast<int>(own.size()));
    int at = 2 + 2 * static_cast<int>(own.size());
    for (const Bytes& r : own) set.u16(at), at += r.size();
    for (const Bytes& r : own) set.add(r);
  }
  Bytes classDef;
  classDef.u16(2).u16(static_cast<int>(ranges.size()));
  for (const ClassRange& r : ranges) classDef.u16(r.first).u16(r.last).u16(r.value);
  // Format, coverage, class definition, the rule sets' count and offsets; then the sets, the
  // coverage and the class definition.
  const int header = 8 + 2 * sets;
  Bytes b;
  b.u16(2);
  int at = header;
  for (const Bytes& set : ruleSets) at += set.size();
  b.u16(at).u16(at + coverage.size()).u16(sets);
  at = header;
  for (const Bytes& set : ruleSets) b.u16(at), at += set.size();
  for (const Bytes& set : ruleSets) b.add(set);
  return b.add(coverage).add(classDef);
}

// `first` then `second` moved apart (GPOS 2, format 1, an advance of `first`).
inline Bytes pair(int first, int second, int advance = -50) {
  Bytes set;
  set.u16(1).u16(second).u16(advance & 0xFFFF);
  Bytes b;
  b.u16(1).u16(12 + set.size()).u16(4).u16(0).u16(1).u16(12);
  return b.add(set).add(coverage({first}));
}

// A cursive attachment (GPOS 3) of the glyphs of `covered`, in the order given (which may not be
// the ascending order shaping looks them up in): those of `entries` have an entry anchor, those of
// `exits` an exit anchor (one anchor serves them all), and those after the last of either no record.
inline Bytes cursive(const Glyphs& covered, Glyphs entries, Glyphs exits) {
  std::sort(entries.begin(), entries.end());
  std::sort(exits.begin(), exits.end());
  auto has = [](const Glyphs& glyphs, int g) { return std::binary_search(glyphs.begin(), glyphs.end(), g); };
  std::size_t records = covered.size();
  while (records > 0 && !has(entries, covered[records - 1]) && !has(exits, covered[records - 1])) --records;
  const int anchor = 6 + 4 * static_cast<int>(records);
  Bytes b;
  b.u16(1).u16(anchor + 6).u16(static_cast<int>(records));
  for (std::size_t i = 0; i < records; ++i) b.u16(has(entries, covered[i]) ? anchor : 0).u16(has(exits, covered[i]) ? anchor : 0);
  return b.u16(1).u16(0).u16(0).add(coverageAsGiven(covered));
}

// A subtable of `type` behind an extension subtable (GSUB 7, GPOS 9).
inline Bytes extension(int type, const Bytes& subtable) { return Bytes().u16(1).u16(type).u32(8).add(subtable); }

// A lookup of one subtable, which `copies` subtable offsets all point to.
struct Lookup {
  int type;
  int flags;
  Bytes subtable;
  int copies = 1;
};
struct Feature {
  const char* tag;
  std::vector<int> lookups;
};

// A script of a GSUB or GPOS table by its tag, whose default language system has the features at
// `features` of the table's.
struct Script {
  const char* tag;
  std::vector<int> features;
};

// A GSUB or GPOS table of `scripts`, in the ascending order of their tags that shaping looks them
// up in.
inline QByteArray layoutTableOfScripts(const std::vector<Script>& scriptList, const std::vector<Feature>& features,
                                       const std::vector<Lookup>& lookups) {
  Bytes scripts, scriptTables;
  const int scriptHeader = 2 + 6 * static_cast<int>(scriptList.size());
  scripts.u16(static_cast<int>(scriptList.size()));
  for (const Script& script : scriptList) {
    scripts.tag(script.tag).u16(scriptHeader + scriptTables.size());
    scriptTables.u16(4).u16(0).u16(0).u16(0xFFFF).u16(static_cast<int>(script.features.size()));
    for (const int f : script.features) scriptTables.u16(f);
  }
  scripts.add(scriptTables);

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
    const int header = 6 + 2 * l.copies;
    lookupTables.u16(l.type).u16(l.flags).u16(l.copies);
    for (int c = 0; c < l.copies; ++c) lookupTables.u16(header);
    lookupTables.add(l.subtable);
  }
  lookupList.add(lookupTables);

  Bytes table;
  table.u16(1).u16(0).u16(10).u16(10 + scripts.size()).u16(10 + scripts.size() + featureList.size());
  return table.add(scripts).add(featureList).add(lookupList).data;
}

// A GSUB or GPOS table: one script whose default language system has every feature.
inline QByteArray layoutTable(const std::vector<Feature>& features, const std::vector<Lookup>& lookups) {
  Script script{"DFLT", {}};
  for (std::size_t i = 0; i < features.size(); ++i) script.features.push_back(static_cast<int>(i));
  return layoutTableOfScripts({script}, features, lookups);
}

// A subtable of `type`, for a lookup of it behind an extension lookup.
struct Extended {
  int type;
  Bytes subtable;
};

// A GSUB or GPOS table of one script (DFLT) whose one feature applies the `n` lookups of `list`.
inline QByteArray layoutTableOfOneFeature(const char* feature, int n, const Bytes& list) {
  Bytes language;
  language.u16(0).u16(0xFFFF).u16(1).u16(0);
  Bytes scripts;
  scripts.u16(1).tag("DFLT").u16(8).u16(4).u16(0).add(language);
  Bytes features;
  features.u16(1).tag(feature).u16(8).u16(0).u16(n);
  for (int i = 0; i < n; ++i) features.u16(i);
  Bytes table;
  table.u16(1).u16(0).u16(10).u16(10 + scripts.size()).u16(10 + scripts.size() + features.size());
  return table.add(scripts).add(features).add(list).data;
}

// A GSUB or GPOS table of one feature whose lookups are extension lookups (`extensionType`: 7 in
// GSUB, 9 in GPOS) of one subtable each, so that the table may be far larger than 16-bit offsets
// reach.
inline QByteArray layoutTableOfExtensions(const char* feature, int extensionType, const std::vector<Extended>& subtables) {
  const int n = static_cast<int>(subtables.size());
  // The lookup list, then each lookup (8 bytes), then each extension subtable (8 bytes), then the
  // subtables they lead to.
  Bytes list;
  const int header = 2 + 2 * n;
  list.u16(n);
  for (int i = 0; i < n; ++i) list.u16(header + 8 * i);
  for (int i = 0; i < n; ++i) list.u16(extensionType).u16(0).u16(1).u16(8 * n);
  quint32 at = static_cast<quint32>(header + 16 * n);
  for (int i = 0; i < n; ++i) {
    const Extended& e = subtables[static_cast<std::size_t>(i)];
    list.u16(1).u16(e.type).u32(at - static_cast<quint32>(header + 8 * n + 8 * i));
    at += static_cast<quint32>(e.subtable.size());
  }
  for (const Extended& e : subtables) list.add(e.subtable);
  return layoutTableOfOneFeature(feature, n, list);
}
// The same, of subtables all of `type`.
inline QByteArray layoutTableOfExtensions(const char* feature, int extensionType, int type, const std::vector<Bytes>& subtables) {
  std::vector<Extended> typed;
  for (const Bytes& subtable : subtables) typed.push_back({type, subtable});
  return layoutTableOfExtensions(feature, extensionType, typed);
}

// A GSUB table that following substitutions reads in 63 rounds, each of which meets 16,000
// extension subtables again: lookups of single substitutions of `from` into glyph 0xF000, of
// 0xF000 into 0xF001 and so on to 0xF03D, that come in the reverse order (one step a round); a
// ligature of the last of them and `with` into 0xF100; and a lookup of 16,000 extension subtables,
// 4,000 of them different, that all lead to one single substitution of no glyph. All of a feature
// that shaping leaves off.
inline QByteArray tableOfExtensionsMetAgain(int from, int with) {
  constexpr int kSteps = 62, kExtensions = 16000, kDifferent = 4000;
  std::vector<Bytes> lookups;
  for (int k = kSteps - 1; k >= 0; --k) {
    lookups.push_back(Bytes().u16(1).u16(0).u16(1).u16(8).add(single(k == 0 ? from : 0xF000 + k - 1, 0xF000 + k)));
  }
  lookups.push_back(Bytes().u16(4).u16(0).u16(1).u16(8).add(ligature({0xF000 + kSteps - 1, with}, 0xF100)));
  // The extension lookup: its offsets, its different extension subtables, then the substitution
  // they lead to (format 1, of an empty coverage).
  Bytes extensions;
  const int offsets = 6 + 2 * kExtensions;
  extensions.u16(7).u16(0).u16(kExtensions);
  for (int i = 0; i < kExtensions; ++i) extensions.u16(offsets + 8 * (i % kDifferent));
  for (int i = 0; i < kDifferent; ++i) extensions.u16(1).u16(1).u32(static_cast<quint32>(8 * (kDifferent - i)));
  extensions.u16(1).u16(6).u16(0).u16(1).u16(0);
  lookups.push_back(extensions);

  const int n = static_cast<int>(lookups.size());
  Bytes list;
  list.u16(n);
  int at = 2 + 2 * n;
  for (const Bytes& lookup : lookups) list.u16(at), at += lookup.size();
  for (const Bytes& lookup : lookups) list.add(lookup);
  return layoutTableOfOneFeature("smcp", n, list);
}

// 56,000 glyphs from 0x2400 up, in an order of their own: past the base face's own glyphs, and
// past the codes of the characters that shaping may compose letters into (tables that give each
// character the glyph of its code).
inline Glyphs manyGlyphsInNoOrder() {
  Glyphs glyphs(56000);
  for (std::size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = 0x2400 + static_cast<int>(i);
  std::uint32_t state = 2463534242u;
  for (std::size_t i = glyphs.size() - 1; i > 0; --i) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    std::swap(glyphs[i], glyphs[state % (i + 1)]);
  }
  return glyphs;
}

// GSUB and GPOS tables in which `a` and `b` each become the 56,000 glyphs of manyGlyphsInNoOrder()
// (a multiple substitution of a feature that shaping leaves off), which the pair set of `x` (a pair
// adjustment) and the coverage of a cursive attachment list in that order; the first 16,000 of
// them have an entry and an exit anchor there (an anchor after the records of more would lie past
// the reach of its offset).
inline std::map<std::string, QByteArray> tablesOfManyGlyphsInNoOrder(int a, int b, int x) {
  const Glyphs many = manyGlyphsInNoOrder();
  const int n = static_cast<int>(many.size());
  // The two sequences are one, after the coverage.
  const Bytes covered = coverage({a, b});
  Bytes multiple;
  multiple.u16(1).u16(10).u16(2).u16(10 + covered.size()).u16(10 + covered.size()).add(covered).u16(n);
  for (const int g : many) multiple.u16(g);
  // The pair set after the coverage of `x`.
  const Bytes first = coverage({x});
  Bytes pairs;
  pairs.u16(1).u16(12).u16(4).u16(0).u16(1).u16(12 + first.size()).add(first).u16(n);
  for (const int g : many) pairs.u16(g).u16(-50 & 0xFFFF);
  const Glyphs anchored(many.begin(), many.begin() + 16000);
  const Bytes attachment = cursive(many, anchored, anchored);
  return {{"GSUB", layoutTableOfExtensions("smcp", 7, {{2, multiple}})},
          {"GPOS", layoutTableOfExtensions("dist", 9, {{2, pairs}, {3, attachment}})}};
}

// A GDEF table classing the glyphs of `marks` as marks and every other glyph up to `last` as a
// base.
inline QByteArray gdefWithMarks(const Glyphs& marks, int last = 0x058F) {
  Bytes classes;
  classes.u16(1).u16(0).u16(last + 1);
  for (int g = 0; g <= last; ++g) classes.u16(std::find(marks.begin(), marks.end(), g) == marks.end() ? 1 : 3);
  return Bytes().u16(1).u16(0).u16(12).u16(0).u16(0).u16(0).add(classes).data;
}

// A 'morx' table of one chain whose one ligature subtable makes `first` then `second` into
// `ligature`: a state machine that keeps `first` as a component, and on `second` right after it
// keeps that too and joins the two.
inline QByteArray morxLigature(int first, int second, int ligature) {
  const int low = std::min(first, second), high = std::max(first, second);
  // Classes 0-3 are the end of the text, glyphs the class table does not name, deleted glyphs and
  // the end of a line; `first` is 4 and `second` 5.
  Bytes classes;
  classes.u16(8).u16(low).u16(high - low + 1);
  for (int g = low; g <= high; ++g) classes.u16(g == first ? 4 : g == second ? 5 : 1);
  // States: the start of the text, the start of a line, and after `first`.
  Bytes states;
  for (const int afterFirst : {0, 0, 1}) {
    states.u16(0).u16(0).u16(0).u16(0).u16(1).u16(afterFirst ? 2 : 0);
  }
  // Entries: new state, flags (0x8000 the glyph is a component, 0x2000 join), action index.
  Bytes entries;
  entries.u16(0).u16(0).u16(0).u16(2).u16(0x8000).u16(0).u16(0).u16(0xA000).u16(0);
  // Actions, from the last component back: `second` adds its component value, `first` adds its
  // value and stores the ligature the sum names. Every glyph's component value is 0.
  Bytes actions;
  actions.u32(0).u32(0xC0000000u);
  Bytes components;
  for (int g = 0; g <= high; ++g) components.u16(0);
  Bytes ligatures;
  ligatures.u16(ligature);
  Bytes body;
  const int header = 7 * 4;
  int at = header;
  const int classesAt = at, statesAt = (at += classes.size()), entriesAt = (at += states.size()),
            actionsAt = (at += entries.size()), componentsAt = (at += actions.size()),
            ligaturesAt = (at += components.size());
  body.u32(6).u32(static_cast<quint32>(classesAt)).u32(static_cast<quint32>(statesAt)).u32(static_cast<quint32>(entriesAt));
  body.u32(static_cast<quint32>(actionsAt)).u32(static_cast<quint32>(componentsAt)).u32(static_cast<quint32>(ligaturesAt));
  body.add(classes).add(states).add(entries).add(actions).add(components).add(ligatures);
  // The subtable: its length, coverage (horizontal text, a ligature subtable) and feature flags.
  Bytes subtable;
  subtable.u32(static_cast<quint32>(12 + body.size())).u32(2).u32(1).add(body);
  Bytes chain;
  chain.u32(1).u32(static_cast<quint32>(16 + subtable.size())).u32(0).u32(1).add(subtable);
  return Bytes().u16(2).u16(0).u32(1).add(chain).data;
}

// The installed face that fonts are made from.
inline const QString kBaseFace = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

// The glyph of a character in the base face (0: none).
inline int glyphOf(char16_t c) {
  static const QRawFont raw(kBaseFace, 13.0);
  const QChar character(c);
  quint32 index = 0;
  int count = 1;
  raw.glyphIndexesForChars(&character, 1, &index, &count);
  return static_cast<int>(index);
}
inline Glyphs glyphsOf(const std::u16string& characters) {
  Glyphs out;
  for (const char16_t c : characters) out.push_back(glyphOf(c));
  return out;
}

// A 'cmap' table (format 4, Windows Unicode) that maps the characters from U+0020 to U+058F that
// the base face has to its glyphs, but those of `without`.
inline QByteArray cmapWithout(const std::u16string& without) {
  std::vector<std::pair<int, int>> mapped;  // character, glyph
  for (char16_t c = 0x20; c < 0x0590; ++c) {
    if (without.find(c) == std::u16string::npos && glyphOf(c) != 0) mapped.emplace_back(c, glyphOf(c));
  }
  // A segment of each character, then the last one, of U+FFFF, that shaping looks for.
  mapped.emplace_back(0xFFFF, 0);
  const int segments = static_cast<int>(mapped.size());
  int power = 1, log = 0;
  while (power * 2 <= segments) power *= 2, ++log;
  Bytes sub;
  sub.u16(4).u16(16 + 8 * segments).u16(0).u16(2 * segments).u16(2 * power).u16(log).u16(2 * segments - 2 * power);
  for (const auto& [c, glyph] : mapped) sub.u16(c);
  sub.u16(0);
  for (const auto& [c, glyph] : mapped) sub.u16(c);
  for (const auto& [c, glyph] : mapped) sub.u16(c == 0xFFFF ? 1 : (glyph - c) & 0xFFFF);
  for (std::size_t i = 0; i < mapped.size(); ++i) sub.u16(0);
  return Bytes().u16(0).u16(1).u16(3).u16(1).u32(12).add(sub).data;
}

// The table `tag` of the base face, as it has it.
inline QByteArray baseTable(const char* tag) { return QRawFont(kBaseFace, 13.0).fontTable(tag); }

// A font file: the one at `path` with the tables of `tables` in place of its own (an empty table
// taken out) and a name table that names it `family`. Empty when the file cannot be read.
inline QByteArray fontWithTables(const QString& path, std::map<std::string, QByteArray> tables, const QString& family) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray base = file.readAll();
  auto u16 = [&](qsizetype at) {
    return at + 2 <= base.size() ? static_cast<quint16>(static_cast<uchar>(base[at]) << 8 | static_cast<uchar>(base[at + 1])) : 0;
  };
  auto u32 = [&](qsizetype at) { return static_cast<quint32>(u16(at)) << 16 | u16(at + 2); };
  const quint16 count = u16(4);
  for (quint16 i = 0; i < count; ++i) {
    const qsizetype record = 12 + 16 * i;
    const std::string name = base.mid(record, 4).toStdString();
    if (tables.count(name) == 0 && name != "DSIG") tables[name] = base.mid(u32(record + 8), u32(record + 12));
  }
  // The name table: family, style, unique name, full name and PostScript name.
  const QString postScript = QString(family).remove(u' ');
  const std::vector<std::pair<int, QString>> names = {
      {1, family}, {2, QStringLiteral("Regular")}, {3, postScript}, {4, family}, {6, postScript}};
  Bytes nameTable, strings;
  nameTable.u16(0).u16(static_cast<int>(names.size())).u16(6 + 12 * static_cast<int>(names.size()));
  for (const auto& [id, text] : names) {
    nameTable.u16(3).u16(1).u16(0x409).u16(id).u16(2 * static_cast<int>(text.size())).u16(strings.size());
    for (const QChar c : text) strings.u16(c.unicode());
  }
  tables["name"] = nameTable.add(strings).data;
  for (auto it = tables.begin(); it != tables.end();) it = it->second.isEmpty() ? tables.erase(it) : std::next(it);

  const int n = static_cast<int>(tables.size());
  int power = 1, log = 0;
  while (power * 2 <= n) power *= 2, ++log;
  Bytes out;
  out.u32(u32(0)).u16(n).u16(16 * power).u16(log).u16(16 * n - 16 * power);
  quint32 offset = 12 + 16 * static_cast<quint32>(n);
  Bytes body;
  for (const auto& [name, bytes] : tables) {
    QByteArray padded = bytes;
    while (padded.size() % 4 != 0) padded.append('\0');
    quint32 sum = 0;
    for (qsizetype k = 0; k < padded.size(); k += 4) {
      sum += static_cast<quint32>(static_cast<uchar>(padded[k])) << 24 | static_cast<quint32>(static_cast<uchar>(padded[k + 1])) << 16 |
             static_cast<quint32>(static_cast<uchar>(padded[k + 2])) << 8 | static_cast<uchar>(padded[k + 3]);
    }
    out.tag(name.c_str()).u32(sum).u32(offset).u32(static_cast<quint32>(bytes.size()));
    body.data.append(padded);
    offset += static_cast<quint32>(padded.size());
  }
  return out.add(body).data;
}

// Makes the base face with `tables` in place of its own known to Qt as `family` (fontWithTables);
// whether Qt took it.
inline bool registerFace(const std::map<std::string, QByteArray>& tables, const QString& family) {
  const int id = QFontDatabase::addApplicationFontFromData(fontWithTables(kBaseFace, tables, family));
  return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(family);
}

}  // namespace font_tables
