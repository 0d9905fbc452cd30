// The designer's modes and status text, its painting on a recording surface, the field
// previews, the element controls and the popup menus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QWidget>
#include <memory>

#include "designer/fields/field_previews.h"
#include "designer/window/drawing_helpers.h"
#include "designer/window/element_spec.h"
#include "designer/window/popup_menus.h"
#include "designer/window/tickets.h"
#include "platform/gui/win_status.h"
#include "designer_fixture.h"
#include "platform/gdi/painter_surface.h"
#include "platform/gdi/recording_surface.h"
#include "platform/gui/message_box.h"
#include "platform/gui/standard_dialogs.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/test_seam.h"
#include "platform/gui/toolbar.h"
#include "platform/runtime/strings.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;
using platform::gdi::Recorded;
namespace seam = platform::gui::test;

namespace {

class Designer : public designertest::DesignerTest {
 protected:
  TICKETS* theater() {
    TICKETLAYOUTNAME() = "Evening Performance";
    return open("T6012", clickOpen);
  }
};

const std::string kPreviewText = "PREVIEW MODE - Right click to Print or Save composition";
const std::string kTextText = "TEXT MODE - Left click to edit any text block";
const std::string kSelectText =
    "SELECT MODE - Right click \"white space\" to Add/Delete.  Double left click to Select, click again to "
    "Move/Stretch.";
const std::string kBackgroundText =
    "BACKGROUND MODE - Double left-click to Select, left click again to Move/Stretch, or, right-click to "
    "Replace/Delete Background image.";

}  // namespace

// The theater sample: picture 1 is the background ("B"), picture 2 lies on top ("O").
TEST_F(Designer, ModesSetFlagsButtonsStatusAndControls) {
  TICKETS* w = theater();
  ASSERT_NE(w, nullptr);
  TOOLBAR* bar = shell->TOOLBAR();
  struct Case {
    std::function<void()> enter;
    bool ledlay, ltedit;
    int disabledMode;
    bool fontButtons;
    std::string status;
    bool dmenu;
  } cases[] = {
      {[w] { w->EDITLAYOUT(); }, true, false, 13121, false, kSelectText, true},
      {[w] { w->EDITFORM(); }, false, true, 13122, true, kTextText, false},
      {[w] { w->FORMVIEW(); }, false, false, 13123, false, kPreviewText, false},
      {[w] { w->EDITBACK(); }, true, false, 13124, false, kBackgroundText, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    w->ORECT = std::make_unique<RECTANGLEOBJECT>(Point{10, 10}, Dimension{20, 20});
    c.enter();
    EXPECT_EQ(w->LEDLAY, c.ledlay);
    EXPECT_EQ(w->LTEDIT, c.ltedit);
    for (int id : {13121, 13122, 13123, 13124}) EXPECT_EQ(bar->ISENABLED(id), id != c.disabledMode) << id;
    for (int id : {13110, 13111, 13112, 13113}) EXPECT_EQ(bar->ISENABLED(id), c.fontButtons) << id;
    EXPECT_EQ(shell->STATUSBAR()->PERMANENTTEXT(), c.status);
    EXPECT_EQ(dynamic_cast<DMENU*>(w->CONTEXTMENU()) != nullptr, c.dmenu);
    EXPECT_FALSE(w->ORECT);
  }

  // Which controls show, and whether they take input, in each mode.
  w->EDITLAYOUT();
  EXPECT_FALSE(w->OOLEO[1]->ISVISIBLE());  // the background is handled in background mode only
  EXPECT_TRUE(w->OOLEO[2]->ISVISIBLE() && !w->OOLEO[2]->ISENABLED());
  EXPECT_TRUE(w->OTS[1]->ISVISIBLE() && !w->OTS[1]->ISENABLED());
  EXPECT_TRUE(w->OEDIT[1]->ISVISIBLE() && !w->OEDIT[1]->ISENABLED());
  w->EDITBACK();
  EXPECT_TRUE(w->OOLEO[1]->ISVISIBLE() && !w->OOLEO[1]->ISENABLED());
  EXPECT_FALSE(w->OOLEO[2]->ISVISIBLE() || w->OTS[1]->ISVISIBLE() || w->OEDIT[1]->ISVISIBLE() ||
               w->ODE[1]->ISVISIBLE());
  w->EDITFORM();
  EXPECT_FALSE(w->OOLEO[1]->ISVISIBLE() || w->OOLEO[2]->ISVISIBLE());
  EXPECT_TRUE(w->OEDIT[1]->ISVISIBLE() && w->OEDIT[1]->ISENABLED());
  EXPECT_TRUE(w->ODE[1]->ISVISIBLE() && w->ODE[1]->ISENABLED());
  w->FORMVIEW();
  EXPECT_FALSE(w->OEDIT[1]->ISVISIBLE() || w->OTS[1]->ISVISIBLE() || w->ODE[1]->ISVISIBLE());
}

TEST_F(Designer, WinstatusReadsTheToolbar) {
  EXPECT_EQ(WINSTATUS(shell), " ");  // toolbar hidden
  shell->TOOLBAR()->SHOW();
  EXPECT_EQ(WINSTATUS(shell), "");  // no mode button disabled
  shell->TOOLBAR()->DISABLEITEM(13124);
  shell->TOOLBAR()->DISABLEITEM(13122);
  EXPECT_EQ(WINSTATUS(shell), kTextText);  // preview, text, select, background in this order
  EXPECT_EQ(WINSTATUS(nullptr), " ");
}

// Background mode on a composition without a background: with three pictures it refuses; with a
// free picture slot it offers to add one, at (40, 40) filling the canvas less 40 all round.
TEST_F(Designer, BackgroundModeWithoutABackground) {
  TICKETS* w = theater();
  w->ALAYOUT[21] = platform::PadR(specPart(w->ALAYOUT[21], 1, 71), 71) + "O";  // no background now
  w->FORMVIEW();

  seam::answerBox(BOXREPLYNO);
  EXPECT_FALSE(w->EDITBACK());
  EXPECT_EQ(seam::boxes().back().title, "No background image currently selected.");
  EXPECT_EQ(seam::boxes().back().text, "Add a background image?");
  EXPECT_FALSE(w->LEDLAY);

  seam::answerBox(BOXREPLYYES);
  w->LCHANGE = false;
  EXPECT_TRUE(w->EDITBACK());
  ASSERT_TRUE(w->OOLEO[3]);
  EXPECT_EQ(w->ALAYOUT[23], std::string(51, ' ') + "0004000040" + ElementSpec::number5(w->NENDX - 80, Padding::Zeros) +
                                ElementSpec::number5(w->NTOPY - 80, Padding::Zeros) + "B");
  EXPECT_TRUE(w->OOLEO[3]->ISVISIBLE());
  EXPECT_TRUE(w->LCHANGE);
  EXPECT_EQ(shell->STATUSBAR()->PERMANENTTEXT(), kBackgroundText);

  // Three pictures, none of them the background: a warning, nothing else.
  w->ALAYOUT[23] = platform::PadR(specPart(w->ALAYOUT[23], 1, 71), 71) + "U";
  w->FORMVIEW();
  seam::answerBox(BOXREPLYOK);
  EXPECT_FALSE(w->EDITBACK());
  EXPECT_EQ(seam::boxes().back().title, "Background can not be selected.");
  EXPECT_EQ(seam::boxes().back().text, "No image objects available.");
  EXPECT_EQ(shell->STATUSBAR()->PERMANENTTEXT(), kPreviewText);
}

// Painting: the pictures layer by layer ("U" copied, "B" combined by AND, "O" copied), then the
// field previews with the text blocks last, then the dotted guide.
TEST_F(Designer, PaintingOrderInPreviewAndSelectMode) {
  TICKETS* w = theater();
  w->ALAYOUT[23] = ElementSpec::compose("raffle.bmp", 300, 100, 50, 40, "U", Padding::Zeros).text();
  w->OOLEO[3] = w->IMAGELOAD(w->ALAYOUT[23], 23);
  w->FORMVIEW();

  platform::gdi::RecordingSurface rec;
  rec.setYAxisUp(w->CANVASAREA().size.height);
  w->PAINT(rec);
  const auto pictures = rec.recordsOf(Recorded::Kind::Picture);
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[0].rect, QRect(300, 140, 50, -40));  // "U" first, top edge and negative height
  EXPECT_EQ(pictures[0].rop, platform::SRCCOPY);
  EXPECT_EQ(pictures[1].rop, platform::SRCAND);  // the background
  EXPECT_EQ(pictures[1].pictureSize, QSize(870, 432));
  EXPECT_EQ(pictures[2].rop, platform::SRCCOPY);
  EXPECT_EQ(pictures[2].pictureSize, QSize(230, 200));
  for (int n = 1; n <= 3; ++n) EXPECT_FALSE(w->OOLEO[n]->ISVISIBLE());

  std::vector<std::string> texts;
  int lastPicture = -1, firstText = -1, lastText = -1, guide = -1;
  for (int i = 0; i < static_cast<int>(rec.records().size()); ++i) {
    const Recorded& r = rec.records()[i];
    if (r.kind == Recorded::Kind::Picture) lastPicture = i;
    if (r.kind == Recorded::Kind::Text) {
      texts.push_back(r.text.toStdString());
      if (firstText < 0) firstText = i;
      lastText = i;
    }
    if (r.kind == Recorded::Kind::Line) guide = i;
  }
  EXPECT_LT(lastPicture, firstText);
  EXPECT_LT(lastText, guide);
  // Seat fields, then the description, then the text blocks.
  ASSERT_GE(texts.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 7),
            (std::vector<std::string>{"SECT", "AAA", "9999", "SECT", "AAA", "9999", "ADMIT ONE"}));
  EXPECT_EQ(texts[7], "CITY PLAYHOUSE");
  EXPECT_EQ(rec.recordsOf(Recorded::Kind::Line).back().pen.style, platform::PS_DOT);

  // Select mode paints no pictures and no previews: the controls show them.
  w->EDITLAYOUT();
  rec.clear();
  w->ORECT = std::make_unique<RECTANGLEOBJECT>(Point{10, 10}, Dimension{20, 20});
  w->PAINT(rec);
  EXPECT_TRUE(rec.recordsOf(Recorded::Kind::Picture).empty());
  EXPECT_TRUE(rec.recordsOf(Recorded::Kind::Text).empty());
  EXPECT_EQ(rec.recordsOf(Recorded::Kind::Rectangle).size(), 1u);  // the frame without handles
}

// Where a field preview starts, by rotation and alignment: the point is where the text starts on
// the side of its character tops; "R" runs down the right edge (900 on the y-up canvas), "L" up
// the left edge (2700).
TEST_F(Designer, FieldPreviewReferencePoints) {
  const std::string font = "10-1370000Arial                           000000000";
  const std::string text = "No. 000001";
  platform::gdi::RecordingSurface probe;
  probe.setFont(ROTFONT(font));
  const int w = GETTXLEN(&probe, text);
  struct Case {
    std::string flags;
    BoundingBox box;
    int escapement;
    QPoint point;
  } cases[] = {
      {"CCA", {{100, 200}, {80, 30}}, 0, {100 + 1 + 40 - w / 2, 226}},
      {"LCA", {{100, 200}, {80, 30}}, 0, {103, 226}},
      {"RCA", {{100, 200}, {80, 30}}, 0, {100 + 80 - 3 - w, 226}},
      {"LRA", {{100, 200}, {30, 80}}, 900, {127, 277}},
      {"RRA", {{100, 200}, {30, 80}}, 900, {127, 200 + w}},
      {"CRA", {{100, 200}, {30, 80}}, 900, {127, 240 + w / 2}},
      {"LLA", {{100, 200}, {30, 80}}, 2700, {103, 203}},
      {"RLA", {{100, 200}, {30, 80}}, 2700, {103, 277 - w}},
      {"XLA", {{100, 200}, {30, 80}}, 2700, {103, 240 - w / 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    platform::gdi::RecordingSurface rec;
    drawFieldPreview(rec, font + "00100002000008000030" + c.flags, c.box, QString::fromStdString(text));
    const auto drawn = rec.recordsOf(Recorded::Kind::Text);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].point, c.point);
    EXPECT_EQ(drawn[0].font.escapement, c.escapement);
    EXPECT_EQ(drawn[0].font.height, -13);
    EXPECT_EQ(drawn[0].font.weight, 700);
    EXPECT_EQ(rec.textColor(), QColor(0, 0, 0));
  }
}

// A rotated preview as the canvas shows it: "L" text stands along the left edge of its box and
// reads upward (it starts at the bottom), "R" text along the right edge and reads downward.
TEST_F(Designer, RotatedPreviewsByAppearance) {
  const std::string font = "14-1970000Arial                           000000000";
  auto ink = [&font](char rotation, const std::string& text) {
    platform::gdi::ImageSurface image(QSize(200, 200));
    image.setYAxisUp(200);
    drawFieldPreview(image, ElementSpec::compose(font, 0, 0, 0, 0, std::string("L") + rotation + "A", Padding::Zeros).text(),
                     BoundingBox{{50, 20}, {40, 160}}, QString::fromStdString(text));
    const QImage& img = image.image();
    QRect box;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    return box;  // rows counted from the top of the image
  };
  // Left-aligned, the start of the text ("No.") is at the bottom for "L", at the top for "R".
  EXPECT_GT(ink('L', "No.").top(), 130);
  EXPECT_LT(ink('R', "No.").bottom(), 70);
  for (char rotation : {'L', 'R'}) {
    SCOPED_TRACE(rotation);
    platform::gdi::ImageSurface image(QSize(200, 200));
    image.setYAxisUp(200);
    drawFieldPreview(image, ElementSpec::compose(font, 0, 0, 0, 0, std::string("C") + rotation + "A", Padding::Zeros).text(),
                     BoundingBox{{50, 20}, {40, 160}}, "No. 000001");
    const QImage& img = image.image();
    int left = 200, right = -1, top = 200, bottom = -1;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) < 128) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0);
    EXPECT_GT(bottom - top, 3 * (right - left));  // a column
    if (rotation == 'L') {
      EXPECT_GE(left, 50 + 3);
      EXPECT_LE(right, 50 + 3 + 19);
    } else {
      EXPECT_LE(right, 90 - 3);
      EXPECT_GE(left, 90 - 3 - 19);
    }
  }
}

// Text block preview: lines one "test" height apart from 4 pixels below the top, none below the
// bottom edge plus 2; right-aligned lines end 3 pixels inside the right edge.
TEST_F(Designer, TextBlockPreviewLines) {
  TICKETS* w = open("T3012");
  w->ALAYOUT[1] = ElementSpec::compose("10-1340000Arial                           000000000", 100, 100, 200, 50, "R",
                                       Padding::Zeros).text();
  w->OEDIT[1] = w->BLOCKLOAD(w->ALAYOUT[1], 1);
  w->OEDIT[1]->CAPTION("one\r\ntwo\r\nthree");
  platform::gdi::RecordingSurface rec;
  _BLOCKSHOW(rec, w->ALAYOUT, w->OEDIT[1], 1);
  const int h = GETTXHGT(&rec, "test");
  const auto lines = rec.recordsOf(Recorded::Kind::Text);
  const int fit = (50 - 4 - 2) / h;  // lines whose lower edge stays at or above the bottom + 2
  ASSERT_EQ(static_cast<int>(lines.size()), std::min(3, fit));
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    EXPECT_EQ(lines[i].point.y(), 100 + 50 - 4 - h * (i + 1) + h);  // top of line i
    EXPECT_EQ(lines[i].point.x() + GETTXLEN(&rec, lines[i].text.toStdString()), 100 + 200 - 3);
  }
}

// However long its text, a block previews the lines its box shows and no more, the same lines
// the text wraps to; a box reaching below the canvas draws nothing there.
TEST_F(Designer, HugeTextBlocksPreviewTheLinesTheirBoxShows) {
  TICKETS* w = open("T3012");
  std::string unbroken(1000000, 'x');
  for (size_t i = 0; i < unbroken.size(); ++i) unbroken[i] = static_cast<char>('a' + (i * 7) % 26);
  std::string manyLines;
  for (int i = 1; i <= 40000; ++i) manyLines += "line " + std::to_string(i) + "\r\n";
  const struct {
    const char* what;
    const std::string& text;
    int y, height;
  } cases[] = {
      {"one line of a megabyte", unbroken, 100, 120},
      {"forty thousand lines", manyLines, 100, 120},
      {"forty thousand lines, the box reaching below the canvas", manyLines, -3000, 3100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    w->ALAYOUT[1] = ElementSpec::compose("10-1340000Arial                           000000000", 100, c.y, 200, c.height,
                                         "L", Padding::Zeros).text();
    if (w->OEDIT[1]) w->OEDIT[1]->DESTROY();
    w->OEDIT[1] = w->BLOCKLOAD(w->ALAYOUT[1], 1);
    w->OEDIT[1]->CAPTION(c.text);
    platform::gdi::RecordingSurface rec;
    _BLOCKSHOW(rec, w->ALAYOUT, w->OEDIT[1], 1);
    const int h = GETTXHGT(&rec, "test");
    // Line i's top: 4 pixels below the box's top, less i - 1 line heights.
    int expected = 0;
    for (int i = 1; c.height - 4 - h * i >= 2 && c.y + c.height - 4 - h * (i - 1) >= 0; ++i) ++expected;
    const auto lines = rec.recordsOf(Recorded::Kind::Text);
    ASSERT_EQ(static_cast<int>(lines.size()), expected);
    std::string drawn;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_GE(lines[i].point.y(), 0);
      drawn += lines[i].text.toStdString() + (&c.text == &manyLines ? "\r\n" : "");
    }
    EXPECT_EQ(c.text.substr(0, drawn.size()), drawn);
    if (&c.text == &unbroken) EXPECT_GT(drawn.size(), 5 * lines.size());  // lines filled to the box's width
  }
}

// A description of one line far longer than the canvas shows, in preview as on its control in
// select and text mode, what the whole line shows: the raffle's stub field (turned to read upward,
// centred) holding a line that is long stretches of "x" around a part longer than its box looks as
// it does holding only that part; aligned left, in a face that joins "ffi" and "fl" into one glyph
// (Verdana stands in as DejaVu Sans) and with tabs, it looks as it does holding only the line's
// first 4,000 characters, which Qt draws whole.
TEST_F(Designer, ALongDescriptionShowsWhatTheWholeLineShows) {
  TICKETLAYOUTNAME() = "Spring Raffle";
  TICKETS* w = open("T3012", clickOpen);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->ODE[1], nullptr);
  const std::string part = "KEEP THIS STUB, KEEP THIS STUB, KEEP THIS STUB, KEEP THIS STUB";
  const std::string x(4096, 'x');
  std::string head;
  while (head.size() < 4000) head += "office\twaffle fluffy ";
  auto shows = [w](const std::string& text) {
    w->ODE[1]->CTEXT = text;
    w->canvas()->update();
    designertest::flushEvents();
    return w->canvas()->grab().toImage();
  };
  const struct {
    const char* what;
    const char* face;  // null: as the raffle has it
    char align;
    std::string whole, alone;
  } cases[] = {{"centred", nullptr, 'C', x + part + x, part},
               {"ligatures and tabs, aligned left", "Verdana", 'L', head + head, head}};
  const struct {
    const char* mode;
    std::function<void()> enter;
  } modes[] = {{"preview", [w] { w->FORMVIEW(); }}, {"select", [w] { w->EDITLAYOUT(); }}, {"text", [w] { w->EDITFORM(); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.face != nullptr) {
      FontSpec font = FontSpec::parse(w->ALAYOUT[32]);
      font.face = c.face;
      w->ALAYOUT[32].replace(0, kFontSpecLength, font.text());
      w->ALAYOUT[32][71] = c.align;
      w->ODE[1]->CFNT = font.text();
      w->ODE[1]->CALIGN = std::string(1, c.align);
    }
    for (const auto& m : modes) {
      SCOPED_TRACE(m.mode);
      m.enter();
      designertest::flushEvents();
      const QImage whole = shows(c.whole), alone = shows(c.alone);
      EXPECT_TRUE(whole == alone);
      EXPECT_FALSE(alone == shows(""));  // the part shows
    }
  }
}

TEST_F(Designer, PlaceholdersShowTheirKind) {
  TICKETS* w = open("T3012");
  auto* number = new TNCONTROL(w, 5024, Point{10, 10}, Dimension{80, 40});
  EXPECT_EQ(number->CFNT, kPlaceholderFontSpec);
  EXPECT_EQ(number->CROT, "C");
  EXPECT_EQ(number->shownText(), "NUM");
  number->LROMAN = true;
  EXPECT_EQ(number->shownText(), "RNUM");
  number->SETFONT("", "l");
  EXPECT_EQ(number->CROT, "C");  // not one of "C", "L", "R"
  number->SETFONT("", "L");
  EXPECT_EQ(number->CROT, "L");

  auto* seat = new TSCONTROL(w, 3026, Point{10, 60}, Dimension{80, 40});
  EXPECT_EQ(seat->shownText(), "NUM");
  seat->LALPHA = true;
  EXPECT_EQ(seat->shownText(), "SEC");
  seat->LROW = true;
  EXPECT_EQ(seat->shownText(), "ROW");
  auto* desc = new DECONTROL(w, 3032, Point{10, 110}, Dimension{80, 40});
  desc->CTEXT = "  Admit  ";
  EXPECT_EQ(desc->shownText(), "Admit");

  // An unconfigured number placeholder: its ground, then "NUM" centred 2 pixels below its top.
  auto* fresh = new TNCONTROL(w, 5025, Point{10, 160}, Dimension{80, 40});
  platform::gdi::RecordingSurface rec;
  rec.setYAxisUp(40);
  fresh->DRAW(rec);
  ASSERT_EQ(rec.recordsOf(Recorded::Kind::Rectangle).size(), 1u);
  EXPECT_EQ(rec.recordsOf(Recorded::Kind::Rectangle)[0].brush.colour, QColor(182, 252, 241));
  const auto text = rec.recordsOf(Recorded::Kind::Text);
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].text, "NUM");
  EXPECT_EQ(text[0].point, QPoint(40 - GETTXLEN(&rec, "NUM") / 2, 38));
  EXPECT_EQ(text[0].font.weight, 800);
}

// Each popup is built from its resource with every id registered under its method's name; a
// chosen item runs that method on the designer that owns the popup.
TEST_F(Designer, PopupMenusAndTheirRouting) {
  TICKETS* w = open("T3012");
  struct Case {
    std::function<MENU*()> make;
    std::vector<std::pair<int, std::string>> items;  // a sample of ids and names
  } cases[] = {
      {[w] { return new IMENU(w); }, {{22322, "SELECTIMAGE"}}},
      {[w] { return new DMENU(w); },
       {{25700, "ADDIMAGE"}, {25703, "ADDNUMBERFIELD"}, {25709, "ADDDESC270"}, {25714, "ADDSECTION270"},
        {25718, "ADDALPHAROW270"}, {25722, "ADDNUMERICSEAT270"}, {25723, "REVERSESTUB"}}},
      {[w] { return new TDMENU(w); }, {{22639, "DELETEBLOCK"}, {22640, "SELECTCOPY"}}},
      {[w] { return new IDMENU(w); }, {{25728, "SELECTIMAGE"}, {25731, "SETUNDER"}}},
      {[w] { return new RDMENU(w); }, {{30050, "SETSIZE"}, {30051, "CLEARSIZE"}}},
      {[w] { return new NMENU(w); }, {{2023, "DELETENUM"}, {2025, "NUMCHANGE"}, {2028, "NUMBERCENTER"}}},
      {[w] { return new PMENU(w); }, {{29935, "PRINTIT"}, {29936, "SAVE"}}},
      {[w] { return new DEMENU(w); }, {{9128, "DESCEDIT"}, {9129, "DELETENUM"}}},
      {[w] { return new DAMENU(w); }, {{3741, "ADDDESC"}, {3745, "ADDNUMBERFIELD"}, {3748, "REVERSESTUB"}}},
      {[w] { return new TMENU(w->OEDIT[1] ? static_cast<Control*>(w->OEDIT[1]) : nullptr); },
       {{22345, "UNDO"}, {22350, "CLEAR"}, {22352, "SELECTFONT"}, {22355, "CENTER"}}},
  };
  for (const Case& c : cases) {
    MENU* menu = c.make();
    for (const auto& [id, name] : c.items) {
      EXPECT_TRUE(menu->HASITEM(id)) << id;
      EXPECT_EQ(menu->NAMEOF(id), name) << id;
    }
    menu->deleteLater();
  }
  auto* dmenu = new DMENU(w);
  EXPECT_EQ(dmenu->CAPTIONOF(25704), "Rotate Number &90");
  EXPECT_EQ(dmenu->DESCRIPTIONOF(25723), "Move stub to opposite side");
  EXPECT_EQ(dmenu->itemIds(25710), (std::vector<int>{25711, 25715, 25719}));

  // "&Save this ticket" of the preview popup runs the designer's SAVE.
  auto* pmenu = new PMENU(w);
  seam::driveDialog([](DIALOGWINDOW& d) { d.clickButton(103); }, "DlgSaveLayout");
  seam::choosePopupItem(29936);
  pmenu->SHOWASPOPUP(w);
  EXPECT_EQ(seam::dialogs().back(), "DlgSaveLayout");
  // A name the designer has no method of does nothing.
  auto* rdmenu = new RDMENU(w);
  seam::choosePopupItem(30050);
  rdmenu->SHOWASPOPUP(w);
}

// The font command on the selected text block is one rule in both designers and tested over both
// (tests/auction/auction_fields_test.cpp).

TEST(FontSelect, SizeRulesAndCancel) {
  designertest::ensureApplication();
  const std::string spec = "10-1340000Arial                           000000000";
  struct Case {
    int tenths;
    const char* size;
  } cases[] = {{100, "11"}, {105, "11"}, {990, "10"}, {30, " 4"}, {20, "10"}};
  for (const Case& c : cases) {
    seam::answerFontDialog([&c](FontChoice& choice) {
      choice.sizeTenths = c.tenths;
      return true;
    });
    EXPECT_EQ(specPart(FONTSELECT(spec, nullptr), 1, 2), c.size) << c.tenths;
  }
  seam::answerFontDialog([](FontChoice& choice) {
    choice.face = "Courier New";
    return false;
  });
  EXPECT_EQ(FONTSELECT(spec, nullptr), spec);
  // A blank face opens the dialog without a font but with the stored colour.
  seam::answerFontDialog([](FontChoice& choice) {
    EXPECT_EQ(choice.face, "");
    EXPECT_EQ(choice.red, 12);
    choice.face = "";
    return true;
  });
  EXPECT_EQ(specPart(FONTSELECT(std::string(42, ' ') + " 12  0  0", nullptr), 11, 5), "Arial");
  seam::reset();
}

namespace {

// The real font dialog over FONTSELECT: the sizes are typed into Size, each followed by OK.
struct TypedSizes {
  std::string shownFirst;             // the size the dialog shows as it opens
  std::vector<std::string> messages;  // the boxes OK brought up
  std::string spec;                   // what FONTSELECT returned
};
TypedSizes typeSizes(const std::string& spec, const std::vector<QString>& sizes) {
  auto out = std::make_shared<TypedSizes>();
  QTimer::singleShot(0, [out, sizes] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    QComboBox* size = nullptr;
    for (auto* label : dialog->findChildren<QLabel*>())
      if (label->text() == "&Size:") size = qobject_cast<QComboBox*>(label->buddy());
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    if (!size || !buttons) return dialog->reject();
    out->shownFirst = size->currentText().toStdString();
    for (const QString& typed : sizes) {
      if (!dialog->isVisible()) break;
      size->lineEdit()->selectAll();
      QTest::keyClick(size->lineEdit(), Qt::Key_Backspace);
      QTest::keyClicks(size->lineEdit(), typed);
      // A box OK brings up is read and closed.
      QTimer::singleShot(0, [out] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          out->messages.push_back(box->text().toStdString());
          box->accept();
        }
      });
      QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
    if (dialog->isVisible()) dialog->reject();
  });
  seam::setTestMode(false);
  out->spec = FONTSELECT(spec, nullptr);
  seam::setTestMode(true);
  QCoreApplication::processEvents();
  return *out;
}

}  // namespace

// Size takes a number from 3 to 74 points: anything else is refused with a message and the dialog
// stays open. What is stored then agrees with itself: its height gives back the size typed when
// the dialog opens again.
TEST(FontSelect, SizeThatIsNoNumberOrOutOfRangeIsRefused) {
  designertest::ensureApplication();
  const std::string spec = "10-1340000Arial                           000000000";
  const std::string range = "Size must be between 3 and 74 points.";
  TypedSizes typed = typeSizes(spec, {"abc", "", "2", "75", "1e9", "74"});
  EXPECT_EQ(typed.shownFirst, "10");
  EXPECT_EQ(typed.messages, (std::vector<std::string>{"Size must be a number.", "Size must be a number.", range,
                                                      range, range}));
  EXPECT_EQ(specPart(typed.spec, 1, 5), "75-99");
  EXPECT_EQ(typeSizes(typed.spec, {"3"}).shownFirst, "74");

  typed = typeSizes(spec, {"3"});
  EXPECT_TRUE(typed.messages.empty());
  EXPECT_EQ(specPart(typed.spec, 1, 5), " 4 -4");
  EXPECT_EQ(typeSizes(typed.spec, {"10"}).shownFirst, "3");
}

// A right click on a text block sets its menu: Cut, Copy and Delete with a selection that is not
// just blanks, Paste with text on the clipboard, Undo when the edit can undo.
TEST_F(Designer, TextMenuItemStatesAtARightClick) {
  TICKETLAYOUTNAME() = "Spring Raffle";
  TICKETS* w = open("T3012", clickOpen);
  w->EDITFORM();
  MULTILINE* block = w->OEDIT[4];  // "Name\r\n\r\n\r\nAddress..."
  ASSERT_NE(block, nullptr);
  QGuiApplication::clipboard()->setText(QString());
  auto states = [&]() {
    seam::choosePopupItem(0);
    block->OPENCONTEXTMENU();
    std::map<int, bool> enabled;
    for (const auto& item : seam::popups().back().items) enabled[item.id] = item.enabled;
    return enabled;
  };
  auto s = states();
  for (int id : {22345, 22347, 22348, 22349, 22350}) EXPECT_FALSE(s[id]) << id;
  for (int id : {22352, 22353, 22354, 22355}) EXPECT_TRUE(s[id]) << id;
  EXPECT_EQ(w->OSELEDIT, block);  // the press gave it the focus, which selects it

  block->SELECTALL();
  QGuiApplication::clipboard()->setText("pasted");
  s = states();
  for (int id : {22347, 22348, 22349, 22350}) EXPECT_TRUE(s[id]) << id;

  // "&Font" of the block's own menu runs the designer's font command on the block.
  seam::answerFontDialog([](FontChoice&) { return false; });
  seam::choosePopupItem(22352);
  block->OPENCONTEXTMENU();
  EXPECT_TRUE(w->LCHANGE);
}
