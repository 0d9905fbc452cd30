// Auction designer tests: a shown shell in a temporary default folder with the shipped formats
// and compositions (the designer tests' fixture), and auction designers opened in it through the
// layout selection.
#pragma once

#include <string>
#include <vector>

#include "auction/designer/auction.h"
#include "designer/designer_fixture.h"
#include "platform/gdi/recording_surface.h"

namespace auctiontest {

class AuctionTest : public designertest::DesignerTest {
 protected:
  void SetUp() override;

  // Opens an auction designer through "Select an auction template", which the driver answers
  // (New by default).
  AUCTION* openAuction(std::function<void(platform::gui::DIALOGWINDOW&)> select = clickNew);
  // Opens the stored composition of that name.
  AUCTION* openLayout(const std::string& name);
  std::vector<AUCTION*> designers() const;
  // Gives the auction format a canvas of that width (SWID), so that a shell of the usual size is
  // too narrow for it.
  static void setCardWidth(int width);

  // Everything the designer paints, recorded.
  static std::vector<platform::gdi::Recorded> paint(AUCTION& w);
  // Texts of a recording, in drawing order.
  static std::vector<std::string> texts(const std::vector<platform::gdi::Recorded>& records);

  // Mouse events at a canvas point.
  static platform::gui::MouseEvent press(platform::gui::Point p, int button = platform::gui::kButtonLeft);
  static platform::gui::MouseEvent drag(platform::gui::Point p);
  // A double click on the element: the press that records the point, then the double click.
  static void select(AUCTION& w, platform::gui::Point p);
};

}  // namespace auctiontest
