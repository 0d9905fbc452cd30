// A ticket designer on a new 3-up layout in select mode, with helpers that act as the mouse.
#pragma once

#include "designer/window/tickets.h"
#include "designer_fixture.h"
#include "platform/gui/events.h"
#include "platform/gui/test_seam.h"

namespace designertest {

class EditingTest : public DesignerTest {
 protected:
  void SetUp() override;

  // An event at a point: the button that changed (0 for a move) and the buttons held.
  static platform::gui::MouseEvent mouse(platform::gui::Point p, int button, int held);
  // A right press at a point that chooses a popup item (0: the popup is only recorded).
  void rightPress(platform::gui::Point p, int chooseId = 0);
  // A left press and release followed by a double-click at a point.
  void doubleClick(platform::gui::Point p);
  // A left press at a point, drag steps to the points, and the release at the last one.
  void drag(platform::gui::Point from, std::initializer_list<platform::gui::Point> to);
  // Adds an element from the white-space popup at a point.
  void add(int itemId, platform::gui::Point at) { rightPress(at, itemId); }
  // The items of the last recorded popup by id: enabled, checked, present.
  const platform::gui::test::PopupItem* popupItem(int id) const;
  std::string statusText() const;

  TICKETS* w = nullptr;
};

}  // namespace designertest
