/*
 * Opens a new designer on format T3012 before each test and drives it by calling its mouse
 * handlers directly with built events, without the window system. Popups are recorded by the test
 * seam, and a choice queued before a right press answers the next one.
 */
#include "editing_fixture.h"

#include "platform/gui/status_bar.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;
namespace seam = platform::gui::test;

namespace designertest {

void EditingTest::SetUp() {
  DesignerTest::SetUp();
  w = open("T3012");
  ASSERT_NE(w, nullptr);
  // Each test starts in layout mode with nothing changed yet.
  ASSERT_TRUE(w->LEDLAY);
  ASSERT_FALSE(w->LCHANGE);
}

MouseEvent EditingTest::mouse(Point p, int button, int held) {
  MouseEvent e;
  e.position = p;
  e.button = button;
  e.buttons = held;
  return e;
}

void EditingTest::rightPress(Point p, int chooseId) {
  // Queued before the press because the popup is raised while the button events are handled.
  if (chooseId) seam::choosePopupItem(chooseId);
  w->MOUSEBUTTONDOWN(mouse(p, kButtonRight, kButtonRight));
  w->MOUSEBUTTONUP(mouse(p, kButtonRight, 0));
}

void EditingTest::doubleClick(Point p) {
  w->MOUSEBUTTONDOWN(mouse(p, kButtonLeft, kButtonLeft));
  w->MOUSEBUTTONUP(mouse(p, kButtonLeft, 0));
  // The double-click follows a full press and release, and has its own release.
  w->MOUSEBUTTONDOUBLECLICK(mouse(p, kButtonLeft, kButtonLeft));
  w->MOUSEBUTTONUP(mouse(p, kButtonLeft, 0));
}

void EditingTest::drag(Point from, std::initializer_list<Point> to) {
  w->MOUSEBUTTONDOWN(mouse(from, kButtonLeft, kButtonLeft));
  Point last = from;
  for (Point p : to) {
    w->MOUSEDRAG(mouse(p, 0, kButtonLeft));
    last = p;
  }
  w->MOUSEBUTTONUP(mouse(last, kButtonLeft, 0));
}

const seam::PopupItem* EditingTest::popupItem(int id) const {
  // Only the most recently recorded popup is searched; with none recorded the result is null.
  if (seam::popups().empty()) return nullptr;
  for (const auto& item : seam::popups().back().items)
    if (item.id == id) return &item;
  return nullptr;
}

std::string EditingTest::statusText() const { return shell->STATUSBAR()->CONTROLTEXT(); }

}  // namespace designertest
