#pragma once
// Texts of one line far longer than any device shows (a description field whose memo holds a
// megabyte): shaping such a line whole takes seconds, and drawing it whole puts every character
// into a printed file. A long text is measured by adding up its characters' advances instead,
// and only the stretch of it that lands on the device is laid out and drawn.
//
// The fonts of this layer draw without kerning (toQFont), so in a line of left-to-right scripts
// each character takes its own advance wherever it stands: the sum of the advances is the width
// the shaped line has, and a stretch drawn from where the sum puts its first character shows the
// same glyphs at the same places as the whole line would. (Tabs are the exception: a long text
// takes each as the advance it has after one character, where the line would run on to the
// next tab stop.)
//
// The sums of the last few long texts are kept for each font and device, so that the repaints
// of a window and the tickets of a print run do not add them up again: a text handed over again
// (the same QString, or one with the same characters) is looked up, not measured.

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QStringView>

class QPaintDevice;

namespace platform::gdi {

// Texts up to this many characters (UTF-16 units) are measured and drawn whole.
inline constexpr qsizetype kLongText = 4096;

// Whether a text is measured from its characters and drawn only where it shows: longer than
// kLongText, and every character of a left-to-right script (below U+0590, control characters
// included).
bool isLongText(QStringView text);

// The width of a text in `font` on `device` (null: the screen), in the device's pixels: as
// `metrics` (of that font on that device) give it, a long text from its characters' advances.
int textAdvance(const QFontMetrics& metrics, const QFont& font, const QPaintDevice* device, const QString& text);

// The characters of a long text that reach into [from, to] along its line (device pixels from
// the text's start) in `font` on `device`: `length` characters from `first`, the first starting
// `start` pixels from the text's start. Empty when none does; the whole text when it is not long.
struct TextStretch {
  qsizetype first = 0;
  qsizetype length = 0;
  double start = 0;
};
TextStretch textStretch(const QFont& font, const QPaintDevice* device, const QString& text, double from, double to);

}  // namespace platform::gdi
