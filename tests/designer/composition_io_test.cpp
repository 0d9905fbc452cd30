// Loading a composition into the designer and saving it back through a real table, read back
// by python3-dbf; the faults the save must not have.
#include <gtest/gtest.h>

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <fstream>
#include <sstream>
#include <type_traits>

#include "designer/window/element_spec.h"
#include "designer/window/tickets.h"
#include "designer_fixture.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_seam.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/strings.h"
#include "tables/layouts/layout_records.h"
#include "tables/layouts/layouts.h"
#include "tests/support/peer_process.h"

using namespace platform::gui;
namespace seam = platform::gui::test;

namespace {

const std::string kFont = "12-1670000Arial                         255  0  0";

class CompositionIo : public designertest::DesignerTest {
 protected:
  // Puts an element into a slot in working form and builds its control, as an adder does.
  template <class Build>
  auto add(TICKETS* w, int slot, const std::string& spec, Build build) {
    w->ALAYOUT[slot] = spec;
    auto* control = (w->*build)(spec, slot, false);
    control->SHOW();
    if constexpr (std::is_same_v<decltype(control), MULTILINE*>) w->OEDIT[slot] = control;
    if constexpr (std::is_same_v<decltype(control), ICONTROL*>) w->OOLEO[slot - 20] = control;
    if constexpr (std::is_same_v<decltype(control), TNCONTROL*>) w->OTN[slot == 42 ? 3 : slot - 23] = control;
    if constexpr (std::is_same_v<decltype(control), TSCONTROL*>) w->OTS[slot - 25] = control;
    if constexpr (std::is_same_v<decltype(control), DECONTROL*>) w->ODE[slot - 31] = control;
    return control;
  }
  int records() {
    LAYOUTS server;
    const int n = static_cast<int>(server.RECCOUNT());
    server.CLOSE();
    return n;
  }
};

std::string spec(const std::string& head, int x, int y, int w, int h, const std::string& tail) {
  return ElementSpec::compose(head, x, y, w, h, tail, Padding::Zeros).text();
}

}  // namespace

// Every element kind goes into the record in stored form (control position less 20, and less
// 17 more while the bottom scroll bar shows), with its text; loading it again in a window with
// the same scroll bars puts every control back where it was. python3-dbf reads what we wrote.
TEST_F(CompositionIo, RoundTripOfEveryElementKind) {
  shellArea(800, 900);  // the 3-up canvas is wider: bottom scroll bar
  TICKETS* w = open("T3012");
  ASSERT_TRUE(w->LBSBAR);
  w->CSTUB = "R";
  // Working form: the controls sit 17 higher than the slots say.
  MULTILINE* block = add(w, 3, spec(kFont, 120, 200, 300, 60, "R"), &TICKETS::BLOCKLOAD);
  block->CAPTION("First line\r\nSecond line");
  add(w, 22, spec("raffle.bmp", 500, 100, 230, 150, "U"), &TICKETS::IMAGELOAD);
  add(w, 42, spec(kFont, 600, 40, 120, 30, "LCR"), &TICKETS::NUMBERLOAD);
  add(w, 27, spec(kFont, 40, 40, 40, 200, "CLA"), &TICKETS::SEATLOAD);
  DECONTROL* desc = add(w, 33, spec(kFont, 100, 300, 200, 30, "CRD"), &TICKETS::DESCLOAD);
  desc->CTEXT = "  Admit one  ";
  const std::string workingBlock = w->ALAYOUT[3];

  answerSave("Round Trip");
  ASSERT_TRUE(w->SAVE());
  EXPECT_FALSE(w->LCHANGE);
  EXPECT_EQ(w->ALAYOUT[3], workingBlock);  // the slot keeps its working form
  EXPECT_EQ(w->CAPTION(), "Ticket 3 up, 8.5 x 3.667 in, 2.5 in stub left/right  -  Round Trip");

  const std::string read = designertest::readWithPythonDbf(path("TLAYOUTS.DBF"), records() - 1,
                                                           "LODE,FOID,XTRA,TO3,TT3,IM2,TN3,TS2,DE2,DT2,TO1,TN1");
  const std::string font51 = platform::PadR(kFont, 51);
  EXPECT_EQ(read, "LODE=" + platform::PadR("Round Trip", 40) + "\nFOID=T301\nXTRA=R\n" +
                      "TO3=" + font51 + "  100  180  300   60R\nTT3=First line|Second line\n" +
                      "IM2=" + platform::PadR("raffle.bmp", 51) + "  480   80  230  150U\n" +
                      "TN3=" + font51 + "  580   20  120   30LCR\nTS2=" + font51 + "   20   20   40  200CLA\n" +
                      "DE2=" + font51 + "   80  280  200   30CRD\nDT2=  Admit one  \n" +
                      "TO1=" + std::string(72, ' ') + "\nTN1=" + std::string(74, ' ') + "\n");

  // Loading it again.
  const BoundingBox blockBox = block->BOUNDINGBOX();
  EXPECT_EQ(blockBox, (BoundingBox{{120, 217}, {300, 60}}));
  w->DESTROY();
  designertest::flushEvents();
  TICKETLAYOUTNAME() = "Round Trip";
  TICKETS* again = open("T3012", clickOpen);
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(again->OEDIT[3] && again->OOLEO[2] && again->OTN[3] && again->OTS[2] && again->ODE[2]);
  EXPECT_EQ(again->OEDIT[3]->BOUNDINGBOX(), blockBox);
  EXPECT_EQ(again->OEDIT[3]->CAPTION(), "First line\r\nSecond line");
  EXPECT_EQ(again->OEDIT[3]->CONTROLID(), 6003);
  EXPECT_EQ(again->OTN[3]->CONTROLID(), 5042);
  EXPECT_EQ(again->OTN[3]->BOUNDINGBOX(), (BoundingBox{{600, 57}, {120, 30}}));
  EXPECT_TRUE(again->OTN[3]->LROMAN);
  EXPECT_EQ(again->OTN[3]->CALIGN, "L");
  EXPECT_EQ(again->OTS[2]->CROT, "L");
  EXPECT_TRUE(again->OTS[2]->LROW);
  EXPECT_EQ(again->ODE[2]->CTEXT, "  Admit one  ");
  EXPECT_EQ(again->ODE[2]->CROT, "R");
  EXPECT_EQ(again->OOLEO[2]->BOUNDINGBOX(), (BoundingBox{{500, 117}, {230, 150}}));
  EXPECT_NE(again->OOLEO[2]->PBITMAP, 0);
  // A text block's slot is rewritten in working form, blank-padded; the others stay as stored.
  EXPECT_EQ(again->ALAYOUT[3], font51 + "  120  200  300   60R");
  EXPECT_EQ(again->ALAYOUT[42], font51 + "  580   20  120   30LCR");
  EXPECT_EQ(again->CSTUB, "R");
  EXPECT_FALSE(again->LCHANGE);
  EXPECT_FALSE(again->LEDLAY || again->LTEDIT);  // preview mode
}

// After a save, changing a text block's alignment rebuilds it from its slot: it must stay put.
TEST_F(CompositionIo, AlignmentAfterASaveKeepsTheBlockWhereItWas) {
  shellArea(800, 900);
  TICKETS* w = open("T3012");
  MULTILINE* block = add(w, 1, spec(kFont, 120, 200, 300, 60, "C"), &TICKETS::BLOCKLOAD);
  block->CAPTION("Stays");
  const BoundingBox before = block->BOUNDINGBOX();
  answerSave("Aligned");
  ASSERT_TRUE(w->SAVE());
  w->EDITFORM();
  w->OSELEDIT = w->OEDIT[1];
  w->RIGHT();
  ASSERT_TRUE(w->OEDIT[1]);
  EXPECT_EQ(w->OEDIT[1]->BOUNDINGBOX(), before);
  EXPECT_EQ(w->OEDIT[1]->CAPTION(), "Stays");
  EXPECT_EQ(specChar(w->ALAYOUT[1], 72), 'R');
  EXPECT_TRUE(w->LCHANGE);
}

// Text the tables' code page cannot hold is refused with a message before anything is written,
// in a name as in an element.
TEST_F(CompositionIo, UnstorableTextIsRefusedBeforeWriting) {
  TICKETS* w = open("T3012");
  MULTILINE* block = add(w, 1, spec(kFont, 120, 200, 300, 60, "C"), &TICKETS::BLOCKLOAD);
  block->CAPTION("Win a prize \U0001F600");
  const int before = records();
  seam::answerBox(BOXREPLYOK);
  EXPECT_FALSE(w->SAVE());
  ASSERT_EQ(seam::boxes().size(), 1u);
  EXPECT_EQ(seam::boxes()[0].title, "Composition not saved.");
  EXPECT_NE(seam::boxes()[0].text.find("text block 1"), std::string::npos);
  EXPECT_TRUE(seam::dialogs().empty() || seam::dialogs().back() == "DlgSelectLayout");

  block->CAPTION("Win a prize");
  // The name: the dialog refuses it and stays open; then the user cancels.
  seam::driveDialog([](DIALOGWINDOW& d) {
    seam::answerBox(BOXREPLYOK);
    d.setText(100, "Concert \u266B");
    d.clickButton(102);
    EXPECT_FALSE(d.isEnded());
    d.clickButton(103);
  }, "DlgSaveLayout");
  EXPECT_FALSE(w->SAVE());
  EXPECT_EQ(seam::boxes().back().title, "Invalid layout name.");
  EXPECT_EQ(records(), before);
  EXPECT_TRUE(w->LCHANGE);
}

// A save that cannot write says so and returns FALSE; the composition stays unsaved.
TEST_F(CompositionIo, FailedWriteIsReported) {
  TICKETS* w = open("T3012");
  w->LCHANGE = true;
  seam::driveDialog([this](DIALOGWINDOW& d) {
    d.setText(100, "Lost");
    d.clickButton(102);
    // The table goes away between the name check and the write.
    std::filesystem::remove(path("TLAYOUTS.DBF"));
  }, "DlgSaveLayout");
  seam::answerBox(BOXREPLYOK);
  EXPECT_FALSE(w->SAVE());
  ASSERT_EQ(seam::boxes().size(), 1u);
  EXPECT_EQ(seam::boxes()[0].title, "Composition not saved.");
  EXPECT_TRUE(seam::boxes()[0].text.ends_with(". Nothing was saved: the composition stays open, unsaved."))
      << seam::boxes()[0].text;
  EXPECT_TRUE(w->LCHANGE);
  EXPECT_EQ(w->layoutName(), "");
}

// While another program holds the composition table, or the table cannot be read, Save says so
// once, after the name is confirmed, and writes nothing; the composition stays open and unsaved,
// which the box says, and a table in use elsewhere is to be saved into again once it is free.
// A table taken between the name check and the write is told in the same words.
// Once the table is free or whole again the save goes through.
TEST_F(CompositionIo, ATableHeldElsewhereIsReportedOnceAndNothingIsWritten) {
  TICKETS* w = open("T3012");
  add(w, 1, spec(kFont, 40, 40, 200, 60, "L"), &TICKETS::BLOCKLOAD)->CAPTION("held text");
  auto bytes = [this](const char* name) {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string table = bytes("TLAYOUTS.DBF"), memo = bytes("TLAYOUTS.DBT");
  struct Case {
    const char* what;
    bool held;        // else damaged
    bool afterCheck;  // held from after the name check on
    std::string box;
  };
  const std::string heldBox =
      "The table TLAYOUTS.DBF is in use elsewhere and cannot be opened for exclusive use. Nothing was saved: the "
      "composition stays open, unsaved. Save it again once the other copy of the program is done with the table.";
  const Case cases[] = {
      {"held by another program", true, false, heldBox},
      {"taken by another program after the name check", true, true, heldBox},
      {"damaged", false, false, ". Nothing was saved: the composition stays open, unsaved."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    seam::reset();
    w->LCHANGE = true;
    std::unique_ptr<peertest::Peer> holder;
    const auto hold = [&] {
      holder = std::make_unique<peertest::Peer>(std::vector<std::string>{TABLE_PEER, "hold", "TLAYOUTS.DBF", "exclusive"});
      EXPECT_EQ(holder->readLine(), "ready");
    };
    if (c.held && !c.afterCheck) hold();
    else if (!c.held) std::ofstream(path("TLAYOUTS.DBF"), std::ios::binary) << table.substr(0, 20);
    const std::string before = bytes("TLAYOUTS.DBF");
    seam::driveDialog([&](DIALOGWINDOW& d) {
      d.setText(100, "Held");
      d.clickButton(102);
      if (c.afterCheck) {
        EXPECT_TRUE(d.isEnded());
        hold();
      }
    }, "DlgSaveLayout");
    seam::answerBox(BOXREPLYOK);
    EXPECT_FALSE(w->SAVE());
    ASSERT_EQ(seam::boxes().size(), 1u);
    EXPECT_EQ(seam::boxes()[0].title, "Composition not saved.");
    const std::string& text = seam::boxes()[0].text;
    // A damaged table is worded by the engine; the box goes on the same way.
    EXPECT_TRUE(c.held ? text == c.box : text.ends_with(c.box) && text.find("Save it again") == std::string::npos)
        << text;
    EXPECT_EQ(seam::pending(), 0u);
    EXPECT_EQ(bytes("TLAYOUTS.DBF"), before);
    EXPECT_EQ(bytes("TLAYOUTS.DBT"), memo);
    EXPECT_TRUE(w->LCHANGE);
    EXPECT_EQ(w->layoutName(), "");
    if (holder) {
      holder->writeLine("done");
      EXPECT_EQ(holder->wait(), 0);
    } else {
      std::ofstream(path("TLAYOUTS.DBF"), std::ios::binary) << table;
    }
  }
  seam::reset();
  const int before = records();
  answerSave("Held");
  EXPECT_TRUE(w->SAVE());
  EXPECT_TRUE(seam::boxes().empty());
  EXPECT_EQ(records(), before + 1);
  EXPECT_FALSE(w->LCHANGE);
}

TEST_F(CompositionIo, LoadCases) {
  TICKETS* w = open("T3012");
  w->CSTUB = "R";
  // An unknown format loads nothing and changes no mode.
  w->EDITFORM();
  EXPECT_EQ(_LOADFORM2(*w, "T999", "Spring Raffle"), "");
  EXPECT_TRUE(w->LTEDIT);
  // A known format and an empty name: select mode, no elements, the format copied.
  EXPECT_EQ(_LOADFORM2(*w, "T301", ""), "T301");
  EXPECT_TRUE(w->LEDLAY);
  EXPECT_EQ(platform::Trim(platform::asString(w->APRINTS[31])), "3 up, 8.5 x 3.667 in, 2.5 in stub left/right");
  // A name no record carries: preview mode, nothing loaded, the stub side as it was.
  EXPECT_EQ(_LOADFORM2(*w, "T301 ", "Nothing"), "T301 ");
  EXPECT_FALSE(w->LEDLAY || w->LTEDIT);
  EXPECT_EQ(w->CSTUB, "R");
  // The name with a trailing blank finds the record; another case does not.
  EXPECT_EQ(_LOADFORM2(*w, "T301", "Spring Raffle "), "T301");
  QPointer<MULTILINE> first = w->OEDIT[1];
  EXPECT_TRUE(first);
  EXPECT_EQ(w->CSTUB, "L");
  w->OSELEDIT = w->OEDIT[1];
  _LOADFORM2(*w, "T301", "spring raffle");
  designertest::flushEvents();
  EXPECT_FALSE(first);          // the first composition's controls are gone
  EXPECT_FALSE(w->OSELEDIT);    // and nothing names them
  for (int slot = 1; slot <= 42; ++slot) EXPECT_EQ(w->ALAYOUT[slot], "") << slot;
}

namespace {

// The lines a text block's edit has laid out: the work its document did.
int laidOutLines(MULTILINE* block) {
  int lines = 0;
  const QTextDocument* doc = static_cast<QTextEdit*>(block->widget())->document();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) lines += b.layout() ? b.layout()->lineCount() : 0;
  return lines;
}

}  // namespace

// A stored text far taller than its box: opening the composition (into a new designer, or into
// one already showing), its preview and select mode lay out no more of it than the box shows, and
// nothing of this counts as a change. The text stays whole, and the edit takes all of it when the
// user clicks into it in text mode.
TEST_F(CompositionIo, ATextFarTallerThanItsBoxIsLaidOutOnlyAsFarAsItsBoxShows) {
  std::string raffleCaption;
  {
    LAYOUTS layouts;
    ASSERT_TRUE(LOCATELAYOUT(layouts, "T301", "Spring Raffle"));
    raffleCaption = platform::asString(layouts.FIELDGET("TO1"));  // 28 points, 590 x 60, centred
    layouts.CLOSE();
  }
  std::string words, unbroken, lines;
  while (words.size() < 40000) words += "SPRING RAFFLE ";
  for (int i = 0; unbroken.size() < 40000; ++i) unbroken += static_cast<char>('A' + i * 7 % 26);
  for (int i = 1; lines.size() < 40000; ++i) lines += "Line " + std::to_string(i) + "\r\n";
  const std::string w72 = platform::PadR("72-9640000Arial", 42) + "  0  0  0";
  const struct {
    const char* what;
    const char* format;
    std::string spec;
    std::string text;
  } cases[] = {
      {"72-point W in a centred box 20 pixels wide", "C901", spec(w72, 60, 60, 20, 300, "C"), std::string(5000, 'W')},
      {"one line of words in the raffle caption", "T301", raffleCaption, words},
      {"one line without a blank in the raffle caption", "T301", raffleCaption, unbroken},
      {"short lines", "C901", spec(kFont, 60, 60, 300, 200, "L"), lines},
  };
  int stored = 0;
  for (const auto& c : cases) {
    for (bool intoOpenDesigner : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (intoOpenDesigner ? ", loaded into an open designer" : ", opened"));
      const std::string name = "Tall " + std::to_string(++stored);
      {
        LAYOUTS layouts;
        layouts.APPEND();
        layouts.FIELDPUT("FOID", std::string(c.format));
        layouts.FIELDPUT("LODE", name);
        layouts.FIELDPUT("TO1", c.spec);
        layouts.FIELDPUT("TT1", c.text);
        layouts.CLOSE();
      }
      TICKETS* w = nullptr;
      if (intoOpenDesigner) {
        w = open(std::string(c.format) + "2");
        ASSERT_NE(w, nullptr);
        _LOADFORM2(*w, c.format, name);
      } else {
        TICKETLAYOUTNAME() = name;
        w = open(std::string(c.format) + "2", clickOpen);
        ASSERT_NE(w, nullptr);
      }
      MULTILINE* block = w->OEDIT[1];
      ASSERT_NE(block, nullptr);
      w->canvas()->repaint();
      designertest::flushEvents();
      // The box shows a few of the thousands of lines of the text.
      const int shows = block->SIZE().height / QFontMetrics(block->FONT()).height() + 1;
      EXPECT_LE(laidOutLines(block), shows + 4) << "preview";
      w->EDITLAYOUT();
      w->canvas()->repaint();
      designertest::flushEvents();
      EXPECT_LE(laidOutLines(block), shows + 4) << "select mode";
      EXPECT_FALSE(w->LCHANGE);
      EXPECT_EQ(block->CAPTION(), c.text);

      w->EDITFORM();
      designertest::flushEvents();
      QTest::mouseClick(static_cast<QTextEdit*>(block->widget())->viewport(), Qt::LeftButton);
      EXPECT_EQ(static_cast<QTextEdit*>(block->widget())->toPlainText(),
                QString::fromStdString(c.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
      EXPECT_FALSE(w->LCHANGE);
      w->DESTROY();
      designertest::flushEvents();
    }
  }
}

// Texts read and saved again without an edit keep every byte: every character of the tables'
// code page (a memo cannot hold its end marker), a no-break space, tabs and CR LF, whether the
// text blocks hold their texts or have laid them out.
TEST_F(CompositionIo, ASaveWithoutAnEditKeepsEveryCharacterOfItsTexts) {
  std::string codePage;
  for (int c = 0x09; c <= 0xFF; ++c) {
    if (c == 0x0A || c == 0x0D || c == 0x1A) continue;
    codePage += platform::cp1252ToUtf8(std::string(1, static_cast<char>(c)));
  }
  std::string tall;
  for (int i = 1; tall.size() < 20000; ++i) tall += "Prize\u00A0" + std::to_string(i) + "\t\u00A0\r\n";
  const std::string texts[] = {codePage, "Donation\u00A0$5", "Row\tSeat\r\n\r\n\tA\u00A012\r\n", tall};
  {
    LAYOUTS layouts;
    layouts.APPEND();
    layouts.FIELDPUT("FOID", std::string("C901"));
    layouts.FIELDPUT("LODE", std::string("Characters"));
    for (int slot = 1; slot <= 4; ++slot) {
      layouts.FIELDPUT("TO" + std::to_string(slot), spec(kFont, 20, 20 + 60 * slot, 300, 50, "L"));
      layouts.FIELDPUT("TT" + std::to_string(slot), texts[slot - 1]);
    }
    layouts.CLOSE();
  }
  for (bool laidOut : {false, true}) {
    SCOPED_TRACE(laidOut ? "laid out" : "held");
    TICKETLAYOUTNAME() = "Characters";
    TICKETS* w = open("C9012", clickOpen);
    ASSERT_NE(w, nullptr);
    for (int slot = 1; slot <= 4; ++slot) {
      ASSERT_TRUE(w->OEDIT[slot]) << slot;
      if (laidOut) w->OEDIT[slot]->LINECOUNT();  // puts the text into the edit's document
    }
    const std::string copy = laidOut ? "Laid out" : "Held";
    answerSave(copy);
    ASSERT_TRUE(w->SAVE());
    w->DESTROY();
    designertest::flushEvents();
    LAYOUTS layouts;
    ASSERT_TRUE(LOCATELAYOUT(layouts, "C901", copy));
    for (int slot = 1; slot <= 4; ++slot) {
      EXPECT_EQ(platform::asString(layouts.FIELDGET("TT" + std::to_string(slot))), texts[slot - 1]) << slot;
    }
    layouts.CLOSE();
  }
}
