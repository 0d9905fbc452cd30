#pragma once
// Texts of one line far longer than any device shows (a description field whose memo holds a
// megabyte): shaping such a line whole takes seconds, and drawing it whole puts every character
// into a printed file. A long text is measured in small pieces instead, and only the stretch of it
// that lands on the device is laid out and drawn.
//
// The pieces are those that Qt shapes alone as it shapes them within the whole line, so that their
// advances add up to the line's width and a stretch drawn from where they put it shows the same
// glyphs at the same places as the whole line would:
// - Qt's text engine shapes a line in runs (one script, at most 4,096 characters, a tab alone),
//   and nothing joins characters across two of them. A tab runs on to the next tab stop counted
//   from the line's start, as Qt counts it. Characters of no script of their own (digits,
//   punctuation, spaces, marks) take the script of the character before them, across tabs, and
//   those at the line's start that of the first character that has one; a line with none is of
//   the common script throughout. A run's script chooses the lookups of the font that apply and
//   the fallback faces that draw what the font lacks.
// - Within a run the fonts of this layer draw without kerning (toQFont), so characters affect
//   each other only where the font's tables may join them (joining_characters.h: ligatures such as
//   "fi" and "ffi", contextual rules, marks), whatever that does to their widths: a character goes
//   into one piece with the characters attached to it (combining marks, the soft hyphen) and with
//   those it may join, pair by pair. Every other character is a piece of its own.
// - A piece is measured where it stands: inside a run between two neighbours, characters of its
//   run's script that join neither of its ends (whatever else they join), so that they neither
//   join it nor give it another script; first in a run with nothing before it and such a neighbour
//   after it. Where the font has no neighbour for the end of a piece inside a run, or none for the
//   start of the next, the two go together. A piece without a neighbour after it (at the end of its
//   run) is measured with a tab after it, which it does not reach. A piece first in its run that
//   would not have the run's script alone (it starts with a combining mark of another script, or
//   has no character of a script of its own and no neighbour after it) is measured after a
//   character of the run's script and a tab. In a script where the font has no neighbours at all,
//   and in every script of a font that joins every pair (one shaped by AAT or Graphite tables, or
//   whose tables take too long to read), each run is measured whole, alone, in its script, as Qt
//   shapes it.
// - What a font lacks Qt draws in the fallback faces of the run's script; a control character goes
//   to the first of them loaded that has a glyph for it. Before a piece with such characters is
//   measured, every fallback face that a long line may load in runs of that script is loaded, so
//   that they go where they go in Qt's shaping of the whole line. Qt shapes the characters each
//   face draws apart from those the others draw: a character (no control) that a fallback face
//   draws for the font is a piece of its own, with the characters attached to it, those that
//   come after one of them and the characters beside it that fallback faces draw too. One that no
//   face draws Qt shapes in the font, with the glyph of none: it joins both neighbours.
// A stretch is drawn run by run, each from where it starts in the line. (A run of digits,
// punctuation and marks alone, after a tab, is shaped in the line in the script of the letters
// before it, but drawn alone in none: it may draw with other lookups, and in a run of a script
// other than Latin with other fallback faces, than in the line.)
//
// What is learnt of a font on a device (which characters it may join, the advances of characters
// and pieces in the runs of each script) is kept for the fonts met last and serves every line
// measured in them, so that measuring a line costs little more than adding up its characters'
// advances. The pieces kept of a font take kKeptPieceBytes at most, however many lines are
// measured in it: past that, the short ones met first give way to those met later, and the longer
// ones are forgotten and learnt anew. The last few long texts are kept measured for each font and
// device, with the advance of their pieces up to every 256th character or so, so that the repaints
// of a window and the tickets of a print run do not measure them again: a text handed over again
// (the same QString, or one with the same characters) is looked up, not measured.

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <vector>

class QPaintDevice;

namespace platform::gdi {

// Texts up to this many characters (UTF-16 units) are measured and drawn whole.
inline constexpr qsizetype kLongText = 4096;

// Whether a text is measured in pieces and drawn only where it shows: longer than kLongText, and
// every character of a left-to-right script (below U+0590, control characters included).
bool isLongText(QStringView text);

// The width of a text in `font` on `device` (null: the screen), in the device's pixels: as
// `metrics` (of that font on that device) give it, a long text from its pieces' advances.
int textAdvance(const QFontMetrics& metrics, const QFont& font, const QPaintDevice* device, const QString& text);

// The characters of a text that Qt shapes as one run, drawn alone `start` pixels from the text's
// start.
struct TextRun {
  qsizetype first = 0;
  qsizetype length = 0;
  double start = 0;
};

// The characters of a long text that reach into [from, to] along its line (device pixels from
// the text's start) in `font` on `device`: `length` characters from `first`, from `start` to `end`
// pixels from the text's start, to be drawn as `runs` (the tabs among them draw nothing). Empty
// when none does; the whole text, as one run (its end 0), when it is not long.
struct TextStretch {
  qsizetype first = 0;
  qsizetype length = 0;
  double start = 0;
  double end = 0;
  std::vector<TextRun> runs;
};
TextStretch textStretch(const QFont& font, const QPaintDevice* device, const QString& text, double from, double to);

// The most bytes, about, that the advances of pieces kept of one font on one device take.
inline constexpr std::size_t kKeptPieceBytes = std::size_t{4} << 20;

// About how many bytes the advances of pieces kept of `font` on `device` (null: the screen) take
// now; 0 when nothing is kept of it.
std::size_t keptPieceBytes(const QFont& font, const QPaintDevice* device);

}  // namespace platform::gdi
