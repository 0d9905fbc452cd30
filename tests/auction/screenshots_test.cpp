// Pictures of the auction designer for a person to look at: each mode on the shipped sample and
// on a card with one element of every kind, and the print dialog, written as PNG files to
// $ADMITRON_SHOTS. Not run by default:
//   xvfb-run -a ./test_auction --gtest_also_run_disabled_tests --gtest_filter='AuctionScreens.*'
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>

#include "auction_fixture.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_seam.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;

namespace {

using designertest::shoot;

class AuctionScreens : public auctiontest::AuctionTest {
 protected:
  void modes(AUCTION* w, const std::string& tag) {
    ASSERT_NE(w, nullptr);
    designertest::shootModes(shell->widget(), *w, tag, [w] {
      if (w->OTN[1]) select(*w, Point{w->OTN[1]->ORIGIN().x + 5, w->OTN[1]->ORIGIN().y + 5});
    });
  }
};

}  // namespace

TEST_F(AuctionScreens, DISABLED_Modes) {
  shellArea(1200, 900);
  modes(openLayout("Silent Auction"), "auction_sample");

  AUCTION* w = openAuction();
  ASSERT_NE(w, nullptr);
  w->OADPOINT = Point{250, 1300};
  w->ADDTEXTFIELD();
  w->OEDIT[1]->CAPTION("Lot");
  w->OADPOINT = Point{350, 1250};
  w->ADDNUMBERFIELD();
  w->OADPOINT = Point{550, 1250};
  w->ADDNUMBERFIELD90();
  w->OADPOINT = Point{700, 1200};
  w->ADDDESC270();
  w->OADPOINT = Point{60, 1180};
  w->ADDIMAGE();
  w->ALAYOUT[21].replace(0, 9, "stage.bmp");
  platform::gui::test::answerBox(BOXREPLYYES);
  w->EDITBACK();
  w->ALAYOUT[22].replace(0, 9, "paper.bmp");
  w->REVERSESTUB();
  modes(w, "auction_every_kind");
}
