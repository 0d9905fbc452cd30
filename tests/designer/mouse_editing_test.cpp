// Selecting, moving and stretching elements with the mouse, and the popups each press opens.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include "designer/window/tickets.h"
#include "editing_fixture.h"
#include "platform/gui/menu.h"
#include "platform/gui/message_box.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/toolbar.h"
#include "resources/cursors.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;
namespace seam = platform::gui::test;
using designertest::EditingTest;

namespace {

class MouseEditing : public EditingTest {
 protected:
  void addAt(const char* method, Point at) {
    w->OADPOINT = at;
    w->CALLMETHOD(method);
  }
  BoundingBox frame() const { return w->ORECT ? w->ORECT->BOUNDINGBOX() : BoundingBox{}; }
  Qt::CursorShape cursor() const { return w->canvas()->cursor().shape(); }
};

}  // namespace

// The double-click takes the first element in a fixed order of kinds, whichever lies on top.
TEST_F(MouseEditing, DoubleClickSelectsByKindOrder) {
  addAt("ADDTEXTFIELD", {100, 100});
  addAt("ADDNUMBERFIELD", {100, 100});  // a number field over a text block
  addAt("ADDDESC", {250, 100});
  addAt("ADDTEXTFIELD", {250, 100});    // a text block over a description
  for (int i = 0; i < 3; ++i) addAt("ADDIMAGE", {400 + 10 * i, 100});
  w->LCHANGE = false;
  struct Case {
    Point at;
    Control* expected;
  } cases[] = {
      {{120, 120}, w->OTN[1]},
      {{270, 120}, w->ODE[1]},
      {{425, 120}, w->OOLEO[3]},  // pictures 3, 2, 1
      {{415, 120}, w->OOLEO[2]},
      {{405, 120}, w->OOLEO[1]},
  };
  for (const Case& c : cases) {
    doubleClick(c.at);
    EXPECT_EQ(w->OSELEDIT, c.expected) << c.at.x;
    const BoundingBox box = c.expected->BOUNDINGBOX();
    EXPECT_EQ(frame(), (BoundingBox{{box.origin.x - 2, box.origin.y - 2}, {54, 54}}));
    ASSERT_TRUE(w->ORECTT && w->ORECTR);
    EXPECT_EQ(w->ORECTT->BOUNDINGBOX(), (BoundingBox{{box.origin.x + 25, box.origin.y + 50}, {4, 4}}));
    EXPECT_EQ(w->ORECTR->BOUNDINGBOX(), (BoundingBox{{box.origin.x + 50, box.origin.y + 25}, {4, 4}}));
  }
  EXPECT_FALSE(w->LCHANGE);  // selecting changes nothing

  // A background picture is hidden in select mode: the element under it is selected. In
  // background mode only the background can be selected.
  w->OSELIMAGE = w->OOLEO[3];
  w->DELETEIMAGE();
  seam::answerBox(BOXREPLYYES);  // add a background
  ASSERT_TRUE(w->EDITBACK());
  ASSERT_TRUE(w->OOLEO[3]);
  w->EDITLAYOUT();
  doubleClick({600, 300});
  EXPECT_FALSE(w->ORECT);
  doubleClick({120, 120});
  EXPECT_EQ(w->OSELEDIT, w->OTN[1]);
  ASSERT_TRUE(w->EDITBACK());
  doubleClick({120, 120});
  EXPECT_EQ(w->OSELEDIT, w->OOLEO[3]);
  doubleClick({20, 20});
  EXPECT_FALSE(w->ORECT);
}

TEST_F(MouseEditing, DoubleClickKeepsOrDropsTheSelection) {
  addAt("ADDNUMBERFIELD", {45, 120});
  doubleClick({60, 130});
  ASSERT_EQ(w->OSELEDIT, w->OTN[1]);
  EXPECT_EQ(statusText(), "Position:   45,120  Size:   50,50");

  // A right double-click, or one in text or preview mode, changes nothing.
  w->MOUSEBUTTONDOUBLECLICK(mouse({500, 300}, kButtonRight, kButtonRight));
  EXPECT_TRUE(w->ORECT);
  // On empty canvas: the frame and its position on the status bar go, the selected control
  // stays.
  doubleClick({500, 300});
  EXPECT_FALSE(w->ORECT);
  EXPECT_FALSE(w->ORECTT);
  EXPECT_EQ(w->OSELEDIT, w->OTN[1]);
  EXPECT_EQ(statusText(), "");
  w->EDITFORM();
  doubleClick({60, 130});
  EXPECT_FALSE(w->ORECT);
}

TEST_F(MouseEditing, ClosingTheDesignerClearsThePositionText) {
  addAt("ADDNUMBERFIELD", {45, 120});
  doubleClick({60, 130});
  ASSERT_EQ(statusText(), "Position:   45,120  Size:   50,50");
  w->LCHANGE = false;
  shell->LQUITING = true;  // no new designer opens after this one
  w->CLOSE();
  w = nullptr;
  designertest::flushEvents();
  EXPECT_EQ(statusText(), "");
}

TEST_F(MouseEditing, PressStartsAStretchAMoveOrDropsTheSelection) {
  addAt("ADDNUMBERFIELD", {100, 100});
  doubleClick({120, 120});  // frame (98, 98) 54 x 54; handles (125, 150) and (150, 125)
  struct Case {
    Point at;
    int kind;
    Point dragOrigin;
  } cases[] = {
      {{126, 151}, 2, {125, 150}},  // top handle where it overlaps the frame's edge
      {{127, 153}, 2, {125, 150}},  // top handle outside the frame
      {{151, 126}, 3, {150, 125}},  // right handle
      {{99, 99}, 1, {98, 98}},      // the frame's margin
      {{120, 120}, 1, {98, 98}},    // on the element
  };
  for (const Case& c : cases) {
    w->MOUSEBUTTONDOWN(mouse(c.at, kButtonLeft, kButtonLeft));
    EXPECT_EQ(w->NRECTNUM, c.kind) << c.at.x << "," << c.at.y;
    EXPECT_EQ(w->ODRAGORI, c.dragOrigin);
    EXPECT_EQ(w->ORECTSIZ, (Dimension{54, 54}));
    if (c.kind == 1) EXPECT_EQ(w->POINTER(), POINTERFOURARROW);
    EXPECT_EQ(w->OADPOINT, (Point{0, w->NTOPY - 100}));
    w->MOUSEBUTTONUP(mouse(c.at, kButtonRight, 0));  // another button's release applies nothing
    EXPECT_EQ(w->NRECTNUM, 0);
    EXPECT_EQ(w->POINTER(), POINTERSTANDARD);
  }
  EXPECT_EQ(w->OTN[1]->BOUNDINGBOX().origin, (Point{100, 100}));

  // Outside: the selection goes, and its position on the status bar with it.
  ASSERT_NE(statusText(), "");
  w->MOUSEBUTTONDOWN(mouse({300, 300}, kButtonLeft, kButtonLeft));
  EXPECT_FALSE(w->ORECT);
  EXPECT_EQ(w->NRECTNUM, 0);
  EXPECT_EQ(statusText(), "");
  // Only a right press in select mode moves the insertion point.
  rightPress({300, 300});
  EXPECT_EQ(w->OADPOINT, (Point{300, 300}));
  w->FORMVIEW();
  rightPress({300, 300});
  EXPECT_EQ(w->OADPOINT, (Point{0, w->NTOPY - 100}));
}

TEST_F(MouseEditing, DragAndReleaseMoveAndStretchTheElement) {
  addAt("ADDNUMBERFIELD", {100, 100});
  addAt("ADDIMAGE", {300, 100});
  doubleClick({120, 120});
  w->LCHANGE = false;

  // Pressed and released without moving: the slot is rewritten blank-padded, the flag kept.
  drag({120, 120}, {});
  EXPECT_EQ(w->ALAYOUT[24].substr(51), "  100  100   50   50CCA");
  EXPECT_FALSE(w->LCHANGE);

  // A move: the frame follows within the limits, the release moves the control and the slot.
  drag({120, 120}, {{150, 130}, {-200, 160}});
  EXPECT_EQ(frame().origin, (Point{20, 138}));
  EXPECT_EQ(w->OTN[1]->BOUNDINGBOX().origin, (Point{22, 140}));
  EXPECT_EQ(w->ALAYOUT[24].substr(51), "   22  140   50   50CCA");
  EXPECT_TRUE(w->LCHANGE);
  EXPECT_EQ(statusText(), "Position:   22,140  Size:   50,50");

  // Stretching by the top handle as far as it goes: the frame's top stops at NTOPY - 24.
  const Point top = w->ORECTT->BOUNDINGBOX().origin;
  drag({top.x + 1, top.y + 1}, {{top.x + 1, 2000}});
  EXPECT_EQ(frame().top(), w->NTOPY - 24);
  EXPECT_EQ(w->OTN[1]->BOUNDINGBOX(), (BoundingBox{{22, 140}, {50, w->NTOPY - 24 - 138 - 4}}));
  // ... and down to the element's bottom: 26 high, the element 22.
  const Point top2 = w->ORECTT->BOUNDINGBOX().origin;
  drag({top2.x + 1, top2.y + 1}, {{top2.x + 1, 60}});
  EXPECT_EQ(w->OTN[1]->BOUNDINGBOX().size, (Dimension{50, 22}));
  EXPECT_EQ(w->ALAYOUT[24].substr(51), "   22  140   50   22CCA");
  // By the right handle: wider.
  const Point right = w->ORECTR->BOUNDINGBOX().origin;
  drag({right.x + 1, right.y + 1}, {{right.x + 41, right.y + 1}});
  EXPECT_EQ(w->OTN[1]->BOUNDINGBOX().size, (Dimension{90, 22}));

  // A picture moves on the canvas; its slot keeps the old geometry until the save.
  const std::string pictureSlot = w->ALAYOUT[21];
  doubleClick({320, 120});
  ASSERT_EQ(w->OSELEDIT, w->OOLEO[1]);
  drag({320, 120}, {{340, 140}});
  EXPECT_EQ(w->OOLEO[1]->BOUNDINGBOX().origin, (Point{320, 120}));
  EXPECT_EQ(w->ALAYOUT[21], pictureSlot);

  // A press of another button during a drag ends it: the release changes nothing.
  const Point before = w->OOLEO[1]->BOUNDINGBOX().origin;
  w->MOUSEBUTTONDOWN(mouse({330, 130}, kButtonLeft, kButtonLeft));
  w->MOUSEDRAG(mouse({380, 130}, 0, kButtonLeft));
  w->MOUSEBUTTONDOWN(mouse({380, 130}, kButtonRight, kButtonLeft | kButtonRight));
  w->MOUSEDRAG(mouse({400, 130}, 0, kButtonLeft));
  w->MOUSEBUTTONUP(mouse({400, 130}, kButtonLeft, 0));
  EXPECT_EQ(w->OOLEO[1]->BOUNDINGBOX().origin, before);
}

TEST_F(MouseEditing, WithABottomScrollBarTheSlotIs17Lower) {
  w->DESTROY();
  designertest::flushEvents();
  shellArea(800, 900);
  w = open("T3012");
  ASSERT_TRUE(w->LBSBAR);
  addAt("ADDTEXTFIELD", {100, 100});
  EXPECT_EQ(w->OEDIT[1]->BOUNDINGBOX().origin, (Point{100, 100}));
  EXPECT_EQ(w->ALAYOUT[1].substr(51, 10), "0010000083");
  doubleClick({110, 110});
  drag({110, 110}, {{110, 70}});  // the bottom limit is 37 for the frame, 39 for the element
  EXPECT_EQ(w->OEDIT[1]->BOUNDINGBOX().origin, (Point{100, 60}));
  EXPECT_EQ(w->ALAYOUT[1].substr(51), "  100   43   50   50C");
  drag({110, 70}, {{110, 5}});
  EXPECT_EQ(w->OEDIT[1]->BOUNDINGBOX().origin, (Point{100, 39}));
}

TEST_F(MouseEditing, PopupsByTargetAndMode) {
  addAt("ADDNUMBERFIELD", {100, 100});
  addAt("ADDDESC", {200, 100});
  addAt("ADDTEXTFIELD", {300, 100});
  addAt("ADDIMAGE", {400, 100});
  auto popupAfterSelecting = [this](Point p) {
    doubleClick(p);
    const std::size_t shown = seam::popups().size();
    rightPress(p);
    return seam::popups().size() > shown;
  };
  ASSERT_TRUE(popupAfterSelecting({120, 120}));
  EXPECT_NE(popupItem(2025), nullptr);  // number field: NMENU with Arabic/Roman
  EXPECT_NE(popupItem(2023), nullptr);
  ASSERT_TRUE(popupAfterSelecting({220, 120}));
  EXPECT_NE(popupItem(9128), nullptr);  // DEMENU
  ASSERT_TRUE(popupAfterSelecting({320, 120}));
  ASSERT_NE(popupItem(22640), nullptr);  // TDMENU
  EXPECT_TRUE(popupItem(22640)->enabled);
  ASSERT_TRUE(popupAfterSelecting({420, 120}));
  EXPECT_NE(popupItem(25729), nullptr);  // IDMENU
  EXPECT_EQ(w->OSELIMAGE, w->OOLEO[1]);

  // The frame's margin is white space; another element outside the frame opens nothing.
  rightPress({399, 99});
  EXPECT_NE(popupItem(25701), nullptr);  // DMENU
  const std::size_t shown = seam::popups().size();
  rightPress({120, 120});
  EXPECT_EQ(seam::popups().size(), shown);
  EXPECT_FALSE(w->CONTEXTMENU());

  // A seat field's popup lacks Arabic/Roman.
  doubleClick({120, 120});
  w->DELETENUM();
  addAt("ADDSECTION", {500, 100});
  ASSERT_TRUE(popupAfterSelecting({520, 120}));
  EXPECT_EQ(popupItem(2025), nullptr);
  EXPECT_NE(popupItem(2023), nullptr);

  // Preview mode: PMENU wherever the press; text mode: nothing while pictures are hidden.
  w->FORMVIEW();
  rightPress({220, 120});
  EXPECT_NE(popupItem(29935), nullptr);
  EXPECT_NE(popupItem(29936), nullptr);
  w->EDITFORM();
  const std::size_t before = seam::popups().size();
  rightPress({420, 120});
  EXPECT_EQ(seam::popups().size(), before);
  // Background mode never offers the white-space popup.
  seam::answerBox(BOXREPLYYES);
  ASSERT_TRUE(w->EDITBACK());
  rightPress({30, 30});
  EXPECT_EQ(seam::popups().size(), before);
}

// The Menu key (or Shift+F10) on the canvas is a right press on the selection, or at the pointer
// when it is over the canvas, else in the middle of the shown canvas: the same popup with the
// same item states as that press, acting on the same element, in every mode.
TEST_F(MouseEditing, KeyboardMenuRequestIsARightPressOnTheSelectionOrAtThePointer) {
  addAt("ADDNUMBERFIELD", {100, 100});
  addAt("ADDTEXTFIELD", {250, 100});
  addAt("ADDIMAGE", {400, 100});
  const auto menuKey = [this](std::optional<Point> pointer = std::nullopt, int chooseId = 0) {
    if (chooseId) seam::choosePopupItem(chooseId);
    const std::size_t shown = seam::popups().size();
    designertest::keyboardMenuRequest(*w, pointer);
    return seam::popups().size() - shown;
  };
  const auto has = [this](int id) { return popupItem(id) != nullptr; };
  const auto enabled = [this](int id) { return popupItem(id) && popupItem(id)->enabled; };

  // Select mode on white space: the white-space popup with the states of a right press (a
  // number field present, so the seat items are off).
  ASSERT_EQ(menuKey(), 1u);
  EXPECT_TRUE(enabled(25701));
  EXPECT_TRUE(enabled(25700));
  EXPECT_TRUE(enabled(25703));
  EXPECT_FALSE(enabled(25712));
  EXPECT_FALSE(enabled(25720));
  // At the pointer: an element added from it goes where the pointer is.
  ASSERT_EQ(menuKey(Point{500, 200}, 25707), 1u);
  ASSERT_TRUE(w->ODE[1]);
  EXPECT_EQ(w->ODE[1]->BOUNDINGBOX().origin, (Point{500, 200}));
  // The pointer on an element with nothing selected: nothing, as for a right press there.
  EXPECT_EQ(menuKey(Point{260, 110}), 0u);

  // After a picture's popup, the request on a selected text block is the text block's popup,
  // and its delete takes the text block.
  doubleClick({410, 110});
  rightPress({410, 110});
  ASSERT_TRUE(has(25729));
  doubleClick({260, 110});
  ASSERT_EQ(menuKey(std::nullopt, 22639), 1u);
  EXPECT_TRUE(has(22639));
  EXPECT_FALSE(has(25729));
  EXPECT_FALSE(w->OEDIT[1]);
  EXPECT_TRUE(w->OOLEO[1]);
  // A selected number field, wherever the pointer.
  doubleClick({110, 110});
  ASSERT_EQ(menuKey(Point{600, 300}), 1u);
  EXPECT_TRUE(has(2025));

  // With the pointer away, a text block added from the popup lies where the request pointed;
  // the next request looks beside it for free canvas and opens the white-space popup again.
  w->EDITLAYOUT();
  ASSERT_EQ(menuKey(std::nullopt, 25701), 1u);
  ASSERT_TRUE(w->OEDIT[1]);
  ASSERT_EQ(menuKey(), 1u);
  EXPECT_TRUE(has(25701));

  // Text mode: nothing (pictures are hidden there), not the popup attached before.
  w->EDITFORM();
  EXPECT_EQ(menuKey(), 0u);
  EXPECT_EQ(menuKey(Point{410, 110}), 0u);
  // Preview mode: the popup with Print and Save, the keyboard's way to print and save.
  w->FORMVIEW();
  ASSERT_EQ(menuKey(), 1u);
  EXPECT_TRUE(enabled(29935));
  EXPECT_TRUE(enabled(29936));

  // Background mode: no white-space popup; the selected background picture has its own.
  seam::answerBox(BOXREPLYYES);  // add a background
  ASSERT_TRUE(w->EDITBACK());
  ASSERT_TRUE(w->OOLEO[2]);
  EXPECT_EQ(menuKey(), 0u);
  EXPECT_EQ(menuKey(Point{700, 400}), 0u);
  doubleClick({110, 110});
  ASSERT_EQ(w->OSELEDIT, w->OOLEO[2]);
  ASSERT_EQ(menuKey(), 1u);
  EXPECT_TRUE(has(25728));
  EXPECT_TRUE(has(25729));
  EXPECT_FALSE(has(25730));
  EXPECT_EQ(w->OSELIMAGE, w->OOLEO[2]);
}

TEST_F(MouseEditing, SizeCursorsOverTheHandles) {
  addAt("ADDTEXTFIELD", {100, 100});
  doubleClick({120, 120});
  const QPoint sizeT = resources::cursorHotSpot("IDC_SIZET"), sizeR = resources::cursorHotSpot("IDC_SIZER");
  ASSERT_NE(sizeT, sizeR);
  struct Case {
    Point at;
    std::optional<QPoint> hotSpot;  // a size cursor, or the arrow
  } cases[] = {{{126, 151}, sizeT}, {{151, 126}, sizeR}, {{120, 120}, std::nullopt}, {{126, 151}, sizeT}};
  for (const Case& c : cases) {
    w->MOUSEMOVE(mouse(c.at, 0, 0));
    const QCursor shown = w->canvas()->cursor();
    if (c.hotSpot) {
      EXPECT_EQ(shown.shape(), Qt::BitmapCursor) << c.at.x;
      EXPECT_EQ(shown.hotSpot(), *c.hotSpot) << c.at.x;
    } else {
      EXPECT_EQ(shown.shape(), Qt::ArrowCursor) << c.at.x;
    }
  }
  // While a duplicate is pending there are no handles.
  w->SELECTCOPY();
  w->MOUSEMOVE(mouse({126, 151}, 0, 0));
  EXPECT_EQ(cursor(), Qt::ArrowCursor);
}

TEST_F(MouseEditing, ABlockScrolledWhileTypingShowsItsFirstLineOutsideTextMode) {
  addAt("ADDTEXTFIELD", {100, 100});
  MULTILINE* block = w->OEDIT[1];
  ASSERT_TRUE(block);
  std::string text = "line 1";
  for (int n = 2; n <= 12; ++n) text += "\r\nline " + std::to_string(n);
  block->CAPTION(text);
  w->EDITFORM();
  QWidget* edit = block->widget();
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);  // the user typed at the end
  ASSERT_GT(block->FIRSTVISIBLELINE(), 1);
  w->EDITLAYOUT();
  EXPECT_EQ(block->FIRSTVISIBLELINE(), 1);
}
