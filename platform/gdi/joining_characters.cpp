#include "platform/gdi/joining_characters.h"

#include <QChar>
#include <QRawFont>

#include <algorithm>
#include <initializer_list>

namespace platform::gdi {

namespace {

constexpr quint32 tag(const char (&name)[5]) {
  return static_cast<quint32>(static_cast<unsigned char>(name[0])) << 24 |
         static_cast<quint32>(static_cast<unsigned char>(name[1])) << 16 |
         static_cast<quint32>(static_cast<unsigned char>(name[2])) << 8 | static_cast<unsigned char>(name[3]);
}

// The features HarfBuzz applies to text of the scripts below U+0590 unless told otherwise (Qt
// turns kerning off and nothing on); "frac", "numr" and "dnom" apply only around a fraction slash,
// which no long text holds, and are taken all the same.
constexpr quint32 kDefaultFeatures[] = {
    tag("rvrn"), tag("ltra"), tag("ltrm"), tag("frac"), tag("numr"), tag("dnom"), tag("rand"), tag("trak"),
    tag("Harf"), tag("HARF"), tag("abvm"), tag("blwm"), tag("ccmp"), tag("locl"), tag("mark"), tag("mkmk"),
    tag("rlig"), tag("Buzz"), tag("BUZZ"), tag("calt"), tag("clig"), tag("curs"), tag("dist"), tag("liga"),
    tag("rclt")};

// The most glyphs, records and offsets read in one font before it is taken for damaged.
constexpr qint64 kBudget = 20'000'000;
// The most rounds of following substitutions from glyph to glyph.
constexpr int kMostRounds = 64;

// Lookup flags: which glyphs a lookup passes over while matching.
constexpr quint16 kIgnoreBaseGlyphs = 0x2, kIgnoreLigatures = 0x4, kIgnoreMarks = 0x8, kMarkFiltering = 0x10,
                  kMarkAttachmentType = 0xFF00;

}  // namespace

// Reads the tables of one font. Every read is bounds-checked: one outside its table, an offset
// that goes nowhere sensible or too much work marks the font damaged, and the analysis then joins
// every pair.
class FontTablesReader {
 public:
  using CharacterSet = JoiningCharacters::CharacterSet;

  FontTablesReader(const JoiningCharacters::Tables& tables, const std::vector<quint32>& glyphs)
      : gsub_(tables("GSUB")), gpos_(tables("GPOS")), gdef_(tables("GDEF")), glyphOf_(glyphs), work_(workspace()) {
    unusual_ = !tables("Silf").isEmpty() || (gsub_.isEmpty() && !tables("morx").isEmpty());
  }
  ~FontTablesReader() {
    for (const quint16 g : work_.reached) work_.index[g] = -1;
    work_.reached.clear();
    work_.origins.clear();
    work_.single.clear();
  }
  FontTablesReader(const FontTablesReader&) = delete;
  FontTablesReader& operator=(const FontTablesReader&) = delete;

  void analyse(JoiningCharacters& joins) {
    if (unusual_) return joins.joinEverything();
    joins_ = &joins;
    CharacterSet attached, any;
    for (char16_t c = 0; c < kJoinableCharacters; ++c) {
      const QChar::Category category = QChar::category(c);
      attached[c] = category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
                    category == QChar::Mark_Enclosing || category == QChar::Other_Format;
      const quint32 glyph = c < glyphOf_.size() ? glyphOf_[c] : 0;
      if (glyph == 0 || glyph > 0xFFFF || category == QChar::Other_Control) {
        any[c] = true;
      } else {
        addCharacter(static_cast<quint16>(glyph), c);
      }
    }
    attached_ = attached;
    // Follow substitutions: a glyph one makes stands for every character it may come from.
    bool grew = true;
    for (int round = 0; grew && round < kMostRounds && !damaged_; ++round) grew = followSubstitutions();
    if (grew) damaged_ = true;
    // Which lookups shaping may apply, and what their matches join.
    std::vector<bool> substitutions = applied(gsub_), positionings = applied(gpos_);
    quint16 passedOver = 0;
    forEachLookup(gsub_, [&](qsizetype lookup, quint16 type, quint16 flags, qint64 subtable) {
      const bool isApplied = lookup < static_cast<qsizetype>(substitutions.size()) && substitutions[lookup];
      if (type == 4) joinLigatures(subtable);
      if (!isApplied) return;
      if (type == 5 || type == 6) joinContext(gsub_, subtable, type == 6);
      if (type == 8) joinReverseChain(subtable);
      if (type >= 4) passedOver |= flags;
    });
    forEachLookup(gpos_, [&](qsizetype lookup, quint16 type, quint16 flags, qint64 subtable) {
      if (lookup >= static_cast<qsizetype>(positionings.size()) || !positionings[lookup]) return;
      if (type == 2) joinPairs(subtable);
      if (type == 3) joinCursive(subtable);
      if (type >= 4 && type <= 6) joinMarks(subtable);
      if (type == 7 || type == 8) joinContext(gpos_, subtable, type == 8);
      if (type == 2 || type == 3 || type >= 7) passedOver |= flags;
    });
    if (randomAlternates_) return joins.joinEverything();
    // Characters a lookup may pass over, by their glyphs' classes, join both neighbours.
    if (passedOver & (kIgnoreMarks | kMarkFiltering | kMarkAttachmentType)) any |= ofClass(3);
    if (passedOver & kIgnoreLigatures) any |= ofClass(2);
    if (passedOver & kIgnoreBaseGlyphs) any |= ofClass(1);
    if (damaged_ || gsub_.damaged() || gpos_.damaged() || gdef_.damaged()) return joins.joinEverything();
    any &= ~attached_;
    joins.mark(any, JoiningCharacters::kJoinsAnyNext | JoiningCharacters::kJoinsAnyPrevious);
    joins.mark(attached_, JoiningCharacters::kAttached);
  }

 private:
  // A table read big-endian; a read outside it gives 0 and marks it damaged.
  class Table {
   public:
    explicit Table(QByteArray bytes) : bytes_(std::move(bytes)) {}
    bool isEmpty() const { return bytes_.isEmpty(); }
    bool damaged() const { return damaged_; }
    quint16 u16(qint64 at) {
      if (at < 0 || at + 2 > bytes_.size()) return fail();
      const auto* p = reinterpret_cast<const uchar*>(bytes_.constData()) + at;
      return static_cast<quint16>(p[0] << 8 | p[1]);
    }
    quint32 u32(qint64 at) { return static_cast<quint32>(u16(at)) << 16 | u16(at + 2); }
    // The place `offset` from `base`; an offset of 0 is none (-1).
    qint64 at(qint64 base, quint32 offset) { return offset == 0 ? -1 : base + offset; }
    quint16 fail() {
      damaged_ = true;
      return 0;
    }

   private:
    QByteArray bytes_;
    bool damaged_ = false;
  };

  // Spends `n` of the budget; false (and the font damaged) once it is spent.
  bool spend(qint64 n) {
    budget_ -= n;
    if (budget_ < 0) damaged_ = true;
    return !damaged_;
  }

  // What a reading works on, kept for the next one in the thread (it is most of a reading's
  // memory): by glyph, the characters it may come from.
  struct Workspace {
    std::vector<qint32> index = std::vector<qint32>(0x10000, -1);  // by glyph: into origins, -1 for none
    std::vector<CharacterSet> origins;
    std::vector<qint32> single;    // of origins: its one character, or kNone or kSeveral
    std::vector<quint16> reached;  // the glyphs of origins, in its order
  };
  static Workspace& workspace() {
    thread_local Workspace work;
    return work;
  }

  static constexpr qint32 kNone = -1, kSeveral = -2;

  // The place of glyph `g` among those reached (added when first asked for).
  std::size_t originIndex(quint16 g) {
    qint32& index = work_.index[g];
    if (index < 0) {
      index = static_cast<qint32>(work_.origins.size());
      work_.origins.emplace_back();
      work_.single.push_back(kNone);
      work_.reached.push_back(g);
    }
    return static_cast<std::size_t>(index);
  }
  // Glyph `g` comes from character `c`.
  void addCharacter(quint16 g, char16_t c) {
    const std::size_t index = originIndex(g);
    work_.origins[index][c] = true;
    qint32& single = work_.single[index];
    single = single == kNone || single == c ? c : kSeveral;
  }
  // Adds what the reached glyph at `index` comes from to `set`.
  void addOrigin(CharacterSet& set, std::size_t index) const {
    if (work_.single[index] >= 0) {
      set[static_cast<std::size_t>(work_.single[index])] = true;
    } else if (work_.single[index] == kSeveral) {
      set |= work_.origins[index];
    }
  }
  const CharacterSet* originIfAny(quint16 g) const {
    const qint32 index = work_.index[g];
    return index < 0 ? nullptr : &work_.origins[static_cast<std::size_t>(index)];
  }
  CharacterSet originOf(quint16 g) const {
    const CharacterSet* o = originIfAny(g);
    return o ? *o : CharacterSet{};
  }
  // Adds `from` to what glyph `g` may come from; whether that grew.
  bool reach(quint16 g, const CharacterSet& from) {
    if (from.none()) return false;
    const std::size_t index = originIndex(g);
    CharacterSet& known = work_.origins[index];
    if ((from & ~known).none()) return false;
    known |= from;
    const std::size_t one = known._Find_first();
    work_.single[index] = known._Find_next(one) == known.size() ? static_cast<qint32>(one) : kSeveral;
    return true;
  }

  // Calls f(glyph, index) for the glyphs of a coverage table, with their coverage indexes.
  template <class F>
  void forEachCovered(Table& t, qint64 coverage, F&& f) {
    if (coverage < 0) return;
    const quint16 format = t.u16(coverage), count = t.u16(coverage + 2);
    if (!spend(count)) return;
    if (format == 1) {
      for (quint16 i = 0; i < count; ++i) f(t.u16(coverage + 4 + 2 * i), static_cast<quint32>(i));
    } else if (format == 2) {
      for (quint16 i = 0; i < count; ++i) {
        const qint64 record = coverage + 4 + 6 * i;
        const quint16 first = t.u16(record), last = t.u16(record + 2), index = t.u16(record + 4);
        if (last < first) return void(t.fail());
        if (!spend(last - first + 1)) return;
        for (quint32 g = first; g <= last; ++g) f(static_cast<quint16>(g), index + (g - first));
      }
    } else {
      t.fail();
    }
  }
  CharacterSet charactersCovered(Table& t, qint64 coverage) {
    CharacterSet set;
    forEachCovered(t, coverage, [&](quint16 g, quint32) {
      if (const qint32 index = work_.index[g]; index >= 0) addOrigin(set, static_cast<std::size_t>(index));
    });
    return set;
  }
  // The characters of the reached glyphs of each class of a class definition; class 0, the glyphs
  // it does not name, is gathered when first asked for.
  struct Classes {
    std::vector<CharacterSet> sets;  // by class
    std::vector<bool> named;         // by reached glyph
    bool gatheredZero = false;
  };
  Classes classesOf(Table& t, qint64 classDef) {
    Classes classes;
    classes.sets.resize(1);
    classes.named.assign(work_.reached.size(), false);
    auto assign = [&](quint32 g, quint16 value) {
      const qint32 index = work_.index[g];
      if (index < 0 || value == 0) return;
      if (value >= classes.sets.size()) classes.sets.resize(value + 1u);
      addOrigin(classes.sets[value], static_cast<std::size_t>(index));
      classes.named[static_cast<std::size_t>(index)] = true;
    };
    if (classDef < 0) return classes;
    const quint16 format = t.u16(classDef);
    if (format == 1) {
      const quint16 first = t.u16(classDef + 2), count = t.u16(classDef + 4);
      if (!spend(count)) return classes;
      for (quint32 i = 0; i < count && first + i <= 0xFFFF; ++i) assign(first + i, t.u16(classDef + 6 + 2 * i));
    } else if (format == 2) {
      const quint16 count = t.u16(classDef + 2);
      if (!spend(count)) return classes;
      for (quint16 i = 0; i < count; ++i) {
        const qint64 record = classDef + 4 + 6 * i;
        const quint16 first = t.u16(record), last = t.u16(record + 2), value = t.u16(record + 4);
        if (last < first) return t.fail(), classes;
        if (!spend(last - first + 1)) return classes;
        for (quint32 g = first; g <= last; ++g) assign(g, value);
      }
    } else {
      t.fail();
    }
    return classes;
  }
  const CharacterSet& ofClass(Classes& classes, quint16 value) {
    static const CharacterSet none;
    if (value == 0 && !classes.gatheredZero) {
      classes.gatheredZero = true;
      for (std::size_t i = 0; i < classes.named.size(); ++i) {
        if (!classes.named[i]) addOrigin(classes.sets[0], i);
      }
    }
    return value < classes.sets.size() ? classes.sets[value] : none;
  }
  // The characters whose glyphs GDEF classes as `value` (1 base, 2 ligature, 3 mark); with no
  // GDEF, HarfBuzz classes glyphs by their characters: none is a ligature, marks are attached.
  CharacterSet ofClass(quint16 value) {
    if (gdef_.isEmpty()) {
      CharacterSet set;
      if (value == 1) set.set();
      return set;
    }
    const qint64 classDef = gdef_.at(0, gdef_.u16(4));
    if (classDef < 0) return {};
    Classes classes = classesOf(gdef_, classDef);
    return ofClass(classes, value);
  }

  // Calls f(lookup index, type, flags, subtable) for every subtable of every lookup of a GSUB or
  // GPOS table, extension subtables resolved.
  template <class F>
  void forEachLookup(Table& t, F&& f) {
    if (t.isEmpty()) return;
    const bool isSubstitution = &t == &gsub_;
    const qint64 list = t.at(0, t.u16(8));
    if (list < 0) return;
    const quint16 lookups = t.u16(list);
    if (!spend(lookups)) return;
    for (quint16 l = 0; l < lookups; ++l) {
      const qint64 lookup = t.at(list, t.u16(list + 2 + 2 * l));
      if (lookup < 0) return void(t.fail());
      const quint16 type = t.u16(lookup), flags = t.u16(lookup + 2), subtables = t.u16(lookup + 4);
      if (!spend(subtables)) return;
      for (quint16 s = 0; s < subtables; ++s) {
        qint64 subtable = t.at(lookup, t.u16(lookup + 6 + 2 * s));
        quint16 subtype = type;
        if (subtable < 0) return void(t.fail());
        if ((isSubstitution && type == 7) || (!isSubstitution && type == 9)) {
          subtype = t.u16(subtable + 2);
          const quint32 offset = t.u32(subtable + 4);
          if (subtype == type || offset == 0) return void(t.fail());
          subtable += offset;
        }
        f(static_cast<qsizetype>(l), subtype, flags, subtable);
        if (damaged_ || t.damaged()) return;
      }
    }
  }

  // Which lookups of a GSUB or GPOS table shaping may apply: those of the default features and of
  // the features every script's language systems require, also as feature variations replace them.
  std::vector<bool> applied(Table& t) {
    std::vector<bool> lookups;
    if (t.isEmpty()) return lookups;
    const quint16 minor = t.u16(2);
    const qint64 scripts = t.at(0, t.u16(4)), features = t.at(0, t.u16(6));
    std::vector<bool> required;
    const quint16 featureCount = features < 0 ? 0 : t.u16(features);
    required.assign(featureCount, false);
    auto readLanguage = [&](qint64 language) {
      if (language < 0) return;
      const quint16 index = t.u16(language + 2);
      if (index < featureCount) required[index] = true;
    };
    if (scripts >= 0) {
      const quint16 count = t.u16(scripts);
      if (!spend(count)) return lookups;
      for (quint16 i = 0; i < count; ++i) {
        const qint64 script = t.at(scripts, t.u16(scripts + 2 + 6 * i + 4));
        if (script < 0) continue;
        readLanguage(t.at(script, t.u16(script)));
        const quint16 languages = t.u16(script + 2);
        if (!spend(languages)) return lookups;
        for (quint16 j = 0; j < languages; ++j) readLanguage(t.at(script, t.u16(script + 4 + 6 * j + 4)));
      }
    }
    auto take = [&](qint64 feature) {
      if (feature < 0) return;
      const quint16 count = t.u16(feature + 2);
      if (!spend(count)) return;
      for (quint16 i = 0; i < count; ++i) {
        const quint16 index = t.u16(feature + 4 + 2 * i);
        if (index >= lookups.size()) lookups.resize(index + 1u, false);
        lookups[index] = true;
      }
    };
    auto isApplied = [&](quint16 index) {
      if (index >= featureCount) return false;
      const quint32 name = t.u32(features + 2 + 6 * index);
      return std::find(std::begin(kDefaultFeatures), std::end(kDefaultFeatures), name) != std::end(kDefaultFeatures) ||
             required[index];
    };
    auto noteRandom = [&](quint16 index, qint64 feature) {
      if (feature >= 0 && t.u32(features + 2 + 6 * index) == tag("rand") && t.u16(feature + 2) > 0) {
        randomAlternates_ = true;
      }
    };
    if (!spend(featureCount)) return lookups;
    for (quint16 i = 0; i < featureCount; ++i) {
      if (!isApplied(i)) continue;
      const qint64 feature = t.at(features, t.u16(features + 2 + 6 * i + 4));
      noteRandom(i, feature);
      take(feature);
    }
    if (minor >= 1) {
      const qint64 variations = t.at(0, t.u32(10));
      if (variations >= 0) {
        const quint32 records = t.u32(variations + 4);
        if (!spend(records)) return lookups;
        for (quint32 r = 0; r < records; ++r) {
          const qint64 substitution = t.at(variations, t.u32(variations + 8 + 8 * r + 4));
          if (substitution < 0) continue;
          const quint16 count = t.u16(substitution + 4);
          if (!spend(count)) return lookups;
          for (quint16 k = 0; k < count; ++k) {
            const qint64 record = substitution + 6 + 6 * k;
            const quint16 index = t.u16(record);
            if (!isApplied(index)) continue;
            const qint64 feature = t.at(substitution, t.u32(record + 2));
            noteRandom(index, feature);
            take(feature);
          }
        }
      }
    }
    return lookups;
  }

  // One round of following every substitution of GSUB from the glyphs reached so far; whether any
  // glyph was reached from more characters.
  bool followSubstitutions() {
    bool grew = false;
    forEachLookup(gsub_, [&](qsizetype, quint16 type, quint16, qint64 subtable) {
      Table& t = gsub_;
      const quint16 format = t.u16(subtable);
      const qint64 coverage = t.at(subtable, t.u16(subtable + 2));
      // Each covered glyph becomes the glyph at its place in the array whose count is at `array`.
      const auto reachEach = [&](qint64 array) {
        const quint16 count = t.u16(array);
        forEachCovered(t, coverage, [&](quint16 g, quint32 i) {
          if (originIfAny(g) && i < count) grew |= reach(t.u16(array + 2 + 2 * i), originOf(g));
        });
      };
      if (type == 1 && format == 1) {
        const quint16 delta = t.u16(subtable + 4);
        forEachCovered(t, coverage, [&](quint16 g, quint32) {
          if (originIfAny(g)) grew |= reach(static_cast<quint16>(g + delta), originOf(g));
        });
      } else if (type == 1 && format == 2) {
        reachEach(subtable + 4);
      } else if (type == 2 || type == 3) {
        const quint16 count = t.u16(subtable + 4);
        forEachCovered(t, coverage, [&](quint16 g, quint32 i) {
          if (!originIfAny(g) || i >= count) return;
          const qint64 sequence = t.at(subtable, t.u16(subtable + 6 + 2 * i));
          if (sequence < 0) return;
          const quint16 glyphs = t.u16(sequence);
          if (!spend(glyphs)) return;
          const CharacterSet from = originOf(g);
          for (quint16 k = 0; k < glyphs; ++k) grew |= reach(t.u16(sequence + 2 + 2 * k), from);
        });
      } else if (type == 4) {
        forEachLigature(subtable, [&](const std::vector<quint16>& components, quint16 ligature) {
          CharacterSet from;
          for (const quint16 g : components) from |= originOf(g);
          grew |= reach(ligature, from);
        });
      } else if (type == 8) {
        const quint16 backtracks = t.u16(subtable + 4);
        const qint64 lookaheads = subtable + 6 + 2 * backtracks;
        reachEach(lookaheads + 2 + 2 * t.u16(lookaheads));
      }
    });
    return grew;
  }

  // Calls f(components, ligature glyph) for every ligature of a ligature subtable whose
  // components all come from characters.
  template <class F>
  void forEachLigature(qint64 subtable, F&& f) {
    Table& t = gsub_;
    const qint64 coverage = t.at(subtable, t.u16(subtable + 2));
    const quint16 sets = t.u16(subtable + 4);
    std::vector<quint16> components;
    forEachCovered(t, coverage, [&](quint16 g, quint32 i) {
      if (!originIfAny(g) || i >= sets) return;
      const qint64 set = t.at(subtable, t.u16(subtable + 6 + 2 * i));
      if (set < 0) return;
      const quint16 count = t.u16(set);
      if (!spend(count)) return;
      for (quint16 k = 0; k < count; ++k) {
        const qint64 ligature = t.at(set, t.u16(set + 2 + 2 * k));
        if (ligature < 0) continue;
        const quint16 glyph = t.u16(ligature), length = t.u16(ligature + 2);
        if (length == 0 || !spend(length)) continue;
        components.assign(1, g);
        bool reached = true;
        for (quint16 c = 1; c < length; ++c) {
          components.push_back(t.u16(ligature + 4 + 2 * (c - 1)));
          reached = reached && originIfAny(components.back());
        }
        if (reached) f(components, glyph);
      }
    });
  }

  // Neighbouring places of a match join what their glyphs come from.
  void joinSequence(const std::vector<CharacterSet>& places) {
    for (std::size_t i = 0; i + 1 < places.size(); ++i) {
      CharacterSet second = places[i + 1] & ~attached_;  // attached characters join anyway
      if (places[i].any() && second.any()) joins_->join(places[i], second);
    }
  }

  void joinLigatures(qint64 subtable) {
    std::vector<CharacterSet> places;
    forEachLigature(subtable, [&](const std::vector<quint16>& components, quint16) {
      places.clear();
      for (const quint16 g : components) places.push_back(originOf(g));
      joinSequence(places);
    });
  }

  // The places of the rules of a contextual or chained contextual subtable (GSUB 5 and 6, GPOS 7
  // and 8), in the order of the text: backtrack (stored nearest first), input, lookahead.
  void joinContext(Table& t, qint64 subtable, bool chained) {
    const quint16 format = t.u16(subtable);
    std::vector<CharacterSet> places;
    auto readPlaces = [&](qint64 at, quint16 count, bool reversed, auto&& ofEntry) {
      if (!spend(count)) return at;
      std::vector<CharacterSet> read;
      for (quint16 i = 0; i < count; ++i) read.push_back(ofEntry(t.u16(at + 2 * i)));
      if (reversed) std::reverse(read.begin(), read.end());
      places.insert(places.end(), read.begin(), read.end());
      return at + 2 * count;
    };
    if (format == 1 || format == 2) {
      const qint64 coverage = t.at(subtable, t.u16(subtable + 2));
      Classes backtrackClasses, inputClasses, lookaheadClasses;
      qint64 setsAt = subtable + 4;
      if (format == 2) {
        const int classDefs = chained ? 3 : 1;
        Classes* classes[] = {&backtrackClasses, &inputClasses, &lookaheadClasses};
        for (int k = 0; k < classDefs; ++k) {
          *classes[chained ? k : 1] = classesOf(t, t.at(subtable, t.u16(subtable + 4 + 2 * k)));
        }
        setsAt = subtable + 4 + 2 * classDefs;
      }
      const CharacterSet covered = charactersCovered(t, coverage);
      const quint16 sets = t.u16(setsAt);
      if (!spend(sets)) return;
      // Format 1 has a rule set for each covered glyph, format 2 for each class of the first glyph.
      auto readSet = [&](quint16 index, const CharacterSet& first) {
        const qint64 set = t.at(subtable, t.u16(setsAt + 2 + 2 * index));
        if (set < 0 || first.none()) return;
        const quint16 rules = t.u16(set);
        if (!spend(rules)) return;
        auto ofGlyph = [&](quint16 g) { return originOf(g); };
        auto byClass = [this](Classes& classes) {
          return [this, &classes](quint16 value) { return ofClass(classes, value); };
        };
        for (quint16 r = 0; r < rules; ++r) {
          qint64 rule = t.at(set, t.u16(set + 2 + 2 * r));
          if (rule < 0) continue;
          places.clear();
          if (chained) {
            const quint16 backtrack = t.u16(rule);
            rule = format == 1 ? readPlaces(rule + 2, backtrack, true, ofGlyph)
                               : readPlaces(rule + 2, backtrack, true, byClass(backtrackClasses));
            const quint16 input = t.u16(rule);
            places.push_back(first);
            if (input == 0) continue;
            rule = format == 1 ? readPlaces(rule + 2, input - 1, false, ofGlyph)
                               : readPlaces(rule + 2, input - 1, false, byClass(inputClasses));
            const quint16 lookahead = t.u16(rule);
            if (format == 1) {
              readPlaces(rule + 2, lookahead, false, ofGlyph);
            } else {
              readPlaces(rule + 2, lookahead, false, byClass(lookaheadClasses));
            }
          } else {
            const quint16 input = t.u16(rule);
            places.push_back(first);
            if (input == 0) continue;
            if (format == 1) {
              readPlaces(rule + 4, input - 1, false, ofGlyph);
            } else {
              readPlaces(rule + 4, input - 1, false, byClass(inputClasses));
            }
          }
          joinSequence(places);
        }
      };
      if (format == 1) {
        forEachCovered(t, coverage, [&](quint16 g, quint32 i) {
          if (i < sets && originIfAny(g)) readSet(static_cast<quint16>(i), originOf(g));
        });
      } else {
        for (quint16 k = 0; k < sets; ++k) {
          readSet(k, ofClass(inputClasses, k) & covered);
        }
      }
    } else if (format == 3) {
      auto ofCoverage = [&](quint16 offset) { return charactersCovered(t, t.at(subtable, offset)); };
      places.clear();
      if (chained) {
        qint64 at = subtable + 2;
        at = readPlaces(at + 2, t.u16(at), true, ofCoverage);
        at = readPlaces(at + 2, t.u16(at), false, ofCoverage);
        readPlaces(at + 2, t.u16(at), false, ofCoverage);
      } else {
        readPlaces(subtable + 6, t.u16(subtable + 2), false, ofCoverage);
      }
      joinSequence(places);
    } else {
      t.fail();
    }
  }

  void joinReverseChain(qint64 subtable) {
    Table& t = gsub_;
    auto ofCoverage = [&](quint16 offset) { return charactersCovered(t, t.at(subtable, offset)); };
    std::vector<CharacterSet> places;
    const quint16 backtracks = t.u16(subtable + 4);
    if (!spend(backtracks)) return;
    for (quint16 i = backtracks; i > 0; --i) places.push_back(ofCoverage(t.u16(subtable + 6 + 2 * (i - 1))));
    places.push_back(ofCoverage(t.u16(subtable + 2)));
    const qint64 lookaheads = subtable + 6 + 2 * backtracks;
    const quint16 count = t.u16(lookaheads);
    if (!spend(count)) return;
    for (quint16 i = 0; i < count; ++i) places.push_back(ofCoverage(t.u16(lookaheads + 2 + 2 * i)));
    joinSequence(places);
  }

  // A pair adjustment joins its first glyphs with their second ones (with every glyph, for pairs
  // of classes, as class 0 takes every glyph not named).
  void joinPairs(qint64 subtable) {
    Table& t = gpos_;
    const quint16 format = t.u16(subtable);
    const qint64 coverage = t.at(subtable, t.u16(subtable + 2));
    if (format == 2) {
      CharacterSet every;
      every.set();
      joinSequence({charactersCovered(t, coverage), every});
      return;
    }
    if (format != 1) return void(t.fail());
    const quint16 valueFormat1 = t.u16(subtable + 4), valueFormat2 = t.u16(subtable + 6), sets = t.u16(subtable + 8);
    const qint64 record = 2 + 2 * (std::bitset<16>(valueFormat1).count() + std::bitset<16>(valueFormat2).count());
    forEachCovered(t, coverage, [&](quint16 g, quint32 i) {
      if (!originIfAny(g) || i >= sets) return;
      const qint64 set = t.at(subtable, t.u16(subtable + 10 + 2 * i));
      if (set < 0) return;
      const quint16 count = t.u16(set);
      if (!spend(count)) return;
      CharacterSet second;
      for (quint16 k = 0; k < count; ++k) second |= originOf(t.u16(set + 2 + record * k));
      joinSequence({originOf(g), second});
    });
  }

  void joinCursive(qint64 subtable) {
    const CharacterSet covered = charactersCovered(gpos_, gpos_.at(subtable, gpos_.u16(subtable + 2)));
    joinSequence({covered, covered});
  }

  // Mark attachment moves a mark after any glyph; it joins only marks that are not attached.
  void joinMarks(qint64 subtable) {
    CharacterSet every;
    every.set();
    joinSequence({every, charactersCovered(gpos_, gpos_.at(subtable, gpos_.u16(subtable + 2)))});
  }

  Table gsub_, gpos_, gdef_;
  const std::vector<quint32>& glyphOf_;
  bool unusual_ = false, damaged_ = false, randomAlternates_ = false;
  Workspace& work_;
  qint64 budget_ = kBudget;
  CharacterSet attached_;
  JoiningCharacters* joins_ = nullptr;
};

JoiningCharacters::JoiningCharacters() { joinEverything(); }

JoiningCharacters::JoiningCharacters(const Tables& tables, const std::vector<quint32>& glyphs) {
  rows_.fill(-1);
  FontTablesReader(tables, glyphs).analyse(*this);
}

JoiningCharacters JoiningCharacters::of(const QFont& font) {
  const QRawFont raw = QRawFont::fromFont(font);
  if (!raw.isValid()) return JoiningCharacters();
  std::vector<QChar> characters(kJoinableCharacters);
  for (char16_t c = 0; c < kJoinableCharacters; ++c) characters[c] = QChar(c);
  std::vector<quint32> glyphs(kJoinableCharacters, 0);
  int count = static_cast<int>(glyphs.size());
  if (!raw.glyphIndexesForChars(characters.data(), static_cast<int>(characters.size()), glyphs.data(), &count) ||
      count != static_cast<int>(kJoinableCharacters)) {
    return JoiningCharacters();
  }
  return JoiningCharacters([&raw](const char* name) { return raw.fontTable(name); }, glyphs);
}

void JoiningCharacters::joinEverything() {
  everything_ = true;
  flags_.fill(kJoinsAnyNext | kJoinsAnyPrevious);
  rows_.fill(-1);
  next_.clear();
}

void JoiningCharacters::mark(const CharacterSet& set, quint8 flag) {
  for (std::size_t c = set._Find_first(); c < set.size(); c = set._Find_next(c)) flags_[c] |= flag;
}

void JoiningCharacters::join(const CharacterSet& first, const CharacterSet& second) {
  if (first.all()) return mark(second, kJoinsAnyPrevious);
  for (std::size_t c = first._Find_first(); c < first.size(); c = first._Find_next(c)) {
    if (rows_[c] < 0) {
      rows_[c] = static_cast<qint16>(next_.size());
      next_.emplace_back();
      flags_[c] |= kJoinsNext;
    }
    next_[static_cast<std::size_t>(rows_[c])] |= second;
  }
  for (std::size_t c = second._Find_first(); c < second.size(); c = second._Find_next(c)) flags_[c] |= kJoinsPrevious;
}

}  // namespace platform::gdi
