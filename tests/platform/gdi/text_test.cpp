// Text, lines and fonts on the drawing surface, judged by where the ink lands: rotation and
// alignment on y-up and y-down surfaces at screen and printer resolution, the substituted faces'
// extents, font width, dotted pens, mapping modes and device capabilities.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gdi/fonts.h"
#include "platform/gdi/long_text.h"
#include "platform/gdi/painter_surface.h"
#include "platform/gdi/recording_surface.h"
#include "support/gui_application.h"
#include "support/whole_line.h"

using namespace platform;
using platform::gdi::ImageSurface;
using platform::gdi::LogFont;
using platform::gdi::RecordingSurface;
using platform::gdi::Recorded;
using namespace platform::gdi;
using whole_line::expectDrawnAsTheWholeLine;
using whole_line::Picture;

namespace {

class Text : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    withGuiApplication();
  }
};

// A box in the viewer's frame: x to the right, y upward as the page is seen.
struct Box {
  double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
  bool empty() const { return left > right; }
  void add(double x0, double y0, double x1, double y1) {
    left = std::min(left, x0), bottom = std::min(bottom, y0);
    right = std::max(right, x1), top = std::max(top, y1);
  }
};

// Ink of a surface's image in the viewer's frame, in the surface's logical units (y negated on
// a y-down surface), and the ink's weight near each end along a direction.
struct Ink {
  Box box;
  std::vector<QPointF> cells;  // centres of the dark pixels
};

Ink inkOf(ImageSurface& s) {
  Ink ink;
  const QImage& img = s.image();
  for (int py = 0; py < img.height(); ++py) {
    for (int px = 0; px < img.width(); ++px) {
      if (qGray(img.pixel(px, py)) >= 128) continue;
      const double y0 = s.yAxisUp() ? img.height() - 1 - py : -py - 1;
      ink.box.add(px, y0, px + 1, y0 + 1);
      ink.cells.emplace_back(px + 0.5, y0 + 0.5);
    }
  }
  return ink;
}

enum class Reads { Right, Up, Down };

struct Device {
  const char* name;
  bool yUp;
  int dpi;
};

}  // namespace

// One rule for every surface: on y-up surfaces 2700 reads upward and 900 downward, on y-down
// ones the other way round; the alignment places the text's cell about the reference point.
TEST_F(Text, RotationAndAlignmentPlaceTheInkByTheOneRule) {
  const std::vector<Device> devices = {{"canvas", true, 96}, {"printer page", true, 600}, {"control", false, 96}};
  struct Align { int flags; double along; const char* name; };  // along: start of the text as a share of w
  const std::vector<Align> aligns = {{TA_LEFT | TA_TOP, 0, "left top"},
                                     {TA_LEFT | TA_BOTTOM, 0, "left bottom"},
                                     {TA_CENTER | TA_BASELINE, -0.5, "centre baseline"},
                                     {TA_RIGHT | TA_TOP, -1, "right top"}};
  for (const Device& d : devices) {
    const double k = d.dpi / 96.0;
    const int side = static_cast<int>(240 * k);
    for (int escapement : {0, 900, 2700}) {
      for (const Align& a : aligns) {
        SCOPED_TRACE(std::string(d.name) + ", escapement " + std::to_string(escapement) + ", " + a.name);
        ImageSurface s(QSize(side, side), Qt::white, d.dpi);
        if (d.yUp) s.setYAxisUp(side);
        LogFont font;
        font.faceName = "Arial";
        font.height = -static_cast<int>(std::lround(20 * k));
        font.escapement = font.orientation = escapement;
        s.setFont(font);
        s.setTextAlign(a.flags);
        const QString text = QStringLiteral("M.....");
        const QSize extent = s.textExtent(text);
        const int ref = side / 2;
        s.textOut(ref, ref, text);

        // The expected cell in the viewer's frame: u along the reading direction, v from the
        // tops of the characters toward their bottoms.
        const bool upward = d.yUp ? escapement == 2700 : escapement == 900;
        const bool downward = d.yUp ? escapement == 900 : escapement == 2700;
        const Reads reads = upward ? Reads::Up : downward ? Reads::Down : Reads::Right;
        QPointF u(1, 0), v(0, -1);
        if (reads == Reads::Up) u = QPointF(0, 1), v = QPointF(1, 0);
        if (reads == Reads::Down) u = QPointF(0, -1), v = QPointF(-1, 0);
        const QPointF r(ref, d.yUp ? ref : -ref);
        const QFontMetrics m(gdi::toQFont(font));
        double across0 = 0;  // the cell's top edge, measured along v from the reference point
        if ((a.flags & TA_BASELINE) == TA_BASELINE) across0 = -m.ascent();
        else if (a.flags & TA_BOTTOM) across0 = -extent.height();
        Box cell;
        for (double along : {a.along * extent.width(), (a.along + 1) * extent.width()}) {
          for (double across : {across0, across0 + extent.height()}) {
            const QPointF p = r + u * along + v * across;
            cell.add(p.x(), p.y(), p.x(), p.y());
          }
        }

        const Ink ink = inkOf(s);
        ASSERT_FALSE(ink.box.empty());
        const double slack = 2 * k;
        EXPECT_GE(ink.box.left, cell.left - slack);
        EXPECT_LE(ink.box.right, cell.right + slack);
        EXPECT_GE(ink.box.bottom, cell.bottom - slack);
        EXPECT_LE(ink.box.top, cell.top + slack);
        // The ink runs along the reading direction over most of the text's width ...
        const double length = reads == Reads::Right ? ink.box.right - ink.box.left : ink.box.top - ink.box.bottom;
        EXPECT_GT(length, 0.8 * extent.width());
        // ... and the heavy "M" comes first: more ink in the first half than in the second.
        const QPointF start = r + u * (a.along * extent.width());
        long first = 0, second = 0;
        for (const QPointF& c : ink.cells) {
          const double t = QPointF::dotProduct(c - start, u);
          (t < extent.width() / 2.0 ? first : second) += 1;
        }
        EXPECT_GT(first, 2 * second);
      }
    }
  }
}

namespace {

// The faces the Font dialog offers (its face box lists every scalable family installed), and the
// Windows faces compositions name, which stand in for installed ones (fonts.h, or fontconfig's
// choice: Georgia and Verdana become DejaVu faces, which join "fi", "ffi", "fl" into one glyph).
std::vector<QString> everyFace() {
  std::vector<QString> faces;
  for (const QString& family : QFontDatabase::families()) {
    if (QFontDatabase::isSmoothlyScalable(family) && !QFontDatabase::isPrivateFamily(family)) faces.push_back(family);
  }
  for (const char* windows : {"Arial", "Times New Roman", "Courier New", "Georgia", "Verdana"}) faces.emplace_back(windows);
  return faces;
}

QString repeatedTo(QString line, const QString& unit, qsizetype size) {
  while (line.size() < size) line += unit;
  return line;
}

// Every character a long line may hold (those below U+0590 but U+009C, with which Qt's measure
// ends a text), each about four times, in a pseudo-random order: letters of every script there
// beside each other, digits, punctuation, controls, tabs, soft hyphens and combining marks.
QString everyCharacterInNoOrder() {
  std::vector<char16_t> characters;
  for (char16_t c = 0; c < 0x0590; ++c) {
    if (c != 0x009C) characters.insert(characters.end(), 4, c);
  }
  std::uint32_t state = 2463534242u;
  for (std::size_t i = characters.size(); i > 1; --i) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    std::swap(characters[i - 1], characters[state % i]);
  }
  return QString(reinterpret_cast<const QChar*>(characters.data()), static_cast<qsizetype>(characters.size()));
}

// Lines of about 6,000 characters that Qt shapes otherwise than character by character: with
// ligatures, with the cut Qt makes in a run of one script at its 4,096th character falling inside
// "ffi" (from the line's start, and from a change of script), with tabs, which run on to the next
// tab stop from the line's start, and with every character in no order.
struct ShapedLine {
  const char* what;
  QString text;
};
std::vector<ShapedLine> shapedLines() {
  return {{"ligatures", repeatedTo("", "office waffle ", 6000)},
          {"Qt's cut inside a ligature", repeatedTo("affle ", "office waffle ", 6000)},
          {"Qt's cut inside a ligature after a change of script",
           repeatedTo(QStringLiteral("\u03A9 affle "), "office waffle ", 6000)},
          {"tabs", repeatedTo("", "ab\tcd ", 6000)},
          {"every character in no order", everyCharacterInNoOrder()},
          {"tabs beside ligatures", repeatedTo("", "fi\t\toffice\tffl ", 6000)}};
}

// Going through every face with long lines takes long, so each test that does is split into
// shards that share the faces out: shard k takes the faces at places k, k + kFaceShards, ... of
// everyFace(). The number of shards is fixed, so that listing the tests needs no fonts.
constexpr int kFaceShards = 8;

class TextInEveryFace : public Text, public ::testing::WithParamInterface<int> {
 protected:
  std::vector<QString> shareOfEveryFace() const {
    const std::vector<QString> every = everyFace();
    std::vector<QString> share;
    for (auto i = static_cast<std::size_t>(GetParam()); i < every.size(); i += kFaceShards) share.push_back(every[i]);
    return share;
  }
};

INSTANTIATE_TEST_SUITE_P(Shard, TextInEveryFace, ::testing::Range(0, kFaceShards));

}  // namespace

// A line of many thousand characters (a description of a megabyte) is measured as Qt measures
// the line shaped whole, in every face and in several sizes, with line ends, soft hyphens and
// every character of Latin-1 in it, with ligatures and with tabs, with soft hyphens inside
// ligatures (which shaping passes over) and combining marks that a tab leaves without a base.
TEST_P(TextInEveryFace, ALongLineMeasuresAsTheWholeLine) {
  QString words, latin;
  while (words.size() < 20000) words += QStringLiteral("Spring raffle, prize tickets; WAVE To Ya. ");
  for (int i = 0; latin.size() < 10000; ++i) {
    const char16_t c = 0x20 + i % (0x100 - 0x20);
    latin += (c >= 0x7F && c < 0xA0) ? QStringLiteral("\r\n\u00AD") : QString(QChar(c));
  }
  std::vector<ShapedLine> lines = shapedLines();
  lines.push_back({"words", words});
  lines.push_back({"Latin-1", latin});
  lines.push_back({"soft hyphens inside ligatures", repeatedTo("", QStringLiteral("of\u00ADfice staf\u00ADff\u00ADle "), 6000)});
  lines.push_back({"combining marks after tabs", repeatedTo("", QStringLiteral("e\t\u0301o\t\u0308 "), 6000)});
  struct Style {
    int height;
    int weight;
    bool italic;
  } styles[] = {{-13, 700, false}, {-167, 400, true}, {-40, 400, false}, {-9, 400, false}};
  for (const QString& face : shareOfEveryFace()) {
    for (const Style& style : styles) {
      for (const ShapedLine& line : lines) {
        SCOPED_TRACE(face.toStdString() + " " + std::to_string(style.height) + ", " + line.what);
        ImageSurface s(QSize(100, 100));
        LogFont font;
        font.faceName = face;
        font.height = style.height;
        font.weight = style.weight;
        font.italic = style.italic;
        s.setFont(font);
        QImage device = s.image();
        EXPECT_EQ(s.textExtent(line.text).width(), QFontMetrics(toQFont(font), &device).horizontalAdvance(line.text));
      }
    }
  }
}

// In Nimbus Sans as the URW fonts install it, "ff", "fi" and "fl" are joined into glyphs as wide as
// their parts, and "ffi" and "ffl" into glyphs that are not: a long line of such words, and one
// of them between tabs, measures at 600 dpi as Qt measures the whole line.
TEST_F(Text, ALongLineMeasuresAsTheWholeLineWhereOnlyLongerLigaturesChangeTheWidth) {
  const QString face = QStringLiteral("Nimbus Sans [URW ]");
  ASSERT_TRUE(QFontDatabase::families().contains(face)) << "the URW fonts (fonts-urw-base35, scripts/setup) are missing";
  ImageSurface s(QSize(10, 10), Qt::white, 600);
  LogFont font;
  font.faceName = face;
  font.height = -100;
  font.weight = 700;
  font.italic = true;
  s.setFont(font);
  const QImage device = s.image();
  const QFontMetricsF metrics(toQFont(font), &device);
  auto joinedMinusParts = [&](const QString& letters) {
    double parts = 0;
    for (const QChar c : letters) parts += metrics.horizontalAdvance(QString(u'a') + c + u'a') - metrics.horizontalAdvance("aa");
    return metrics.horizontalAdvance(u'a' + letters + u'a') - metrics.horizontalAdvance("aa") - parts;
  };
  for (const char* pair : {"ff", "fi", "fl"}) ASSERT_EQ(joinedMinusParts(pair), 0) << pair;
  for (const char* three : {"ffi", "ffl"}) ASSERT_NE(joinedMinusParts(three), 0) << three;
  for (const QString& line : {repeatedTo("", "Spring raffle, office waffle; ", 20000), repeatedTo("", "office\twaffle\t", 20000)}) {
    EXPECT_EQ(s.textExtent(line).width(), QFontMetrics(toQFont(font), &device).horizontalAdvance(line));
  }
}

// A text is long when it is longer than the long-text limit and each of its characters is below
// U+0590, wherever one that is not stands.
TEST_F(Text, ALongTextHasOnlyCharactersBelowU0590) {
  const QString plain(kLongText + 7, u'a');
  EXPECT_TRUE(isLongText(plain));
  EXPECT_FALSE(isLongText(plain.left(kLongText)));
  struct Case {
    char16_t c;
    bool isLong;
  } cases[] = {{0x0000, true}, {0x058F, true}, {0x0590, false}, {0x07FF, false}, {0x7FFF, false}, {0x8000, false}, {0xFFFF, false}};
  for (const Case& c : cases) {
    for (const qsizetype at : {qsizetype{0}, qsizetype{1}, qsizetype{2}, qsizetype{3}, qsizetype{4101}, plain.size() - 3, plain.size() - 1}) {
      QString text = plain;
      text[at] = QChar(c.c);
      EXPECT_EQ(isLongText(text), c.isLong) << std::hex << static_cast<int>(c.c) << " at " << std::dec << at;
    }
  }
}

// A tab that starts less than 1/128 of the tab distance short of a tab stop runs on to the stop
// after it in Qt's arithmetic, and so it does in a long line: a line of such tabs, each after "x"s
// and "i"s as wide as that from the stop before, measures as Qt measures it, on the screen and at
// 600 dpi.
TEST_F(Text, ALongLinesTabJustShortOfAStopRunsToTheStopAfter) {
  for (int dpi : {96, 600}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    ImageSurface s(QSize(10, 10), Qt::white, dpi);
    LogFont font;
    font.faceName = "Arial";
    font.height = -13 * dpi / 96;
    s.setFont(font);
    QImage device = s.image();
    const QFontMetricsF metrics(toQFont(font), &device);
    const double stop = metrics.horizontalAdvance(QStringLiteral("\t"));
    QString before;
    for (int xs = 0; xs < 60 && before.isEmpty(); ++xs) {
      for (int is = 0; is < 60 && before.isEmpty(); ++is) {
        const QString candidate = QString(xs, u'x') + QString(is, u'i');
        const double width = metrics.horizontalAdvance(candidate);
        if (width >= stop * 127 / 128 && width < stop) before = candidate;
      }
    }
    ASSERT_FALSE(before.isEmpty());
    const QString line = repeatedTo("", before + "\t", 6000);
    EXPECT_EQ(s.textExtent(line).width(), QFontMetrics(toQFont(font), &device).horizontalAdvance(line));
  }
}

// A line longer than the long-text limit draws what Qt draws of the whole line, pixel for pixel, in
// every face plain and bold italic with underline and strike-out, aligned left (where Qt cuts the
// line's first run at its 4,096th character), centred (its middle) and right (its end), on the
// screen and at 600 dpi, where the tab stops lie further apart in pixels.
TEST_P(TextInEveryFace, ALongLineDrawsWhatQtDrawsOfTheWholeLine) {
  struct Case {
    ShapedLine line;
    Picture device;
    int height;
  };
  const Picture screen{96, {400, 40}}, page{600, {1600, 160}};
  std::vector<Case> cases;
  for (const ShapedLine& line : shapedLines()) cases.push_back({line, screen, -13});
  cases.push_back({shapedLines().back(), page, -81});
  for (const QString& face : shareOfEveryFace()) {
    for (bool plain : {true, false}) {
      for (const Case& c : cases) {
        for (int align : {TA_LEFT, TA_CENTER, TA_RIGHT}) {
          SCOPED_TRACE(face.toStdString() + (plain ? "" : " bold italic") + ", " + c.line.what + ", " +
                       std::to_string(c.device.dpi) + " dpi, alignment " + std::to_string(align));
          LogFont font;
          font.faceName = face;
          font.height = c.height;
          font.weight = plain ? 400 : 700;
          font.italic = font.underline = font.strikeOut = !plain;
          expectDrawnAsTheWholeLine(font, c.device, c.line.text, align);
        }
      }
    }
  }
}

// Each piece of a long line is measured between characters of its run's script that join nothing,
// so that what stands around it in the measure neither joins it nor gives it another script, and a
// run of a script where the face has no such characters is measured whole: in a face whose plain
// letters make ligatures with most others ("a" among them), before tabs in it (which run on to
// the next stop from where the line has come), in a face shaped by Graphite (which tells nothing
// of what its glyphs join) and in a line of tone letters, which have no script of their own and get
// none where the line has no letter. Each line measures and draws as the whole line on the screen
// at two sizes and at 600 dpi.
TEST_F(Text, EachPieceOfALongLineMeasuresAsItStandsInItsRun) {
  struct Size {
    int height;
    Picture device;
  };
  const std::vector<Size> sizes = {{-13, {96, {400, 40}}}, {-40, {96, {400, 80}}}, {-100, {600, {1600, 300}}}};
  struct Case {
    const char* face;
    bool italic;
    QString line;
    std::vector<Size> sizes;
  } cases[] = {
      {"EB Garamond 08", true, repeatedTo("", "The Quick brown fox jumps over the lazy dogs ", 6000), sizes},
      {"EB Garamond 08", true, repeatedTo("", "Quite ckoffice Th tickets was\t", 6000), {sizes[0], sizes[1], sizes[2], {-467, {600, {3000, 1200}}}}},
      {"Gentium Basic", false, repeatedTo("", QStringLiteral("Spring raffle \u03A9 12, office\t"), 6000), sizes},
      {"Liberation Sans", false, repeatedTo("", QStringLiteral("\u02E5\u02E6\u02E7\u02E8\u02E9 "), 6000), sizes},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(QFontDatabase::families().contains(c.face)) << c.face << " is missing (scripts/setup installs it)";
    for (const Size& size : c.sizes) {
      LogFont font;
      font.faceName = c.face;
      font.height = size.height;
      font.italic = c.italic;
      ASSERT_EQ(QFontInfo(toQFont(font)).family(), c.face);
      for (int align : {TA_LEFT, TA_CENTER, TA_RIGHT}) {
        SCOPED_TRACE(std::string(c.face) + ", " + c.line.left(12).toStdString() + ", " + std::to_string(size.height) + " px at " +
                     std::to_string(size.device.dpi) + " dpi, alignment " + std::to_string(align));
        expectDrawnAsTheWholeLine(font, size.device, c.line, align);
      }
    }
  }
}

// A character the face has no glyph for measures and draws as in the whole line: in a fallback face
// of its run's script, and a control character in the first fallback face loaded that has a glyph
// for it, however late in the line the face that has one is first needed. In DejaVu Serif, a line
// of Cyrillic where U+0000 comes before the first letter that only Noto Sans Mono draws, measured
// before anything else is of it.
TEST_F(Text, ACharacterTheFaceLacksMeasuresInTheFallbackFaceOfTheWholeLine) {
  for (const char* face : {"DejaVu Serif", "Noto Sans Mono"}) {
    ASSERT_TRUE(QFontDatabase::families().contains(face)) << face << " is missing (scripts/setup installs it)";
  }
  const QString line = repeatedTo("", QStringLiteral("\u0446%").append(QChar(0)).append(QStringLiteral(" \u052A ")), 6000);
  struct Size {
    int height;
    Picture device;
  } sizes[] = {{-13, {96, {400, 40}}}, {-40, {96, {400, 80}}}, {-100, {600, {1600, 300}}}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.height) + " px at " + std::to_string(size.device.dpi) + " dpi");
    LogFont font;
    font.faceName = "DejaVu Serif";
    font.height = size.height;
    ImageSurface s(size.device.size, Qt::white, size.device.dpi);
    s.setFont(font);
    const int width = s.textExtent(line).width();
    const QImage device = s.image();
    EXPECT_EQ(width, QFontMetrics(toQFont(font), &device).horizontalAdvance(line));
    for (int align : {TA_LEFT, TA_CENTER, TA_RIGHT}) {
      SCOPED_TRACE("alignment " + std::to_string(align));
      expectDrawnAsTheWholeLine(font, size.device, line, align);
    }
  }
}

// Level text draws what Qt draws of it from its point on the device, short or long. Qt fills glyphs
// larger than 64 pixels from their outlines, made in the frame they are drawn in (a frame of the
// text's own would put their curves a shade of grey apart), and starts a line from its point cut to
// 64ths of a pixel toward zero (which a run of a long line drawn from a point of its own would
// miss, where the line starts a fraction of a pixel left of the image's edge and the run right of
// it). In DejaVu Sans on a 600 dpi image whose logical units are thirds of a pixel: a short text at
// 100 pixels from two points, and a long line at 100 and 13 pixels whose run from the 4,096th
// character starts in the middle of the image, from a point a third of a pixel off a whole pixel.
TEST_F(Text, LevelTextDrawsWhatQtDrawsFromItsPoint) {
  const QString line = repeatedTo("", "Spring raffle, office waffle; ", 6000);
  struct Case {
    QString text;
    int height;  // pixels
    int x;       // in thirds of a pixel (the long line's from where its 4,096th character is in the middle)
  } cases[] = {{"Spring raffle", 100, -301}, {"Spring raffle", 100, 700}, {line, 100, -1}, {line, 13, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE((c.text == line ? "the long line" : c.text.toStdString()) + ", " + std::to_string(c.height) + " px from " +
                 std::to_string(c.x));
    ImageSurface s(QSize(1000, 160), Qt::white, 600);
    const QImage blank = s.image();
    LogFont font;
    font.faceName = "DejaVu Sans";
    font.height = -c.height;
    const QFont qfont = toQFont(font);
    const QFontMetrics metrics(qfont, &blank);
    const int x = c.text.size() > 4096 ? c.x + 3 * (500 - metrics.horizontalAdvance(c.text.left(4096))) : c.x;
    SetMapMode(&s, MM_ANISOTROPIC);
    SetWindowExtEx(&s, 3, 3);
    SetViewportExtEx(&s, 1, 1);
    font.height = -3 * c.height;
    s.setFont(font);
    s.setTextAlign(TA_LEFT | TA_TOP);
    s.textOut(x, 30, c.text);

    QImage qt = blank;
    QPainter painter(&qt);
    painter.setFont(qfont);
    painter.setPen(Qt::black);
    painter.drawText(s.toSurface(x, 30) + QPointF(0, metrics.ascent()), c.text);
    painter.end();
    EXPECT_TRUE(s.image() == qt);
    EXPECT_FALSE(qt == blank);
  }
}

// A line far longer than its surface shows there what the whole line shows: where the line lies
// across the image, the image is the same as that of the part of it that lies there, drawn alone
// where it stands in the line, whichever way the line reads, whatever its alignment, and whether
// it starts before, on or past the image. The long line is stretches of "x" (each a whole number
// of pixels long) before and after that part, which is longer than the image is wide and high.
TEST_F(Text, ALongLineShowsWhatTheWholeLineShows) {
  const QString shown = QStringLiteral("Spring raffle, 2 prizes: a weekend for two and a mountain bike. Tickets $5 at the door.");
  const QString x(4096, u'x');
  struct Case {
    int escapement;
    int align;
    int before, after;  // stretches of "x" before and after the part
    QPoint at;          // where the part alone is drawn
  } cases[] = {
      {0, TA_LEFT | TA_TOP, 1, 1, {-50, 100}},       {0, TA_LEFT | TA_BOTTOM, 0, 2, {20, 100}},
      {0, TA_LEFT | TA_TOP, 0, 2, {400, 100}},       {0, TA_RIGHT | TA_TOP, 2, 0, {280, 100}},
      {0, TA_CENTER | TA_BASELINE, 1, 1, {150, 100}}, {2700, TA_LEFT | TA_TOP, 1, 1, {150, -50}},
      {2700, TA_CENTER | TA_TOP, 1, 1, {150, 100}},  {2700, TA_RIGHT | TA_BOTTOM, 1, 1, {150, 250}},
      {900, TA_LEFT | TA_TOP, 1, 1, {150, 250}},     {900, TA_CENTER | TA_BOTTOM, 1, 1, {150, 100}},
      {900, TA_RIGHT | TA_TOP, 1, 1, {150, -50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("escapement " + std::to_string(c.escapement) + ", alignment " + std::to_string(c.align) + ", " +
                 std::to_string(c.before) + " before, " + std::to_string(c.after) + " after");
    LogFont font;
    font.faceName = "Arial";
    font.height = -13;
    font.weight = 700;
    font.escapement = font.orientation = c.escapement;
    auto draw = [&](const QString& text, QPoint at) {
      ImageSurface s(QSize(300, 200));
      s.setYAxisUp(200);
      s.setFont(font);
      s.setTextAlign(c.align);
      s.textOut(at.x(), at.y(), text);
      return s.image();
    };
    // One stretch of "x" along the reading direction (y-up: 2700 reads upward, 900 downward).
    ImageSurface probe(QSize(10, 10));
    probe.setFont(font);
    const int stretch = probe.textExtent(x).width();
    const QPoint along = c.escapement == 2700 ? QPoint(0, stretch) : c.escapement == 900 ? QPoint(0, -stretch) : QPoint(stretch, 0);
    QPoint at = c.at;
    if ((c.align & TA_CENTER) == TA_LEFT) at -= along * c.before;
    if ((c.align & TA_CENTER) == TA_RIGHT) at += along * c.after;
    const QString line = x.repeated(c.before) + shown + x.repeated(c.after);
    const QImage whole = draw(line, at), part = draw(shown, c.at);
    long differing = 0, ink = 0;
    for (int py = 0; py < whole.height(); ++py) {
      for (int px = 0; px < whole.width(); ++px) {
        differing += whole.pixel(px, py) != part.pixel(px, py);
        ink += qGray(part.pixel(px, py)) < 128;
      }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(ink > 0, c.at.x() < 300) << ink;  // the part shows, unless it lies past the image
  }
}

TEST_F(Text, SubstitutedFacesKeepTheirMetricsOnScreenAndAt600Dpi) {
  struct Case { const char* face; const char* installed; };
  for (const Case& c : std::vector<Case>{{"Arial", "Liberation Sans"},
                                         {"Times New Roman", "Liberation Serif"},
                                         {"Courier New", "Liberation Mono"},
                                         {"MS Sans Serif", "Liberation Sans"},
                                         {" arial  ", "Liberation Sans"}}) {
    SCOPED_TRACE(c.face);
    EXPECT_EQ(gdi::substituteFace(c.face), c.installed);
    // 10 points: 13 pixels on the screen, 83 on a 600 dpi page; the text grows alike.
    QFont points(c.face);
    points.setPointSizeF(10);
    ImageSurface screen(QSize(10, 10), Qt::white, 96), page(QSize(10, 10), Qt::white, 600);
    screen.setFont(gdi::logFontFor(points, GetDeviceCaps(&screen, LOGPIXELSY)));
    page.setFont(gdi::logFontFor(points, GetDeviceCaps(&page, LOGPIXELSY)));
    EXPECT_EQ(screen.font().height, -13);
    EXPECT_EQ(page.font().height, -83);
    EXPECT_EQ(QFontInfo(gdi::toQFont(page.font())).family(), c.installed);
    const QString text = QStringLiteral("Admit One 0042");
    const QSize small = screen.textExtent(text), large = page.textExtent(text);
    EXPECT_NEAR(double(large.width()) / small.width(), 83.0 / 13, 0.5);
    EXPECT_NEAR(double(large.height()) / small.height(), 83.0 / 13, 0.5);
  }
  // Courier New is fixed pitch: every character as wide as any other.
  ImageSurface s(QSize(10, 10));
  LogFont mono;
  mono.faceName = "Courier New";
  mono.height = -20;
  s.setFont(mono);
  EXPECT_EQ(s.textExtent("iiiiiiiiii").width(), s.textExtent("MMMMMMMMMM").width());
}

TEST_F(Text, FontWidthNarrowsAndWidensTheText) {
  ImageSurface s(QSize(10, 10));
  LogFont font;
  font.faceName = "Arial";
  font.height = -40;
  s.setFont(font);
  const int natural = s.textExtent("Raffle Ticket").width();
  const int average = QFontMetrics(gdi::toQFont(font)).averageCharWidth();
  font.width = average / 2;
  s.setFont(font);
  EXPECT_NEAR(s.textExtent("Raffle Ticket").width(), natural / 2.0, natural * 0.08);
  font.width = average * 2;
  s.setFont(font);
  EXPECT_NEAR(s.textExtent("Raffle Ticket").width(), natural * 2.0, natural * 0.12);
  EXPECT_EQ(s.textExtent("Raffle Ticket").height(), QFontMetrics(gdi::toQFont(LogFont{-40})).height());
}

TEST_F(Text, DottedPensLeaveGapsAndTheRecordingKeepsTheStyle) {
  ImageSurface image(QSize(40, 10));
  image.setYAxisUp(10);
  RecordingSurface rec(&image);
  rec.setPen(gdi::Pen{Qt::black, 1, PS_DOT});
  rec.moveTo(0, 2);
  rec.lineTo(39, 2);
  rec.setPen(gdi::Pen{Qt::black, 1, PS_SOLID});
  rec.moveTo(0, 6);
  rec.lineTo(39, 6);

  int dottedInk = 0, solidInk = 0;
  for (int x = 0; x < 38; ++x) {
    dottedInk += qGray(image.image().pixel(x, 10 - 1 - 2)) < 128;
    solidInk += qGray(image.image().pixel(x, 10 - 1 - 6)) < 128;
  }
  EXPECT_EQ(solidInk, 38);  // on the pixel row the points name, y counted upward
  EXPECT_GT(dottedInk, 8);
  EXPECT_LT(dottedInk, 24);
  const auto lines = rec.recordsOf(Recorded::Kind::Line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].pen.style, PS_DOT);
  EXPECT_EQ(lines[1].pen.style, PS_SOLID);
  EXPECT_EQ(rec.lines().front(), "pen #000000 1 dot");
}

TEST_F(Text, MappingModeScalesByTheExtentsAndEqualExtentsChangeNothing) {
  ImageSurface s(QSize(100, 100), Qt::white, 600);
  s.setYAxisUp(100);
  EXPECT_EQ(SetMapMode(&s, MM_ANISOTROPIC), MM_TEXT);
  SetWindowExtEx(&s, 4960, 7015);
  SetViewportExtEx(&s, 4960, 7015);
  SetViewportOrgEx(&s, 0, 0);
  EXPECT_EQ(s.toSurface(30, 20), QPointF(30, 80));  // one unit, one printer pixel
  SetViewportExtEx(&s, 9920, 14030);                // two pixels a unit
  EXPECT_EQ(s.toSurface(30, 20), QPointF(60, 60));
  LogFont font;
  font.height = -10;
  s.setFont(font);
  const QSize logical = s.textExtent("No. 42");
  SetMapMode(&s, MM_TEXT);
  font.height = -20;
  s.setFont(font);
  EXPECT_NEAR(logical.width() * 2, s.textExtent("No. 42").width(), 2);
}

TEST_F(Text, DeviceCapabilitiesAnswerByIndex) {
  ImageSurface s(QSize(300, 200), Qt::white, 600);
  EXPECT_EQ(GetDeviceCaps(&s, LOGPIXELSX), 600);
  EXPECT_EQ(GetDeviceCaps(&s, LOGPIXELSY), 600);
  EXPECT_EQ(GetDeviceCaps(&s, HORZRES), 300);
  EXPECT_EQ(GetDeviceCaps(&s, VERTRES), 200);
  gdi::DeviceCaps page{600, 600, 4800, 6360, 150, 120, 5100, 6600};
  RecordingSurface rec;
  rec.setCaps(page);
  EXPECT_EQ(GetDeviceCaps(&rec, PHYSICALOFFSETX), 150);
  EXPECT_EQ(GetDeviceCaps(&rec, PHYSICALOFFSETY), 120);
  EXPECT_EQ(GetDeviceCaps(&rec, PHYSICALHEIGHT), 6600);
  EXPECT_EQ(GetDeviceCaps(&rec, 12345), 0);
  EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSY), 0);
}

TEST_F(Text, GdiCallsKeepAndGiveBackTheState) {
  RecordingSurface rec;
  LogFont rotated;
  rotated.faceName = "Arial";
  rotated.height = -13;
  rotated.escapement = rotated.orientation = 2700;
  const LogFont before = SelectObject(&rec, rotated);
  const QColor colour = SetTextColor(&rec, QColor(200, 0, 0));
  TextOutA(&rec, 10, 20, "No. 42 extra", 6);
  QSize size;
  ASSERT_TRUE(GetTextExtentPoint32A(&rec, "No. 42", 6, &size));
  EXPECT_GT(size.width(), size.height());  // along the text, whatever the escapement
  SelectObject(&rec, before);
  SetTextColor(&rec, colour);
  const auto texts = rec.recordsOf(Recorded::Kind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "No. 42");
  EXPECT_EQ(texts[0].font.escapement, 2700);
  EXPECT_EQ(texts[0].colour, QColor(200, 0, 0));
  EXPECT_EQ(rec.font(), before);
  EXPECT_EQ(rec.textColor(), QColor(Qt::black));
  EXPECT_FALSE(TextOutA(nullptr, 0, 0, "x"));
}
