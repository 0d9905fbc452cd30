// What the designers and print dialogs ask of controls and the mouse: the edit controls'
// selection, undo and clipboard checks, the horizontal up-down control with its own spin event,
// and the mouse release, double click and plain move in y-up canvas coordinates.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

#include <array>

#include "platform/gui/control.h"
#include "platform/gui/data_window.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/shell_window.h"
#include "tests/platform/gui/gui_fixture.h"

using namespace platform::gui;

namespace {

class InputTest : public guitest::GuiTest {};

}  // namespace

TEST_F(InputTest, EditsTellTheirSelectionUndoAndTheClipboardsText) {
  DIALOGWINDOW owner(nullptr, DialogTemplate{"Edits", "", 0, 0, 200, 100, "MS Shell Dlg", 8, DialogFrame::Modal, true,
                                             std::array<ControlTemplate, 0>{}});
  auto* single = new SINGLELINEEDIT(&owner, 1, Point{5, 5}, Dimension{100, 20});
  auto* multi = new MULTILINEEDIT(&owner, 2, Point{5, 40}, Dimension{150, 60});
  single->CAPTION("Admit One");
  multi->CAPTION("Row A\nSeat 12");
  EXPECT_TRUE(single->ISSELECTIONEMPTY());
  EXPECT_TRUE(multi->ISSELECTIONEMPTY());
  EXPECT_FALSE(single->CANUNDO());  // text set by the program is no change to undo
  EXPECT_FALSE(multi->CANUNDO());

  // The static_cast takes for granted that a single-line edit is backed by a QLineEdit; any other
  // widget type would make the cast undefined.
  auto* line = static_cast<QLineEdit*>(single->widget());
  line->setSelection(0, 5);
  EXPECT_EQ(single->SELECTEDTEXT(), "Admit");
  EXPECT_FALSE(single->ISSELECTIONEMPTY());
  single->SELECTALL();
  EXPECT_EQ(single->SELECTEDTEXT(), "Admit One");
  QTest::keyClicks(line, "Gala");  // typed over the selection
  EXPECT_EQ(single->CAPTION(), "Gala");
  EXPECT_TRUE(single->CANUNDO());
  // UNDO reverts the typed "Gala" to the caption set before typing, because setting the caption
  // from the program was never on the undo stack.
  single->UNDO();
  EXPECT_EQ(single->CAPTION(), "Admit One");

  auto* text = static_cast<QTextEdit*>(multi->widget());
  multi->SELECTALL();
  EXPECT_EQ(multi->SELECTEDTEXT(), "Row A\r\nSeat 12");  // lines separated as CAPTION gives them
  QTextCursor cursor = text->textCursor();
  cursor.movePosition(QTextCursor::End);
  text->setTextCursor(cursor);
  // movePosition keeps its default MoveAnchor mode, so moving to End collapses the select-all
  // selection into a bare cursor.
  EXPECT_TRUE(multi->ISSELECTIONEMPTY());
  QTest::keyClicks(text, "!");
  EXPECT_TRUE(multi->CANUNDO());

  // ISTEXTAVAILABLE is checked against Qt's system clipboard: text set there is seen as available,
  // and clearing it is seen as none.
  QGuiApplication::clipboard()->setText("No. 42");
  EXPECT_TRUE(CLIPBOARD().ISTEXTAVAILABLE());
  QGuiApplication::clipboard()->clear();
  EXPECT_FALSE(CLIPBOARD().ISTEXTAVAILABLE());
}

TEST_F(InputTest, AHorizontalUpDownSpinsLeftAndRightToItsOwnEvent) {
  struct Spinners : DIALOGWINDOW {
    using DIALOGWINDOW::DIALOGWINDOW;
    std::vector<std::string> spins;
    void HORIZONTALSPIN(const ControlEvent& e) override { spins.push_back("horizontal " + e.NAME()); }
    void VERTICALSPIN(const ControlEvent& e) override { spins.push_back("vertical " + e.NAME()); }
  };
  // The controls are 101 and 103 with names and different sizes, and 105 with no name, which is
  // horizontal only through its style flag.
  static constexpr std::array<ControlTemplate, 3> controls{{
      {101, ControlKind::UpDown, "HORIZONTALSPINNER1", "", 10, 10, 75, 12},
      {103, ControlKind::UpDown, "VERTICALSPINNER1", "", 100, 10, 14, 19},
      {105, ControlKind::UpDown, "", "", 130, 10, 40, 12, TextAlign::Left, style::Horizontal},
  }};
  Spinners dialog(nullptr, DialogTemplate{"Spin", "", 0, 0, 200, 60, "MS Shell Dlg", 8, DialogFrame::Modal, true, controls});
  auto* horizontal = dynamic_cast<UPDOWN*>(dialog.CONTROL(101));
  auto* vertical = dynamic_cast<UPDOWN*>(dialog.CONTROL(103));
  ASSERT_TRUE(horizontal && vertical);
  EXPECT_TRUE(horizontal->ISHORIZONTAL());
  EXPECT_FALSE(vertical->ISHORIZONTAL());
  EXPECT_TRUE(dynamic_cast<UPDOWN*>(dialog.CONTROL(105))->ISHORIZONTAL());  // by its style
  // The range goes below zero, so a spin down from the start can give a negative value.
  horizontal->RANGE(-64, 64);
  vertical->RANGE(-64, 64);

  // The arrows as the user sees them: left arrow at the left, lowering the value.
  const auto buttons = horizontal->widget()->findChildren<QToolButton*>();
  ASSERT_EQ(buttons.size(), 2);
  // The arrows are told apart by arrowType rather than by the order findChildren returns them in.
  QToolButton* left = buttons[0]->arrowType() == Qt::LeftArrow ? buttons[0] : buttons[1];
  QToolButton* right = left == buttons[0] ? buttons[1] : buttons[0];
  // The widget is resized and shown, and pending events are processed, so the buttons have real
  // geometry before their x positions are compared.
  horizontal->widget()->resize(60, 12);
  horizontal->widget()->show();
  QCoreApplication::processEvents();
  EXPECT_LT(left->geometry().x(), right->geometry().x());
  QTest::mouseClick(right, Qt::LeftButton);
  QTest::mouseClick(right, Qt::LeftButton);
  QTest::mouseClick(left, Qt::LeftButton);
  // The expected 1 matches a start of 0 and a step of 1: right, right, left gives 0→1→2→1, and
  // SPINDOWN on the vertical control gives -1.
  EXPECT_EQ(horizontal->VALUE(), 1);
  vertical->SPINDOWN();
  EXPECT_EQ(vertical->VALUE(), -1);
  // Each of the three clicks, left included, raises HORIZONTALSPIN, and only the vertical
  // control's SPINDOWN raises VERTICALSPIN.
  EXPECT_EQ(dialog.spins, (std::vector<std::string>{"horizontal HORIZONTALSPINNER1", "horizontal HORIZONTALSPINNER1",
                                                    "horizontal HORIZONTALSPINNER1", "vertical VERTICALSPINNER1"}));
}

TEST_F(InputTest, ReleaseDoubleClickAndMoveArriveInYUpCoordinates) {
  struct Canvas : SHELLWINDOW {};
  struct Child : DATAWINDOW {
    using DATAWINDOW::DATAWINDOW;
    std::vector<std::string> seen;
    static std::string at(const char* what, const MouseEvent& e) {
      return std::string(what) + " " + std::to_string(e.position.x) + "," + std::to_string(e.position.y) +
             (e.ISLEFTBUTTON() ? " left" : "") + (e.ISRIGHTBUTTON() ? " right" : "");
    }
    void MOUSEBUTTONUP(const MouseEvent& e) override { seen.push_back(at("up", e)); }
    void MOUSEBUTTONDOUBLECLICK(const MouseEvent& e) override { seen.push_back(at("double", e)); }
    void MOUSEMOVE(const MouseEvent& e) override { seen.push_back(at("move", e)); }
    void MOUSEDRAG(const MouseEvent& e) override { seen.push_back(at("drag", e)); }
  };
  // The child is owned through its shell, so the single delete at the end takes both.
  auto* shell = new Canvas;
  auto* child = new Child(shell);
  child->SHOW();
  // With a canvas 100 high, the events below should arrive with y flipped as 99 − y: 10→89, 99→0,
  // 0→99, 50→49.
  child->CANVASSIZE(Dimension{200, 100});
  QWidget* canvas = child->canvas();

  QTest::mouseRelease(canvas, Qt::RightButton, Qt::NoModifier, QPoint(30, 10));
  QTest::mouseDClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(40, 99));
  // Both moves hold no button that changed; only the buttons-held argument differs, and held left
  // buttons should turn a plain move into a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(50, 0), QPointF(50, 0), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(canvas, &move);
  QMouseEvent drag(QEvent::MouseMove, QPointF(60, 50), QPointF(60, 50), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(canvas, &drag);

  // The button suffix comes from ISLEFTBUTTON/ISRIGHTBUTTON, so the plain move lists no button
  // while the drag lists left.
  const std::vector<std::string> expected{"up 30,89 right", "double 40,0 left", "move 50,99", "drag 60,49 left"};
  EXPECT_EQ(child->seen, expected);
  delete shell;
}
