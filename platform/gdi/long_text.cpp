#include "platform/gdi/long_text.h"

#include <QFontMetricsF>
#include <QPaintDevice>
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
// than it has room for), so that a character can be told to belong to a run in one test.
constexpr quint8 kTab = 0xFF;
constexpr quint8 kTabBit = 0x80, kSharedScriptBit = 0x40;
struct Scripts {
  std::array<quint8, kLongCharacters> script{};
  std::array<quint8, kLongCharacters> bit{};
  std::bitset<kLongCharacters> mark;
  std::array<quint8, 256> bitOfScript{};
};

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
      }
      t.script[c] = id;
      t.bit[c] = id == kTab ? kTabBit : id == 0 ? 0 : t.bitOfScript[id];
      const QChar::Category category = QChar::category(c);
      t.mark[c] = category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
                  category == QChar::Mark_Enclosing;
    }
    return t;
  }();
  return table;
}

// What the walk along a line needs of a character, in one word: its advance between two others
// (low 32 bits) and whether that is not measured yet, how it joins its neighbours
// (JoiningCharacters::flags), its script's bit (Scripts), whether it is a combining mark, and the
// character itself.
using Cell = quint64;
constexpr Cell kAdvanceBits = 0xFFFFFFFFu;
constexpr int kJoinShift = 32;
constexpr int kScriptShift = 40;
constexpr Cell kScriptBits = Cell{0xFF} << kScriptShift;
constexpr Cell kMark = Cell{1} << 48;
constexpr Cell kUnmeasured = Cell{1} << 49;
constexpr int kCharacterShift = 51;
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

// What is known of one font on one device, for every long text measured in it: which neighbours
// its shaping may join (read from the font once), and the advances of the characters and pieces
// met so far, in 64ths of a pixel, the unit of Qt's own, so that they add up exactly as Qt adds
// them.
class FontKnowledge {
 public:
  FontKnowledge(const QFont& font, int dpiX, int dpiY, const QPaintDevice* device)
      : font(font),
        dpiX(dpiX),
        dpiY(dpiY),
        metrics_(font, device),
        joins_(JoiningCharacters::of(device ? QFont(font, device) : font)) {
    const Scripts& table = scripts();
    for (char16_t c = 0; c < kLongCharacters; ++c) {
      const quint8 flags = joins_.flags(c);
      cells_[c] = Cell{flags} << kJoinShift | Cell{table.bit[c]} << kScriptShift | (table.mark[c] ? kMark : 0) |
                  kUnmeasured | Cell{c} << kCharacterShift;
    }
    firstAdvances_.fill(-1);
    // Pieces are measured between two characters that join nothing.
    for (const char16_t c : std::u16string_view(u"anoxeuszrvcm0 ")) {
      if (joins_.alone(c)) {
        around_ = c;
        break;
      }
    }
    aroundWidth_[static_cast<std::size_t>(Where::Inside)] = metrics_.horizontalAdvance(QString(2, QChar(around_)));
    aroundWidth_[static_cast<std::size_t>(Where::First)] = metrics_.horizontalAdvance(QString(QChar(around_)));
    // A tab at the line's start runs to the first tab stop.
    tabStop_ = std::max<qint64>(1, qRound64(metrics_.horizontalAdvance(QStringLiteral("\t")) * 64));
  }

  const QFont font;
  const int dpiX, dpiY;  // 0: the screen

  const JoiningCharacters& joins() const { return joins_; }
  const Cell* cells() const { return cells_.data(); }
  qint64 tabStop() const { return tabStop_; }

  qint64 advance(char16_t c, Where where) {
    if (where == Where::First) {
      qint32& known = firstAdvances_[c];
      if (known < 0) known = static_cast<qint32>(measured(std::u16string_view(&c, 1), where));
      return known;
    }
    Cell& cell = cells_[c];
    if (cell & kUnmeasured) {
      const auto advance = static_cast<quint32>(measured(std::u16string_view(&c, 1), where));
      cell = (cell & ~(kAdvanceBits | kUnmeasured)) | advance;
    }
    return static_cast<qint32>(cell & kAdvanceBits);
  }

  qint64 together(std::u16string_view piece, Where where) {
    const auto w = static_cast<std::size_t>(where);
    if (piece.size() <= 4) {
      // Up to four characters make their own key, the places of missing ones U+FFFF (never in a
      // long text); those met lately are looked up in a small table first.
      std::uint64_t key = 0;
      for (std::size_t i = 0; i < 4; ++i) key = key << 16 | (i < piece.size() ? piece[i] : 0xFFFFu);
      ShortPiece& recent = recentPieces_[w][(key * 0x9E3779B97F4A7C15ull) >> (64 - kRecentBits)];
      if (recent.key == key) return recent.advance;
      // Kept with where they stand in the top bit, which no character below U+0590 sets.
      const std::uint64_t keptKey = where == Where::First ? key | std::uint64_t{1} << 63 : key;
      if (const qint64* known = shortPieces_.find(keptKey)) {
        recent = ShortPiece{key, *known};
        return recent.advance;
      }
      recent = ShortPiece{key, measured(piece, where)};
      shortPieces_.add(keptKey, recent.advance);
      keepWithinBound();
      return recent.advance;
    }
    auto& known = pieces_[w];
    if (const auto found = known.find(piece); found != known.end()) return found->second;
    const auto kept = known.emplace(std::u16string(piece), measured(piece, where)).first;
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
  // What characters shaped together add to a line where they stand, with a character after them
  // (a line end or a soft hyphen inside a line takes no room, though alone it would) and, inside
  // a run, one before them.
  qint64 measured(std::u16string_view piece, Where where) const {
    const qsizetype before = where == Where::Inside ? 1 : 0;
    QString with(static_cast<qsizetype>(piece.size()) + before + 1, QChar(around_));
    std::copy(piece.begin(), piece.end(), reinterpret_cast<char16_t*>(with.data()) + before);
    return qRound64((metrics_.horizontalAdvance(with) - aroundWidth_[static_cast<std::size_t>(where)]) * 64);
  }

  QFontMetricsF metrics_;
  JoiningCharacters joins_;
  char16_t around_ = u'a';
  std::array<qreal, 2> aroundWidth_{};
  qint64 tabStop_ = 0;
  std::array<Cell, kLongCharacters> cells_{};
  // The advances of single characters first in a run (-1 while not measured).
  std::array<qint32, kLongCharacters> firstAdvances_{};
  struct ShortPiece {
    std::uint64_t key = ~std::uint64_t{0};  // no piece's
    qint64 advance = 0;
  };
  static constexpr int kRecentBits = 10;
  using Pieces = std::unordered_map<std::u16string, qint64, PieceHash, std::equal_to<>>;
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
    for (const Pieces& table : pieces_)
      bytes += table.size() * heapBlock(kPieceNode) + heapBlock(table.bucket_count() * sizeof(void*));
    return bytes;
  }

  // Forgets the longer pieces kept, all of them, once the pieces kept take more than
  // kKeptPieceBytes: they are measured anew when met again. The short pieces keep within a part of
  // that bound of their own.
  void keepWithinBound() {
    static_assert(ShortPieces::kMostBytes <= kKeptPieceBytes / 2);
    if (pieceBytes() <= kKeptPieceBytes) return;
    for (Pieces& table : pieces_) Pieces().swap(table);  // their buckets too
    pieceCharacterBytes_ = 0;
  }

  // The advances of pieces of up to four characters, by where they stand those met lately, and
  // all those kept; of the longer pieces, by where they stand, and what their characters take.
  std::array<std::array<ShortPiece, std::size_t{1} << kRecentBits>, 2> recentPieces_{};
  ShortPieces shortPieces_;
  std::array<Pieces, 2> pieces_;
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
// in, and the script of that run so far (0 while it has none).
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
    width = walk(Place{}, [&](qsizetype first, qint64 x, qsizetype run, quint8 script, qsizetype, qint64) {
      places.push_back(Place{first, x, run, script});
      return static_cast<qsizetype>(places.size()) * kStep;
    });
  }

  // Walks the pieces of the line from the place `from` on, left to right, and calls
  // f(first, x, run, script, last, advance) for the first piece that starts at or after the
  // character f named last (at first: any), until f names none (-1): the piece [first, last) starts
  // `x` from the line's start in the run that starts at `run`, whose script was `script` so far.
  // Gives the advance of the pieces walked.
  //
  // The line falls into the runs Qt shapes alone: a tab alone, else up to a tab, to the start of
  // another script or to kShapedRun characters. A tab runs on to the next tab stop counted from the
  // line's start. A run falls into pieces: a character with those the font's shaping may join to
  // it (joining_characters.h), the characters attached to it and those it joins, with theirs, pair
  // by pair. A piece first in its run is measured with nothing before it.
  template <class F>
  qint64 walk(const Place& from, F&& f) {
    const auto* characters = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    const Cell* cells = font_->cells();
    const JoiningCharacters& joins = font_->joins();
    const Scripts& table = scripts();
    qsizetype first = from.at, run = from.run, wanted = first;
    qint64 x = from.x;
    quint8 script = from.script;
    while (first < size) {
      if (characters[first] == u'\t') {
        const qint64 advance = tabWidth(x);
        if (first >= wanted && (wanted = f(first, x, first, script, first + 1, advance)) < 0) return x;
        x += advance;
        run = ++first;
        continue;
      }
      Cell base = cells[characters[first]];
      if (first == run) {
        // A run's first character gives it its script, unless it has one and the character is a
        // mark, which stays with it; its piece is measured with nothing before it.
        const quint8 own = table.script[characters[first]];
        if (own != 0 && !(script != 0 && (base & kMark))) script = own;
        base |= kUnmeasured;
      }
      Cell foreign = foreignTo(script);
      quint8 pieceScript = script;
      const qsizetype limit = std::min(size, run + kShapedRun);
      qsizetype i = first + 1;
      for (; i < limit; ++i) {
        if (!(base & (kNotAlone | foreign))) {
          // Most characters are pieces of their own, of an advance known, of no script or the
          // run's: added up without a look at their neighbours, up to the first piece f wants.
          const qsizetype end = std::min(limit, std::max(wanted, first) + 1);
          for (; i < end; ++i) {
            const Cell cell = cells[characters[i]];
            if (cell & (kNotAlone | foreign)) break;
            x += static_cast<qint32>(base & kAdvanceBits);
            base = cell;
          }
          first = i - 1;
          if (i == limit) break;
        }
        const Cell cell = cells[characters[i]];
        if (cell & foreign) {
          const quint8 own = table.script[characterOf(cell)];
          if (own == kTab) break;
          if (script == 0) {
            script = own;
            foreign = foreignTo(script);
          } else if (own != script && !(cell & kMark)) {
            break;
          }
        }
        if (((base & kJoinsNext) | (cell & kJoinsPrevious)) && joins.joined(characterOf(base), characterOf(cell))) {
          base = (cell & kAttached ? base : cell) | kUnmeasured;
          continue;
        }
        const qint64 advance =
            i - first > 1 || (base & kUnmeasured) ? advanceOf(first, i, run) : static_cast<qint32>(base & kAdvanceBits);
        if (first >= wanted && (wanted = f(first, x, run, pieceScript, i, advance)) < 0) return x;
        x += advance;
        first = i;
        base = cell;
        pieceScript = script;
      }
      const qint64 advance = advanceOf(first, i, run);
      if (first >= wanted && (wanted = f(first, x, run, pieceScript, i, advance)) < 0) return x;
      x += advance;
      first = run = i;
    }
    return x;
  }

 private:
  // The advance of the piece [first, last) of the run that starts at `run`.
  [[gnu::noinline]] qint64 advanceOf(qsizetype first, qsizetype last, qsizetype run) {
    const Where where = first == run ? Where::First : Where::Inside;
    const auto* characters = reinterpret_cast<const char16_t*>(text.constData());
    if (last - first == 1) return font_->advance(characters[first], where);
    return font_->together(std::u16string_view(characters + first, static_cast<std::size_t>(last - first)), where);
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
