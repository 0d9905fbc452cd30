// What is kept of a font for measuring long lines stays within its bound however many different
// lines are measured in it, and the lines still measure as Qt measures them whole.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <vector>

#include "platform/gdi/fonts.h"
#include "platform/gdi/long_text.h"
#include "platform/gdi/surface.h"
#include "support/gui_application.h"

using namespace platform::gdi;

namespace {

class KeptPieces : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    withGuiApplication();
  }
};

}  // namespace

// In D050000L, a symbol face with glyphs for few of the characters below U+0590, most characters
// join their neighbours, and hardly a piece of a line of them in no order is met twice: lines of
// every character that Qt prints there (pieces of a few characters) and lines of words of Cyrillic
// letters between two blanks (pieces of a word each, with a blank on either side), every line in an
// order of its own, keep the pieces kept of the face within their bound, and measure as Qt
// measures them whole: the first one again at the end too, when what was learnt of it has given
// way to what the later lines taught.
TEST_F(KeptPieces, StayWithinTheirBoundOverManyDifferentLinesWhereMostCharactersJoin) {
  QImage device(10, 10, QImage::Format_RGB32);
  LogFont logFont;
  logFont.faceName = "D050000L";
  logFont.height = -13;
  const QFont font = toQFont(logFont);
  ASSERT_TRUE(QFontInfo(font).family().startsWith(logFont.faceName))
      << "D050000L, one of the URW fonts (fonts-urw-base35, scripts/setup), is missing";
  const QFontMetrics metrics(font, &device);

  std::vector<char16_t> printed;
  for (char16_t c = 0x20; c < 0x0590; ++c)
    if (QChar::isPrint(c)) printed.push_back(c);
  std::uint32_t state = 2463534242u;
  auto random = [&state](std::size_t below) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return state % below;
  };
  std::vector<QString> lines(16);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    QString& line = lines[i];
    while (line.size() < 40000) {
      if (i % 2 == 0) {
        line += QChar(printed[random(printed.size())]);
      } else {
        for (std::size_t letters = 5 + random(8); letters > 0; --letters)
          line += QChar(static_cast<char16_t>(0x0410 + random(64)));
        line += u"  ";
      }
    }
  }

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int width = textAdvance(metrics, font, &device, lines[i]);
    EXPECT_LE(keptPieceBytes(font, &device), kKeptPieceBytes) << "after line " << i;
    if (i <= 1 || i + 1 == lines.size()) {
      EXPECT_EQ(width, metrics.horizontalAdvance(lines[i])) << "line " << i;
    }
  }
  // The first line again, long gone from the texts kept measured.
  EXPECT_EQ(textAdvance(metrics, font, &device, lines.front()), metrics.horizontalAdvance(lines.front()));
}
