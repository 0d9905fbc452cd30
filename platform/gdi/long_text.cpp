#include "platform/gdi/long_text.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform::gdi {
namespace {

// Characters between two kept sums of a long text.
constexpr qsizetype kStep = 1024;
// Long texts kept measured.
constexpr std::size_t kKept = 4;

// A long text measured in one font on one device: its characters' advances and the sum of the
// advances before every kStep-th character, in 64ths of a pixel (the unit of Qt's advances, so
// the sums are exact).
struct MeasuredLine {
  QFont font;
  int dpiX = 0, dpiY = 0;  // 0: the screen
  QString text;
  std::array<qint32, 256> latin;  // by character; -1 while not measured
  std::unordered_map<char16_t, qint32> others;
  std::vector<qint64> sums;  // sums[k]: the advance of the first k * kStep characters
  qint64 width = 0;

  qint32 advance(char16_t c) const { return c < latin.size() ? latin[c] : others.at(c); }
};

// What a character adds to a line where it stands between two others: a line end or a soft
// hyphen inside a line takes no room, though alone it would.
qint32 measureCharacter(const QFontMetricsF& metrics, char16_t c) {
  const QString around(2, u'a');
  QString with = around;
  with.insert(1, QChar(c));
  return static_cast<qint32>(qRound64((metrics.horizontalAdvance(with) - metrics.horizontalAdvance(around)) * 64));
}

std::unique_ptr<MeasuredLine> measure(const QFont& font, const QPaintDevice* device, const QString& text) {
  auto line = std::make_unique<MeasuredLine>();
  line->font = font;
  line->dpiX = device ? device->logicalDpiX() : 0;
  line->dpiY = device ? device->logicalDpiY() : 0;
  line->text = text;
  line->latin.fill(-1);
  const QFontMetricsF metrics(font, device);
  line->sums.reserve(static_cast<std::size_t>(text.size() / kStep + 1));
  const auto* characters = reinterpret_cast<const char16_t*>(text.constData());
  qint64 at = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (i % kStep == 0) line->sums.push_back(at);
    const char16_t c = characters[i];
    if (c < line->latin.size()) {
      qint32& advance = line->latin[c];
      if (advance < 0) advance = measureCharacter(metrics, c);
      at += advance;
    } else {
      const auto [found, added] = line->others.try_emplace(c, 0);
      if (added) found->second = measureCharacter(metrics, c);
      at += found->second;
    }
  }
  line->width = at;
  return line;
}

// The long text measured, or null for a text that is not long. The texts measured last are kept,
// most recent first.
const MeasuredLine* measuredLine(const QFont& font, const QPaintDevice* device, const QString& text) {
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
  kept.insert(kept.begin(), measure(font, device, text));
  return kept.front().get();
}

}  // namespace

bool isLongText(QStringView text) {
  if (text.size() <= kLongText) return false;
  const auto* characters = reinterpret_cast<const char16_t*>(text.data());
  char16_t highest = 0;
  for (qsizetype i = 0; i < text.size(); ++i) highest = std::max(highest, characters[i]);
  return highest < 0x0590;
}

int textAdvance(const QFontMetrics& metrics, const QFont& font, const QPaintDevice* device, const QString& text) {
  if (const MeasuredLine* line = measuredLine(font, device, text)) return static_cast<int>((line->width + 32) / 64);
  return metrics.horizontalAdvance(text);
}

TextStretch textStretch(const QFont& font, const QPaintDevice* device, const QString& text, double from, double to) {
  const MeasuredLine* line = measuredLine(font, device, text);
  if (line == nullptr) return TextStretch{0, text.size(), 0};
  const double lowest = from * 64, highest = to * 64;
  // From the last kept sum before `from`, to the first character that reaches past it.
  const auto kept = std::upper_bound(line->sums.begin(), line->sums.end(), lowest, [](double v, qint64 sum) { return v < sum; });
  const std::size_t k = kept == line->sums.begin() ? 0 : static_cast<std::size_t>(kept - line->sums.begin()) - 1;
  const auto* characters = reinterpret_cast<const char16_t*>(text.constData());
  qsizetype i = static_cast<qsizetype>(k) * kStep;
  qint64 at = line->sums[k];
  for (; i < text.size(); ++i) {
    const qint64 next = at + line->advance(characters[i]);
    if (next > lowest) break;
    at = next;
  }
  TextStretch stretch;
  stretch.first = i;
  stretch.start = at / 64.0;
  for (; i < text.size() && at < highest; ++i) at += line->advance(characters[i]);
  stretch.length = i - stretch.first;
  return stretch;
}

}  // namespace platform::gdi
