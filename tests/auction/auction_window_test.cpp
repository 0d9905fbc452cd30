// The auction designer's life: opening through "Select an auction template", fitting the window
// to the card, loading a stored composition, the stub line, closing and reopening.
#include <gtest/gtest.h>

#include "auction_fixture.h"
#include "platform/gui/menu.h"
#include "platform/gui/message_box.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/test_seam.h"
#include "platform/gui/toolbar.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_ops.h"
#include "platform/runtime/strings.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;
namespace seam = platform::gui::test;

namespace {

using AuctionWindow = auctiontest::AuctionTest;

constexpr int kSelectionItems[] = {22235, 22236, 22237, 22238, 22239, 22240, 22243};

}  // namespace

TEST_F(AuctionWindow, NewCardOpensInSelectModeOnTheAuctionFormat) {
  std::string caption, offered;
  AUCTION* w = openAuction([&](DIALOGWINDOW& d) {
    caption = d.CAPTION();
    auto* list = d.control<LISTBOX>(108);
    offered = list->CURRENTITEMNO() > 0 ? platform::Trim(list->CURRENTITEM()) : "";
    d.clickButton(107);
  });
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(caption, "Select an auction template");
  EXPECT_EQ(offered, "Silent Auction");  // "Default" is not there; the first layout is offered
  EXPECT_EQ(AUCTIONFORMATID(), "AU01");
  EXPECT_EQ(AUCTIONLAYOUTNAME(), "");
  EXPECT_EQ(w->CAPTION(), "Auction sheet Auction cards, 2 up, 5.5 x 8.5 in  -  ");
  EXPECT_TRUE(w->LEDLAY);
  EXPECT_FALSE(w->LTEDIT);
  EXPECT_EQ(w->CSTUB, "L");
  EXPECT_EQ(w->ALAYOUT.size(), 41);
  EXPECT_EQ(platform::Trim(platform::asString(w->APRINTS[31])), "Auction cards, 2 up, 5.5 x 8.5 in");
  EXPECT_TRUE(w->OIMENU);
  EXPECT_TRUE(shell->TOOLBAR()->ISVISIBLE());
  for (int id : kSelectionItems) EXPECT_FALSE(shell->MENU()->ISENABLED(id)) << id;
  EXPECT_EQ(shell->STATUSBAR()->PERMANENTTEXT(),
            "SELECT MODE - Right click \"white space\" to Add/Delete.  Double left click to Select, click again to "
            "Move/Stretch.");
}

TEST_F(AuctionWindow, CancelledSelectionLeavesNoDesignerAndTheShellAsItWas) {
  EXPECT_EQ(openAuction(clickCancel), nullptr);
  designertest::flushEvents();
  EXPECT_TRUE(designers().empty());
  EXPECT_FALSE(shell->TOOLBAR()->ISVISIBLE());
  for (int id : kSelectionItems) EXPECT_TRUE(shell->MENU()->ISENABLED(id)) << id;
}

// The canvas is the card whatever the window's frame; a shell too small for it gives the window
// scroll bars, and a bottom one adds 17 to the canvas under the card.
TEST_F(AuctionWindow, CanvasIsTheCardAndTheWindowScrollsOverIt) {
  struct Case {
    int cardWidth, areaW, areaH;
    bool bottomBar, rightBar;
    int topy;
    Dimension outer;
  } cases[] = {
      {971, 1200, 1500, false, false, 1461, {977, 1485}},
      {971, 1200, 900, false, true, 1461, {994, 900}},
      {1300, 1200, 1600, true, false, 1478, {1200, 1519}},
      {1300, 1200, 900, true, true, 1478, {1200, 900}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cardWidth << " in " << c.areaW << " x " << c.areaH);
    setCardWidth(c.cardWidth);
    shellArea(c.areaW, c.areaH);
    AUCTION* w = openAuction();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->LBSBAR, c.bottomBar);
    EXPECT_EQ(w->LRSBAR, c.rightBar);
    EXPECT_EQ(w->NENDX, c.cardWidth);
    EXPECT_EQ(w->NTOPY, c.topy);
    EXPECT_EQ(w->CANVASSIZE(), (Dimension{c.cardWidth, c.topy}));
    EXPECT_EQ(w->SIZE(), c.outer);
    EXPECT_EQ(w->hasHorizontalScrollBar(), c.bottomBar);
    EXPECT_EQ(w->hasVerticalScrollBar(), c.rightBar);
    ASSERT_TRUE(w->OLO);
    EXPECT_EQ(w->OLO->from(), (Point{c.cardWidth / 5, c.topy - 327}));
    EXPECT_EQ(w->OLO->to(), (Point{c.cardWidth / 5, c.topy}));
    w->DESTROY();
    designertest::flushEvents();
  }
}

TEST_F(AuctionWindow, StoredCompositionLoadsInPreviewModeAndControlsFollowTheBottomBar) {
  for (bool narrow : {false, true}) {
    SCOPED_TRACE(narrow ? "with a bottom scroll bar" : "without");
    setCardWidth(narrow ? 1300 : 971);
    AUCTION* w = openLayout("Silent Auction");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->CAPTION(), "Auction sheet Auction cards, 2 up, 5.5 x 8.5 in  -  Silent Auction");
    EXPECT_FALSE(w->LEDLAY);
    EXPECT_FALSE(w->LTEDIT);
    EXPECT_FALSE(w->LCHANGE);
    for (int n : {1, 2}) ASSERT_TRUE(w->OEDIT[n]) << n;
    EXPECT_FALSE(w->OEDIT[3]);
    ASSERT_TRUE(w->OTN[1]);
    EXPECT_FALSE(w->OTN[2]);
    EXPECT_FALSE(w->OTN[3]);
    ASSERT_TRUE(w->ODE[1]);
    EXPECT_EQ(w->ODE[1]->CTEXT, "Item");
    EXPECT_EQ(w->OEDIT[1]->CAPTION(), "SILENT AUCTION");
    // The slot keeps the stored position; the control stands 17 higher with a bottom scroll bar.
    EXPECT_EQ(ElementSpec(w->ALAYOUT[24]).y(), 1330);
    EXPECT_EQ(w->OTN[1]->ORIGIN(), (Point{30, narrow ? 1347 : 1330}));
    for (int slot : {3, 11, 20, 25, 26, 31}) EXPECT_TRUE(w->ALAYOUT[slot].empty()) << slot;
    EXPECT_FALSE(w->OTN[1]->ISVISIBLE());  // preview mode hides the controls
    w->DESTROY();
    designertest::flushEvents();
  }
}

// In a folder where no table can be opened for writing, the auction sheet's Selection item says
// so once and opens neither the layout selection nor a designer.
TEST_F(AuctionWindow, ReadOnlyFolderOpensNoDesigner) {
  std::vector<platform::ErrorInfo> errors;
  const platform::ErrorHook previous = platform::setErrorHook([&](const platform::ErrorInfo& e) { errors.push_back(e); });
  platform::faults::failFrom(1, EACCES);
  shell->OPENAUCTION();
  platform::faults::clear();
  platform::setErrorHook(previous);
  designertest::flushEvents();
  EXPECT_TRUE(designers().empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].text.find("cannot be opened: Permission denied"), std::string::npos) << errors[0].text;
  EXPECT_TRUE(seam::boxes().empty());
  EXPECT_FALSE(shell->TOOLBAR()->ISVISIBLE());
}

// Choosing a layout again reloads the window from the card: with a bottom scroll bar the canvas,
// the stub line, the window and the stored element's control stand where the first load put them.
TEST_F(AuctionWindow, ReloadingALayoutKeepsTheCanvas) {
  setCardWidth(1300);
  shellArea(1200, 900);
  AUCTION* w = openLayout("Silent Auction");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->LBSBAR);
  const int topy = w->NTOPY;
  const Dimension outer = w->SIZE();
  EXPECT_EQ(topy, 1478);
  for (int reload = 1; reload <= 3; ++reload) {
    SCOPED_TRACE(reload);
    platform::gui::test::driveDialog([](DIALOGWINDOW& d) {
      auto* list = d.control<LISTBOX>(108);
      list->CURRENTITEMNO(list->FINDITEM("Silent Auction", false));
      d.clickButton(100);
    }, "DlgSelectLayout");
    ASSERT_TRUE(w->CALLMETHOD("SELECTLAYOUT"));
    EXPECT_EQ(w->NTOPY, topy);
    EXPECT_EQ(w->NENDX, 1300);
    EXPECT_EQ(w->CANVASSIZE(), (Dimension{1300, topy}));
    EXPECT_EQ(w->SIZE(), outer);
    ASSERT_TRUE(w->OLO);
    EXPECT_EQ(w->OLO->from(), (Point{260, topy - 327}));
    ASSERT_TRUE(w->OTN[1]);
    EXPECT_EQ(w->OTN[1]->ORIGIN(), (Point{30, 1347}));
  }
}

TEST_F(AuctionWindow, ReversingTheStubMovesTheLineAndMarksTheChange) {
  AUCTION* w = openAuction();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->LCHANGE);
  w->CALLMETHOD("REVERSESTUB");
  EXPECT_EQ(w->CSTUB, "R");
  EXPECT_EQ(w->OLO->from().x, 776);
  EXPECT_TRUE(w->LCHANGE);
  w->REVERSESTUB();
  EXPECT_EQ(w->CSTUB, "L");
  EXPECT_EQ(w->OLO->from().x, 194);
}

// Closing asks about unsaved changes; Cancel keeps the designer, No closes it, and every close
// outside quitting opens a fresh designer with the layout selection at once.
TEST_F(AuctionWindow, ClosingAsksToSaveAndReopensADesigner) {
  AUCTION* w = openAuction();
  ASSERT_NE(w, nullptr);
  w->LCHANGE = true;
  seam::answerBox(BOXREPLYCANCEL);
  w->ENDWINDOW();
  EXPECT_FALSE(w->isDestroyed());
  ASSERT_EQ(seam::boxes().size(), 1u);
  EXPECT_EQ(seam::boxes()[0].title, "Changes have been made.");

  seam::answerBox(BOXREPLYNO);
  seam::driveDialog(clickCancel, "DlgSelectLayout");  // the new designer's selection, cancelled
  w->ENDWINDOW();
  designertest::flushEvents();
  EXPECT_TRUE(designers().empty());
  EXPECT_EQ(seam::dialogs().size(), 2u);
  EXPECT_FALSE(shell->TOOLBAR()->ISVISIBLE());
  for (int id : kSelectionItems) EXPECT_TRUE(shell->MENU()->ISENABLED(id)) << id;

  // Quitting closes without opening another.
  AUCTION* again = openAuction();
  ASSERT_NE(again, nullptr);
  shell->LQUITING = true;
  again->ENDWINDOW();
  designertest::flushEvents();
  EXPECT_TRUE(designers().empty());
}

TEST_F(AuctionWindow, NoCloseWhileAPrintRunIsActive) {
  AUCTION* w = openAuction();
  ASSERT_NE(w, nullptr);
  QObject job;
  w->OPRNTR = &job;
  w->LCHANGE = true;
  const int beeps = beepCount();
  w->ENDWINDOW();
  EXPECT_FALSE(w->isDestroyed());
  EXPECT_GT(beepCount(), beeps);
  EXPECT_TRUE(seam::boxes().empty());  // nothing is asked
  w->OPRNTR = nullptr;
}
