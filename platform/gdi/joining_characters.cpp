#include "platform/gdi/joining_characters.h"

#include <QChar>
#include <QRawFont>
#include <QString>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <type_traits>
#include <unordered_map>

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

// The most rounds of following substitutions from glyph to glyph.
constexpr int kMostRounds = 64;
// Faces whose reading is kept.
constexpr std::size_t kKeptReadings = 8;

// Lookup flags: which glyphs a lookup passes over while matching.
constexpr quint16 kIgnoreBaseGlyphs = 0x2, kIgnoreLigatures = 0x4, kIgnoreMarks = 0x8, kMarkFiltering = 0x10,
                  kMarkAttachmentType = 0xFF00;

// Characters that shaping may turn into one another. Before the lookups, HarfBuzz decomposes a
// character followed by combining marks as far as the font has the glyphs of the parts, reorders
// the marks and composes the first part with what marks it can again, into characters the font
// has. The character may then take the glyph of a character of its family (those whose canonical
// decompositions start with the same character, and that character) that composing gives, other
// than that first character; the first character's own glyph only when it decomposes to it alone
// or composing cannot start again: when the font has no glyph for the character its decomposition
// passes through right above the first one. A character that only decomposes to another (a
// singleton decomposition, such as U+037E to ';', or one excluded from composing) is never given.
struct Compositions {
  struct Member {
    char16_t character;
    quint16 place;  // of its glyph, in charactersWithGlyphs()
    bool given;     // composing may give it
    quint16 above;  // the place of the glyph of the character its decomposition passes through
                    // right above the family's first one (its own, for one decomposition)
  };
  // Each the family's first character, below U+0590, then those whose decompositions start with
  // it: below U+0590, and from it up those that composing gives.
  std::vector<std::vector<Member>> families;
  std::vector<char16_t> characters;  // charactersWithGlyphs()
};

const Compositions& compositions() {
  static const Compositions made = [] {
    auto firstOf = [](const QString& s) {
      return s.size() > 1 && s[0].isHighSurrogate() ? QChar::surrogateToUcs4(s[0], s[1]) : char32_t{s[0].unicode()};
    };
    // By the first character of their decompositions: characters, and the one each passes through
    // right above it. No character from U+2300 up decomposes to one below U+0590 (nor will one
    // that composing gives: characters given decompositions since Unicode 3.0 do not compose).
    std::map<char32_t, std::vector<std::pair<char32_t, char32_t>>> byFirst;
    for (char32_t c = 0; c < 0x2300; ++c) {
      if (QChar::decompositionTag(c) != QChar::Canonical) continue;
      char32_t first = c, above = c;
      for (int depth = 0; depth < 8 && QChar::decompositionTag(first) == QChar::Canonical; ++depth) {
        above = first;
        first = firstOf(QChar::decomposition(first));
      }
      if (first < kJoinableCharacters) byFirst[first].emplace_back(c, above);
    }
    Compositions c;
    for (char16_t k = 0; k < kJoinableCharacters; ++k) c.characters.push_back(k);
    for (const auto& [first, decomposing] : byFirst) {
      std::vector<Compositions::Member>& family = c.families.emplace_back();
      const auto place = static_cast<quint16>(first);
      family.push_back({static_cast<char16_t>(first), place, true, place});
      for (const auto& [member, above] : decomposing) {
        const QString alone = QString::fromUcs4(&member, 1);
        const bool given = alone.normalized(QString::NormalizationForm_C) == alone;
        // What a character below U+0590 passes through is below it too (0xFFFF: no glyph).
        const auto abovePlace = static_cast<quint16>(above < kJoinableCharacters ? above : 0xFFFF);
        if (member < kJoinableCharacters) {
          family.push_back({static_cast<char16_t>(member), static_cast<quint16>(member), given, abovePlace});
        } else if (given) {
          const auto at = static_cast<quint16>(c.characters.size());
          family.push_back({static_cast<char16_t>(member), at, true, abovePlace});
          c.characters.push_back(static_cast<char16_t>(member));
        }
      }
    }
    return c;
  }();
  return made;
}

}  // namespace

// Reads the tables of one font. Every read is bounds-checked: one outside its table, an offset
// that goes nowhere sensible or more work than kMostReadingWork marks the font damaged, and the
// analysis then joins every pair. The work is counted where it is done, at about what it costs in
// time: every glyph, record and offset read, every subtable visited or looked up among those met,
// every operation on a set of characters, set made or hashed, class made, and a join of one set of
// characters after another for each character of the first.
class FontTablesReader {
 public:
  using CharacterSet = JoiningCharacters::CharacterSet;

  FontTablesReader(const JoiningCharacters::Tables& tables, const std::vector<quint32>& glyphs)
      : gsub_(tables("GSUB")), gpos_(tables("GPOS")), gdef_(tables("GDEF")), glyphOf_(glyphs), work_(workspace()) {
    // HarfBuzz shapes horizontal text by 'morx' (or 'mort') whenever a font has it, GSUB or not.
    unusual_ = !tables("Silf").isEmpty() || !tables("morx").isEmpty() || !tables("mort").isEmpty();
  }
  ~FontTablesReader() {
    for (const quint16 g : work_.reached) work_.index[g] = -1;
    work_.reached.clear();
    work_.origin.clear();
    work_.sets = 0;
    work_.hashes.clear();
    std::fill(work_.setTable.begin(), work_.setTable.end(), -1);
    // What a font of many glyphs or sets needed is not kept for the next one.
    if (work_.origin.capacity() > kKeptGlyphs || work_.blocks.size() * kSetsABlock > kKeptSets) work_ = Workspace();
  }
  FontTablesReader(const FontTablesReader&) = delete;
  FontTablesReader& operator=(const FontTablesReader&) = delete;

  qint64 work() const { return kMostReadingWork - budget_; }

  void analyse(JoiningCharacters& joins) {
    if (unusual_) return joins.joinEverything();
    joins_ = &joins;
    CharacterSet any;
    spend(kJoinableCharacters);
    for (char16_t c = 0; c < kJoinableCharacters; ++c) {
      const QChar::Category category = QChar::category(c);
      attached_[c] = category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
                     category == QChar::Mark_Enclosing || category == QChar::Other_Format;
      marks_[c] = category == QChar::Mark_NonSpacing;
      const quint32 glyph = c < glyphOf_.size() ? glyphOf_[c] : 0;
      if (glyph == 0 || glyph > 0xFFFF || category == QChar::Other_Control) {
        any[c] = true;
      } else {
        addCharacter(static_cast<quint16>(glyph), c);
      }
    }
    // A character followed by combining marks may be shaped with the glyph of a character of its
    // family that composing gives (compositions()): those glyphs stand for it.
    auto glyphAt = [&](quint16 place) { return place < glyphOf_.size() ? glyphOf_[place] : 0; };
    for (const std::vector<Compositions::Member>& family : compositions().families) {
      CharacterSet from, fromFirst;  // those that may take the glyph of a member, of the first one
      for (const Compositions::Member& m : family) {
        if (m.character >= kJoinableCharacters || any[m.character]) continue;
        from[m.character] = true;
        fromFirst[m.character] = &m == &family.front() || !m.given || glyphAt(m.above) == 0;
      }
      if (from.none()) continue;
      for (const Compositions::Member& m : family) {
        const quint32 glyph = glyphAt(m.place);
        if (!m.given || glyph == 0 || glyph > 0xFFFF) continue;
        reach(static_cast<quint16>(glyph), &m == &family.front() ? fromFirst : from);
      }
    }
    // Follow substitutions: a glyph one makes stands for every character it may come from.
    bool grew = true;
    for (int round = 0; grew && !damaged_; ++round) {
      if (round == kMostRounds) damaged_ = true;
      if (!damaged_) grew = followSubstitutions();
    }
    // The components of every ligature join, applied or not; which lookups shaping may apply, and
    // what their matches join.
    joinLigatures();
    quint16 passedOver = 0;
    joinApplied(gsub_, passedOver);
    joinApplied(gpos_, passedOver);
    if (randomAlternates_) return joins.joinEverything();
    // The neighbours of a glyph that may be deleted meet.
    any |= deleted_;
    // Characters a lookup may pass over, by their glyphs' classes, join both neighbours.
    if (passedOver & (kIgnoreMarks | kMarkFiltering | kMarkAttachmentType)) any |= ofGlyphClass(3);
    if (passedOver & kIgnoreLigatures) any |= ofGlyphClass(2);
    if (passedOver & kIgnoreBaseGlyphs) any |= ofGlyphClass(1);
    if (damaged_ || gsub_.damaged() || gpos_.damaged() || gdef_.damaged()) return joins.joinEverything();
    any &= ~attached_;
    joins.mark(previous_, JoiningCharacters::kJoinsPrevious);
    joins.mark(anyPrevious_, JoiningCharacters::kJoinsAnyPrevious);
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

  // Spends `n` of the budget; false (and the font damaged, nothing spent) when not that much is left.
  bool spend(qint64 n) {
    if (n > budget_) damaged_ = true;
    if (damaged_) return false;
    budget_ -= n;
    return true;
  }
  bool going(Table& t) const { return !damaged_ && !t.damaged(); }

  // What a reading works on, kept for the next one in the thread: by glyph, where it is among the
  // glyphs reached; by glyph reached, what it may come from (an Origin's id). The sets of several
  // characters that glyphs come from are kept once each, however many glyphs come from one, in
  // blocks that never move.
  static constexpr std::size_t kSetsABlock = 256;
  struct Workspace {
    std::vector<qint32> index = std::vector<qint32>(0x10000, -1);  // by glyph: into reached, -1 for none
    std::vector<quint16> reached;                                  // the glyphs reached, in the order they were
    std::vector<qint32> origin;                                    // of each glyph reached
    std::vector<std::unique_ptr<std::array<CharacterSet, kSetsABlock>>> blocks;
    std::size_t sets = 0;
    // The sets by their hashes (open addressing; an empty slot is -1): their origins' ids.
    std::vector<qint32> setTable;
    std::vector<quint64> hashes;  // of each set
  };
  static Workspace& workspace() {
    thread_local Workspace work;
    return work;
  }
  // The most glyphs reached, and sets of several characters, whose room is kept for the next
  // reading.
  static constexpr std::size_t kKeptGlyphs = 8192, kKeptSets = 4 * kSetsABlock;

  // What a glyph comes from: none (kNone), one character (its code), or a set of several
  // characters (kJoinableCharacters and up: the sets' blocks, in order). It stands for its set of
  // characters wherever one is asked for.
  static constexpr qint32 kNone = -1;
  struct Origin {
    const FontTablesReader* reader;
    qint32 id;
    operator const CharacterSet&() const { return reader->setOf(id); }
  };
  const CharacterSet& setOf(qint32 id) const {
    static const CharacterSet none;
    if (id < 0) return none;
    if (id < kJoinableCharacters) return singleCharacters()[static_cast<std::size_t>(id)];
    const auto k = static_cast<std::size_t>(id - kJoinableCharacters);
    return (*work_.blocks[k / kSetsABlock])[k % kSetsABlock];
  }
  // The set of each character alone.
  static const std::vector<CharacterSet>& singleCharacters() {
    static const std::vector<CharacterSet> sets = [] {
      std::vector<CharacterSet> all(kJoinableCharacters);
      for (std::size_t c = 0; c < all.size(); ++c) all[c][c] = true;
      return all;
    }();
    return sets;
  }

  // The costs of what reading does besides reading glyphs, records and offsets (one unit each):
  // an operation on sets of characters (each of kSetWords words), hashing one, making one of
  // several characters (kept once; in memory not touched yet), reaching a glyph for the first time,
  // and adding what a glyph comes from to a set when the sets kept are too many to stay in the
  // processor's caches.
  static constexpr qint64 kSetOperation = 4, kHashingSet = 3, kMakingSet = 16, kMakingFreshSet = 48, kReachingGlyph = 4,
                          kFetchingSet = 24;
  static constexpr std::size_t kSetWords = sizeof(CharacterSet) / sizeof(quint64), kCachedSets = 1024;
  static_assert(std::is_trivially_copyable_v<CharacterSet> && sizeof(CharacterSet) % sizeof(quint64) == 0);

  static quint64 hashOf(const CharacterSet& set) {
    std::array<quint64, kSetWords> words;
    std::memcpy(words.data(), &set, sizeof set);
    quint64 a = 0, b = 0, c = 0, d = 0;
    std::size_t i = 0;
    for (; i + 4 <= kSetWords; i += 4) {
      a = std::rotl(a, 23) ^ words[i];
      b = std::rotl(b, 23) ^ words[i + 1];
      c = std::rotl(c, 23) ^ words[i + 2];
      d = std::rotl(d, 23) ^ words[i + 3];
    }
    for (; i < kSetWords; ++i) a = std::rotl(a, 29) ^ words[i];
    const quint64 h = ((a * 0x9E3779B97F4A7C15ull) ^ b) * 0xC2B2AE3D27D4EB4Full + ((c * 0xFF51AFD7ED558CCDull) ^ d) * 0x165667B19E3779F9ull;
    return h ^ (h >> 29);
  }
  // The id of the origin whose set is `set`, which holds at least one character: the character, or
  // the set kept of several (made when first met).
  qint32 idOf(const CharacterSet& set) {
    spend(2 * kSetOperation + kHashingSet);
    const std::size_t one = set._Find_first();
    if (set._Find_next(one) == set.size()) return static_cast<qint32>(one);
    const quint64 hash = hashOf(set);
    if (work_.setTable.size() < 2 * (work_.sets + 1)) {
      std::vector<qint32> table(std::max<std::size_t>(64, 2 * work_.setTable.size()), -1);
      for (std::size_t k = 0; k < work_.sets; ++k) {
        std::size_t at = work_.hashes[k] & (table.size() - 1);
        while (table[at] >= 0) at = (at + 1) & (table.size() - 1);
        table[at] = static_cast<qint32>(k);
      }
      work_.setTable = std::move(table);
    }
    std::size_t at = hash & (work_.setTable.size() - 1);
    for (; work_.setTable[at] >= 0; at = (at + 1) & (work_.setTable.size() - 1)) {
      const auto k = static_cast<std::size_t>(work_.setTable[at]);
      if (work_.hashes[k] == hash && (*work_.blocks[k / kSetsABlock])[k % kSetsABlock] == set) {
        return static_cast<qint32>(k) + kJoinableCharacters;
      }
    }
    // The room of the first sets is kept from one reading to the next; those past it are made in
    // memory not touched yet.
    spend(work_.sets < kKeptSets ? kMakingSet : kMakingFreshSet);
    const std::size_t k = work_.sets++;
    if (k / kSetsABlock == work_.blocks.size()) work_.blocks.push_back(std::make_unique<std::array<CharacterSet, kSetsABlock>>());
    (*work_.blocks[k / kSetsABlock])[k % kSetsABlock] = set;
    work_.hashes.push_back(hash);
    work_.setTable[at] = static_cast<qint32>(k);
    return static_cast<qint32>(k) + kJoinableCharacters;
  }

  // What glyph `g` comes from, to change (none at first, when it is added to those reached).
  qint32& originSlot(quint16 g) {
    qint32& index = work_.index[g];
    if (index < 0) {
      spend(kReachingGlyph);
      index = static_cast<qint32>(work_.reached.size());
      work_.reached.push_back(g);
      work_.origin.push_back(kNone);
    }
    return work_.origin[static_cast<std::size_t>(index)];
  }
  // Adds origin `from` to origin `known`; whether that grew.
  bool add(qint32& known, qint32 from) {
    if (from < 0 || known == from) return false;
    if (known < 0) {
      known = from;
      return true;
    }
    const CharacterSet& k = setOf(known);
    const CharacterSet& f = setOf(from);
    if (from < kJoinableCharacters) {
      if (k[static_cast<std::size_t>(from)]) return false;
    } else if (known < kJoinableCharacters) {
      // `from` holds more than the one character known: it is the whole, when it holds that one.
      if (f[static_cast<std::size_t>(known)]) return known = from, true;
    } else {
      if (!spend(2 * kSetOperation) || (f & ~k).none()) return false;
      if ((k & ~f).none()) return known = from, true;
    }
    // The same two origins are often added together again, for the many glyphs that come from
    // the same characters: the sums made lately are looked up first.
    Sum& sum = sums_[(static_cast<quint32>(known) * 0x9E3779B1u ^ static_cast<quint32>(from)) % sums_.size()];
    if (sum.known != known || sum.from != from) sum = Sum{known, from, idOf(k | f)};
    known = sum.id;
    return true;
  }
  // Glyph `g` comes from character `c`.
  void addCharacter(quint16 g, char16_t c) { add(originSlot(g), c); }
  // Adds what the reached glyph at `index` comes from to `set`; `last` is the set of several
  // characters added to it last, which is not added again right after.
  void addOrigin(CharacterSet& set, std::size_t index, qint32& last) {
    const qint32 id = work_.origin[index];
    if (id < kJoinableCharacters) {
      if (id >= 0) set[static_cast<std::size_t>(id)] = true;
    } else if (id != last) {
      addSeveral(set, id);
      last = id;
    }
  }
  void addSeveral(CharacterSet& set, qint32 id) {
    if (spend(kSetOperation + (work_.sets > kCachedSets ? kFetchingSet : 0))) set |= setOf(id);
  }
  void addOrigin(CharacterSet& set, std::size_t index) {
    qint32 last = kNone;
    addOrigin(set, index, last);
  }
  const CharacterSet* originIfAny(quint16 g) const {
    const qint32 index = work_.index[g];
    return index < 0 ? nullptr : &setOf(work_.origin[static_cast<std::size_t>(index)]);
  }
  Origin originOf(quint16 g) const {
    const qint32 index = work_.index[g];
    return Origin{this, index < 0 ? kNone : work_.origin[static_cast<std::size_t>(index)]};
  }
  // Adds what `from` comes from to what glyph `g` may come from; whether that grew.
  bool reach(quint16 g, Origin from) {
    if (!spend(2) || from.id < 0) return false;
    return add(originSlot(g), from.id);
  }
  bool reach(quint16 g, const CharacterSet& from) {
    if (!spend(2 + kSetOperation) || from.none()) return false;
    qint32& known = originSlot(g);
    if (known >= 0) {
      const CharacterSet& k = setOf(known);
      if (!spend(kSetOperation) || (from & ~k).none()) return false;
      known = idOf(k | from);
    } else {
      known = idOf(from);
    }
    return true;
  }

  // Calls f(glyph, index) for the glyphs of a coverage table, with their coverage indexes.
  template <class F>
  void forEachCovered(Table& t, qint64 coverage, F&& f) {
    if (coverage < 0) return;
    const quint16 format = t.u16(coverage), count = t.u16(coverage + 2);
    if (!spend(count)) return;
    if (format == 1) {
      for (quint16 i = 0; i < count && !damaged_; ++i) f(t.u16(coverage + 4 + 2 * i), static_cast<quint32>(i));
    } else if (format == 2) {
      for (quint16 i = 0; i < count && !damaged_; ++i) {
        const qint64 record = coverage + 4 + 6 * i;
        const quint16 first = t.u16(record), last = t.u16(record + 2), index = t.u16(record + 4);
        if (last < first) return void(t.fail());
        if (!spend(last - first + 1)) return;
        for (quint32 g = first; g <= last && !damaged_; ++g) f(static_cast<quint16>(g), index + (g - first));
      }
    } else {
      t.fail();
    }
  }
  CharacterSet charactersCovered(Table& t, qint64 coverage) {
    // Gathered in words of their own, which nothing else the loop writes may share.
    std::array<quint64, kSetWords> words{};
    const qint32* index = work_.index.data();
    const qint32* origin = work_.origin.data();
    CharacterSet several;
    qint32 last = kNone;
    forEachCovered(t, coverage, [&](quint16 g, quint32) {
      if (const qint32 at = index[g]; at >= 0) {
        const qint32 id = origin[at];
        if (id < kJoinableCharacters) {
          words[static_cast<std::size_t>(id) / 64] |= quint64{1} << (id % 64);
        } else if (id != last) {
          addSeveral(several, id);
          last = id;
        }
      }
    });
    CharacterSet set;
    std::memcpy(static_cast<void*>(&set), words.data(), sizeof set);
    return set |= several;
  }

  // The characters of the reached glyphs of each class of a class definition; class 0, the glyphs
  // it does not name, is gathered when first asked for.
  struct Classes {
    std::unordered_map<quint16, CharacterSet> sets;  // by class but 0
    std::vector<bool> named;                         // by reached glyph
    CharacterSet zero;
    bool gatheredZero = false;
  };
  // What making the set of a class costs (a node of a hash table and a set, in memory not touched
  // yet).
  static constexpr qint64 kMakingClass = 192;
  Classes classesOf(Table& t, qint64 classDef) {
    Classes classes;
    spend(static_cast<qint64>(work_.reached.size() / 64 + 1));
    classes.named.assign(work_.reached.size(), false);
    auto assign = [&](quint32 g, quint16 value) {
      const qint32 index = work_.index[g];
      if (index < 0 || value == 0) return;
      const auto [set, made] = classes.sets.try_emplace(value);
      if (made) spend(kMakingClass);
      addOrigin(set->second, static_cast<std::size_t>(index));
      classes.named[static_cast<std::size_t>(index)] = true;
    };
    if (classDef < 0) return classes;
    const quint16 format = t.u16(classDef);
    if (format == 1) {
      const quint16 first = t.u16(classDef + 2), count = t.u16(classDef + 4);
      if (!spend(2 * count)) return classes;
      for (quint32 i = 0; i < count && first + i <= 0xFFFF; ++i) assign(first + i, t.u16(classDef + 6 + 2 * i));
    } else if (format == 2) {
      // Shaping finds a glyph's range by halves, as if the ranges were in ascending order: each
      // range takes the glyphs of it that such a search reaches (all, when they are in order), and
      // the glyphs it reaches in none are of class 0. The search is followed range by range, with
      // the glyphs that may reach each: those above `above` and below `below`.
      const quint16 count = t.u16(classDef + 2);
      if (!spend(count)) return classes;
      struct Span {
        qint32 low, high;  // ranges
        qint32 above, below;
      };
      std::vector<Span> spans{{0, count - 1, -1, 0x10000}};
      while (!spans.empty() && !damaged_) {
        const Span s = spans.back();
        spans.pop_back();
        if (s.low > s.high || s.above + 1 >= s.below) continue;
        const qint32 middle = (s.low + s.high) / 2;
        const qint64 record = classDef + 4 + 6 * middle;
        const qint32 first = t.u16(record), last = t.u16(record + 2);
        const quint16 value = t.u16(record + 4);
        const qint32 from = std::max(first, s.above + 1), to = std::min(last, s.below - 1);
        if (from <= to && !spend(2 * (to - from + 1))) return classes;
        for (qint32 g = from; g <= to; ++g) assign(static_cast<quint32>(g), value);
        // A glyph before the range's first goes on among those before it, any other one not in it
        // among those after it.
        spans.push_back({s.low, middle - 1, s.above, std::min(s.below, first)});
        spans.push_back({middle + 1, s.high, std::max({s.above, last, first - 1}), s.below});
      }
    } else {
      t.fail();
    }
    return classes;
  }
  const CharacterSet& ofClass(Classes& classes, quint16 value) {
    static const CharacterSet none;
    if (value == 0) {
      if (!classes.gatheredZero) {
        classes.gatheredZero = true;
        if (!spend(static_cast<qint64>(classes.named.size()))) return none;
        for (std::size_t i = 0; i < classes.named.size(); ++i) {
          if (!classes.named[i]) addOrigin(classes.zero, i);
        }
      }
      return classes.zero;
    }
    const auto found = classes.sets.find(value);
    return found == classes.sets.end() ? none : found->second;
  }
  // The characters whose glyphs are of class `value` (1 base, 2 ligature, 3 mark) as shaping
  // classes them: by GDEF's glyph classes, or, in a font without them, a glyph a ligature makes as
  // a ligature, one of a nonspacing mark as a mark and every other as a base.
  CharacterSet ofGlyphClass(quint16 value) {
    const qint64 classDef = gdef_.isEmpty() ? -1 : gdef_.at(0, gdef_.u16(4));
    if (classDef < 0) {
      CharacterSet set;
      if (value == 1) set.set();
      if (value == 2) set = ligaturesMake_;
      if (value == 3) set = marks_;
      return set;
    }
    Classes classes = classesOf(gdef_, classDef);
    return ofClass(classes, value);
  }

  // The lookups of a GSUB or GPOS table: where their list is (-1: none) and how many it has.
  qint64 lookupList(Table& t) { return t.isEmpty() ? -1 : t.at(0, t.u16(8)); }
  quint16 lookupCount(Table& t) {
    const qint64 list = lookupList(t);
    return list < 0 ? 0 : t.u16(list);
  }
  // Calls f(type, flags, subtable) for every subtable of lookup `index` of a GSUB or GPOS table,
  // extension subtables resolved.
  template <class F>
  void forEachSubtable(Table& t, quint16 index, F&& f) {
    const bool isSubstitution = &t == &gsub_;
    const qint64 list = lookupList(t);
    if (list < 0) return;
    const qint64 lookup = t.at(list, t.u16(list + 2 + 2 * index));
    if (lookup < 0) return void(t.fail());
    const quint16 type = t.u16(lookup), flags = t.u16(lookup + 2), subtables = t.u16(lookup + 4);
    if (!spend(subtables + 1)) return;
    for (quint16 s = 0; s < subtables && going(t); ++s) {
      qint64 subtable = t.at(lookup, t.u16(lookup + 6 + 2 * s));
      quint16 subtype = type;
      if (subtable < 0) return void(t.fail());
      if ((isSubstitution && type == 7) || (!isSubstitution && type == 9)) {
        subtype = t.u16(subtable + 2);
        const quint32 offset = t.u32(subtable + 4);
        if (subtype == type || offset == 0) return void(t.fail());
        subtable += offset;
      }
      f(subtype, flags, subtable);
    }
  }
  // Calls f(lookup index, type, flags, subtable) for every subtable of every lookup.
  template <class F>
  void forEachLookup(Table& t, F&& f) {
    const quint16 lookups = lookupCount(t);
    if (!spend(lookups)) return;
    for (quint16 l = 0; l < lookups && going(t); ++l) {
      forEachSubtable(t, l, [&](quint16 type, quint16 flags, qint64 subtable) { f(l, type, flags, subtable); });
    }
  }
  // Subtables met, by place and type (open addressing; an empty slot is -1).
  class Met {
   public:
    bool insert(qint64 key) {
      if (table_.size() < 2 * (count_ + 1)) {
        std::vector<qint64> table(std::max<std::size_t>(64, 2 * table_.size()), -1);
        for (const qint64 k : table_) {
          if (k >= 0) table[slotOf(table, k)] = k;
        }
        table_ = std::move(table);
      }
      const std::size_t at = slotOf(table_, key);
      if (table_[at] == key) return false;
      table_[at] = key;
      ++count_;
      return true;
    }

   private:
    static std::size_t slotOf(const std::vector<qint64>& table, qint64 key) {
      std::size_t at = (static_cast<quint64>(key) * 0x9E3779B97F4A7C15ull >> 32) & (table.size() - 1);
      while (table[at] >= 0 && table[at] != key) at = (at + 1) & (table.size() - 1);
      return at;
    }
    std::vector<qint64> table_;
    std::size_t count_ = 0;
  };
  // What looking up a subtable among those met costs, and visiting one of those found.
  static constexpr qint64 kMeetingSubtable = 3, kVisitingSubtable = 4;
  // Whether a subtable of `type` at `subtable` is met for the first time among `seen`: one that
  // several lookups or offsets share is read once.
  bool firstMeeting(Met& seen, qint64 subtable, quint16 type) {
    return spend(kMeetingSubtable) && seen.insert(subtable << 8 | (type & 0xFF));
  }
  // Calls f(type, subtable) for every subtable of GSUB that following substitutions reads (single,
  // multiple, alternate, ligature and reverse chained substitutions) in the order of the lookups,
  // each once however many lookups or offsets lead to it. They are found the first time, not in
  // every round of following substitutions.
  template <class F>
  void forEachSubstitution(F&& f) {
    if (!substitutionsFound_) {
      substitutionsFound_ = true;
      Met seen;
      forEachLookup(gsub_, [&](quint16, quint16 type, quint16, qint64 subtable) {
        if ((type <= 4 || type == 8) && firstMeeting(seen, subtable, type)) substitutions_.push_back({type, subtable});
      });
    }
    for (const auto& [type, subtable] : substitutions_) {
      if (!going(gsub_) || !spend(kVisitingSubtable)) return;
      f(type, subtable);
    }
  }

  // Which lookups of a GSUB or GPOS table shaping applies for its features: those of the default
  // features and of the features every script's language systems require, also as feature
  // variations replace them.
  std::vector<bool> appliedByFeatures(Table& t) {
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
        for (quint32 r = 0; r < records && going(t); ++r) {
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
    forEachSubstitution([&](quint16 type, qint64 subtable) {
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
          const Origin from = originOf(g);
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
      for (quint16 k = 0; k < count && !damaged_; ++k) {
        const qint64 ligature = t.at(set, t.u16(set + 2 + 2 * k));
        if (ligature < 0) continue;
        const quint16 glyph = t.u16(ligature), length = t.u16(ligature + 2);
        if (length == 0 || !spend(2 * length)) continue;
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

  // `second` may come right after `first` in a match. A character after an attached one (a
  // combining mark) may come after whatever the mark goes with: it joins any character before it.
  void joinNeighbours(const CharacterSet& first, const CharacterSet& after) {
    if (!spend(kJoiningNeighbours)) return;
    const CharacterSet second = after & ~attached_;  // attached characters join anyway
    if (first.none() || second.none()) return;
    if (first.all() || (first & attached_).any()) {
      anyPrevious_ |= second;
      return;
    }
    // The same neighbours are often met again (the places of a rule of classes, the rules of a
    // set): the pairs joined lately are looked up first, as joining them again changes nothing.
    if (!spend(kLookingUpJoined)) return;
    if (joinedLately_.empty()) joinedLately_.resize(kJoinedLately);
    Neighbours& lately = joinedLately_[(hashOf(first) * 31 + hashOf(second)) % kJoinedLately];
    if (lately.known && lately.first == first && lately.second == second) return;
    if (!spend(kJoiningPair)) return;
    lately = Neighbours{first, second, true};
    if (!spend(kJoiningCharacter * static_cast<qint64>(joins_->join(first, second)))) return;
    previous_ |= second;
  }
  // The places of a match, met one by one: neighbouring places join what their glyphs come from.
  // Only the last place met is kept, however long the match.
  class Sequence {
   public:
    explicit Sequence(FontTablesReader& reader) : reader_(reader) {}
    // The next place, in the order of the text.
    void next(const CharacterSet& place) {
      if (started_) reader_.joinNeighbours(last_, place);
      last_ = place;
      started_ = true;
    }
    // The next place of a backtrack, whose places are stored nearest first: it comes before the
    // place met before it. After the backtrack, the text goes on from its nearest place.
    void before(const CharacterSet& place) {
      if (started_) reader_.joinNeighbours(place, last_);
      if (!started_) nearest_ = place;
      last_ = place;
      started_ = true;
    }
    void afterBacktrack() { last_ = nearest_; }

   private:
    FontTablesReader& reader_;
    CharacterSet last_, nearest_;
    bool started_ = false;
  };

  // The components of every ligature of every lookup join, applied or not (discretionary
  // ligatures too); what the ligatures make is kept for the glyph classes shaping guesses.
  void joinLigatures() {
    forEachSubstitution([&](quint16 type, qint64 subtable) {
      if (type != 4) return;
      forEachLigature(subtable, [&](const std::vector<quint16>& components, quint16 ligature) {
        Sequence places(*this);
        for (const quint16 g : components) places.next(originOf(g));
        if (const CharacterSet* made = originIfAny(ligature)) ligaturesMake_ |= *made;
      });
    });
  }

  // The lookups of a table that shaping applies, and what their matches join: those its features
  // apply, and those that lookups applied apply through their lookup records, at any depth.
  void joinApplied(Table& t, quint16& passedOver) {
    const quint16 count = lookupCount(t);
    std::vector<bool> applied = appliedByFeatures(t);
    applied.resize(count, false);
    std::vector<quint16> queue;
    for (quint16 l = 0; l < count; ++l) {
      if (applied[l]) queue.push_back(l);
    }
    auto call = [&](quint16 lookup) {
      if (lookup < count && !applied[lookup]) {
        applied[lookup] = true;
        queue.push_back(lookup);
      }
    };
    const bool isSubstitution = &t == &gsub_;
    Met seen;
    while (!queue.empty() && going(t)) {
      const quint16 lookup = queue.back();
      queue.pop_back();
      forEachSubtable(t, lookup, [&](quint16 type, quint16 flags, qint64 subtable) {
        if (isSubstitution ? type >= 4 : type == 2 || type == 3 || type >= 7) passedOver |= flags;
        if (!firstMeeting(seen, subtable, type)) return;
        if (isSubstitution) {
          if (type == 2) noteDeleted(subtable);
          if (type == 5 || type == 6) joinContext(t, subtable, type == 6, call);
          if (type == 8) joinReverseChain(subtable);
        } else {
          if (type == 2) joinPairs(subtable);
          if (type == 3) joinCursive(subtable);
          if (type >= 4 && type <= 6) joinMarks(subtable);
          if (type == 7 || type == 8) joinContext(t, subtable, type == 8, call);
        }
      });
    }
  }

  // The places of the rules of a contextual or chained contextual subtable (GSUB 5 and 6, GPOS 7
  // and 8), in the order of the text: backtrack (stored nearest first), input, lookahead; and the
  // lookups its rules apply (call(lookup index)).
  template <class Call>
  void joinContext(Table& t, qint64 subtable, bool chained, Call&& call) {
    const quint16 format = t.u16(subtable);
    // Reads `count` entries from `at` as places of `places` through `ofEntry`, those of a backtrack
    // `before` the ones read; gives the place after them.
    auto readPlaces = [&](Sequence& places, qint64 at, quint16 count, bool backtrack, auto&& ofEntry) {
      if (!spend(2 * count)) return at;
      for (quint16 i = 0; i < count && !damaged_; ++i) {
        if (backtrack) {
          places.before(ofEntry(t.u16(at + 2 * i)));
        } else {
          places.next(ofEntry(t.u16(at + 2 * i)));
        }
      }
      if (backtrack) places.afterBacktrack();
      return at + 2 * count;
    };
    auto readRecords = [&](qint64 at, quint16 count) {
      if (!spend(count)) return;
      for (quint16 i = 0; i < count; ++i) call(t.u16(at + 4 * i + 2));
    };
    if (format == 1 || format == 2) {
      const qint64 coverage = t.at(subtable, t.u16(subtable + 2));
      // Class definitions, read once each however many places name them.
      std::map<qint64, Classes> definitions;
      Classes* backtrackClasses = nullptr;
      Classes* inputClasses = nullptr;
      Classes* lookaheadClasses = nullptr;
      qint64 setsAt = subtable + 4;
      if (format == 2) {
        const int classDefs = chained ? 3 : 1;
        Classes** classes[] = {&backtrackClasses, &inputClasses, &lookaheadClasses};
        for (int k = 0; k < classDefs; ++k) {
          const qint64 classDef = t.at(subtable, t.u16(subtable + 4 + 2 * k));
          auto found = definitions.find(classDef);
          if (found == definitions.end()) found = definitions.emplace(classDef, classesOf(t, classDef)).first;
          *classes[chained ? k : 1] = &found->second;
        }
        setsAt = subtable + 4 + 2 * classDefs;
      }
      const CharacterSet covered = charactersCovered(t, coverage);
      const quint16 sets = t.u16(setsAt);
      if (!spend(sets)) return;
      auto ofGlyph = [&](quint16 g) { return originOf(g); };
      auto byClass = [this](Classes* classes) {
        return [this, classes](quint16 value) { return ofClass(*classes, value); };
      };
      // Format 1 has a rule set for each covered glyph, format 2 for each class of the first glyph.
      // A rule of no input glyphs is read as one of the first glyph alone, as shaping reads it.
      auto readSet = [&](quint16 index, const CharacterSet& first) {
        const qint64 set = t.at(subtable, t.u16(setsAt + 2 + 2 * index));
        if (set < 0 || !spend(kSetOperation) || first.none()) return;
        const quint16 rules = t.u16(set);
        if (!spend(rules)) return;
        for (quint16 r = 0; r < rules && going(t); ++r) {
          qint64 rule = t.at(set, t.u16(set + 2 + 2 * r));
          if (rule < 0) continue;
          Sequence places(*this);
          if (chained) {
            const quint16 backtrack = t.u16(rule);
            rule = format == 1 ? readPlaces(places, rule + 2, backtrack, true, ofGlyph)
                               : readPlaces(places, rule + 2, backtrack, true, byClass(backtrackClasses));
            const quint16 input = t.u16(rule);
            places.next(first);
            const quint16 rest = input == 0 ? 0 : input - 1;
            rule = format == 1 ? readPlaces(places, rule + 2, rest, false, ofGlyph)
                               : readPlaces(places, rule + 2, rest, false, byClass(inputClasses));
            const quint16 lookahead = t.u16(rule);
            rule = format == 1 ? readPlaces(places, rule + 2, lookahead, false, ofGlyph)
                               : readPlaces(places, rule + 2, lookahead, false, byClass(lookaheadClasses));
            readRecords(rule + 2, t.u16(rule));
          } else {
            const quint16 input = t.u16(rule), records = t.u16(rule + 2);
            places.next(first);
            const quint16 rest = input == 0 ? 0 : input - 1;
            rule = format == 1 ? readPlaces(places, rule + 4, rest, false, ofGlyph)
                               : readPlaces(places, rule + 4, rest, false, byClass(inputClasses));
            readRecords(rule, records);
          }
        }
      };
      if (format == 1) {
        forEachCovered(t, coverage, [&](quint16 g, quint32 i) {
          if (i < sets && originIfAny(g)) readSet(static_cast<quint16>(i), originOf(g));
        });
      } else {
        // The characters of a class are looked up only for a class that has rules.
        for (quint16 k = 0; k < sets && going(t); ++k) {
          if (t.u16(setsAt + 2 + 2 * k) != 0 && spend(3 * kSetOperation)) readSet(k, ofClass(*inputClasses, k) & covered);
        }
      }
    } else if (format == 3) {
      auto ofCoverage = [&](quint16 offset) { return charactersCovered(t, t.at(subtable, offset)); };
      Sequence places(*this);
      if (chained) {
        qint64 at = subtable + 2;
        at = readPlaces(places, at + 2, t.u16(at), true, ofCoverage);
        at = readPlaces(places, at + 2, t.u16(at), false, ofCoverage);
        at = readPlaces(places, at + 2, t.u16(at), false, ofCoverage);
        readRecords(at + 2, t.u16(at));
      } else {
        const qint64 records = readPlaces(places, subtable + 6, t.u16(subtable + 2), false, ofCoverage);
        readRecords(records, t.u16(subtable + 4));
      }
    } else {
      t.fail();
    }
  }

  // A multiple substitution deletes a glyph that it makes into no glyph (or whose sequence it has
  // not), as shaping allows.
  void noteDeleted(qint64 subtable) {
    Table& t = gsub_;
    const qint64 coverage = t.at(subtable, t.u16(subtable + 2));
    const quint16 count = t.u16(subtable + 4);
    forEachCovered(t, coverage, [&](quint16 g, quint32 i) {
      const qint32 index = work_.index[g];
      if (index < 0) return;
      const qint64 sequence = i < count ? t.at(subtable, t.u16(subtable + 6 + 2 * i)) : -1;
      if (sequence < 0 || t.u16(sequence) == 0) addOrigin(deleted_, static_cast<std::size_t>(index));
    });
  }

  void joinReverseChain(qint64 subtable) {
    Table& t = gsub_;
    auto ofCoverage = [&](quint16 offset) { return charactersCovered(t, t.at(subtable, offset)); };
    Sequence places(*this);
    const quint16 backtracks = t.u16(subtable + 4);
    if (!spend(2 * backtracks)) return;
    for (quint16 i = 0; i < backtracks && !damaged_; ++i) places.before(ofCoverage(t.u16(subtable + 6 + 2 * i)));
    places.afterBacktrack();
    places.next(ofCoverage(t.u16(subtable + 2)));
    const qint64 lookaheads = subtable + 6 + 2 * backtracks;
    const quint16 count = t.u16(lookaheads);
    if (!spend(2 * count)) return;
    for (quint16 i = 0; i < count && !damaged_; ++i) places.next(ofCoverage(t.u16(lookaheads + 2 + 2 * i)));
  }

  // A pair adjustment joins its first glyphs with their second ones (with every glyph, for pairs
  // of classes, as class 0 takes every glyph not named).
  void joinPairs(qint64 subtable) {
    Table& t = gpos_;
    const quint16 format = t.u16(subtable);
    const qint64 coverage = t.at(subtable, t.u16(subtable + 2));
    if (format == 2) return joinNeighbours(charactersCovered(t, coverage), everything());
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
      qint32 last = kNone;
      for (quint16 k = 0; k < count; ++k) {
        if (const qint32 index = work_.index[t.u16(set + 2 + record * k)]; index >= 0) {
          addOrigin(second, static_cast<std::size_t>(index), last);
        }
      }
      joinNeighbours(originOf(g), second);
    });
  }

  // A cursive attachment joins the glyphs with an exit anchor with those with an entry anchor
  // after them; a covered glyph without a record of its own has neither.
  void joinCursive(qint64 subtable) {
    Table& t = gpos_;
    if (t.u16(subtable) != 1) return void(t.fail());
    const qint64 coverage = t.at(subtable, t.u16(subtable + 2));
    const quint16 count = t.u16(subtable + 4);
    CharacterSet exits, entries;
    qint32 lastExit = kNone, lastEntry = kNone;
    forEachCovered(t, coverage, [&](quint16 g, quint32 i) {
      const qint32 index = work_.index[g];
      if (index < 0 || i >= count || !spend(2)) return;
      const qint64 record = subtable + 6 + 4 * static_cast<qint64>(i);
      if (t.u16(record) != 0) addOrigin(entries, static_cast<std::size_t>(index), lastEntry);
      if (t.u16(record + 2) != 0) addOrigin(exits, static_cast<std::size_t>(index), lastExit);
    });
    joinNeighbours(exits, entries);
  }

  // Mark attachment moves a mark after any glyph; it joins only marks that are not attached.
  void joinMarks(qint64 subtable) {
    joinNeighbours(everything(), charactersCovered(gpos_, gpos_.at(subtable, gpos_.u16(subtable + 2))));
  }

  static const CharacterSet& everything() {
    static const CharacterSet all = CharacterSet().set();
    return all;
  }

  Table gsub_, gpos_, gdef_;
  const std::vector<quint32>& glyphOf_;
  struct Subtable {
    quint16 type;
    qint64 at;
  };
  std::vector<Subtable> substitutions_;
  bool substitutionsFound_ = false;
  // Origins added together lately, and the origin of their sum.
  struct Sum {
    qint32 known = kNone, from = kNone, id = kNone;
  };
  std::array<Sum, 509> sums_{};
  bool unusual_ = false, damaged_ = false, randomAlternates_ = false;
  Workspace& work_;
  qint64 budget_ = kMostReadingWork;
  CharacterSet attached_, marks_;
  CharacterSet ligaturesMake_;            // what the glyphs ligatures make come from
  CharacterSet deleted_;                  // what glyphs that may be deleted come from
  CharacterSet previous_, anyPrevious_;   // characters that join some, or any, before them
  struct Neighbours {
    CharacterSet first, second;
    bool known = false;
  };
  static constexpr std::size_t kJoinedLately = 509;
  // What looking two neighbours up among those joined lately costs (a hash, comparisons and a
  // copy of sets, a place of a match met), telling how two neighbours not met lately join (the
  // copies kept, a pass over their sets), and joining each character of the first to the second.
  static constexpr qint64 kJoiningNeighbours = 8, kLookingUpJoined = 16, kJoiningPair = 32, kJoiningCharacter = 2;
  std::vector<Neighbours> joinedLately_;
  JoiningCharacters* joins_ = nullptr;
};

JoiningCharacters::JoiningCharacters() { joinEverything(); }

JoiningCharacters::JoiningCharacters(const Tables& tables, const std::vector<quint32>& glyphs) {
  rows_.fill(-1);
  flags_[kJoinableCharacters] = kJoinsAnyNext | kJoinsAnyPrevious;
  for (std::size_t c = 0; c < std::min<std::size_t>(glyphs.size(), kJoinableCharacters); ++c) withGlyph_[c] = glyphs[c] != 0;
  FontTablesReader reader(tables, glyphs);
  reader.analyse(*this);
  work_ = reader.work();
}

namespace {

// The table `tag` of a face, as QRawFont copies it out of the face whole (empty when the face has
// none). Counts the bytes copied.
qint64& tableBytesCopied() {
  thread_local qint64 bytes = 0;
  return bytes;
}
QByteArray tableOf(const QRawFont& raw, const char* tag) {
  QByteArray table = raw.fontTable(tag);
  tableBytesCopied() += table.size();
  return table;
}

// A face read lately, and what it is known again by at another size or on another device: what is
// cheap to ask of it. Its names, weight and slant; the glyphs of the characters known; and the
// fields of its 'head' (revision, checksum of the whole file, dates) with the table's length. The
// 'head' is the one table copied to know a face: however long its 'OS/2', 'hhea' or layout tables
// are, they are not read again, and nothing of them is kept.
struct FaceReading {
  QString family, style;
  int weight = 0;
  QFont::Style slant = QFont::StyleNormal;
  QByteArray head;
  qsizetype headLength = 0;
  std::vector<quint32> glyphs;
  JoiningCharacters joins;
};

// The faces read last in the thread, most recent first, and how many were read.
std::vector<std::shared_ptr<const FaceReading>>& keptReadings() {
  thread_local std::vector<std::shared_ptr<const FaceReading>> kept;
  return kept;
}
qint64& facesReadInThread() {
  thread_local qint64 count = 0;
  return count;
}

// The bytes of 'head' that hold its fields.
constexpr qsizetype kHeadFields = 54;

}  // namespace

JoiningCharacters JoiningCharacters::of(const QFont& font) {
  const QRawFont raw = QRawFont::fromFont(font);
  if (!raw.isValid()) return JoiningCharacters();
  const std::vector<char16_t>& wanted = charactersWithGlyphs();
  const std::vector<QChar> characters(wanted.begin(), wanted.end());
  std::vector<quint32> glyphs(wanted.size(), 0);
  int count = static_cast<int>(glyphs.size());
  if (!raw.glyphIndexesForChars(characters.data(), static_cast<int>(characters.size()), glyphs.data(), &count) ||
      count != static_cast<int>(glyphs.size())) {
    return JoiningCharacters();
  }
  FaceReading face{raw.familyName(), raw.styleName(), raw.weight(), raw.style(), {}, 0, std::move(glyphs), {}};
  {
    // The copy goes before the layout tables are read.
    const QByteArray head = tableOf(raw, "head");
    face.head = head.left(kHeadFields);
    face.headLength = head.size();
  }
  auto& kept = keptReadings();
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const FaceReading& known = *kept[i];
    if (known.family != face.family || known.style != face.style || known.weight != face.weight ||
        known.slant != face.slant || known.headLength != face.headLength || known.head != face.head ||
        known.glyphs != face.glyphs) {
      continue;
    }
    std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i), kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    return kept.front()->joins;
  }
  face.joins = JoiningCharacters([&raw](const char* name) { return tableOf(raw, name); }, face.glyphs);
  ++facesReadInThread();
  if (kept.size() == kKeptReadings) kept.pop_back();
  kept.insert(kept.begin(), std::make_shared<const FaceReading>(std::move(face)));
  return kept.front()->joins;
}

qint64 JoiningCharacters::facesRead() { return facesReadInThread(); }

qint64 JoiningCharacters::tableBytesRead() { return tableBytesCopied(); }

std::size_t JoiningCharacters::keptBytes() {
  std::size_t bytes = 0;
  for (const auto& face : keptReadings()) {
    bytes += sizeof(FaceReading) + face->glyphs.capacity() * sizeof(quint32) +
             static_cast<std::size_t>(face->family.capacity() + face->style.capacity()) * sizeof(QChar) +
             static_cast<std::size_t>(face->head.capacity()) +
             face->joins.next_.capacity() * sizeof(CharacterSet);
  }
  return bytes;
}

const std::vector<char16_t>& JoiningCharacters::charactersWithGlyphs() { return compositions().characters; }

void JoiningCharacters::joinEverything() {
  everything_ = true;
  flags_.fill(kJoinsAnyNext | kJoinsAnyPrevious);
  rows_.fill(-1);
  next_.clear();
}

void JoiningCharacters::mark(const CharacterSet& set, quint8 flag) {
  for (std::size_t c = set._Find_first(); c < set.size(); c = set._Find_next(c)) flags_[c] |= flag;
}

std::size_t JoiningCharacters::join(const CharacterSet& first, const CharacterSet& second) {
  std::size_t count = 0;
  for (std::size_t c = first._Find_first(); c < first.size(); c = first._Find_next(c), ++count) {
    if (rows_[c] < 0) {
      rows_[c] = static_cast<qint16>(next_.size());
      next_.emplace_back();
      flags_[c] |= kJoinsNext;
    }
    next_[static_cast<std::size_t>(rows_[c])] |= second;
  }
  return count;
}

}  // namespace platform::gdi
