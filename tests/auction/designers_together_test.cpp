// Two designers open in one shell at once: "Spring Raffle" on the 3-up format together with
// "Gala Dinner" on a custom format (two ticket designers) or with the "Silent Auction" card (a
// ticket and an auction designer). They share the shell's toolbar, status bar and Selection
// items; each keeps its own mode, and the keyboard reaches the active one's canvas.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QContextMenuEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "auction_fixture.h"
#include "designer/window/tickets.h"
#include "platform/gui/menu.h"
#include "platform/gui/message_box.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/test_seam.h"
#include "platform/gui/toolbar.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;
namespace seam = platform::gui::test;

namespace {

constexpr const char* kSelectText =
    "SELECT MODE - Right click \"white space\" to Add/Delete.  Double left click to Select, click again to "
    "Move/Stretch.";
constexpr const char* kBackgroundText =
    "BACKGROUND MODE - Double left-click to Select, left click again to Move/Stretch, or, right-click to "
    "Replace/Delete Background image.";
constexpr const char* kPreviewText = "PREVIEW MODE - Right click to Print or Save composition";
constexpr const char* kTextText = "TEXT MODE - Left click to edit any text block";
constexpr int kSelectionItems[] = {22235, 22236, 22237, 22238, 22239, 22240, 22243};

enum class Partner { Custom, Auction };

class DesignersTogether : public auctiontest::AuctionTest, public ::testing::WithParamInterface<Partner> {
 protected:
  void SetUp() override {
    AuctionTest::SetUp();
    TICKETLAYOUTNAME() = "Spring Raffle";
    raffle = open("T3012", clickOpen);
    ASSERT_NE(raffle, nullptr);
    if (GetParam() == Partner::Custom) {
      TICKETLAYOUTNAME() = "Gala Dinner";
      partner = open("C9012", clickOpen);
    } else {
      partner = openLayout("Silent Auction");
    }
    ASSERT_NE(partner, nullptr);
    designertest::flushEvents();
    ASSERT_EQ(shell->GETACTIVECHILD(), partner);
    // The shell is the active window again once the layout selection has closed, as a window
    // manager makes it.
    activateShell();
  }

  void activateShell() {
    shell->widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell->widget()));
  }

  // The mouse events of the window system arrive at the shell's window, which passes them on.
  QWindow* screen() const { return shell->widget()->windowHandle(); }
  // Its key presses go to the widget that has the focus in the shell's window, whether or not
  // the shell is the active window.
  void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* focus = shell->widget()->focusWidget();
    QTest::keyClick(focus ? focus : shell->widget(), k, modifiers);
    designertest::flushEvents();
  }
  // Ctrl+Tab until the designer is the active child.
  void switchTo(DesignerWindow* w) {
    for (int i = 0; i < 3 && shell->GETACTIVECHILD() != w; ++i) key(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(shell->GETACTIVECHILD(), w);
  }
  void toolbar(int id) {
    shell->TOOLBAR()->CLICK(id);
    designertest::flushEvents();
  }
  // Where a canvas point of a designer lies in the shell's window.
  QPoint at(DesignerWindow* w, Point p) const {
    QWidget* canvas = w->canvas();
    return screen()->mapFromGlobal(canvas->mapToGlobal(toQtPoint(p, canvas->height())));
  }
  // The user's clicks at a canvas point of a designer.
  void rightClick(DesignerWindow* w, Point p) {
    QTest::mouseClick(screen(), Qt::RightButton, {}, at(w, p));
    designertest::flushEvents();
  }
  void leftClick(DesignerWindow* w, Point p) {
    QTest::mouseClick(screen(), Qt::LeftButton, {}, at(w, p));
    designertest::flushEvents();
  }
  void doubleClick(DesignerWindow* w, Point p) {
    QTest::mouseDClick(screen(), Qt::LeftButton, {}, at(w, p));
    designertest::flushEvents();
  }
  // The mode buttons 13121-13124 that are disabled, in that order.
  std::vector<int> disabledModeButtons() const {
    std::vector<int> out;
    for (int id : {13121, 13122, 13123, 13124})
      if (!shell->TOOLBAR()->ISENABLED(id)) out.push_back(id);
    return out;
  }
  std::string status() const { return shell->STATUSBAR()->PERMANENTTEXT(); }
  // The raffle in background mode (with the background it offers to add), the partner in select
  // mode, each switched while it was the active one.
  void backgroundAndSelect() {
    switchTo(raffle);
    seam::answerBox(BOXREPLYYES);
    toolbar(13124);
    ASSERT_EQ(status(), kBackgroundText);
    switchTo(partner);
    toolbar(13121);
    ASSERT_EQ(status(), kSelectText);
  }

  // The first text block of a designer.
  static MULTILINE* firstBlock(DesignerWindow* w) {
    for (int n = 1; n <= w->OEDIT.size(); ++n)
      if (w->OEDIT[n]) return w->OEDIT[n];
    return nullptr;
  }
  static Point middle(const BoundingBox& box) {
    return Point{box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2};
  }
  // A point of a designer's canvas well away from every element (and from a frame around one);
  // with `clickable`, one the user can click too (no scroll bar or other window over it).
  static Point freePoint(DesignerWindow* w, bool clickable) {
    QWidget* canvas = w->canvas();
    for (int y = 10; y < w->NTOPY; y += 10)
      for (int x = 10; x < w->NENDX; x += 10) {
        bool free = !clickable ||
                    QApplication::widgetAt(canvas->mapToGlobal(toQtPoint(Point{x, y}, canvas->height()))) == canvas;
        for (int slot = 1; slot <= w->ALAYOUT.size() && free; ++slot)
          if (Control* c = w->elementControl(slot)) {
            const BoundingBox b = c->BOUNDINGBOX();
            free = !BoundingBox{{b.origin.x - 8, b.origin.y - 8}, {b.size.width + 16, b.size.height + 16}}.contains(
                Point{x, y});
          }
        if (free) return Point{x, y};
      }
    ADD_FAILURE() << "no free canvas point";
    return Point{0, 0};
  }
  // The background picture of a designer (nullptr for none).
  static ICONTROL* backgroundPicture(DesignerWindow* w) {
    for (int n = 1; n <= w->OOLEO.size(); ++n)
      if (w->OOLEO[n] && specChar(w->ALAYOUT[20 + n], 72) == 'B') return w->OOLEO[n];
    return nullptr;
  }
  // The active designer switched to a mode by its toolbar button; background mode adds the
  // background it offers when the composition has none.
  void mode(DesignerWindow* w, int button) {
    if (button == 13124 && !w->ISBACKGROUND()) seam::answerBox(BOXREPLYYES);
    toolbar(button);
    ASSERT_EQ(w->modeButton(), button);
  }
  // The designer switched to text mode while it is the active one; with `type`, a letter typed
  // into its first text block.
  void textMode(DesignerWindow* w, bool type) {
    switchTo(w);
    toolbar(13122);
    ASSERT_EQ(status(), kTextText);
    if (!type) return;
    MULTILINE* block = firstBlock(w);
    ASSERT_NE(block, nullptr);
    block->SETFOCUS();
    key(Qt::Key_X);
    ASSERT_TRUE(w->LCHANGE);
  }
  // A double click that selects the first text block of a designer in select mode; the status
  // bar then shows its position and size.
  void selectFirstBlock(DesignerWindow* w) {
    MULTILINE* block = firstBlock(w);
    ASSERT_NE(block, nullptr);
    const BoundingBox box = block->BOUNDINGBOX();
    const Point p{box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2};
    w->MOUSEBUTTONDOWN(auctiontest::AuctionTest::press(p));
    w->MOUSEBUTTONUP(auctiontest::AuctionTest::press(p));
    w->MOUSEBUTTONDOUBLECLICK(auctiontest::AuctionTest::press(p));
    designertest::flushEvents();
    ASSERT_TRUE(w->ORECT);
    ASSERT_NE(position(), "");
  }
  // That block selected and moved a little with the mouse, which marks the composition changed.
  void moveFirstBlock(DesignerWindow* w) {
    selectFirstBlock(w);
    const std::string before = position();
    const BoundingBox frame = w->ORECT->BOUNDINGBOX();
    const Point from{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
    const Point to{from.x + 6, from.y - 4};
    w->MOUSEBUTTONDOWN(auctiontest::AuctionTest::press(from));
    w->MOUSEDRAG(auctiontest::AuctionTest::drag(to));
    w->MOUSEBUTTONUP(auctiontest::AuctionTest::press(to));
    designertest::flushEvents();
    ASSERT_TRUE(w->LCHANGE);
    ASSERT_NE(position(), before);
  }
  std::string position() const { return shell->STATUSBAR()->CONTROLTEXT(); }
  // Both designers in select mode, each with its first text block selected while it was the
  // active one, the raffle first; the positions the status bar showed for them.
  std::pair<std::string, std::string> selectInBoth() {
    std::pair<std::string, std::string> out;
    for (DesignerWindow* w : {static_cast<DesignerWindow*>(raffle), partner}) {
      switchTo(w);
      toolbar(13121);
      selectFirstBlock(w);
      (w == raffle ? out.first : out.second) = position();
    }
    EXPECT_NE(out.first, out.second);
    return out;
  }
  // A designer closed (No to saving its changes, Cancel in the layout selection that follows).
  void close(DesignerWindow* w) {
    if (w->LCHANGE) seam::answerBox(BOXREPLYNO);
    seam::driveDialog(clickCancel, "DlgSelectLayout");
    w->ENDWINDOW();
    designertest::flushEvents();
    ASSERT_EQ(shell->children().size(), 1u);
  }

  // How the changed designer of an Exit was changed: a letter typed into a text block in text
  // mode, or a text block moved in select mode, which leaves it selected.
  enum class Change { Typed, Moved };
  // Both designers in text mode but `changed` in select mode when it has a moved block, the
  // partner in front; then Exit and Cancel in the save question.
  void exitWithOneChanged(DesignerWindow* changed, DesignerWindow* unchanged, Change how) {
    textMode(unchanged, false);
    std::string selected;  // the moved block's position
    if (how == Change::Typed) {
      textMode(changed, true);
    } else {
      switchTo(changed);
      toolbar(13121);
      moveFirstBlock(changed);
      selected = position();
    }
    const char* mode = how == Change::Typed ? kTextText : kSelectText;
    switchTo(partner);
    QPointer<DesignerWindow> goes = unchanged;

    Window* inFront = nullptr;
    std::string shown, shownPosition;
    seam::answerBox(BOXREPLYCANCEL, [&] {
      inFront = shell->GETACTIVECHILD();
      shown = status();
      shownPosition = position();
    });
    key(Qt::Key_F4, Qt::AltModifier);
    ASSERT_EQ(seam::boxes().size(), 1u);
    EXPECT_EQ(seam::boxes().back().text, "Save those changes?");
    EXPECT_EQ(inFront, changed);
    EXPECT_EQ(shown, mode);
    EXPECT_EQ(shownPosition, selected);

    ASSERT_FALSE(shell->isDestroyed());
    EXPECT_FALSE(shell->LQUITING);
    EXPECT_TRUE(!goes || goes->ISDESTROYED());
    ASSERT_EQ(shell->children().size(), 1u);
    ASSERT_EQ(shell->children().front(), changed);
    EXPECT_EQ(shell->GETACTIVECHILD(), changed);
    EXPECT_EQ(changed->LTEDIT, how == Change::Typed);
    EXPECT_EQ(changed->ORECT != nullptr, how == Change::Moved);
    EXPECT_TRUE(shell->TOOLBAR()->ISVISIBLE());
    EXPECT_EQ(disabledModeButtons(), (std::vector<int>{how == Change::Typed ? 13122 : 13121}));
    EXPECT_EQ(status(), mode);
    EXPECT_EQ(position(), selected);
  }

  TICKETS* raffle = nullptr;
  DesignerWindow* partner = nullptr;
};

}  // namespace

// Each designer shows its own mode on the shared toolbar and status bar when it becomes the
// active one again, and its mouse follows its own mode: a right click on white space in
// background mode offers nothing, whatever the other designer's mode.
TEST_P(DesignersTogether, TheActiveDesignerShowsItsOwnMode) {
  backgroundAndSelect();
  EXPECT_EQ(status(), kSelectText);
  EXPECT_EQ(disabledModeButtons(), (std::vector<int>{13121}));

  switchTo(raffle);
  EXPECT_EQ(status(), kBackgroundText);
  EXPECT_EQ(disabledModeButtons(), (std::vector<int>{13124}));
  EXPECT_FALSE(shell->TOOLBAR()->ISENABLED(13110));
  const std::size_t popups = seam::popups().size();
  rightClick(raffle, Point{10, 10});  // beside the background box
  EXPECT_EQ(seam::popups().size(), popups);
  EXPECT_FALSE(raffle->OEDIT[1] && raffle->OEDIT[1]->ISVISIBLE());

  switchTo(partner);
  EXPECT_EQ(status(), kSelectText);
  EXPECT_EQ(disabledModeButtons(), (std::vector<int>{13121}));
}

// Closing one designer (and cancelling the layout selection that follows) leaves the other one
// the toolbar, its mode and the Selection items as they were; closing the last one gives the
// shell back.
TEST_P(DesignersTogether, ClosingOneDesignerLeavesTheOtherItsShell) {
  backgroundAndSelect();
  seam::driveDialog(clickCancel, "DlgSelectLayout");
  partner->ENDWINDOW();

  designertest::flushEvents();
  ASSERT_EQ(shell->children().size(), 1u);
  EXPECT_EQ(shell->GETACTIVECHILD(), raffle);
  EXPECT_TRUE(shell->TOOLBAR()->ISVISIBLE());
  EXPECT_EQ(status(), kBackgroundText);
  EXPECT_EQ(disabledModeButtons(), (std::vector<int>{13124}));
  for (int id : kSelectionItems) EXPECT_FALSE(shell->MENU()->ISENABLED(id)) << id;
  toolbar(13123);
  EXPECT_EQ(status(), kPreviewText);

  seam::answerBox(BOXREPLYNO);  // the added background is not kept
  seam::driveDialog(clickCancel, "DlgSelectLayout");
  raffle->ENDWINDOW();
  designertest::flushEvents();
  EXPECT_TRUE(shell->children().empty());
  EXPECT_FALSE(shell->TOOLBAR()->ISVISIBLE());
  EXPECT_EQ(status(), " ");
  for (int id : kSelectionItems) EXPECT_TRUE(shell->MENU()->ISENABLED(id)) << id;
}

// The status bar shows the position of the selection of the designer in front, and none while
// that one has none, whichever designer the user comes from.
TEST_P(DesignersTogether, TheActiveDesignerShowsItsOwnSelection) {
  const auto [raffleAt, partnerAt] = selectInBoth();
  switchTo(raffle);
  EXPECT_EQ(position(), raffleAt);
  switchTo(partner);
  EXPECT_EQ(position(), partnerAt);

  // A mode switch drops the raffle's selection; the partner's stays.
  switchTo(raffle);
  toolbar(13123);
  ASSERT_FALSE(raffle->ORECT);
  switchTo(partner);
  EXPECT_EQ(position(), partnerAt);
  switchTo(raffle);
  EXPECT_EQ(position(), "");
}

// Whatever drops the selection of the designer in front takes its position off the status bar
// at once: a mode button, a click beside the frame, a double click on free canvas, the selected
// text block deleted. The selection is made as the user makes it, with a double click on a text
// block in select mode or on the background picture in background mode.
TEST_P(DesignersTogether, DroppingTheSelectionTakesItsPositionOffTheStatusBar) {
  switchTo(partner);
  const Point free = freePoint(partner, true);
  struct Case {
    const char* name;
    int from;  // the mode the selection is made in
    std::function<void()> drop;
    const char* shows;  // the mode text after the drop
  };
  const Case cases[] = {
      {"text mode", 13121, [&] { mode(partner, 13122); }, kTextText},
      {"preview mode", 13121, [&] { mode(partner, 13123); }, kPreviewText},
      {"background mode", 13121, [&] { mode(partner, 13124); }, kBackgroundText},
      {"select mode", 13124, [&] { mode(partner, 13121); }, kSelectText},
      {"a click beside the frame", 13121, [&] { leftClick(partner, free); }, kSelectText},
      {"a double click on free canvas", 13121, [&] { doubleClick(partner, free); }, kSelectText},
      {"the selected block deleted", 13121,
       [&] {
         seam::choosePopupItem(22639);  // Delete text field
         rightClick(partner, middle(partner->ORECT->BOUNDINGBOX()));
       },
       kSelectText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mode(partner, c.from);
    Control* element = c.from == 13124 ? static_cast<Control*>(backgroundPicture(partner)) : firstBlock(partner);
    ASSERT_NE(element, nullptr);
    ASSERT_TRUE(element->ISVISIBLE());
    doubleClick(partner, middle(element->BOUNDINGBOX()));
    ASSERT_TRUE(partner->ORECT);
    ASSERT_EQ(partner->OSELEDIT, element);
    ASSERT_NE(position(), "");

    c.drop();
    EXPECT_FALSE(partner->ORECT);
    EXPECT_EQ(status(), c.shows);
    EXPECT_EQ(position(), "");
  }
}

// A designer behind that drops its selection leaves the position of the one in front on the
// status bar, and shows none of its own when it comes to the front.
TEST_P(DesignersTogether, ADesignerBehindDroppingItsSelectionLeavesThePositionOfTheOneInFront) {
  const Point free = freePoint(raffle, false);  // its handler is called: it is behind
  const std::function<void()> drops[] = {
      [&] { raffle->FORMVIEW(); },
      [&] { raffle->MOUSEBUTTONDOWN(auctiontest::AuctionTest::press(free)); },
  };
  for (const auto& drop : drops) {
    const auto [raffleAt, partnerAt] = selectInBoth();
    ASSERT_EQ(shell->GETACTIVECHILD(), partner);
    drop();
    designertest::flushEvents();
    ASSERT_FALSE(raffle->ORECT);
    EXPECT_EQ(position(), partnerAt);
    switchTo(raffle);
    EXPECT_EQ(position(), "");
  }
}

// The place and size of an element selected in a designer mean nothing once that designer has
// closed, also when another designer stays open: the status bar shows the position of the
// selection of the one that stays, or none when it has none.
TEST_P(DesignersTogether, ClosingADesignerTakesItsElementPositionOffTheStatusBar) {
  switchTo(partner);
  toolbar(13121);
  selectFirstBlock(partner);
  close(partner);
  EXPECT_EQ(position(), "");
}
TEST_P(DesignersTogether, ClosingTheDesignerInFrontShowsThePositionOfTheOneLeft) {
  const auto [raffleAt, partnerAt] = selectInBoth();
  close(partner);
  EXPECT_EQ(status(), kSelectText);
  EXPECT_EQ(position(), raffleAt);
}
TEST_P(DesignersTogether, ClosingTheDesignerBehindKeepsThePositionOfTheOneInFront) {
  const auto [raffleAt, partnerAt] = selectInBoth();
  close(raffle);
  EXPECT_EQ(status(), kSelectText);
  EXPECT_EQ(position(), partnerAt);
}

// Exit (Alt+F4) with two designers open, one of them with unsaved changes, and Cancel in the
// question: the unchanged one closes, the changed one stays with its mode on the toolbar and the
// status bar, and with the position of its selection, if any, beside it. Whichever of the two
// the shell comes to first, the question is asked while the designer it is about is the one in
// front, showing its own mode and selection.
TEST_P(DesignersTogether, ExitKeepsTheChangedDesignerWithItsModeShown) {
  exitWithOneChanged(partner, raffle, Change::Typed);
}
TEST_P(DesignersTogether, ExitAsksAboutTheDesignerInFront) { exitWithOneChanged(raffle, partner, Change::Typed); }
TEST_P(DesignersTogether, ExitKeepsTheChangedDesignerWithItsSelectionShown) {
  exitWithOneChanged(partner, raffle, Change::Moved);
}
TEST_P(DesignersTogether, ExitAsksAboutTheDesignerInFrontWithItsSelectionShown) {
  exitWithOneChanged(raffle, partner, Change::Moved);
}

// The Menu key and Shift+F10 are one request for the context menu, sent where the keyboard is:
// the same popup for both, in preview mode whether or not the window system has made the shell
// the active window (the keys still reach its focus), on a focused text block in text mode, and
// after a toolbar click.
TEST_P(DesignersTogether, MenuKeyAndShiftF10AreOneRequest) {
  // The first item of the popup each key opens (0 for none).
  const auto popupOf = [this](bool menuKey) {
    const std::size_t before = seam::popups().size();
    if (menuKey) {
      // As the X11 platform sends the Menu key: a keyboard request for the context menu to the
      // window (which Qt hands to the application's focus widget), then the key press.
      QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : shell->widget();
      QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5), focus->mapToGlobal(QPoint(5, 5)));
      QCoreApplication::sendEvent(screen(), &request);
      key(Qt::Key_Menu);
    } else {
      key(Qt::Key_F10, Qt::ShiftModifier);
    }
    EXPECT_LE(seam::popups().size(), before + 1);
    return seam::popups().size() == before ? 0 : seam::popups().back().items.front().id;
  };
  const auto bothKeys = [&popupOf](int expected) {
    EXPECT_EQ(popupOf(true), expected) << "Menu";
    EXPECT_EQ(popupOf(false), expected) << "Shift+F10";
  };

  switchTo(raffle);
  ASSERT_FALSE(raffle->LEDLAY || raffle->LTEDIT);  // the stored layout opens in preview mode
  ASSERT_EQ(QApplication::focusWidget(), raffle->canvas());
  {
    SCOPED_TRACE("preview mode");
    bothKeys(29935);
  }
  {
    SCOPED_TRACE("preview mode, another window active");
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    ASSERT_EQ(shell->widget()->focusWidget(), raffle->canvas());
    bothKeys(29935);
    elsewhere.close();
    activateShell();
  }
  toolbar(13122);
  raffle->OEDIT[1]->SETFOCUS();
  ASSERT_EQ(QApplication::focusWidget(), raffle->OEDIT[1]->widget());
  {
    SCOPED_TRACE("text mode, a text block focused");
    bothKeys(22345);
  }
  toolbar(13123);
  EXPECT_EQ(QApplication::focusWidget(), raffle->canvas());
  {
    SCOPED_TRACE("after a toolbar click");
    bothKeys(29935);
  }
}

// The canvas is in the window's tab order, and the keyboard stays with it: Tab and Shift+Tab go
// round the canvas and the text blocks that take the keyboard in text mode, and never leave the
// designer, whether or not the window system has made the shell the active window; a toolbar
// click that hides or disables the text block that had the focus gives it back to the canvas; so
// does the switch to the other designer and back.
TEST_P(DesignersTogether, TheKeyboardStaysWithTheCanvas) {
  const auto focus = [this] { return shell->widget()->focusWidget(); };
  for (bool active : {true, false}) {
    SCOPED_TRACE(active ? "shell active" : "another window active");
    QWidget elsewhere;
    if (!active) {
      elsewhere.show();
      elsewhere.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    }
    ASSERT_EQ(focus(), partner->canvas());
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
      key(Qt::Key_Tab, modifiers);
      EXPECT_EQ(focus(), partner->canvas());
    }
  }
  activateShell();

  toolbar(13122);
  std::vector<QWidget*> blocks;
  for (int n = 1; n <= partner->OEDIT.size(); ++n)
    if (partner->OEDIT[n]) blocks.push_back(partner->OEDIT[n]->widget());
  ASSERT_FALSE(blocks.empty());
  key(Qt::Key_Tab);
  EXPECT_EQ(focus(), blocks.front());
  partner->canvas()->setFocus();
  key(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(focus(), blocks.back());
  toolbar(13121);
  EXPECT_EQ(QApplication::focusWidget(), partner->canvas());

  switchTo(raffle);
  EXPECT_EQ(QApplication::focusWidget(), raffle->canvas());
  switchTo(partner);
  EXPECT_EQ(QApplication::focusWidget(), partner->canvas());
}

INSTANTIATE_TEST_SUITE_P(Pairs, DesignersTogether, ::testing::Values(Partner::Custom, Partner::Auction),
                         [](const ::testing::TestParamInfo<Partner>& info) {
                           return info.param == Partner::Custom ? "TwoTicketDesigners" : "TicketAndAuction";
                         });
