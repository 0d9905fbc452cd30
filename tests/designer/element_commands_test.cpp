// Adding, deleting and changing elements through the designer's popups: slots, controls and
// the composition's changed flag.
#include <gtest/gtest.h>

#include <QImage>

#include "designer/window/tickets.h"
#include "editing_fixture.h"
#include "platform/gui/message_box.h"
#include "platform/gui/standard_dialogs.h"
#include "platform/gui/status_bar.h"

using namespace platform::gui;
namespace seam = platform::gui::test;
using designertest::EditingTest;

namespace {

const std::string k27(27, ' ');
const std::string kFieldFont = "10-1370000Arial" + k27 + "000000000";
const std::string kTextFont = "10-1340000Arial" + k27 + "000000000";

class ElementCommands : public EditingTest {
 protected:
  // A fresh designer on a new layout.
  void reopen() {
    w->LCHANGE = false;
    w->DESTROY();
    designertest::flushEvents();
    w = open("T3012");
    ASSERT_NE(w, nullptr);
  }
  // Adds through the method of that name at a point (what a chosen popup item runs).
  void addAt(const char* method, Point at) {
    w->OADPOINT = at;
    w->CALLMETHOD(method);
  }
  void picture(const std::string& name) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(path(name).string()), "BMP"));
  }
  // The image dialog answers with the entry of that name.
  static void choosePicture(const std::string& name) {
    seam::driveDialog(
        [name](DIALOGWINDOW& d) {
          auto* list = d.control<LISTBOX>(100);
          list->CURRENTITEMNO(list->FINDITEM(name, true));
          d.clickButton(102);
        },
        "DlgImages");
  }
};

}  // namespace

TEST_F(ElementCommands, EveryAddItemPlacesItsElementAtThePress) {
  struct Case {
    int item;
    int slot;
    std::string spec;
    int id;
  } cases[] = {
      {25700, 21, std::string(51, ' ') + "0010000200" + "0005000050" + "O", 4021},
      {25701, 1, kTextFont + "0010000200" + "0005000050" + "C", 6001},
      {25703, 24, kFieldFont + "0010000200" + "0005000050" + "CCA", 5024},
      {25704, 24, kFieldFont + "0010000200" + "0005000050" + "CLA", 5024},
      {25705, 24, kFieldFont + "0010000200" + "0005000050" + "CRA", 5024},
      {25707, 32, kFieldFont + "0010000200" + "0005000050" + "CCD", 3032},
      {25708, 32, kFieldFont + "0010000200" + "0005000050" + "CLD", 3032},
      {25709, 32, kFieldFont + "0010000200" + "0005000050" + "CRD", 3032},
      {25712, 26, kFieldFont + "0010000200" + "0005000050" + "CCT", 3026},
      {25713, 26, kFieldFont + "0010000200" + "0005000050" + "CLT", 3026},
      {25714, 26, kFieldFont + "0010000200" + "0005000050" + "CRT", 3026},
      {25716, 26, kFieldFont + "0010000200" + "0005000050" + "CCA", 3026},
      {25717, 26, kFieldFont + "0010000200" + "0005000050" + "CLA", 3026},
      {25718, 26, kFieldFont + "0010000200" + "0005000050" + "CRA", 3026},
      {25720, 26, kFieldFont + "0010000200" + "0005000050" + "CCS", 3026},
      {25721, 26, kFieldFont + "0010000200" + "0005000050" + "CLS", 3026},
      {25722, 26, kFieldFont + "0010000200" + "0005000050" + "CRS", 3026},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    reopen();
    add(c.item, {100, 200});
    EXPECT_EQ(w->ALAYOUT[c.slot], c.spec);
    Control* control = w->elementControl(c.slot);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->CONTROLID(), c.id);
    EXPECT_TRUE(control->ISVISIBLE());
    EXPECT_FALSE(control->ISENABLED());  // select mode
    EXPECT_EQ(control->BOUNDINGBOX(), (BoundingBox{{100, 200}, {50, 50}}));
    if (auto* d = dynamic_cast<DECONTROL*>(control)) EXPECT_EQ(d->CTEXT, "DESC");
    EXPECT_TRUE(w->LCHANGE);
  }
  // The numeric row has no menu item; its method gives kind "N".
  reopen();
  addAt("ADDNUMERICROW", {100, 200});
  EXPECT_EQ(w->ALAYOUT[26], kFieldFont + "0010000200" + "0005000050" + "CCN");
}

TEST_F(ElementCommands, FullFamiliesRefuseAndDeletedSlotsAreReused) {
  for (int i = 0; i < 20; ++i) addAt("ADDTEXTFIELD", {40 + 40 * (i % 10), i < 10 ? 100 : 250});
  ASSERT_TRUE(w->OEDIT[20]);
  w->LCHANGE = false;
  const std::string before = w->ALAYOUT[20];
  addAt("ADDTEXTFIELD", {300, 300});  // no slot left: nothing changes, the flag included
  EXPECT_FALSE(w->LCHANGE);
  EXPECT_EQ(w->ALAYOUT[20], before);

  // Deleting block 3 from its popup frees slot 3, which the next block takes.
  const Point block3 = w->OEDIT[3]->BOUNDINGBOX().origin;
  doubleClick({block3.x + 10, block3.y + 10});
  ASSERT_EQ(w->OSELEDIT, w->OEDIT[3]);
  rightPress({block3.x + 10, block3.y + 10}, 22639);
  EXPECT_EQ(w->ALAYOUT[3], std::string(72, ' '));
  EXPECT_FALSE(w->OEDIT[3]);
  EXPECT_FALSE(w->OSELEDIT);
  EXPECT_FALSE(w->ORECT);
  EXPECT_TRUE(w->LCHANGE);
  addAt("ADDTEXTFIELD", {500, 300});
  ASSERT_TRUE(w->OEDIT[3]);
  EXPECT_EQ(w->OEDIT[3]->CONTROLID(), 6003);

  // Number fields take 24, 25 and then 42; a fourth is refused.
  for (int i = 0; i < 3; ++i) addAt("ADDNUMBERFIELD", {100 + 60 * i, 300});
  EXPECT_TRUE(w->OTN[1] && w->OTN[2] && w->OTN[3]);
  EXPECT_EQ(w->OTN[3]->CONTROLID(), 5042);
  EXPECT_TRUE(w->ALAYOUT[26].empty());
  w->LCHANGE = false;
  addAt("ADDNUMBERFIELD270", {300, 300});
  EXPECT_FALSE(w->LCHANGE);

  // Seat fields fill 26 to 31; the seventh is refused.
  reopen();
  for (int i = 0; i < 6; ++i) addAt("ADDNUMERICSEAT", {100 + 60 * i, 300});
  EXPECT_TRUE(w->OTS[6]);
  EXPECT_TRUE(w->NOSEATNO());
  w->LCHANGE = false;
  addAt("ADDSECTION", {100, 100});
  EXPECT_FALSE(w->LCHANGE);
}

// What the white-space popup offers as the composition fills up.
TEST_F(ElementCommands, WhiteSpacePopupFollowsWhatMayBeAdded) {
  const std::vector<int> number = {25703, 25704, 25705};
  const std::vector<int> seat = {25712, 25713, 25714, 25716, 25717, 25718, 25720, 25721, 25722};
  const std::vector<int> desc = {25707, 25708, 25709};
  auto offered = [this](const std::vector<int>& ids) {
    rightPress({880, 380});
    bool all = true, none = true;
    for (int id : ids) {
      const auto* item = popupItem(id);
      if (!item) return std::string("missing");
      (item->enabled ? none : all) = false;
    }
    return std::string(all ? "enabled" : none ? "disabled" : "mixed");
  };
  EXPECT_EQ(offered(number), "enabled");
  EXPECT_EQ(offered(seat), "enabled");
  EXPECT_EQ(offered({25700, 25701, 25723}), "enabled");

  addAt("ADDALPHAROW", {100, 100});  // one seat field excludes number fields
  EXPECT_EQ(offered(number), "disabled");
  EXPECT_EQ(offered(seat), "enabled");
  EXPECT_TRUE(w->NOTICNO());

  reopen();
  addAt("ADDNUMBERFIELD", {100, 100});  // one number field excludes seat fields
  EXPECT_EQ(offered(seat), "disabled");
  EXPECT_EQ(offered(number), "enabled");
  addAt("ADDNUMBERFIELD", {200, 100});
  EXPECT_FALSE(w->NOTICNO());
  addAt("ADDNUMBERFIELD", {300, 100});
  EXPECT_EQ(offered(number), "disabled");

  for (int i = 0; i < 10; ++i) addAt("ADDDESC", {100 + 60 * i, 250});
  EXPECT_TRUE(w->NODESC());
  EXPECT_EQ(offered(desc), "disabled");
  for (int i = 0; i < 3; ++i) addAt("ADDIMAGE", {100 + 60 * i, 330});
  EXPECT_EQ(offered({25700}), "disabled");
  EXPECT_EQ(offered({25723}), "enabled");

  // A disabled item chosen anyway runs nothing.
  w->LCHANGE = false;
  rightPress({880, 380}, 25700);
  EXPECT_FALSE(w->LCHANGE);
}

TEST_F(ElementCommands, FieldCommandsChangeOnlyTheSelectedField) {
  for (int i = 0; i < 3; ++i) addAt("ADDNUMBERFIELD", {100 + 70 * i, 200});
  addAt("ADDDESC270", {400, 200});
  const std::string n1 = w->ALAYOUT[24], n2 = w->ALAYOUT[25];

  // Delete the third number field from its popup.
  doubleClick({250, 220});
  ASSERT_EQ(w->OSELEDIT, w->OTN[3]);
  rightPress({250, 220}, 2023);
  EXPECT_EQ(w->ALAYOUT[42], std::string(74, ' '));
  EXPECT_FALSE(w->OTN[3]);
  EXPECT_EQ(w->ALAYOUT[24], n1);
  EXPECT_EQ(w->ALAYOUT[25], n2);
  EXPECT_FALSE(w->ORECT);

  // The description: left align keeps rotation and kind; a second "Center" on "C" marks a change.
  doubleClick({420, 220});
  ASSERT_EQ(w->OSELEDIT, w->ODE[1]);
  rightPress({420, 220}, 9131);
  EXPECT_EQ(w->ALAYOUT[32].substr(71), "LRD");
  EXPECT_EQ(w->ODE[1]->CALIGN, "L");
  EXPECT_TRUE(w->ORECT);  // still selected
  rightPress({420, 220}, 9133);
  w->LCHANGE = false;
  const std::string centred = w->ALAYOUT[32];
  rightPress({420, 220}, 9133);
  EXPECT_EQ(w->ALAYOUT[32], centred);
  EXPECT_TRUE(w->LCHANGE);

  // A new font for the description keeps its geometry, rotation and the other slots.
  seam::answerFontDialog([](FontChoice& c) {
    c.face = "Times New Roman";
    c.sizeTenths = 140;
    c.height = -19;
    c.red = 255;
    return true;
  });
  rightPress({420, 220}, 9130);
  const FontSpec font = FontSpec::parse(w->ALAYOUT[32]);
  EXPECT_EQ(font.face, "Times New Roman");
  EXPECT_EQ(font.red, 255);
  EXPECT_EQ(w->ALAYOUT[32].substr(51), centred.substr(51));
  EXPECT_EQ(w->ODE[1]->CFNT, w->ALAYOUT[32].substr(0, 51));
  EXPECT_EQ(w->ODE[1]->CROT, "R");
  EXPECT_EQ(w->ALAYOUT[24], n1);

  // Cancelled: the font stays, the change flag is set all the same.
  w->LCHANGE = false;
  const std::string kept = w->ALAYOUT[32];
  seam::answerFontDialog([](FontChoice&) { return false; });
  rightPress({420, 220}, 9130);
  EXPECT_EQ(w->ALAYOUT[32], kept);
  EXPECT_TRUE(w->LCHANGE);

  // The text of the description: OK takes the trimmed text, Cancel keeps it and the flag.
  seam::driveDialog([](DIALOGWINDOW& d) { d.setText(100, "  Grand Raffle  "); d.clickButton(102); }, "EditDesc");
  rightPress({420, 220}, 9128);
  EXPECT_EQ(w->ODE[1]->CTEXT, "Grand Raffle");
  w->LCHANGE = false;
  seam::driveDialog([](DIALOGWINDOW& d) { d.setText(100, "other"); d.clickButton(103); }, "EditDesc");
  rightPress({420, 220}, 9128);
  EXPECT_EQ(w->ODE[1]->CTEXT, "Grand Raffle");
  EXPECT_FALSE(w->LCHANGE);

  // Arabic and Roman: the number field's kind letter and its placeholder.
  doubleClick({120, 220});
  ASSERT_EQ(w->OSELEDIT, w->OTN[1]);
  rightPress({120, 220}, 2025);
  EXPECT_EQ(w->ALAYOUT[24].substr(71), "CCR");
  EXPECT_TRUE(w->OTN[1]->LROMAN);
  rightPress({120, 220}, 2025);
  EXPECT_EQ(w->ALAYOUT[24].substr(71), "CCA");
  EXPECT_FALSE(w->OTN[1]->LROMAN);

  // Field commands on a selected text block change nothing.
  addAt("ADDTEXTFIELD", {600, 200});
  doubleClick({620, 220});
  ASSERT_EQ(w->OSELEDIT, w->OEDIT[1]);
  w->LCHANGE = false;
  const std::string block = w->ALAYOUT[1];
  for (const char* m : {"NUMBERLEFT", "NUMFONT", "NUMCHANGE", "DESCEDIT", "DELETENUM"}) w->CALLMETHOD(m);
  EXPECT_EQ(w->ALAYOUT[1], block);
  EXPECT_TRUE(w->OEDIT[1]);
  EXPECT_FALSE(w->LCHANGE);
}

TEST_F(ElementCommands, PicturesTakeTheirFileAndLayer) {
  picture("flower.bmp");
  const std::string longName(60, 'p');
  picture(longName + ".bmp");
  addAt("ADDIMAGE", {100, 200});
  doubleClick({120, 220});
  ASSERT_EQ(w->OSELEDIT, w->OOLEO[1]);

  // The image popup without a background has no layer items.
  rightPress({120, 220});
  EXPECT_NE(popupItem(25728), nullptr);
  EXPECT_EQ(popupItem(25730), nullptr);
  EXPECT_EQ(popupItem(25731), nullptr);

  w->LCHANGE = false;
  choosePicture("flower.bmp");
  rightPress({120, 220}, 25728);
  EXPECT_EQ(w->ALAYOUT[21], "flower.bmp" + std::string(41, ' ') + "0010000200" + "0005000050" + "O");
  EXPECT_TRUE(w->PBMAP[1]);
  EXPECT_EQ(w->OOLEO[1]->PBITMAP, w->PBMAP[1].get());
  EXPECT_TRUE(w->LCHANGE);

  // A name longer than the slot holds is refused with a message; the slot keeps its file.
  w->LCHANGE = false;
  choosePicture(longName + ".bmp");
  seam::answerBox(BOXREPLYOK);
  rightPress({120, 220}, 25728);
  ASSERT_EQ(seam::boxes().size(), 1u);
  EXPECT_NE(seam::boxes()[0].text.find(longName), std::string::npos);
  EXPECT_EQ(w->ALAYOUT[21].substr(0, 10), "flower.bmp");
  EXPECT_FALSE(w->LCHANGE);

  // Beneath and over the background: the flag, and the check marks once a background exists.
  ASSERT_TRUE(w->ADDBACKGROUND());
  w->EDITLAYOUT();  // select mode hides the background
  doubleClick({120, 220});
  ASSERT_EQ(w->OSELEDIT, w->OOLEO[1]);
  rightPress({120, 220});
  ASSERT_NE(popupItem(25730), nullptr);
  EXPECT_TRUE(popupItem(25730)->checked);
  EXPECT_FALSE(popupItem(25731)->checked);
  w->LCHANGE = false;
  rightPress({120, 220}, 25731);
  EXPECT_EQ(w->ALAYOUT[21].substr(71), "U");
  EXPECT_TRUE(w->LCHANGE);
  rightPress({120, 220});
  EXPECT_TRUE(popupItem(25731)->checked);
  EXPECT_FALSE(popupItem(25730)->checked);
  rightPress({120, 220}, 25730);
  EXPECT_EQ(w->ALAYOUT[21].substr(71), "O");

  // Delete: slot blank, control, selection and picture gone.
  rightPress({120, 220}, 25729);
  EXPECT_EQ(w->ALAYOUT[21], std::string(72, ' '));
  EXPECT_FALSE(w->OOLEO[1]);
  EXPECT_FALSE(w->PBMAP[1]);
  EXPECT_FALSE(w->OSELIMAGE);
  EXPECT_FALSE(w->OSELEDIT);
  EXPECT_FALSE(w->ORECT);
  EXPECT_TRUE(w->LEDLAY);

  // Deleting the background from background mode ends in preview mode.
  ASSERT_TRUE(w->EDITBACK());
  const Point bg = w->OOLEO[2]->BOUNDINGBOX().origin;
  doubleClick({bg.x + 5, bg.y + 5});
  ASSERT_EQ(w->OSELEDIT, w->OOLEO[2]);
  rightPress({bg.x + 5, bg.y + 5});
  EXPECT_EQ(popupItem(25730), nullptr);  // the background itself has no layer items
  rightPress({bg.x + 5, bg.y + 5}, 25729);
  EXPECT_FALSE(w->ISBACKGROUND());
  EXPECT_FALSE(w->LEDLAY);
  EXPECT_FALSE(w->LTEDIT);
  EXPECT_FALSE(w->ORECT);
}

TEST_F(ElementCommands, DuplicatingATextBlock) {
  addAt("ADDTEXTFIELD", {100, 100});
  addAt("ADDTEXTFIELD", {200, 100});
  addAt("ADDTEXTFIELD", {300, 100});
  w->OEDIT[3]->CAPTION("Original");
  // Block 3 becomes right-aligned, red, 120 x 40; slot 2 is freed.
  w->ALAYOUT[3] = w->ALAYOUT[3].substr(0, 42) + "255  0  0" + "  300  100  120   40" + "R";
  w->OEDIT[3]->SIZE(Dimension{120, 40});
  doubleClick({210, 110});
  w->DELETEBLOCK();
  doubleClick({310, 110});
  ASSERT_EQ(w->OSELEDIT, w->OEDIT[3]);

  rightPress({310, 110});
  ASSERT_NE(popupItem(22640), nullptr);
  EXPECT_TRUE(popupItem(22640)->enabled);
  rightPress({310, 110}, 22640);
  ASSERT_TRUE(w->ORECT);
  EXPECT_FALSE(w->ORECTT);
  EXPECT_FALSE(w->ORECTR);
  ASSERT_TRUE(w->ORECT->ownPen());
  EXPECT_NE(w->ORECT->ownPen()->colour, w->PEN().colour);
  rightPress({310, 110});
  EXPECT_FALSE(popupItem(22640)->enabled);  // pending: not offered again

  w->LCHANGE = false;
  drag({310, 110}, {{400, 200}, {460, 250}});
  ASSERT_TRUE(w->OEDIT[2]);
  EXPECT_EQ(w->OEDIT[2]->CONTROLID(), 6002);
  EXPECT_EQ(w->OSELEDIT, w->OEDIT[2]);
  EXPECT_EQ(w->OEDIT[2]->BOUNDINGBOX(), (BoundingBox{{450, 240}, {120, 40}}));
  EXPECT_EQ(w->OEDIT[2]->CAPTION(), "");
  EXPECT_EQ(w->ALAYOUT[2], w->ALAYOUT[3].substr(0, 51) + "  450  240  120   40R");
  EXPECT_EQ(w->OEDIT[3]->BOUNDINGBOX().origin, (Point{300, 100}));  // the source stays
  EXPECT_TRUE(w->ORECTT && w->ORECTR);
  EXPECT_TRUE(w->LCHANGE);

  // Offered again for the copy while slots are free; a drop without a free slot leaves the block.
  rightPress({460, 250}, 22640);
  for (int i = 0; i < 17; ++i) addAt("ADDTEXTFIELD", {40 + 40 * i, 330});
  drag({460, 250}, {{600, 260}});
  EXPECT_EQ(w->OSELEDIT, w->OEDIT[2]);
  EXPECT_EQ(w->OEDIT[2]->BOUNDINGBOX().origin, (Point{450, 240}));
  EXPECT_EQ(w->ORECT->BOUNDINGBOX(), (BoundingBox{{448, 238}, {124, 44}}));
  EXPECT_TRUE(w->ORECTT && w->ORECTR);
}

TEST_F(ElementCommands, ReversingTheStub) {
  // 3-up: "L" at x 282, "R" at NENDX - 282, and back.
  w->LCHANGE = false;
  rightPress({880, 380}, 25723);
  EXPECT_EQ(w->CSTUB, "R");
  EXPECT_TRUE(w->LCHANGE);
  ASSERT_TRUE(w->OLO);
  EXPECT_EQ(w->OLO->from().x, w->NENDX - 282);
  EXPECT_EQ(w->OLO->to().x, w->NENDX - 282);
  rightPress({880, 380}, 25723);
  EXPECT_EQ(w->CSTUB, "L");
  EXPECT_EQ(w->OLO->from().x, 282);
  w->CSTUB = "";
  w->REVERSESTUB();
  EXPECT_EQ(w->CSTUB, "L");

  struct Case {
    const char* arg;
    const char* after;
  } cases[] = {{"T6612", "B"}, {"C9012", "R"}, {"T8012", "R"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    w->LCHANGE = false;
    w->DESTROY();
    designertest::flushEvents();
    w = open(c.arg);
    ASSERT_NE(w, nullptr);
    const bool hadOutline = w->OOUTLINE != nullptr, hadLine = w->OLO != nullptr;
    const auto* outline = w->OOUTLINE.get();
    w->REVERSESTUB();
    EXPECT_EQ(w->CSTUB, c.after);
    EXPECT_TRUE(w->LCHANGE);
    EXPECT_EQ(w->OOUTLINE != nullptr, hadOutline);
    EXPECT_EQ(w->OLO != nullptr, hadLine);
    if (std::string(c.arg) == "C9012") EXPECT_EQ(w->OOUTLINE.get(), outline);  // kept from the load
    if (std::string(c.arg) == "T6612") EXPECT_TRUE(w->OLO1);
  }
}

TEST_F(ElementCommands, SelectAllAndDeleteActOnTheFocusedBlock) {
  addAt("ADDTEXTFIELD", {100, 100});
  w->EDITFORM();
  w->OEDIT[1]->CAPTION("Hello world");
  w->OEDIT[1]->SETFOCUS();
  w->OSELEDIT = w->OEDIT[1];  // what the focus gives in text mode
  w->CLEAR();                 // nothing selected: nothing removed
  EXPECT_EQ(w->OEDIT[1]->CAPTION(), "Hello world");
  w->ALLSELECT();
  w->CALLMETHOD("CLEAR");  // the text popup's "&Delete"
  EXPECT_EQ(w->OEDIT[1]->CAPTION(), "");
}
