// The auction designer's modes and its painting: which controls each mode shows, the toolbar
// and status text, the background mode's questions, and what the card's paint draws in order.
#include <gtest/gtest.h>

#include "auction_fixture.h"
#include "platform/gui/menu.h"
#include "platform/gui/message_box.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/test_seam.h"
#include "platform/gui/toolbar.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;
namespace seam = platform::gui::test;
using Kind = platform::gdi::Recorded::Kind;

namespace {

class AuctionModes : public auctiontest::AuctionTest {
 protected:
  // A new card with one element of each kind: a text block, number field 1, a description, a
  // picture and a background picture (added through background mode).
  AUCTION* cardWithEveryKind() {
    AUCTION* w = openAuction();
    if (!w) return nullptr;
    w->OADPOINT = Point{100, 1300};
    w->ADDTEXTFIELD();
    w->OADPOINT = Point{300, 1300};
    w->ADDNUMBERFIELD();
    w->OADPOINT = Point{600, 1300};
    w->ADDDESC();
    w->OADPOINT = Point{100, 200};
    w->ADDIMAGE();
    seam::answerBox(BOXREPLYYES);
    EXPECT_TRUE(w->EDITBACK());
    return w;
  }
  int disabledModeButton() const {
    int disabled = 0;
    for (int id : {13121, 13122, 13123, 13124})
      if (!shell->TOOLBAR()->ISENABLED(id)) disabled = disabled ? -1 : id;
    return disabled;
  }
};

}  // namespace

TEST_F(AuctionModes, EachModeShowsItsControlsToolbarAndStatusText) {
  AUCTION* w = cardWithEveryKind();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->OEDIT[1] && w->OTN[1] && w->ODE[1] && w->OOLEO[1] && w->OOLEO[2]);
  EXPECT_EQ(w->ALAYOUT[22].substr(71), "B");  // the background went to the next free picture slot
  struct State {
    bool visible, enabled;
  };
  struct Case {
    const char* method;
    bool ledlay, ltedit;
    int button;
    bool fontButtons, contextMenu;
    State field, picture, background;  // text, number and description fields alike
    const char* status;
  } cases[] = {
      {"EDITLAYOUT", true, false, 13121, false, true, {true, false}, {true, false}, {false, false}, "SELECT MODE"},
      {"EDITFORM", false, true, 13122, true, false, {true, true}, {false, false}, {false, false}, "TEXT MODE"},
      {"FORMVIEW", false, false, 13123, false, false, {false, false}, {false, false}, {false, false}, "PREVIEW MODE"},
      {"EDITBACK", true, false, 13124, false, true, {false, false}, {false, false}, {true, false}, "BACKGROUND MODE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    w->CALLMETHOD(c.method);
    EXPECT_EQ(w->LEDLAY, c.ledlay);
    EXPECT_EQ(w->LTEDIT, c.ltedit);
    EXPECT_EQ(disabledModeButton(), c.button);
    for (int id : {13110, 13111, 13112, 13113}) EXPECT_EQ(shell->TOOLBAR()->ISENABLED(id), c.fontButtons) << id;
    EXPECT_EQ(w->CONTEXTMENU() != nullptr, c.contextMenu);
    EXPECT_EQ(shell->STATUSBAR()->PERMANENTTEXT().rfind(c.status, 0), 0u) << shell->STATUSBAR()->PERMANENTTEXT();
    for (Control* field : {static_cast<Control*>(w->OEDIT[1]), static_cast<Control*>(w->OTN[1]),
                           static_cast<Control*>(w->ODE[1])}) {
      EXPECT_EQ(field->ISVISIBLE(), c.field.visible) << field->CONTROLID();
      if (c.field.visible) {
        EXPECT_EQ(field->ISENABLED(), c.field.enabled) << field->CONTROLID();
      }
    }
    EXPECT_EQ(w->OOLEO[1]->ISVISIBLE(), c.picture.visible);
    EXPECT_EQ(w->OOLEO[2]->ISVISIBLE(), c.background.visible);
    if (c.background.visible) {
      EXPECT_FALSE(w->OOLEO[2]->ISENABLED());
    }
  }
}

TEST_F(AuctionModes, BackgroundModeAsksForABackgroundPictureFirst) {
  AUCTION* w = openAuction();
  ASSERT_NE(w, nullptr);
  // No: nothing changes, the select mode stays.
  seam::answerBox(BOXREPLYNO);
  EXPECT_FALSE(w->EDITBACK());
  EXPECT_EQ(seam::boxes().back().title, "No background image currently selected.");
  EXPECT_EQ(seam::boxes().back().style, BOXYESNO + BOXICONQUESTION);
  EXPECT_EQ(disabledModeButton(), 13121);
  EXPECT_FALSE(w->LCHANGE);
  // Yes: an empty background picture 40 in from every edge, the only control shown.
  seam::answerBox(BOXREPLYYES);
  EXPECT_TRUE(w->EDITBACK());
  ASSERT_TRUE(w->OOLEO[1]);
  EXPECT_EQ(w->ALAYOUT[21], std::string(51, ' ') + "00040000400089101381B");
  EXPECT_TRUE(w->OOLEO[1]->ISVISIBLE());
  EXPECT_TRUE(w->LCHANGE);
  EXPECT_EQ(disabledModeButton(), 13124);

  // Three pictures, none of them the background: a warning, and the mode stays.
  AUCTION* full = openAuction();
  ASSERT_NE(full, nullptr);
  for (int i = 0; i < 3; ++i) full->ADDIMAGE();
  seam::answerBox(BOXREPLYOK);
  EXPECT_FALSE(full->EDITBACK());
  EXPECT_EQ(seam::boxes().back().title, "Background can not be selected.");
  EXPECT_EQ(seam::boxes().back().text, "No image objects available.");
  EXPECT_TRUE(full->LEDLAY);
}

// The grid lines and the stub line are dotted; the grid outlines the number boxes where they
// print (0.85 x 1.3 inch from 28 pixels in, 1.8 design pixels a 300th of an inch); the sample
// number of number field 1 fills its 25 boxes, turned on its side; the stub line comes last.
TEST_F(AuctionModes, PaintDrawsTheGridTheBoxSamplesAndTheStubLineLast) {
  AUCTION* w = openAuction();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->NTOPY, 1461);
  auto records = paint(*w);
  std::vector<platform::gdi::Recorded> lines;
  for (const auto& r : records)
    if (r.kind == Kind::Line) lines.push_back(r);
  ASSERT_EQ(lines.size(), 13u);  // six across, six down, the stub line
  for (const auto& l : lines) EXPECT_EQ(l.pen.style, platform::PS_DOT);
  const int across[] = {1198, 981, 764, 548, 331, 114}, down[] = {28, 170, 311, 453, 595, 736};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(lines[k].from, QPoint(28, across[k])) << k;
    EXPECT_EQ(lines[k].point, QPoint(736, across[k])) << k;
    EXPECT_EQ(lines[6 + k].from, QPoint(down[k], 1198)) << k;
    EXPECT_EQ(lines[6 + k].point, QPoint(down[k], 114)) << k;
  }
  // The stub line ends at the grid's top; on the right it stands beside the grid and spans the
  // whole top band.
  EXPECT_EQ(lines[12].from, QPoint(194, 1198));
  EXPECT_EQ(lines[12].point, QPoint(194, 1461));
  EXPECT_TRUE(texts(records).empty());  // no number field, no samples
  w->REVERSESTUB();
  lines.clear();
  for (const auto& r : paint(*w))
    if (r.kind == Kind::Line) lines.push_back(r);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[12].from, QPoint(776, 1134));
  EXPECT_EQ(lines[12].point, QPoint(776, 1461));
  w->REVERSESTUB();

  w->OADPOINT = Point{300, 1300};
  w->ADDNUMBERFIELD();
  records = paint(*w);
  std::vector<platform::gdi::Recorded> samples;
  for (const auto& r : records)
    if (r.kind == Kind::Text) samples.push_back(r);
  ASSERT_EQ(samples.size(), 25u);
  for (const auto& s : samples) {
    EXPECT_EQ(s.text, "000001");
    EXPECT_EQ(s.font.escapement, 900);  // reads downward, though the field itself is upright
  }
  size_t lastText = 0, lastLine = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].kind == Kind::Text) lastText = i;
    if (records[i].kind == Kind::Line) lastLine = i;
  }
  EXPECT_GT(lastLine, lastText);  // the stub line lies above the samples

  // A Roman number field shows "MM"; a field that reads upward turns its samples upward.
  w->OSELEDIT = w->OTN[1];
  w->NUMCHANGE();
  w->ALAYOUT[24][72] = 'L';
  for (const auto& s : paint(*w))
    if (s.kind == Kind::Text) {
      EXPECT_EQ(s.text, "MM");
      EXPECT_EQ(s.font.escapement, 2700);
    }
}

TEST_F(AuctionModes, PreviewDrawsTheFieldsAsTheyPrintOverTheSamples) {
  AUCTION* w = openLayout("Silent Auction");
  ASSERT_NE(w, nullptr);
  const auto drawn = texts(paint(*w));
  ASSERT_GE(drawn.size(), 26u);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(drawn[i], "000001") << i;  // the box samples first
  const std::vector<std::string> previews(drawn.begin() + 25, drawn.end());
  const std::vector<std::string> expected = {"000001",         "Item",
                                             "Donated by",     "Bidder stub",
                                             "SILENT AUCTION", "Spring Benefit for the Animal Shelter"};
  ASSERT_GE(previews.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(previews[i], expected[i]) << i;
  // In select mode the controls stand for themselves: samples only.
  w->EDITLAYOUT();
  EXPECT_EQ(texts(paint(*w)).size(), 25u);
}

// The toolbar is the shell's: a designer activated again shows its own mode there, whatever
// mode another designer left.
TEST_F(AuctionModes, ActivationShowsTheDesignersOwnModeAgain) {
  AUCTION* w = openAuction();
  ASSERT_NE(w, nullptr);
  w->EDITFORM();
  shell->TOOLBAR()->ENABLEITEM(13122);
  shell->TOOLBAR()->DISABLEITEM(13123);
  shell->STATUSBAR()->PERMANENTTEXT("PREVIEW MODE - of another designer");
  w->ACTIVATE();
  EXPECT_EQ(disabledModeButton(), 13122);
  EXPECT_TRUE(shell->TOOLBAR()->ISENABLED(13110));
  EXPECT_EQ(shell->STATUSBAR()->PERMANENTTEXT(), "TEXT MODE - Left click to edit any text block");
}
