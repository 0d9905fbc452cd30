/*
 * Helpers for the auction designer tests. SetUp runs the base designer setup, clears the stored
 * auction format ID and layout name, and registers the auction designer. A designer is opened by
 * queuing an answer for the "DlgSelectLayout" dialog and then calling OPEN on the shell. Further
 * helpers record a designer's painting and build mouse events.
 */
#include "auction_fixture.h"

#include "platform/gui/test_seam.h"
#include "platform/runtime/strings.h"
#include "shell/standardshellwindow.h"
#include "tables/formats_seating/format_records.h"
#include "tables/formats_seating/formats.h"

using namespace platform::gui;

namespace auctiontest {

void AuctionTest::SetUp() {
  designertest::DesignerTest::SetUp();
  AUCTIONFORMATID().clear();
  AUCTIONLAYOUTNAME().clear();
  REGISTERAUCTION();
}

AUCTION* AuctionTest::openAuction(std::function<void(DIALOGWINDOW&)> select) {
  // The answer is queued before OPEN so that the layout selection dialog OPEN shows gets answered
  // by select.
  platform::gui::test::driveDialog(std::move(select), "DlgSelectLayout");
  return AUCTION::OPEN(*shell);
}

AUCTION* AuctionTest::openLayout(const std::string& name) {
  return openAuction([name](DIALOGWINDOW& d) {
    auto* list = d.control<LISTBOX>(108);
    const int item = list->FINDITEM(name, false);
    // FINDITEM must give an item above zero, or the test fails and reports the name.
    ASSERT_GT(item, 0) << name;
    list->CURRENTITEMNO(item);
    d.clickButton(100);
  });
}

std::vector<AUCTION*> AuctionTest::designers() const {
  std::vector<AUCTION*> out;
  for (Window* w : shell->children())
    if (auto* a = dynamic_cast<AUCTION*>(w); a && !a->isDestroyed()) out.push_back(a);
  return out;
}

void AuctionTest::setCardWidth(int width) {
  FORMATS formats;
  ASSERT_TRUE(LOCATEFORMAT(formats, "AU01"));
  formats.FIELDPUT("SWID", platform::Value(static_cast<double>(width)));
  ASSERT_TRUE(formats.CLOSE());
}

std::vector<platform::gdi::Recorded> AuctionTest::paint(AUCTION& w) {
  platform::gdi::RecordingSurface surface;
  w.paintOn(surface);
  return surface.records();
}

std::vector<std::string> AuctionTest::texts(const std::vector<platform::gdi::Recorded>& records) {
  std::vector<std::string> out;
  for (const auto& r : records)
    if (r.kind == platform::gdi::Recorded::Kind::Text) out.push_back(r.text.toStdString());
  return out;
}

MouseEvent AuctionTest::press(Point p, int button) {
  MouseEvent e;
  e.position = p;
  e.button = button;
  // Sets both button and buttons, so the event reads as this button pressed and held.
  e.buttons = button;
  return e;
}

MouseEvent AuctionTest::drag(Point p) {
  MouseEvent e;
  e.position = p;
  e.buttons = kButtonLeft;
  return e;
}

void AuctionTest::select(AUCTION& w, Point p) {
  // Down, up, then double click, all at one point.
  w.MOUSEBUTTONDOWN(press(p));
  w.MOUSEBUTTONUP(press(p));
  w.MOUSEBUTTONDOUBLECLICK(press(p));
}

}  // namespace auctiontest
