// The ticket designer window: construction through the layout selection, sizing against the
// shell, guide lines and outlines, closing and reopening.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <cerrno>

#include "designer/window/tickets.h"
#include "designer_fixture.h"
#include "platform/gui/menu.h"
#include "platform/gui/message_box.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/test_seam.h"
#include "platform/gui/toolbar.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_ops.h"
#include "platform/runtime/strings.h"
#include "shell/standardshellwindow.h"
#include "tables/layouts/layout_records.h"

using namespace platform::gui;
namespace seam = platform::gui::test;

namespace {

class TicketsWindow : public designertest::DesignerTest {
 protected:
  std::vector<TICKETS*> designers() const {
    std::vector<TICKETS*> out;
    for (Window* w : shell->children())
      if (auto* t = dynamic_cast<TICKETS*>(w); t && !t->isDestroyed()) out.push_back(t);
    return out;
  }
};

}  // namespace

TEST_F(TicketsWindow, FormatIdFromTheArgumentAndStartingStubSide) {
  struct Case {
    const char* arg;
    const char* id;
    const char* stub;
  } cases[] = {{"T3012", "T301", "L"}, {"", "T301", "L"}, {"C9012", "C901", "L"}, {"T6612", "T661", "B"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    TICKETS* w = open(c.arg);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->formatId(), c.id);
    EXPECT_EQ(w->CSTUB, c.stub);
    EXPECT_TRUE(w->LEDLAY);  // a new composition opens in select mode
    w->DESTROY();
  }
}

TEST_F(TicketsWindow, OpenSetsUpTheShellAndCaption) {
  TICKETS* w = open("T3012");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->CAPTION(), "Ticket 3 up, 8.5 x 3.667 in, 2.5 in stub left/right  -  ");
  EXPECT_TRUE(shell->TOOLBAR()->ISVISIBLE());
  for (int id : {22235, 22236, 22237, 22238, 22239, 22240, 22243}) EXPECT_FALSE(shell->MENU()->ISENABLED(id)) << id;
  EXPECT_TRUE(shell->MENU()->ISENABLED(22241) || !shell->MENU()->HASITEM(22241));
  EXPECT_TRUE(w->OIMENU);
  EXPECT_EQ(shell->STATUSBAR()->PERMANENTTEXT(),
            "SELECT MODE - Right click \"white space\" to Add/Delete.  Double left click to Select, click again to "
            "Move/Stretch.");
}

// The shell's Selection items open a designer on their format.
TEST_F(TicketsWindow, SelectionItemsOpenADesigner) {
  seam::driveDialog(clickNew, "DlgSelectLayout");
  ASSERT_TRUE(shell->CALLMETHOD("OPENTICKETS5"));
  ASSERT_EQ(designers().size(), 1u);
  EXPECT_EQ(designers()[0]->formatId(), "T501");
}

// Cancelling the layout selection destroys the window at once and leaves the shell alone.
TEST_F(TicketsWindow, CancelledSelectionLeavesNothing) {
  EXPECT_EQ(open("T3012", clickCancel), nullptr);
  designertest::flushEvents();
  EXPECT_TRUE(designers().empty());
  EXPECT_FALSE(shell->TOOLBAR()->ISVISIBLE());
  EXPECT_TRUE(shell->MENU()->ISENABLED(22235));
}

// The first designer offers "Default"; the next one offers the name the previous one left, and
// after New the name is empty again, so the next one offers "Default".
TEST_F(TicketsWindow, LayoutNameCarriesFromOneDesignerToTheNext) {
  std::string offered;
  auto offeredThenNew = [&offered](DIALOGWINDOW& d) {
    auto* list = d.control<LISTBOX>(108);
    offered = list->CURRENTITEMNO() > 0 ? list->CURRENTITEM() : "";
    d.clickButton(107);
  };
  TICKETLAYOUTNAME() = "Spring Raffle";
  TICKETS* first = open("T3012", offeredThenNew);
  EXPECT_EQ(platform::Trim(offered), "Spring Raffle");
  EXPECT_EQ(TICKETLAYOUTNAME(), "");
  first->DESTROY();
  open("T3012");
  EXPECT_EQ(TICKETLAYOUTNAME(), "");  // "Default" was offered; New chosen again
}

// A designer never opens without its tables and its format. In a folder where no table can be
// opened for writing (as a read-only data folder refuses it) the Selection item's one report is
// the table's error, with neither the layout selection nor a designer; a format the table lacks
// is named in a warning after the layout selection, and no designer opens either.
TEST_F(TicketsWindow, NoDesignerWithoutItsTablesOrFormat) {
  struct Case {
    const char* what;
    int error;  // every file-changing call fails with it; 0: none
    const char* command;
    const char* reported;  // the table error reported, "" for none
    const char* box;       // the text of the box shown, "" for none
  } cases[] = {
      {"read-only folder", EACCES, "OPENTICKETS3", "TFORMATS.DBF cannot be opened: Permission denied", ""},
      {"read-only file system", EROFS, "OPENCUSTOM", "TFORMATS.DBF cannot be opened: Read-only file system", ""},
      {"no format of the family", 0, "", "", "The format table holds no sheet format of this kind."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    seam::reset();
    std::vector<platform::ErrorInfo> errors;
    const platform::ErrorHook previous = platform::setErrorHook([&](const platform::ErrorInfo& e) { errors.push_back(e); });
    if (*c.box) {
      seam::driveDialog(clickNew, "DlgSelectLayout");
      seam::answerBox(BOXREPLYOK);
    }
    if (c.error) platform::faults::failFrom(1, c.error);
    if (*c.command)
      EXPECT_TRUE(shell->CALLMETHOD(c.command));
    else
      EXPECT_EQ(TICKETS::OPEN(*shell, "T9992"), nullptr);
    platform::faults::clear();
    platform::setErrorHook(previous);
    designertest::flushEvents();
    EXPECT_TRUE(designers().empty());
    ASSERT_EQ(errors.size(), *c.reported ? 1u : 0u);
    if (!errors.empty()) {
      EXPECT_NE(errors[0].text.find(c.reported), std::string::npos) << errors[0].text;
    }
    ASSERT_EQ(seam::boxes().size(), *c.box ? 1u : 0u);
    if (*c.box) {
      EXPECT_EQ(seam::boxes()[0].title, "Format not found");
      EXPECT_EQ(seam::boxes()[0].text, c.box);
    }
    EXPECT_EQ(seam::pending(), 0u);
    EXPECT_FALSE(shell->TOOLBAR()->ISVISIBLE());
    EXPECT_TRUE(shell->MENU()->ISENABLED(22235));
  }
}

// Sizing against the shell's area for child windows: the 3-up format's canvas is 929 x 426, the
// 6-up one's 899 x 484. Whatever scroll bars the window gets, the scrollable canvas reaches the
// format's whole width, so its right edge can be scrolled into view.
TEST_F(TicketsWindow, SizingAgainstTheShell) {
  struct Case {
    const char* arg;
    int areaW, areaH;
    bool bottomBar, rightBar;
    Dimension outer;
    int endx, topy;
    Point origin;
    Dimension canvas;
  } cases[] = {
      {"T3012", 1200, 900, false, false, {929, 426}, 923, 402, {135, 237}, {923, 402}},  // fits
      {"T3012", 800, 900, true, false, {800, 443}, 929, 402, {0, 228}, {929, 402}},      // too wide
      {"T3012", 1200, 300, false, true, {929, 300}, 906, 402, {135, 0}, {906, 402}},     // too tall
      {"T3012", 800, 300, true, true, {800, 300}, 906, 402, {0, 0}, {929, 402}},         // both
      {"T6012", 800, 430, true, true, {800, 430}, 876, 460, {0, 0}, {899, 460}},         // both
      {"T3022", 1200, 1000, false, false, {409, 929}, 403, 905, {395, 35}, {403, 905}},  // fits, 17 narrower
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.arg << " in " << c.areaW << " x " << c.areaH);
    shellArea(c.areaW, c.areaH);
    TICKETS* w = open(c.arg);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->LBSBAR, c.bottomBar);
    EXPECT_EQ(w->LRSBAR, c.rightBar);
    EXPECT_EQ(w->SIZE(), c.outer);
    EXPECT_EQ(w->NENDX, c.endx);
    EXPECT_EQ(w->NTOPY, c.topy);
    EXPECT_EQ(w->ORIGIN(), c.origin);
    EXPECT_EQ(w->CANVASSIZE(), c.canvas);
    EXPECT_EQ(w->hasHorizontalScrollBar(), c.bottomBar);
    EXPECT_EQ(w->hasVerticalScrollBar(), c.rightBar);
    w->DESTROY();
    designertest::flushEvents();
  }
}

// Guide lines: a vertical line at x, or a line across at y, measured from the near edge (left or
// bottom) or the far one (NENDX or NTOPY), by format id and stub side.
TEST_F(TicketsWindow, GuideLinesByFormatAndStubSide) {
  shellArea(1200, 1200);
  enum Edge { Near, Far };
  struct Case {
    const char* arg;
    const char* stub;
    bool vertical;
    Edge edge;
    int d;
    bool second;  // OLO1 at the other edge
  } cases[] = {
      {"T1012", "L", true, Near, 235, false}, {"T1012", "R", true, Far, 235, false},
      {"T6012", "L", true, Near, 255, false}, {"T6012", "R", true, Far, 255, false},
      {"T6032", "L", true, Near, 350, false}, {"T3012", "L", true, Near, 282, false},
      {"T3012", "R", true, Far, 282, false},  {"T1022", "L", false, Far, 238, false},
      {"T1022", "R", false, Near, 238, false}, {"T6022", "L", false, Far, 258, false},
      {"T6042", "R", false, Near, 350, false}, {"T3022", "L", false, Far, 282, false},
      {"T6612", "B", true, Near, 260, true},  {"T6612", "R", true, Near, 260, true},
      {"T6622", "B", false, Far, 268, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.arg << " stub " << c.stub);
    TICKETS* w = open(c.arg);
    ASSERT_NE(w, nullptr);
    w->CSTUB = c.stub;
    w->MAKEGUIDES();
    ASSERT_TRUE(w->OLO);
    EXPECT_FALSE(w->OOUTLINE);
    const int at = c.edge == Near ? c.d : (c.vertical ? w->NENDX : w->NTOPY) - c.d;
    if (c.vertical) {
      EXPECT_EQ(w->OLO->from(), (Point{at, 0}));
      EXPECT_EQ(w->OLO->to().x, at);
      EXPECT_GE(w->OLO->to().y, w->NTOPY);
    } else {
      EXPECT_EQ(w->OLO->from(), (Point{0, at}));
      EXPECT_EQ(w->OLO->to().y, at);
      EXPECT_GE(w->OLO->to().x, w->NENDX);
    }
    EXPECT_EQ(bool(w->OLO1), c.second);
    if (c.second) EXPECT_EQ(c.vertical ? w->OLO1->from().x : w->OLO1->from().y,
                            c.vertical ? w->NENDX - c.d : c.d);
    w->DESTROY();
    designertest::flushEvents();
  }
}

TEST_F(TicketsWindow, OutlinesOfTheFiveUpAndCustomFormats) {
  shellArea(1200, 1200);
  struct Case {
    const char* arg;
    const char* stub;
    Dimension outline;
    Point from, to;  // the guide line
  } cases[] = {
      {"T5012", "L", {720, 240}, {290, 50}, {290, 290}},  {"T5012", "R", {720, 240}, {530, 50}, {530, 290}},
      {"T5022", "R", {240, 720}, {50, 290}, {290, 290}},  {"T5022", "L", {240, 720}, {50, 530}, {290, 530}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.arg << " stub " << c.stub);
    TICKETS* w = open(c.arg);
    w->CSTUB = c.stub;
    w->MAKEGUIDES();
    ASSERT_TRUE(w->OOUTLINE);
    EXPECT_EQ(w->OOUTLINE->ORIGIN(), (Point{50, 50}));
    EXPECT_EQ(w->OOUTLINE->SIZE(), c.outline);
    ASSERT_TRUE(w->OLO);
    EXPECT_EQ(w->OLO->from(), c.from);
    EXPECT_EQ(w->OLO->to(), c.to);
    w->DESTROY();
    designertest::flushEvents();
  }
  TICKETS* custom = open("C9012");
  ASSERT_TRUE(custom->OOUTLINE);
  EXPECT_EQ(custom->OOUTLINE->SIZE(),
            (Dimension{custom->CANVASAREA().size.width - 100, custom->CANVASAREA().size.height - 100}));
  EXPECT_FALSE(custom->OLO);
  custom->DESTROY();
  designertest::flushEvents();
  for (const char* arg : {"T8012", "T0012"}) {
    TICKETS* w = open(arg);
    EXPECT_FALSE(w->OLO || w->OLO1 || w->OOUTLINE) << arg;
    w->DESTROY();
    designertest::flushEvents();
  }
}

// Closing an unchanged designer asks nothing, blanks the status text and brings up the layout
// selection of the same format again; cancelling that leaves the shell without a designer.
TEST_F(TicketsWindow, ClosingReopensTheSameFormat) {
  TICKETS* w = open("T3022");
  ASSERT_NE(w, nullptr);
  std::string preselected;
  seam::driveDialog([&preselected](DIALOGWINDOW& d) {
    preselected = d.control<COMBOBOX>(106)->VALUE();
    d.clickButton(105);
  }, "DlgSelectLayout");
  w->ENDWINDOW();
  designertest::flushEvents();
  EXPECT_EQ(preselected, "T302");
  EXPECT_TRUE(seam::boxes().empty());
  EXPECT_EQ(shell->STATUSBAR()->PERMANENTTEXT(), " ");
  EXPECT_TRUE(designers().empty());
  EXPECT_FALSE(shell->TOOLBAR()->ISVISIBLE());
  EXPECT_TRUE(shell->MENU()->ISENABLED(22235));

  // While the shell quits nothing reopens.
  w = open("T3012");
  shell->LQUITING = true;
  w->ENDWINDOW();
  designertest::flushEvents();
  EXPECT_TRUE(designers().empty());
}

TEST_F(TicketsWindow, UnsavedChangesAreAskedAbout) {
  // No: closes without writing.
  TICKETS* w = open("T3012");
  w->LCHANGE = true;
  shell->LQUITING = true;
  seam::answerBox(BOXREPLYNO);
  w->ENDWINDOW();
  designertest::flushEvents();
  ASSERT_EQ(seam::boxes().size(), 1u);
  EXPECT_EQ(seam::boxes()[0].title, "Changes have been made.");
  EXPECT_EQ(seam::boxes()[0].text, "Save those changes?");
  EXPECT_EQ(seam::boxes()[0].style, BOXYESNOCANCEL + BOXICONQUESTION);
  EXPECT_TRUE(designers().empty());
  EXPECT_FALSE(layoutExists("T301", "Default"));

  // Yes, then cancelling the save dialog: the window stays with its changes.
  shell->LQUITING = false;
  w = open("T3012");
  w->LCHANGE = true;
  seam::answerBox(BOXREPLYYES);
  seam::driveDialog([](DIALOGWINDOW& d) { d.clickButton(103); }, "DlgSaveLayout");
  w->ENDWINDOW();
  designertest::flushEvents();
  EXPECT_FALSE(w->isDestroyed());
  EXPECT_TRUE(w->LCHANGE);

  // Cancel in the question: stays.
  seam::answerBox(BOXREPLYCANCEL);
  w->ENDWINDOW();
  EXPECT_FALSE(w->isDestroyed());

  // A running print refuses with a tone and nothing else.
  QObject job;
  w->OPRNTR = &job;
  const int beeps = beepCount();
  const std::size_t boxes = seam::boxes().size();
  w->ENDWINDOW();
  EXPECT_FALSE(w->isDestroyed());
  EXPECT_EQ(beepCount(), beeps + 1);
  EXPECT_EQ(seam::boxes().size(), boxes);
  w->OPRNTR = nullptr;

  // Yes and a save: closes, and the record is there.
  shell->LQUITING = true;
  seam::answerBox(BOXREPLYYES);
  answerSave("Closing Night");
  w->ENDWINDOW();
  designertest::flushEvents();
  EXPECT_TRUE(designers().empty());
  EXPECT_TRUE(layoutExists("T301", "Closing Night"));
}

// A designer that opens takes the keyboard focus on its canvas; Ctrl+F4 closes it with its own
// close question, which Cancel answers by keeping it open.
TEST_F(TicketsWindow, CtrlF4ClosesTheActiveDesignerAfterItsQuestion) {
  TICKETS* w = open("T3012");
  ASSERT_NE(w, nullptr);
  QWidget* frame = shell->widget();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  EXPECT_EQ(QApplication::focusWidget(), w->canvas());
  w->LCHANGE = true;
  shell->LQUITING = true;  // no designer reopens
  seam::answerBox(BOXREPLYCANCEL);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
  designertest::flushEvents();
  ASSERT_EQ(seam::boxes().size(), 1u);
  EXPECT_EQ(seam::boxes()[0].title, "Changes have been made.");
  EXPECT_FALSE(w->isDestroyed());
  seam::answerBox(BOXREPLYNO);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
  designertest::flushEvents();
  EXPECT_EQ(seam::boxes().size(), 2u);
  EXPECT_TRUE(designers().empty());
}

// Two designers open at once: each saves under the format it shows.
TEST_F(TicketsWindow, EachDesignerSavesUnderItsOwnFormat) {
  TICKETS* raffle = open("T3012");
  TICKETS* custom = open("C9012");
  ASSERT_NE(raffle, nullptr);
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(TICKETFORMATID(), "C901");
  answerSave("Mine");
  ASSERT_TRUE(raffle->SAVE());
  EXPECT_TRUE(layoutExists("T301", "Mine"));
  EXPECT_FALSE(layoutExists("C901", "Mine"));
}
