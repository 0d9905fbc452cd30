#pragma once
// Which neighbouring characters a font's shaping may treat together, read from the font's own
// tables, so that a long line can be measured character by character wherever shaping cannot
// join them (long_text.h).
//
// Qt shapes a run of text with HarfBuzz, which applies the lookups of the font's GSUB and GPOS
// tables that its default features name (kerning is off in this layer's fonts): ligatures,
// contextual substitutions and positionings, cursive attachment, marks. Two neighbours are
// `joined` when a lookup could match them side by side: the components next to each other in
// a ligature of any lookup (the discretionary ones too), the glyphs of neighbouring places of a
// contextual rule or of a pair, and a glyph with a cursive exit anchor and one with an entry
// anchor after it. Glyphs that substitutions make stand for every character they may come from.
// Characters whose shaping the tables do not tell join both neighbours: control characters,
// characters the font has no glyph for (Qt shapes them in another font), those it classes as marks
// (lookups may skip them) and those whose glyphs a substitution may delete (a multiple substitution
// into no glyph), as their neighbours then meet.
// Combining marks and the soft hyphen are `attached`: shaping passes over them, so they go with the
// characters before them and do not part those around them.
//
// Before the lookups, shaping decomposes a character followed by combining marks as far as the
// font has the glyphs, and composes what it can again: the character may take the glyph of a
// character of its family (those whose canonical decompositions start with the same character)
// that composing gives, from U+0590 up too, and that of the character they start with when it
// decomposes to that one alone (U+037E followed by a mark takes the glyph of ';') or when the font
// has no glyph for the character it decomposes through right above that one. Those glyphs stand
// for it.
//
// Lookups that a contextual lookup applies through its lookup records are applied whatever
// feature names them, at any depth. A character that a match holds right after a combining mark
// joins whatever comes before it, as the mark goes with any base. Without glyph
// classes in GDEF, the glyphs that ligatures make are classed as ligatures, as shaping classes them.
// Shaping looks a glyph up among the ranges of a class definition by halves, as if they were in
// ascending order: a glyph it does not find there is of class 0, and is read so. It looks glyphs up
// in a coverage alike, but a glyph it misses there only matches less: coverages are read whole.
//
// The answer is a superset of what shaping does, which is what measuring needs: a pair joined that
// shaping keeps apart is merely measured together. A font whose tables cannot be read whole or
// would take more than kMostReadingWork to read, or that is shaped by other tables (AAT morx or
// mort, Graphite) or with random alternates, joins every pair. The reading of a face's tables is
// kept for the faces read last, whatever the size they are drawn at; a face is known again by
// what is cheap to ask of it (names, its glyphs and its 'head', whose checksum covers the whole
// file), not by its layout tables: long layout tables, 'OS/2' or 'hhea' cost nothing to know it
// again, a long 'head' one copy of it.

#include <QByteArray>
#include <QFont>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <bitset>
#include <functional>
#include <vector>

namespace platform::gdi {

// The characters known: those below U+0590, of which long texts are made.
inline constexpr char16_t kJoinableCharacters = 0x0590;

// The most work reading a font's tables may take, in units of about the time of reading one glyph,
// record or offset (an operation on a set of the characters known costs a few): a few milliseconds.
inline constexpr qint64 kMostReadingWork = 2'000'000;

class JoiningCharacters {
 public:
  // A font's tables by tag ("GSUB", "GPOS", "GDEF", "morx", "mort", "Silf"; empty when it has none).
  using Tables = std::function<QByteArray(const char* tag)>;

  // Every pair joined.
  JoiningCharacters();
  // Of the font that Qt shapes `font`'s text with (its primary face).
  static JoiningCharacters of(const QFont& font);
  // From a font's tables and the glyph of each character of charactersWithGlyphs(), in its order
  // (0: the font has none; so have those past the end of `glyphs`).
  JoiningCharacters(const Tables& tables, const std::vector<quint32>& glyphs);
  // The characters whose glyphs the reading takes: every one below U+0590, in order, then those
  // from U+0590 up that shaping may compose characters below it into.
  static const std::vector<char16_t>& charactersWithGlyphs();

  // What a character may do with its neighbours (flags): go with the one before it, join whatever
  // comes after or before it, or join some that come after or before it.
  enum : quint8 { kAttached = 1, kJoinsAnyNext = 2, kJoinsAnyPrevious = 4, kJoinsNext = 8, kJoinsPrevious = 16 };
  // The flags that let a character join the next one, and the previous one.
  static constexpr quint8 kJoinsNextFlags = kJoinsAnyNext | kJoinsNext;
  static constexpr quint8 kJoinsPreviousFlags = kAttached | kJoinsAnyPrevious | kJoinsPrevious;

  // Characters from U+0590 up are not known: they join both neighbours (they share the flags
  // after the last known character's).
  quint8 flags(char16_t c) const { return flags_[std::min(c, kJoinableCharacters)]; }
  // Whether shaping may treat `b`, right after `a`, together with it; an attached `b` always.
  bool joined(char16_t a, char16_t b) const {
    const quint8 before = flags(a), after = flags(b);
    if (((before & kJoinsNextFlags) | (after & kJoinsPreviousFlags)) == 0) return false;
    if (before & kJoinsAnyNext || after & (kJoinsAnyPrevious | kAttached)) return true;
    return before & kJoinsNext && after & kJoinsPrevious && next_[static_cast<std::size_t>(rows_[a])][b];
  }
  // Whether the font has a glyph of its own for `c` (else Qt draws it in another face); not known
  // of characters from U+0590 up.
  bool hasGlyph(char16_t c) const { return c < kJoinableCharacters && withGlyph_[c]; }
  // Whether `c` goes with the character before it.
  bool attached(char16_t c) const { return flags(c) & kAttached; }
  // Whether `c` joins no neighbour and is not attached.
  bool alone(char16_t c) const { return flags(c) == 0; }
  // Whether every pair is joined.
  bool joinsEverything() const { return everything_; }
  // The work the reading of the tables took (kMostReadingWork's units; 0 when there was none).
  qint64 work() const { return work_; }

  // How many faces of() has read the tables of in this thread, about how many bytes it keeps of
  // the faces read last, and how many bytes of faces' tables it has copied out of them in this
  // thread.
  static qint64 facesRead();
  static std::size_t keptBytes();
  static qint64 tableBytesRead();

 private:
  using CharacterSet = std::bitset<kJoinableCharacters>;
  friend class FontTablesReader;

  void joinEverything();
  // Joins every character of `first` with every character of `second` after it; the characters of
  // `second` are marked kJoinsPrevious by the caller. Gives how many characters `first` has.
  std::size_t join(const CharacterSet& first, const CharacterSet& second);
  // Marks the characters of `set` with `flag`.
  void mark(const CharacterSet& set, quint8 flag);

  std::array<quint8, kJoinableCharacters + 1> flags_{};
  std::array<qint16, kJoinableCharacters> rows_{};
  std::vector<CharacterSet> next_;  // for a character that joins ones after it, those
  CharacterSet withGlyph_;          // the characters the font has glyphs for
  bool everything_ = false;
  qint64 work_ = 0;
};

}  // namespace platform::gdi
