#include "platform/gdi/long_text.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::gdi {
namespace {

// Characters between two kept places of a long text.
constexpr qsizetype kStep = 256;
// Long texts kept measured.
constexpr std::size_t kKept = 4;
// The most characters of one script Qt's text engine shapes as one run; a longer stretch it cuts
// into runs of this length, from the stretch's start.
constexpr qsizetype kShapedRun = 4096;
// The characters long texts are made of (isLongText).
constexpr char16_t kLongCharacters = 0x0590;

// For each character below U+0590: how Qt's text engine tells runs of one script apart (its
// script, 0 for one of no script of its own (common, inherited, unassigned), which goes with the
// script around it, and whether it is a combining mark, which stays with its base), and whether it
// stays with the character before it in a piece: a combining mark, or an invisible format
// character (the soft hyphen), which shaping passes over, so that "f", a soft hyphen and "i" may
// still be joined into one glyph.
struct Scripts {
  std::array<quint8, kLongCharacters> script{};
  std::bitset<kLongCharacters> mark;
  std::bitset<kLongCharacters> attached;
};

const Scripts& scripts() {
  static const Scripts table = [] {
    Scripts t;
    for (char16_t c = 0; c < kLongCharacters; ++c) {
      const QChar::Script script = QChar::script(c);
      t.script[c] = script <= QChar::Script_Common ? 0 : static_cast<quint8>(script);
      const QChar::Category category = QChar::category(c);
      t.mark[c] = category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
                  category == QChar::Mark_Enclosing;
      t.attached[c] = t.mark[c] || category == QChar::Other_Format;
    }
    return t;
  }();
  return table;
}

// Pieces are a few characters long: FNV-1a over their characters.
struct PieceHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view piece) const {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char16_t c : piece) hash = (hash ^ c) * 1099511628211ull;
    return static_cast<std::size_t>(hash);
  }
};

// One of Qt's runs of a long text, [first, last), with the script of the script run going on at
// its end (0 while there is none yet).
struct Run {
  qsizetype first = 0, last = 0;
  quint8 script = 0;
};

// A place to take up the walk along a long text: the start of a piece of `run`, and the advance of
// the characters before it.
struct Place {
  qsizetype at = 0;
  qint64 x = 0;
  Run run;
};

// A long text measured in one font on one device. Advances are in 64ths of a pixel, the unit of
// Qt's own, so that they add up exactly as Qt adds them.
class MeasuredLine {
 public:
  MeasuredLine(const QFont& font, const QPaintDevice* device, const QString& text)
      : font(font),
        dpiX(device ? device->logicalDpiX() : 0),
        dpiY(device ? device->logicalDpiY() : 0),
        text(text),
        metrics_(font, device) {
    for (auto& advances : latin_) advances.fill(-1);
    // A tab at the line's start runs to the first tab stop.
    tabStop_ = std::max<qint64>(1, qRound64(metrics_.horizontalAdvance(QStringLiteral("\t")) * 64));
  }

  QFont font;
  int dpiX, dpiY;  // 0: the screen
  QString text;
  std::vector<Place> places;  // one at the first piece from every kStep-th character on
  qint64 width = 0;

  void measure() {
    places.reserve(static_cast<std::size_t>(text.size() / kStep + 1));
    qint64 x = 0;
    qsizetype nextPlace = 0;
    for (Run run = nextRun(Run{}); run.first < text.size(); run = nextRun(run)) {
      forEachPiece(run, run.first, x, [&](qsizetype from, qsizetype, qint64 advance) {
        if (from >= nextPlace) {
          places.push_back(Place{from, x, run});
          nextPlace = static_cast<qsizetype>(places.size()) * kStep;
        }
        x += advance;
        return true;
      });
    }
    width = x;
  }

  // Qt's run after `run`: a tab alone, else up to a tab, to the start of another script or to
  // kShapedRun characters.
  Run nextRun(const Run& run) const {
    const auto* characters = reinterpret_cast<const char16_t*>(text.constData());
    Run next{run.last, run.last, run.script};
    if (next.first == text.size()) return next;
    if (characters[next.first] == u'\t') {
      next.last = next.first + 1;
      return next;
    }
    const qsizetype last = std::min(text.size(), next.first + kShapedRun);
    const Scripts& table = scripts();
    for (; next.last < last; ++next.last) {
      const char16_t c = characters[next.last];
      if (c == u'\t') break;
      const quint8 script = table.script[c];
      if (script == 0 || script == next.script) continue;
      if (next.script != 0 && table.mark[c]) continue;
      if (next.script != 0 && next.last > next.first) break;
      next.script = script;
    }
    return next;
  }

  // Calls f(first, last, advance) for the pieces of `run`, which starts `x` from the line's start,
  // from its piece at `from` on, left to right, while f returns true.
  template <class F>
  void forEachPiece(const Run& run, qsizetype from, qint64 x, F&& f) {
    const auto* characters = reinterpret_cast<const char16_t*>(text.constData());
    if (characters[run.first] == u'\t') {
      f(run.first, run.last, tabWidth(x));
      return;
    }
    // The first characters of a run have nothing before them to shape with.
    qsizetype to = groupEnd(from, run.last);
    qint64 advance = from == run.first ? advanceOf(from, to, Where::First) : advanceOf(from, to, Where::Inside);
    const quint8* pairs = latinPairs_.data();
    const qint32* inside = latin_[static_cast<std::size_t>(Where::Inside)].data();
    while (to < run.last) {
      // Most characters are pieces of their own, apart from the next one: a single pending piece
      // is given out as soon as the character after it is known to be one as well.
      if (to - from == 1) {
        qsizetype i = to;
        for (; i + 1 < run.last; ++i) {
          const char16_t c = characters[i], d = characters[i + 1];
          if (c >= 256 || d >= 256 || pairs[static_cast<std::size_t>(c) << 8 | d] != kApart || inside[c] < 0) break;
          if (!f(from, i, advance)) return;
          from = i;
          advance = inside[c];
        }
        to = i;
      }
      const qsizetype next = groupEnd(to, run.last);
      const qint64 nextAdvance = advanceOf(to, next, Where::Inside);
      if (to - from > 1 || next - to > 1) {
        const qint64 both = together(from, next, from == run.first ? Where::First : Where::Inside);
        if (both != advance + nextAdvance) {
          to = next;
          advance = both;
          continue;
        }
      }
      if (!f(from, to, advance)) return;
      from = to;
      to = next;
      advance = nextAdvance;
    }
    f(from, to, advance);
  }

 private:
  // Where characters stand in a run of Qt's: between two others, or first, with nothing before
  // them (a combining mark there has no base to go with and takes its own advance).
  enum class Where { Inside, First };
  // How a character goes with the one before it (or, after an attached one, with the one before
  // that): measured apart, joined, or attached.
  enum Pair : quint8 { kUnknown, kApart, kJoined, kAttached };

  // The end of the group that starts at `first`: characters joined pair by pair, with those
  // attached to them.
  qsizetype groupEnd(qsizetype first, qsizetype last) {
    const auto* characters = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype before = first, i = first + 1;
    for (; i < last; ++i) {
      const Pair pair = pairOf(characters[before], characters[i]);
      if (pair == kApart) break;
      if (pair == kJoined) before = i;
    }
    return i;
  }

  Pair pairOf(char16_t a, char16_t b) {
    quint8* known = nullptr;
    if (a < 256 && b < 256) {
      known = &latinPairs_[static_cast<std::size_t>(a) << 8 | b];
      if (*known != kUnknown) return static_cast<Pair>(*known);
    } else {
      known = &otherPairs_[static_cast<quint32>(a) << 16 | b];
    }
    if (*known == kUnknown) {
      const char16_t pair[] = {a, b};
      *known = scripts().attached[b] ? kAttached
               : measured(std::u16string_view(pair, 2), Where::Inside) != advance(a, Where::Inside) + advance(b, Where::Inside)
                   ? kJoined
                   : kApart;
    }
    return static_cast<Pair>(*known);
  }

  qint64 advanceOf(qsizetype first, qsizetype last, Where where) {
    return last - first == 1 ? advance(text.at(first).unicode(), where) : together(first, last, where);
  }

  // What characters shaped together add to a line where they stand, with another character after
  // them: a line end or a soft hyphen inside a line takes no room, though alone it would.
  qint64 measured(std::u16string_view piece, Where where) const {
    const qsizetype before = where == Where::Inside ? 1 : 0;
    QString with(static_cast<qsizetype>(piece.size()) + before + 1, u'a');
    std::copy(piece.begin(), piece.end(), reinterpret_cast<char16_t*>(with.data()) + before);
    const QString around(before + 1, u'a');
    return qRound64((metrics_.horizontalAdvance(with) - metrics_.horizontalAdvance(around)) * 64);
  }

  qint64 advance(char16_t c, Where where) {
    const auto w = static_cast<std::size_t>(where);
    if (c < 256) {
      qint32& known = latin_[w][c];
      if (known < 0) known = static_cast<qint32>(measured(std::u16string_view(&c, 1), where));
      return known;
    }
    const auto [found, added] = others_[w].try_emplace(c, 0);
    if (added) found->second = static_cast<qint32>(measured(std::u16string_view(&c, 1), where));
    return found->second;
  }

  qint64 together(qsizetype first, qsizetype last, Where where) {
    const std::u16string_view piece(reinterpret_cast<const char16_t*>(text.constData()) + first,
                                    static_cast<std::size_t>(last - first));
    const auto w = static_cast<std::size_t>(where);
    if (piece.size() <= 4) {
      // Up to four characters make their own key, the places of missing ones U+FFFF (never in a
      // long text); those met lately are looked up in a small table first.
      std::uint64_t key = 0;
      for (std::size_t i = 0; i < 4; ++i) key = key << 16 | (i < piece.size() ? piece[i] : 0xFFFFu);
      ShortPiece& recent = recentPieces_[w][(key * 0x9E3779B97F4A7C15ull) >> (64 - kRecentBits)];
      if (recent.key == key) return recent.advance;
      const auto [found, added] = shortPieces_[w].try_emplace(key, 0);
      if (added) found->second = measured(piece, where);
      recent = ShortPiece{key, found->second};
      return found->second;
    }
    auto& known = pieces_[w];
    if (const auto found = known.find(piece); found != known.end()) return found->second;
    return known.emplace(std::u16string(piece), measured(piece, where)).first->second;
  }

  // A tab `x` from the line's start runs to the next tab stop, found as Qt's fixed-point
  // arithmetic finds it: the quotient of x by the stop distance is rounded to 64ths before its
  // whole part is taken, so a tab that starts within 1/128 of a stop distance before a stop runs
  // on to the stop after it.
  qint64 tabWidth(qint64 x) const {
    const qint64 quotient = ((x << 6) + (tabStop_ >> 1)) / tabStop_;
    return ((quotient >> 6) + 1) * tabStop_ - x;
  }

  QFontMetricsF metrics_;
  qint64 tabStop_ = 0;
  // By where they stand (Where), the advances of single characters, -1 while not measured, and
  // of groups.
  std::array<std::array<qint32, 256>, 2> latin_{};
  std::array<std::unordered_map<char16_t, qint32>, 2> others_;
  struct ShortPiece {
    std::uint64_t key = ~std::uint64_t{0};  // no piece's
    qint64 advance = 0;
  };
  static constexpr int kRecentBits = 10;
  std::array<std::unordered_map<std::uint64_t, qint64>, 2> shortPieces_;
  std::array<std::array<ShortPiece, std::size_t{1} << kRecentBits>, 2> recentPieces_{};
  std::array<std::unordered_map<std::u16string, qint64, PieceHash, std::equal_to<>>, 2> pieces_;
  // By pair of neighbours (Pair).
  std::vector<quint8> latinPairs_ = std::vector<quint8>(256 * 256, kUnknown);
  std::unordered_map<quint32, quint8> otherPairs_;
};

// The long text measured, or null for a text that is not long. The texts measured last are kept,
// most recent first.
MeasuredLine* measuredLine(const QFont& font, const QPaintDevice* device, const QString& text) {
  if (text.size() <= kLongText) return nullptr;
  thread_local std::vector<std::unique_ptr<MeasuredLine>> kept;
  const int dpiX = device ? device->logicalDpiX() : 0, dpiY = device ? device->logicalDpiY() : 0;
  auto sameFont = [&](const MeasuredLine& line) { return line.dpiX == dpiX && line.dpiY == dpiY && line.font == font; };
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
  kept.insert(kept.begin(), std::make_unique<MeasuredLine>(font, device, text));
  kept.front()->measure();
  return kept.front().get();
}

}  // namespace

bool isLongText(QStringView text) {
  if (text.size() <= kLongText) return false;
  const auto* characters = reinterpret_cast<const char16_t*>(text.data());
  char16_t highest = 0;
  for (qsizetype i = 0; i < text.size(); ++i) highest = std::max(highest, characters[i]);
  return highest < kLongCharacters;
}

int textAdvance(const QFontMetrics& metrics, const QFont& font, const QPaintDevice* device, const QString& text) {
  if (const MeasuredLine* line = measuredLine(font, device, text)) return static_cast<int>((line->width + 32) / 64);
  return metrics.horizontalAdvance(text);
}

TextStretch textStretch(const QFont& font, const QPaintDevice* device, const QString& text, double from, double to) {
  MeasuredLine* line = measuredLine(font, device, text);
  if (line == nullptr) return TextStretch{0, text.size(), 0, 0, {TextRun{0, text.size(), 0}}};
  const double lowest = from * 64, highest = to * 64;
  // From the last kept place at or before `from`, piece by piece: from the first that reaches past
  // `from` to the last that starts before `to`, in runs of Qt's.
  const auto kept = std::upper_bound(line->places.begin(), line->places.end(), lowest,
                                     [](double v, const Place& place) { return v < place.x; });
  const Place place = kept == line->places.begin() ? line->places.front() : *(kept - 1);
  TextStretch stretch;
  bool started = false, done = false;
  qint64 x = place.x, end = 0;
  for (Run run = place.run; run.first < text.size(); run = line->nextRun(run)) {
    TextRun shown{-1, 0, 0};
    line->forEachPiece(run, run.first == place.run.first ? place.at : run.first, x,
                       [&](qsizetype first, qsizetype last, qint64 advance) {
                         if (!started && x + advance > lowest) {
                           started = true;
                           stretch.first = first;
                           stretch.start = x / 64.0;
                           end = x;
                         }
                         if (started && x >= highest) {
                           done = true;
                           return false;
                         }
                         if (started) {
                           if (shown.first < 0) shown = TextRun{first, 0, x / 64.0};
                           shown.length = last - shown.first;
                           stretch.length = last - stretch.first;
                           end = x + advance;
                         }
                         x += advance;
                         return true;
                       });
    if (shown.first >= 0 && text[shown.first] != u'\t') stretch.runs.push_back(shown);
    if (done) break;
  }
  stretch.end = started ? end / 64.0 : 0;
  return stretch;
}

}  // namespace platform::gdi
