// Mouse editing of the auction designer: the double-click selection, the press that starts a
// gesture, moving and stretching the frame, the release that applies it, the duplicate of a text
// block, and the popups a right press offers by mode and target.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <optional>

#include "auction_fixture.h"
#include "platform/gui/message_box.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/test_seam.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;
namespace seam = platform::gui::test;

namespace {

class AuctionMouse : public auctiontest::AuctionTest {
 protected:
  // A new card in select mode with a text block at (100, 300) and a number field at (400, 300).
  AUCTION* card() {
    AUCTION* w = openAuction();
    if (!w) return nullptr;
    w->OADPOINT = Point{100, 300};
    w->ADDTEXTFIELD();
    w->OADPOINT = Point{400, 300};
    w->ADDNUMBERFIELD();
    w->LCHANGE = false;
    return w;
  }
  std::string status() const { return shell->STATUSBAR()->CONTROLTEXT(); }
  // The ids of the last popup shown with whether each is enabled.
  static std::vector<std::pair<int, bool>> lastPopup() {
    std::vector<std::pair<int, bool>> items;
    if (seam::popups().empty()) return items;
    for (const auto& item : seam::popups().back().items)
      if (!item.separator) items.emplace_back(item.id, item.enabled);
    return items;
  }
};

}  // namespace

TEST_F(AuctionMouse, DoubleClickSelectsTheTopmostElementUnderThePressPoint) {
  AUCTION* w = card();
  ASSERT_NE(w, nullptr);
  w->OADPOINT = Point{100, 300};
  w->ADDIMAGE();  // lies over the text block
  w->LCHANGE = false;
  select(*w, Point{110, 310});
  EXPECT_EQ(w->OSELEDIT, w->OOLEO[1]);
  ASSERT_TRUE(w->ORECT && w->ORECTT && w->ORECTR);
  EXPECT_EQ(w->ORECT->BOUNDINGBOX(), (BoundingBox{{98, 298}, {54, 54}}));
  EXPECT_TRUE(w->LCHANGE);  // a selection counts as a change
  EXPECT_EQ(status(), "Position:  100,300  Size:   50,50");

  // The double click tests the point of the press before it, not its own.
  w->MOUSEBUTTONDOWN(press(Point{410, 310}));
  w->MOUSEBUTTONDOUBLECLICK(press(Point{110, 310}));
  EXPECT_EQ(w->OSELEDIT, w->OTN[1]);

  // White space: the frame goes, the selected element and the change flag stay.
  w->LCHANGE = false;
  select(*w, Point{800, 800});
  EXPECT_FALSE(w->ORECT);
  EXPECT_EQ(w->OSELEDIT, w->OTN[1]);
  EXPECT_FALSE(w->LCHANGE);

  // Nothing in text mode, nor with the right button.
  w->EDITFORM();
  w->MOUSEBUTTONDOWN(press(Point{110, 310}));
  w->MOUSEBUTTONDOUBLECLICK(press(Point{110, 310}));
  EXPECT_FALSE(w->ORECT);
}

TEST_F(AuctionMouse, MoveAppliesTheFrameOnReleaseAndRewritesTheSlot) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "with a bottom scroll bar" : "without");
    setCardWidth(wide ? 1300 : 971);
    AUCTION* w = card();
    ASSERT_NE(w, nullptr);
    const int b = wide ? 17 : 0;
    select(*w, Point{410, 310 + b});
    ASSERT_EQ(w->OSELEDIT, w->OTN[1]);
    w->MOUSEBUTTONDOWN(press(Point{410, 310 + b}));
    EXPECT_EQ(w->NRECTNUM, 1);
    w->MOUSEDRAG(drag(Point{460, 330 + b}));
    EXPECT_EQ(w->ORECT->ORIGIN(), (Point{448, 318 + b}));
    EXPECT_EQ(w->OTN[1]->ORIGIN(), (Point{400, 300 + b}));  // the control waits for the release
    EXPECT_EQ(status(), "Position:  450," + std::to_string(320 + b) + "  Size:  140,50");
    EXPECT_TRUE(w->LCHANGE);
    w->MOUSEBUTTONUP(press(Point{460, 330 + b}));
    EXPECT_EQ(w->OTN[1]->ORIGIN(), (Point{450, 320 + b}));
    EXPECT_EQ(w->ALAYOUT[24].substr(51), "  450  320  140   50CCA");  // stored form, blank-filled
    EXPECT_EQ(w->NRECTNUM, 0);
    EXPECT_FALSE(w->ODRAGORI);
    w->DESTROY();
    designertest::flushEvents();
  }
}

TEST_F(AuctionMouse, StretchingByTheHandlesIsHeldToItsLimits) {
  AUCTION* w = card();
  ASSERT_NE(w, nullptr);
  select(*w, Point{110, 310});  // the text block, 50 x 50 at (100, 300)
  const Point top = w->ORECTT->ORIGIN();
  w->MOUSEBUTTONDOWN(press(Point{top.x + 1, top.y + 1}));
  EXPECT_EQ(w->NRECTNUM, 2);
  w->MOUSEDRAG(drag(Point{top.x + 1, 200}));  // far below the element: held at 22 high
  w->MOUSEBUTTONUP(press(Point{top.x + 1, 200}));
  EXPECT_EQ(w->OEDIT[1]->SIZE(), (Dimension{50, 22}));
  const Point right = w->ORECTR->ORIGIN();
  w->MOUSEBUTTONDOWN(press(Point{right.x + 1, right.y + 1}));
  EXPECT_EQ(w->NRECTNUM, 3);
  w->MOUSEDRAG(drag(Point{970, right.y}));  // held 24 inside the right edge
  w->MOUSEBUTTONUP(press(Point{970, right.y}));
  EXPECT_EQ(w->OEDIT[1]->BOUNDINGBOX().right(), 971 - 24 - 2);
  EXPECT_EQ(w->ALAYOUT[1].substr(51), "  100  300  845   22C");
}

TEST_F(AuctionMouse, AMovedPictureKeepsItsSlotUntilTheSave) {
  AUCTION* w = openAuction();
  ASSERT_NE(w, nullptr);
  w->OADPOINT = Point{100, 300};
  w->ADDIMAGE();
  const std::string spec = w->ALAYOUT[21];
  select(*w, Point{110, 310});
  w->MOUSEBUTTONDOWN(press(Point{110, 310}));
  w->MOUSEDRAG(drag(Point{210, 410}));
  w->MOUSEBUTTONUP(press(Point{210, 410}));
  EXPECT_EQ(w->OOLEO[1]->ORIGIN(), (Point{200, 400}));
  EXPECT_EQ(w->ALAYOUT[21], spec);
}

TEST_F(AuctionMouse, ADuplicateIsPlacedWhereItsFrameIsReleased) {
  AUCTION* w = card();
  ASSERT_NE(w, nullptr);
  w->OEDIT[1]->CAPTION("Lot 12");
  select(*w, Point{110, 310});
  w->SELECTCOPY();
  ASSERT_TRUE(w->ORECT);
  EXPECT_FALSE(w->ORECTT);
  EXPECT_FALSE(w->ORECTR);
  w->MOUSEBUTTONDOWN(press(Point{110, 310}));
  EXPECT_EQ(w->NRECTNUM, 1);
  w->MOUSEDRAG(drag(Point{310, 510}));
  EXPECT_FALSE(w->ORECTT);  // the pending frame moves without handles
  w->MOUSEBUTTONUP(press(Point{310, 510}));
  ASSERT_TRUE(w->OEDIT[2]);
  EXPECT_EQ(w->OSELEDIT, w->OEDIT[2]);
  EXPECT_EQ(w->OEDIT[2]->ORIGIN(), (Point{300, 500}));
  EXPECT_EQ(w->OEDIT[2]->CAPTION(), "");  // the copy starts empty
  EXPECT_EQ(w->ALAYOUT[2].substr(0, 51), w->ALAYOUT[1].substr(0, 51));
  EXPECT_EQ(w->ALAYOUT[2].substr(51), "  300  500   50   50C");
  EXPECT_EQ(w->OEDIT[1]->ORIGIN(), (Point{100, 300}));  // the source stays
  EXPECT_TRUE(w->ORECTT && w->ORECTR);
}

TEST_F(AuctionMouse, RightPressOffersThePopupOfModeAndTarget) {
  AUCTION* w = card();
  ASSERT_NE(w, nullptr);
  // White space: the canvas popup; everything can still be added, the stub reversed.
  w->MOUSEBUTTONDOWN(press(Point{700, 700}, kButtonRight));
  EXPECT_EQ(w->OADPOINT, (Point{700, 700}));
  auto items = lastPopup();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.front().first, 3738);
  for (const auto& [id, enabled] : items) EXPECT_TRUE(enabled) << id;

  // Both number fields and all ten descriptions in place: their items are disabled.
  w->ADDNUMBERFIELD();
  for (int i = 0; i < 10; ++i) w->ADDDESC();
  w->MOUSEBUTTONDOWN(press(Point{700, 900}, kButtonRight));
  for (const auto& [id, enabled] : lastPopup()) {
    const bool full = (id >= 3741 && id <= 3743) || (id >= 3745 && id <= 3747);
    EXPECT_EQ(enabled, !full) << id;
  }

  // Inside the frame of the selected number field: its popup. On another element: nothing.
  select(*w, Point{410, 310});
  const size_t shown = seam::popups().size();
  w->MOUSEBUTTONDOWN(press(Point{410, 310}, kButtonRight));
  ASSERT_EQ(seam::popups().size(), shown + 1);
  EXPECT_EQ(lastPopup().front().first, 2023);
  w->MOUSEBUTTONDOWN(press(Point{110, 310}, kButtonRight));
  EXPECT_EQ(seam::popups().size(), shown + 1);

  // A text block's popup: duplicating is offered while a text slot is free.
  select(*w, Point{110, 310});
  w->MOUSEBUTTONDOWN(press(Point{110, 310}, kButtonRight));
  EXPECT_EQ(lastPopup(), (std::vector<std::pair<int, bool>>{{22639, true}, {22640, true}}));

  // Preview mode: print or save.
  w->FORMVIEW();
  w->MOUSEBUTTONDOWN(press(Point{700, 700}, kButtonRight));
  EXPECT_EQ(lastPopup(), (std::vector<std::pair<int, bool>>{{29935, true}, {29936, true}}));
}

TEST_F(AuctionMouse, PicturePopupOffersTheLayersOnlyBesideABackground) {
  AUCTION* w = openAuction();
  ASSERT_NE(w, nullptr);
  w->OADPOINT = Point{100, 300};
  w->ADDIMAGE();
  select(*w, Point{110, 310});
  w->MOUSEBUTTONDOWN(press(Point{110, 310}, kButtonRight));
  EXPECT_EQ(w->OSELIMAGE, w->OOLEO[1]);
  EXPECT_EQ(lastPopup(), (std::vector<std::pair<int, bool>>{{25728, true}, {25729, true}}));

  w->ALAYOUT[22] = std::string(51, ' ') + "00040000400089101381B";  // a background elsewhere
  w->MOUSEBUTTONDOWN(press(Point{110, 310}, kButtonRight));
  ASSERT_EQ(seam::popups().back().items.size(), 4u);
  EXPECT_TRUE(seam::popups().back().items[2].checked);  // on top of the background
  EXPECT_FALSE(seam::popups().back().items[3].checked);
  seam::choosePopupItem(25731);
  w->MOUSEBUTTONDOWN(press(Point{110, 310}, kButtonRight));
  EXPECT_EQ(w->ALAYOUT[21].substr(71), "U");
}

// The Menu key (or Shift+F10) is a right press on the selection, or at the pointer when it is
// over the canvas, else in the middle of the shown canvas, in every mode.
TEST_F(AuctionMouse, KeyboardMenuRequestIsARightPressOnTheSelectionOrAtThePointer) {
  AUCTION* w = card();
  ASSERT_NE(w, nullptr);
  w->OADPOINT = Point{600, 300};
  w->ADDIMAGE();
  using Items = std::vector<std::pair<int, bool>>;
  const auto menuKey = [w](std::optional<Point> pointer, int chooseId = 0) -> std::optional<Items> {
    if (chooseId) seam::choosePopupItem(chooseId);
    const std::size_t shown = seam::popups().size();
    designertest::keyboardMenuRequest(*w, pointer);
    if (seam::popups().size() == shown) return std::nullopt;
    EXPECT_EQ(seam::popups().size(), shown + 1);
    return lastPopup();
  };
  const auto first = [](const std::optional<Items>& items) { return items ? items->front().first : 0; };

  // Select mode: the white-space popup with the states of a right press.
  std::optional<Items> items = menuKey(std::nullopt);
  ASSERT_EQ(first(items), 3738);
  EXPECT_EQ(*items, (Items{{3738, true}, {3739, true}, {3740, true}, {3741, true}, {3742, true}, {3743, true},
                           {3744, true}, {3745, true}, {3746, true}, {3747, true}, {3748, true}}));
  // At the pointer: an element added from it is added at the pointer.
  const Point shown{500, w->NTOPY - 150};  // the card's top is in view
  menuKey(shown, 3739);
  EXPECT_TRUE(w->OEDIT[2]);
  EXPECT_EQ(w->OADPOINT, shown);

  // After the picture's popup, the request on a selected text block is the text block's popup,
  // and its delete takes the text block, not the picture.
  select(*w, Point{610, 310});
  w->MOUSEBUTTONDOWN(press(Point{610, 310}, kButtonRight));
  ASSERT_EQ(lastPopup().front().first, 25728);
  select(*w, Point{110, 310});
  EXPECT_EQ(menuKey(std::nullopt, 22639), (Items{{22639, true}, {22640, true}}));
  EXPECT_FALSE(w->OEDIT[1]);
  EXPECT_TRUE(w->OOLEO[1]);

  // Text mode: nothing; preview mode: print or save.
  w->EDITFORM();
  EXPECT_EQ(menuKey(std::nullopt), std::nullopt);
  w->FORMVIEW();
  EXPECT_EQ(menuKey(std::nullopt), (Items{{29935, true}, {29936, true}}));
  EXPECT_EQ(menuKey(shown), (Items{{29935, true}, {29936, true}}));

  // Background mode: no white-space popup, not the one the mode switch attached.
  seam::answerBox(BOXREPLYYES);
  ASSERT_TRUE(w->EDITBACK());
  EXPECT_EQ(menuKey(std::nullopt), std::nullopt);
  EXPECT_EQ(menuKey(shown), std::nullopt);
}
