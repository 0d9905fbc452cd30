#include "platform/gdi/long_text.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gdi/joining_characters.h"

namespace platform::gdi {
namespace {

// Characters between two kept places of a long text.
constexpr qsizetype kStep = 256;
// Long texts kept measured.
constexpr std::size_t kKept = 4;
// Fonts (on a device) whose characters' advances and pieces are kept.
constexpr std::size_t kKeptFonts = 8;
// The most characters of one script Qt's text engine shapes as one run; a longer stretch it cuts
// into runs of this length, from the stretch's start.
constexpr qsizetype kShapedRun = 4096;
// The characters long texts are made of (isLongText).
constexpr char16_t kLongCharacters = kJoinableCharacters;

// Pieces are a few characters long: FNV-1a over their characters.
struct PieceHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view piece) const {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char16_t c : piece) hash = (hash ^ c) * 1099511628211ull;
    return static_cast<std::size_t>(hash);
  }
};

// Where characters stand in a run of Qt's: between two others, or first, with nothing before them
// (a combining mark there has no base to go with and takes its own advance).
enum class Where { Inside, First };

// How Qt's text engine tells runs of one script apart, for each character below U+0590: its script,
// 0 for one of no script of its own (common, inherited, unassigned), which goes with the script
// around it, kTab for the tab, which is a run of its own; and whether it is a combining mark, which
// stays with its base. Each script also has a bit of its own (kSharedScriptBit when there are more
// than it has room for), so that a character can be told to belong to a run in one test, and a
// place among the scripts of long texts (0: common, the script of a line with none).
constexpr quint8 kTab = 0xFF;
constexpr quint8 kTabBit = 0x80, kSharedScriptBit = 0x40;
struct Scripts {
  std::array<quint8, kLongCharacters> script{};
  std::array<quint8, kLongCharacters> bit{};
  std::bitset<kLongCharacters> mark;
  std::array<quint8, 256> bitOfScript{};
  std::array<quint8, 256> placeOfScript{};
  quint8 places = 1;
};
// More places than the scripts below U+0590 take.
constexpr std::size_t kScriptPlaces = 8;

const Scripts& scripts() {
  static const Scripts table = [] {
    Scripts t;
    quint8 nextBit = 1;
    for (char16_t c = 0; c < kLongCharacters; ++c) {
      const QChar::Script script = QChar::script(c);
      const quint8 id = c == u'\t' ? kTab : script <= QChar::Script_Common ? 0 : static_cast<quint8>(script);
      if (id != 0 && id != kTab && t.bitOfScript[id] == 0) {
        t.bitOfScript[id] = nextBit < kSharedScriptBit ? nextBit : kSharedScriptBit;
        if (nextBit < kSharedScriptBit) nextBit <<= 1;
        t.placeOfScript[id] = t.places++;
      }
      t.script[c] = id;
      t.bit[c] = id == kTab ? kTabBit : id == 0 ? 0 : t.bitOfScript[id];
      const QChar::Category category = QChar::category(c);
      t.mark[c] = category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
                  category == QChar::Mark_Enclosing;
    }
    Q_ASSERT(t.places <= kScriptPlaces);
    return t;
  }();
  return table;
}

// What the walk along a line needs of a character, in one word: its advance between two others
// (low 32 bits) and whether that is not measured yet, how it joins its neighbours
// (JoiningCharacters::flags, and whether another face draws it), its script's bit (Scripts),
// whether it is a combining mark, whether the font has no neighbour to measure it with after it,
// or before it (ScriptPieces), whether the font lacks it and it is not known yet whether another
// face draws it, and the character itself (eleven bits).
using Cell = quint64;
constexpr Cell kAdvanceBits = 0xFFFFFFFFu;
constexpr int kJoinShift = 32;
constexpr Cell kElsewhere = Cell{0x20} << kJoinShift;
static_assert(((JoiningCharacters::kJoinsNextFlags | JoiningCharacters::kJoinsPreviousFlags) & 0xE0) == 0);
constexpr int kScriptShift = 40;
constexpr Cell kScriptBits = Cell{0xFF} << kScriptShift;
constexpr Cell kMark = Cell{1} << 48;
constexpr Cell kUnmeasured = Cell{1} << 49;
constexpr Cell kNothingAfter = Cell{1} << 50;
constexpr Cell kNothingBefore = Cell{1} << 51;
constexpr Cell kLacked = Cell{1} << 52;
constexpr int kCharacterShift = 53;
constexpr Cell kJoinsNext = Cell{JoiningCharacters::kJoinsNextFlags} << kJoinShift;
constexpr Cell kJoinsPrevious = Cell{JoiningCharacters::kJoinsPreviousFlags} << kJoinShift;
constexpr Cell kAttached = Cell{JoiningCharacters::kAttached} << kJoinShift;
// A character that is a piece of its own wherever it stands inside a run, of a known advance, has
// none of these.
constexpr Cell kNotAlone = kJoinsNext | kJoinsPrevious | kUnmeasured;

char16_t characterOf(Cell cell) { return static_cast<char16_t>(cell >> kCharacterShift); }

// The script bits of the characters that do not belong to a run of script `script` (0: none yet):
// those of every other script and the tab's.
Cell foreignTo(quint8 script) {
  const quint8 own = script == 0 ? 0 : scripts().bitOfScript[script];
  return (kScriptBits & ~(Cell{own == kSharedScriptBit ? quint8{0} : own} << kScriptShift));
}

// The advances of pieces of up to four characters, by a key made of them (never ~0): slots in
// sets of four, a set to a cache line, as many sets as the pieces kept need, up to kMostBytes of
// them. A piece goes into the first of two sets of its own that has a free slot; once the sets are
// that many and both its sets are full, it takes the place of the piece its first set took first.
class ShortPieces {
 public:
  static constexpr std::size_t kMostBytes = std::size_t{2} << 20;

  // The advance kept for `key`, or null.
  const qint64* find(std::uint64_t key) const {
    if (sets_.empty()) return nullptr;
    for (const std::size_t set : {firstSetOf(key), secondSetOf(key)})
      for (const Slot& slot : sets_[set].pieces)
        if (slot.key == key) return &slot.advance;
    return nullptr;
  }

  void add(std::uint64_t key, qint64 advance) {
    if (kept_ >= sets_.size() * kWays / 4 * 3 && sets_.size() < kMostSets) grow();
    put(key, advance);
  }

  std::size_t bytes() const { return sets_.capacity() * sizeof(Set); }

 private:
  static constexpr std::uint64_t kFree = ~std::uint64_t{0};
  static constexpr std::size_t kWays = 4, kFirstSets = 16;
  struct Slot {
    std::uint64_t key = kFree;
    qint64 advance = 0;
  };
  // Its pieces in the order they came, the last first; the free slots last.
  struct alignas(64) Set {
    std::array<Slot, kWays> pieces;
  };
  static constexpr std::size_t kMostSets = kMostBytes / sizeof(Set);
  static_assert(std::has_single_bit(kMostSets) && std::has_single_bit(kFirstSets));

  std::size_t firstSetOf(std::uint64_t key) const { return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_); }
  std::size_t secondSetOf(std::uint64_t key) const { return static_cast<std::size_t>((key * 0xC2B2AE3D27D4EB4Full) >> shift_); }

  void put(std::uint64_t key, qint64 advance) {
    std::array<Slot, kWays>* set = &sets_[firstSetOf(key)].pieces;
    if (set->back().key != kFree) {
      std::array<Slot, kWays>& second = sets_[secondSetOf(key)].pieces;
      if (second.back().key == kFree) set = &second;
    }
    std::array<Slot, kWays>& pieces = *set;
    if (pieces.back().key == kFree) ++kept_;
    std::move_backward(pieces.begin(), pieces.end() - 1, pieces.end());
    pieces.front() = Slot{key, advance};
  }

  // Twice the sets, with the pieces kept, in the order they came.
  void grow() {
    const std::vector<Set> before = std::exchange(sets_, std::vector<Set>(std::max(kFirstSets, 2 * sets_.size())));
    shift_ = 64 - std::countr_zero(sets_.size());
    kept_ = 0;
    for (const Set& set : before)
      for (auto slot = set.pieces.rbegin(); slot != set.pieces.rend(); ++slot)
        if (slot->key != kFree) put(slot->key, slot->advance);
  }

  std::vector<Set> sets_;
  int shift_ = 64;
  std::size_t kept_ = 0;  // slots taken
};

using Pieces = std::unordered_map<std::u16string, qint64, PieceHash, std::equal_to<>>;

// What is known of one font's pieces in the runs of one script: the characters a piece is measured
// between, and the advances of the characters and of the longer pieces met so far.
struct ScriptPieces {
  quint8 script = 0;  // Scripts' own (0: common)
  quint8 place = 0;   // among Scripts' places
  // The characters of the script that a piece may be measured between, so that it has the script
  // of its run: drawn by the font itself, neither attached to what comes before them nor joining
  // whatever stands beside them; those that join nothing first, letters and digits that most fonts
  // draw plainly before others. None when the font has none, and every run of the script is
  // measured whole, alone.
  std::vector<char16_t> neighbours;
  // For each character, the first of them that it does not join after it, and the first that does
  // not join it before it (0: none).
  std::array<char16_t, kLongCharacters> after{}, before{};
  // A character of the script that goes before a tab ahead of a piece measured first in its run
  // that would not have the script of its run without it: one that starts with a combining mark of
  // another script, or one of no script that no neighbour follows (0 for common runs, where there
  // is none).
  char16_t lead = 0;
  // What the lead and its tab add, and each neighbour alone, as they are measured with a piece.
  qreal leadWidth = 0;
  std::vector<std::pair<char16_t, qreal>> neighbourWidths;
  // Whether the fallback faces that any character of a long text loads in these runs are loaded.
  bool fallbacksLoaded = false;
  std::array<Cell, kLongCharacters> cells{};
  // The advances of single characters first in a run (-1 while not measured).
  std::array<qint32, kLongCharacters> firstAdvances{};
  // The advances of pieces of more than four characters, by where they stand.
  std::array<Pieces, 2> pieces;
};

// What is known of one font on one device, for every long text measured in it: which neighbours
// its shaping may join (read from the font once), and, for each script of the runs met, the
// advances of the characters and pieces met so far, in 64ths of a pixel, the unit of Qt's own, so
// that they add up exactly as Qt adds them.
class FontKnowledge {
 public:
  FontKnowledge(const QFont& font, int dpiX, int dpiY, const QPaintDevice* device)
      : font(font),
        dpiX(dpiX),
        dpiY(dpiY),
        deviceFont_(device ? QFont(font, device) : font),
        metrics_(font, device),
        joins_(JoiningCharacters::of(deviceFont_)) {
    // A tab at the line's start runs to the first tab stop.
    tabStop_ = std::max<qint64>(1, qRound64(metrics_.horizontalAdvance(QStringLiteral("\t")) * 64));
  }

  const QFont font;
  const int dpiX, dpiY;  // 0: the screen

  const JoiningCharacters& joins() const { return joins_; }
  qint64 tabStop() const { return tabStop_; }

  // What is known of the runs of `script` (Scripts' own), learnt when first asked for.
  ScriptPieces& inScript(quint8 script) {
    std::unique_ptr<ScriptPieces>& known = scripts_[scripts().placeOfScript[script]];
    if (!known) known = learnt(script);
    return *known;
  }

  // Learns which characters that the font lacks (but controls and those attached to the one
  // before them) a fallback face of runs of `in` draws: Qt shapes the characters each face draws
  // apart from those of the others, so that one of them joins none of its neighbours that this
  // font draws. The others (none draws them, and Qt shapes them in this font) keep the joins the
  // font's reading gives them. Once the fallback faces of such runs are loaded, the characters
  // lacked that the runs may hold are laid out in one, after its lead: its glyph runs are drawn in
  // this font and in the fallback faces that draw any of them, and a character is drawn elsewhere
  // when one of those faces has a glyph for it (this font has none).
  void learnWhatIsDrawnElsewhere(ScriptPieces& in) {
    if (!in.fallbacksLoaded) loadFallbacks(in);
    const Scripts& table = scripts();
    QString lacked;
    for (char16_t c = 0; c < kLongCharacters; ++c) {
      if (!(in.cells[c] & kLacked)) continue;
      in.cells[c] &= ~kLacked;
      // Characters of another script (but marks, which stay in the run) start runs of their own.
      const quint8 own = table.script[c];
      if (own == 0 || own == in.script || (in.script != 0 && table.mark[c])) lacked += QChar(c);
    }
    if (lacked.isEmpty() || in.neighbours.empty()) return;
    QTextLayout layout(in.lead ? QChar(in.lead) + lacked : lacked, deviceFont_);
    QTextOption noWrap;
    noWrap.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(noWrap);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    std::vector<QRawFont> faces;
    for (const QGlyphRun& run : layout.glyphRuns()) {
      if (std::find(faces.begin(), faces.end(), run.rawFont()) == faces.end()) faces.push_back(run.rawFont());
    }
    const auto count = static_cast<int>(lacked.size());
    std::vector<quint32> glyphs(lacked.size()), drawn(lacked.size());
    for (const QRawFont& face : faces) {
      int mapped = count;
      if (!face.glyphIndexesForChars(lacked.constData(), count, glyphs.data(), &mapped) || mapped != count) continue;
      for (std::size_t i = 0; i < glyphs.size(); ++i) drawn[i] |= glyphs[i];
    }
    for (qsizetype i = 0; i < lacked.size(); ++i) {
      if (drawn[static_cast<std::size_t>(i)] == 0) continue;
      const char16_t c = lacked[i].unicode();
      in.after[c] = in.before[c] = in.neighbours.front();
      in.cells[c] = (in.cells[c] & ~(kNothingAfter | kNothingBefore)) | kElsewhere;
    }
  }

  qint64 advance(char16_t c, Where where, ScriptPieces& in) {
    if (where == Where::First) {
      qint32& known = in.firstAdvances[c];
      if (known < 0) known = static_cast<qint32>(measured(std::u16string_view(&c, 1), where, in));
      return known;
    }
    Cell& cell = in.cells[c];
    if (cell & kUnmeasured) {
      const auto advance = static_cast<quint32>(measured(std::u16string_view(&c, 1), where, in));
      cell = (cell & ~(kAdvanceBits | kUnmeasured)) | advance;
    }
    return static_cast<qint32>(cell & kAdvanceBits);
  }

  qint64 together(std::u16string_view piece, Where where, ScriptPieces& in) {
    if (piece.size() <= 4) {
      // Up to four characters make their own key, eleven bits each (0x7FF in the places of missing
      // ones, never in a long text), with where they stand and the place of their script; those
      // met lately are looked up in a small table first.
      std::uint64_t key = 0;
      for (std::size_t i = 0; i < 4; ++i) key = key << 11 | (i < piece.size() ? piece[i] : 0x7FFu);
      key |= std::uint64_t{where == Where::First} << 44 | std::uint64_t{in.place} << 45;
      ShortPiece& recent = recentPieces_[(key * 0x9E3779B97F4A7C15ull) >> (64 - kRecentBits)];
      if (recent.key == key) return recent.advance;
      if (const qint64* known = shortPieces_.find(key)) {
        recent = ShortPiece{key, *known};
        return recent.advance;
      }
      recent = ShortPiece{key, measured(piece, where, in)};
      shortPieces_.add(key, recent.advance);
      keepWithinBound();
      return recent.advance;
    }
    auto& known = in.pieces[static_cast<std::size_t>(where)];
    if (const auto found = known.find(piece); found != known.end()) return found->second;
    const auto kept = known.emplace(std::u16string(piece), measured(piece, where, in)).first;
    const qint64 advance = kept->second;
    // A piece's characters are a block of their own unless its string holds them in place.
    if (kept->first.capacity() > std::u16string().capacity())
      pieceCharacterBytes_ += heapBlock((kept->first.capacity() + 1) * sizeof(char16_t));
    keepWithinBound();
    return advance;
  }

  // About how many bytes of the heap the advances of pieces kept take.
  std::size_t pieceBytes() const { return shortPieces_.bytes() + longPieceBytes(); }

 private:
  // What is known of the runs of `script` before any piece of them is measured: the characters
  // measured with their pieces, and how each character joins its neighbours.
  std::unique_ptr<ScriptPieces> learnt(quint8 script) const {
    const Scripts& table = scripts();
    auto in = std::make_unique<ScriptPieces>();
    in->script = script;
    in->place = table.placeOfScript[script];
    // Characters of the script itself: of a common run, those of the common script alone, not
    // marks, nor characters of no script.
    auto ofScript = [&](char16_t c) {
      return !table.mark[c] && (script == 0 ? QChar::script(c) == QChar::Script_Common : table.script[c] == script);
    };
    if (!joins_.joinsEverything()) {
      constexpr std::u16string_view kPlain = u"anoxeuszrvcm0 ";
      std::u16string candidates(kPlain);
      for (char16_t c = 0; c < kLongCharacters; ++c) {
        if (kPlain.find(c) == std::u16string_view::npos) candidates.push_back(c);
      }
      constexpr quint8 kBesideAny = JoiningCharacters::kAttached | JoiningCharacters::kJoinsAnyNext | JoiningCharacters::kJoinsAnyPrevious;
      for (const char16_t c : candidates) {
        if (ofScript(c) && joins_.hasGlyph(c) && !(joins_.flags(c) & kBesideAny)) in->neighbours.push_back(c);
      }
      // Those that join nothing first: shaping passes them by quickest.
      std::stable_partition(in->neighbours.begin(), in->neighbours.end(), [&](char16_t c) { return joins_.alone(c); });
    }
    chooseNeighbours(*in);
    if (script != 0) {
      // A neighbour; without one, a character of the script the font draws itself, else any.
      in->lead = in->neighbours.empty() ? 0 : in->neighbours.front();
      for (char16_t c = 0; c < kLongCharacters && in->lead == 0; ++c) {
        if (ofScript(c) && joins_.hasGlyph(c)) in->lead = c;
      }
      for (char16_t c = 0; c < kLongCharacters && in->lead == 0; ++c) {
        if (ofScript(c)) in->lead = c;
      }
    }
    for (char16_t c = 0; c < kLongCharacters; ++c) {
      in->cells[c] = Cell{joins_.flags(c)} << kJoinShift | Cell{table.bit[c]} << kScriptShift |
                     (table.mark[c] ? kMark : 0) | (in->after[c] ? 0 : kNothingAfter) |
                     (in->before[c] ? 0 : kNothingBefore) | kUnmeasured | Cell{c} << kCharacterShift;
      if (!joins_.hasGlyph(c) && !joins_.attached(c) && QChar::category(c) != QChar::Other_Control) in->cells[c] |= kLacked;
    }
    in->firstAdvances.fill(-1);
    if (in->lead != 0) in->leadWidth = metrics_.horizontalAdvance(QString(QChar(in->lead)) + u'\t');
    return in;
  }

  // The neighbours each character is measured with: the first of the runs of `in` that it does not
  // join after it, and the first that does not join it after itself. As no neighbour joins whatever
  // stands beside it, a neighbour that joins none before it fits after every character that does
  // not join whatever comes after it, and one that joins none after it before every character that
  // does not join whatever comes before it; else the first kNeighboursTried are tried in turn.
  void chooseNeighbours(ScriptPieces& in) const {
    constexpr std::size_t kNeighboursTried = 64;
    const std::size_t tried = std::min(in.neighbours.size(), kNeighboursTried);
    const auto firstOf = [&](auto&& fits) -> char16_t {
      for (std::size_t i = 0; i < tried; ++i) {
        if (fits(in.neighbours[i])) return in.neighbours[i];
      }
      return 0;
    };
    const char16_t anyAfter = firstOf([&](char16_t n) { return !(joins_.flags(n) & JoiningCharacters::kJoinsPreviousFlags); });
    const char16_t anyBefore = firstOf([&](char16_t n) { return !(joins_.flags(n) & JoiningCharacters::kJoinsNextFlags); });
    for (char16_t c = 0; c < kLongCharacters; ++c) {
      const quint8 flags = joins_.flags(c);
      in.after[c] = flags & JoiningCharacters::kJoinsAnyNext  ? 0
                    : anyAfter != 0                          ? anyAfter
                                                             : firstOf([&](char16_t n) { return !joins_.joined(c, n); });
      in.before[c] = flags & (JoiningCharacters::kJoinsAnyPrevious | JoiningCharacters::kAttached) ? 0
                     : anyBefore != 0                                                             ? anyBefore
                                                                                                  : firstOf([&](char16_t n) { return !joins_.joined(n, c); });
    }
  }

  // What a neighbour of the runs of `in` adds alone, as it does beside a piece it does not join.
  qreal neighbourWidth(ScriptPieces& in, char16_t c) const {
    for (const auto& [n, width] : in.neighbourWidths) {
      if (n == c) return width;
    }
    in.neighbourWidths.emplace_back(c, metrics_.horizontalAdvance(QString(QChar(c))));
    return in.neighbourWidths.back().second;
  }

  // What characters shaped together add to a line where they stand in a run of the script of `in`:
  // with a neighbour after them that their last character (but those attached to it) does not
  // join, as they do not end the line, and inside a run one before them that does not join their
  // first; first in a run with nothing before them. Without a neighbour after them (at the end of a
  // run, where the font has none for it), with a tab after them, which they do not reach. First in
  // a run, after the lead and a tab where they would not have the script of their run alone.
  qint64 measured(std::u16string_view piece, Where where, ScriptPieces& in) {
    if (!in.fallbacksLoaded && std::any_of(piece.begin(), piece.end(), [&](char16_t c) { return !joins_.hasGlyph(c); })) loadFallbacks(in);
    const auto last = std::find_if(piece.rbegin(), piece.rend(), [&](char16_t c) { return !joins_.attached(c); });
    const char16_t after = in.after[last == piece.rend() ? piece.front() : *last];
    const char16_t before = where == Where::Inside ? in.before[piece.front()] : 0;
    Q_ASSERT(where == Where::First || before != 0);
    const bool led = where == Where::First && in.lead && withoutItsScript(piece, in.script, after != 0);
    QString with;
    with.reserve(static_cast<qsizetype>(piece.size()) + 3);
    if (led) with.append(QChar(in.lead)).append(QChar(u'\t'));
    if (before) with.append(QChar(before));
    with.append(QStringView(piece.data(), static_cast<qsizetype>(piece.size())));
    with.append(QChar(after ? after : u'\t'));
    const qreal width = after ? metrics_.horizontalAdvance(with) : metrics_.horizontalAdvance(with, with.size() - 1);
    const qreal besides = (led ? in.leadWidth : 0) + (before ? neighbourWidth(in, before) : 0) + (after ? neighbourWidth(in, after) : 0);
    return qRound64((width - besides) * 64);
  }

  // Whether `piece`, shaped first in a text (`followed`: with a character of `script` after it),
  // would not have the script `script`: when the first of its characters that has a script of its
  // own is a combining mark of another, which gives its script to the characters before it and to
  // itself, or when none has one and nothing after it gives it one.
  static bool withoutItsScript(std::u16string_view piece, quint8 script, bool followed) {
    const Scripts& table = scripts();
    for (const char16_t c : piece) {
      if (const quint8 own = table.script[c]; own != 0) return own != script && table.mark[c];
    }
    return script != 0 && !followed;
  }

  // Loads the fallback faces that the characters of runs of the script of `in` that the font lacks
  // take. Which face Qt draws a character in that no face claims for itself (a control character)
  // depends on the faces loaded before: the first loaded that has a glyph for it. Once every face
  // that a long text may load is loaded, such a character goes where it goes in Qt's shaping of
  // the whole line.
  void loadFallbacks(ScriptPieces& in) {
    const Scripts& table = scripts();
    QString all = in.lead ? QString(QChar(in.lead)) : QString();
    for (char16_t c = 0; c < kLongCharacters; ++c) {
      // Neither the tab, a run of its own, nor U+009C, where Qt's measure ends a text.
      if (c == u'\t' || c == 0x009C) continue;
      const quint8 own = table.script[c];
      if (own == 0 || own == in.script || (in.script != 0 && table.mark[c])) all += QChar(c);
    }
    metrics_.horizontalAdvance(all);
    in.fallbacksLoaded = true;
  }

  const QFont deviceFont_;  // the font made for the device
  QFontMetricsF metrics_;
  JoiningCharacters joins_;
  qint64 tabStop_ = 0;
  // What is known of the runs of each script, by its place among Scripts'.
  std::array<std::unique_ptr<ScriptPieces>, kScriptPlaces> scripts_;
  struct ShortPiece {
    std::uint64_t key = ~std::uint64_t{0};  // no piece's
    qint64 advance = 0;
  };
  static constexpr int kRecentBits = 11;
  // A node of a table of Pieces: the link to the next, the piece and its advance, and its hash.
  static constexpr std::size_t kPieceNode = sizeof(void*) + sizeof(Pieces::value_type) + sizeof(std::size_t);

  // About what the heap takes for a block of `bytes`: a word of its own besides, in steps of 16
  // bytes, 32 at least.
  static constexpr std::size_t heapBlock(std::size_t bytes) {
    return std::max<std::size_t>(32, (bytes + sizeof(std::size_t) + 15) / 16 * 16);
  }

  // What the longer pieces kept take of the heap, about: their tables' nodes and buckets, and
  // their characters.
  std::size_t longPieceBytes() const {
    std::size_t bytes = pieceCharacterBytes_;
    for (const std::unique_ptr<ScriptPieces>& in : scripts_) {
      if (!in) continue;
      for (const Pieces& table : in->pieces)
        bytes += table.size() * heapBlock(kPieceNode) + heapBlock(table.bucket_count() * sizeof(void*));
    }
    return bytes;
  }

  // Forgets the longer pieces kept, all of them, once the pieces kept take more than
  // kKeptPieceBytes: they are measured anew when met again. The short pieces keep within a part of
  // that bound of their own.
  void keepWithinBound() {
    static_assert(ShortPieces::kMostBytes <= kKeptPieceBytes / 2);
    if (pieceBytes() <= kKeptPieceBytes) return;
    for (const std::unique_ptr<ScriptPieces>& in : scripts_) {
      if (!in) continue;
      for (Pieces& table : in->pieces) Pieces().swap(table);  // their buckets too
    }
    pieceCharacterBytes_ = 0;
  }

  // The advances of pieces of up to four characters: those met lately, and all those kept; what
  // the characters of the longer pieces take.
  std::array<ShortPiece, std::size_t{1} << kRecentBits> recentPieces_{};
  ShortPieces shortPieces_;
  std::size_t pieceCharacterBytes_ = 0;
};

// What is known of the fonts met last, each on a device, most recent first.
std::vector<std::shared_ptr<FontKnowledge>>& keptFonts() {
  thread_local std::vector<std::shared_ptr<FontKnowledge>> kept;
  return kept;
}

// The place of what is known of `font` on `device` among the kept fonts (their number: none).
std::size_t keptAt(const QFont& font, const QPaintDevice* device) {
  const std::vector<std::shared_ptr<FontKnowledge>>& kept = keptFonts();
  const int dpiX = device ? device->logicalDpiX() : 0, dpiY = device ? device->logicalDpiY() : 0;
  std::size_t i = 0;
  while (i < kept.size() && !(kept[i]->dpiX == dpiX && kept[i]->dpiY == dpiY && kept[i]->font == font)) ++i;
  return i;
}

// What is known of a font on a device, made when it is not kept, and kept first.
std::shared_ptr<FontKnowledge> knowledgeOf(const QFont& font, const QPaintDevice* device) {
  std::vector<std::shared_ptr<FontKnowledge>>& kept = keptFonts();
  if (const std::size_t i = keptAt(font, device); i < kept.size()) {
    std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i), kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    return kept.front();
  }
  const int dpiX = device ? device->logicalDpiX() : 0, dpiY = device ? device->logicalDpiY() : 0;
  if (kept.size() == kKeptFonts) kept.pop_back();
  kept.insert(kept.begin(), std::make_shared<FontKnowledge>(font, dpiX, dpiY, device));
  return kept.front();
}

// A place to take up the walk along a long text: the start of a piece, the advance of the
// characters before it, and where the walk stood there: the start of the run of Qt's the piece is
// in, and the script of that run (Scripts' own; 0 for common).
struct Place {
  qsizetype at = 0;
  qint64 x = 0;
  qsizetype run = 0;
  quint8 script = 0;
};

// A long text measured in one font on one device.
class MeasuredLine {
 public:
  MeasuredLine(std::shared_ptr<FontKnowledge> font, const QString& text) : text(text), font_(std::move(font)) {}

  QString text;
  std::vector<Place> places;  // one at the first piece from every kStep-th character on
  qint64 width = 0;

  const FontKnowledge& font() const { return *font_; }

  void measure() {
    places.reserve(static_cast<std::size_t>(text.size() / kStep + 1));
    width = walk(Place{0, 0, 0, firstScript()}, [&](qsizetype first, qint64 x, qsizetype run, quint8 script, qsizetype, qint64) {
      places.push_back(Place{first, x, run, script});
      return static_cast<qsizetype>(places.size()) * kStep;
    });
  }

  // Walks the pieces of the line from the place `from` on, left to right, and calls
  // f(first, x, run, script, last, advance) for the first piece that starts at or after the
  // character f named last (at first: any), until f names none (-1): the piece [first, last) starts
  // `x` from the line's start in the run that starts at `run`, of the script `script`. Gives the
  // advance of the pieces walked.
  //
  // The line falls into the runs Qt shapes alone: a tab alone, else up to a tab, to the start of
  // another script or to kShapedRun characters. Characters of no script of their own take the
  // script of the character before them (across tabs), those at the line's start that of the first
  // character that has one; combining marks stay with the script they follow. A tab runs on to the
  // next tab stop counted from the line's start. A run falls into pieces: a character with those
  // the font's shaping may join to it (joining_characters.h), the characters attached to it and
  // those it joins, with theirs, pair by pair, and with the next where the font has no neighbour
  // to measure one of the two beside; in a script where the font has no neighbours, the run is one
  // piece. A piece first in its run is measured with nothing before it.
  template <class F>
  qint64 walk(const Place& from, F&& f) {
    const auto* characters = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    const JoiningCharacters& joins = font_->joins();
    const Scripts& table = scripts();
    qsizetype first = from.at, run = from.run, wanted = first;
    qint64 x = from.x;
    quint8 script = from.script;
    ScriptPieces* in = &font_->inScript(script);
    while (first < size) {
      if (characters[first] == u'\t') {
        const qint64 advance = tabWidth(x);
        if (first >= wanted && (wanted = f(first, x, first, script, first + 1, advance)) < 0) return x;
        x += advance;
        run = ++first;
        continue;
      }
      const qsizetype limit = std::min(size, run + kShapedRun);
      if (first == run) {
        // A run's first character gives it its script, unless it is a combining mark, which stays
        // with the script before it.
        const char16_t c = characters[first];
        if (const quint8 own = table.script[c]; own != 0 && own != script && !table.mark[c]) {
          script = own;
          in = &font_->inScript(script);
        }
        if (in->neighbours.empty()) {
          // The run, to a tab or to a character of another script that is no combining mark.
          qsizetype i = first + 1;
          for (; i < limit; ++i) {
            const quint8 own = table.script[characters[i]];
            if (own == kTab || (own != 0 && own != script && !table.mark[characters[i]])) break;
          }
          const qint64 advance = advanceOf(first, i, run, *in);
          if (first >= wanted && (wanted = f(first, x, run, script, i, advance)) < 0) return x;
          x += advance;
          first = run = i;
          continue;
        }
      }
      const Cell* cells = in->cells.data();
      Cell base = cells[characters[first]] | (first == run ? kUnmeasured : 0);
      const Cell foreign = foreignTo(script);
      qsizetype i = first + 1;
      for (; i < limit; ++i) {
        if (!(base & (kNotAlone | foreign))) {
          // Most characters are pieces of their own, of an advance known, of no script or the
          // run's: added up without a look at their neighbours, up to the first piece f wants.
          i = addedUp(characters, cells, i, std::min(limit, std::max(wanted, first) + 1), kNotAlone | foreign, base, x);
          first = i - 1;
          if (i == limit) break;
        }
        Cell cell = cells[characters[i]];
        if (cell & foreign) {
          const quint8 own = table.script[characterOf(cell)];
          if (own == kTab || (own != script && !(cell & kMark))) break;
        }
        if (((base & kJoinsNext) | (cell & kJoinsPrevious)) && joins.joined(characterOf(base), characterOf(cell))) {
          if (!((base | cell) & (kLacked | kElsewhere))) [[likely]] {
            base = (cell & kAttached ? base : cell) | kUnmeasured;
            continue;
          }
          // The font lacks one of them (the reading joins such a character with both neighbours).
          if ((base | cell) & kLacked) {
            font_->learnWhatIsDrawnElsewhere(*in);
            base = cells[characterOf(base)] | (base & kUnmeasured);
            cell = cells[characters[i]];
          }
          if (!((base | cell) & kElsewhere)) {
            base = (cell & kAttached ? base : cell) | kUnmeasured;
            continue;
          }
          // A character another face draws is shaped apart from those this font draws around it;
          // with those another face draws, and those attached to it, it goes together, and so does
          // whatever comes after one attached to it (which may be shaped with either).
          if (cell & kAttached) {
            base = (base & ~kElsewhere) | kNothingAfter | kUnmeasured;
            continue;
          }
          if (base & cell & kElsewhere) {
            base = cell | kUnmeasured;
            continue;
          }
        }
        if ((base & kNothingAfter) | (cell & kNothingBefore)) {
          // Apart, but one of them could not be measured beside a neighbour: they go together.
          base = cell | kUnmeasured;
          continue;
        }
        const qint64 advance =
            i - first > 1 || (base & kUnmeasured) ? advanceOf(first, i, run, *in) : static_cast<qint32>(base & kAdvanceBits);
        if (first >= wanted && (wanted = f(first, x, run, script, i, advance)) < 0) return x;
        x += advance;
        first = i;
        base = cell;
      }
      const qint64 advance = advanceOf(first, i, run, *in);
      if (first >= wanted && (wanted = f(first, x, run, script, i, advance)) < 0) return x;
      x += advance;
      first = run = i;
    }
    return x;
  }

 private:
  // The script of the line's first character that has one (Scripts' own), which the characters
  // before it take; 0 for a line of none.
  quint8 firstScript() const {
    const Scripts& table = scripts();
    for (const QChar c : text) {
      if (const quint8 own = table.script[c.unicode()]; own != 0 && own != kTab) return own;
    }
    return 0;
  }

  // Adds the advance of `base` to `x` and takes the character at `i` for it, and so on up to `end`,
  // while the character at `i` has none of `stop` in its cell; gives where it stopped. The walk
  // spends most of its time here, in a loop of a few instructions that runs about a third slower
  // wherever it lies across two 64-byte blocks of code: the function starts at a block of its own.
  [[gnu::noinline, gnu::aligned(64)]] static qsizetype addedUp(const char16_t* characters, const Cell* cells, qsizetype i,
                                                               qsizetype end, Cell stop, Cell& base, qint64& x) {
    Cell last = base;
    qint64 sum = x;
    for (; i < end; ++i) {
      const Cell cell = cells[characters[i]];
      if (cell & stop) break;
      sum += static_cast<qint32>(last & kAdvanceBits);
      last = cell;
    }
    base = last;
    x = sum;
    return i;
  }

  // The advance of the piece [first, last) of the run that starts at `run`, in runs of `in`.
  [[gnu::noinline]] qint64 advanceOf(qsizetype first, qsizetype last, qsizetype run, ScriptPieces& in) {
    const Where where = first == run ? Where::First : Where::Inside;
    const auto* characters = reinterpret_cast<const char16_t*>(text.constData());
    if (last - first == 1) return font_->advance(characters[first], where, in);
    return font_->together(std::u16string_view(characters + first, static_cast<std::size_t>(last - first)), where, in);
  }

  // A tab `x` from the line's start runs to the next tab stop, found as Qt's fixed-point
  // arithmetic finds it: the quotient of x by the stop distance is rounded to 64ths before its
  // whole part is taken, so a tab that starts within 1/128 of a stop distance before a stop runs
  // on to the stop after it.
  qint64 tabWidth(qint64 x) const {
    const qint64 stop = font_->tabStop();
    const qint64 quotient = ((x << 6) + (stop >> 1)) / stop;
    return ((quotient >> 6) + 1) * stop - x;
  }

  std::shared_ptr<FontKnowledge> font_;
};

// The long text measured, or null for a text that is not long. The texts measured last are kept,
// most recent first.
MeasuredLine* measuredLine(const QFont& font, const QPaintDevice* device, const QString& text) {
  if (text.size() <= kLongText) return nullptr;
  thread_local std::vector<std::unique_ptr<MeasuredLine>> kept;
  const int dpiX = device ? device->logicalDpiX() : 0, dpiY = device ? device->logicalDpiY() : 0;
  auto sameFont = [&](const MeasuredLine& line) {
    return line.font().dpiX == dpiX && line.font().dpiY == dpiY && line.font().font == font;
  };
  auto toFront = [&](std::size_t i) {
    std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i), kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    return kept.front().get();
  };
  // The same string first (no character compared), then the same characters.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const QString& known = kept[i]->text;
    if (known.constData() == text.constData() && known.size() == text.size() && sameFont(*kept[i])) return toFront(i);
  }
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (sameFont(*kept[i]) && kept[i]->text == text) {
      kept[i]->text = text;  // the string handed over now is the one to be handed over again
      return toFront(i);
    }
  }
  if (!isLongText(text)) return nullptr;
  if (kept.size() == kKept) kept.pop_back();
  kept.insert(kept.begin(), std::make_unique<MeasuredLine>(knowledgeOf(font, device), text));
  kept.front()->measure();
  return kept.front().get();
}

}  // namespace

bool isLongText(QStringView text) {
  if (text.size() <= kLongText) return false;
  // Four characters at a time: a character of U+8000 or above has its top bit set, and one below
  // that has it set once U+8000 - U+0590 is added, exactly when it is U+0590 or above (a carry into
  // the next character happens only beside one of U+8000 or above, which tells already).
  constexpr std::uint64_t kTop = 0x8000800080008000ull, kToTop = 0x7A707A707A707A70ull;
  static_assert(0x8000 - kLongCharacters == 0x7A70);
  const auto* characters = reinterpret_cast<const char*>(text.data());
  const qsizetype words = text.size() / 4;
  std::uint64_t any = 0;
  for (qsizetype i = 0; i < words; ++i) {
    std::uint64_t four;
    std::memcpy(&four, characters + 8 * i, sizeof four);
    any |= four | (four + kToTop);
  }
  for (qsizetype i = words * 4; i < text.size(); ++i) any |= text[i].unicode() >= kLongCharacters ? kTop : 0;
  return (any & kTop) == 0;
}

int textAdvance(const QFontMetrics& metrics, const QFont& font, const QPaintDevice* device, const QString& text) {
  if (const MeasuredLine* line = measuredLine(font, device, text)) return static_cast<int>((line->width + 32) / 64);
  return metrics.horizontalAdvance(text);
}

std::size_t keptPieceBytes(const QFont& font, const QPaintDevice* device) {
  const std::vector<std::shared_ptr<FontKnowledge>>& kept = keptFonts();
  const std::size_t i = keptAt(font, device);
  return i < kept.size() ? kept[i]->pieceBytes() : 0;
}

TextStretch textStretch(const QFont& font, const QPaintDevice* device, const QString& text, double from, double to) {
  MeasuredLine* line = measuredLine(font, device, text);
  if (line == nullptr) return TextStretch{0, text.size(), 0, 0, {TextRun{0, text.size(), 0}}};
  const double lowest = from * 64, highest = to * 64;
  // From the last kept place at or before `from`, piece by piece: from the first that reaches past
  // `from` to the last that starts before `to`, in runs of Qt's (the tabs among them draw nothing).
  const auto kept = std::upper_bound(line->places.begin(), line->places.end(), lowest,
                                     [](double v, const Place& place) { return v < place.x; });
  const Place place = kept == line->places.begin() ? line->places.front() : *(kept - 1);
  TextStretch stretch;
  bool started = false;
  qint64 end = 0;
  TextRun shown{-1, 0, 0};
  qsizetype shownRun = -1;
  auto showRun = [&] {
    if (shown.first >= 0 && text[shown.first] != u'\t') stretch.runs.push_back(shown);
  };
  line->walk(place, [&](qsizetype first, qint64 x, qsizetype run, quint8, qsizetype last, qint64 advance) -> qsizetype {
    if (!started && x + advance > lowest) {
      started = true;
      stretch.first = first;
      stretch.start = x / 64.0;
      end = x;
    }
    if (started && x >= highest) return -1;
    if (started) {
      if (run != shownRun) {
        showRun();
        shown = TextRun{first, 0, x / 64.0};
        shownRun = run;
      }
      shown.length = last - shown.first;
      stretch.length = last - stretch.first;
      end = x + advance;
    }
    return last;
  });
  showRun();
  stretch.end = started ? end / 64.0 : 0;
  return stretch;
}

}  // namespace platform::gdi
