// The shell window: toolbar and status bar, children and their closing, the exit path, and
// windows that destroy themselves while they are still being built or closed.
#include <QContextMenuEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTime>
#include <QToolBar>
#include <QWindow>
#include <algorithm>
#include <array>

#include "gui_fixture.h"
#include "platform/gui/control.h"
#include "platform/gui/data_window.h"
#include "platform/gui/metrics.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/menu.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/toolbar.h"

using namespace platform::gui;
using guitest::GuiTest;

namespace {

class ShellTest : public GuiTest {};

TEST_F(ShellTest, ToolbarButtonsAreEnabledAndTestedByCommandId) {
  auto* shell = new SHELLWINDOW;
  auto* toolbar = new TOOLBAR;
  toolbar->APPENDITEM(4, 13115, QImage(16, 16, QImage::Format_RGB32), "Save Changes");
  toolbar->APPENDITEM(0);
  toolbar->APPENDITEM(133, 13110, {}, "Select Font", "Font");
  shell->TOOLBAR(toolbar);
  toolbar->HIDE();
  EXPECT_FALSE(toolbar->ISVISIBLE());
  EXPECT_FALSE(toolbar->widget()->isVisibleTo(shell->widget()));

  EXPECT_TRUE(toolbar->ISENABLED(13115));
  toolbar->DISABLEITEM(13115);
  EXPECT_FALSE(toolbar->ISENABLED(13115));
  EXPECT_TRUE(toolbar->ISENABLED(13110));
  toolbar->ENABLEITEM(13115);
  EXPECT_TRUE(toolbar->ISENABLED(13115));
  EXPECT_FALSE(toolbar->ISENABLED(0));      // the separator is no button
  EXPECT_FALSE(toolbar->ISENABLED(12345));  // nor is an unknown id
  const auto items = toolbar->items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(items[1].separator());
  EXPECT_EQ(items[2].title, "Font");

  toolbar->SHOW();
  EXPECT_TRUE(toolbar->widget()->isVisibleTo(shell->widget()));
  delete shell;
}

TEST_F(ShellTest, StatusBarKeepsItsTextsAndShowsA24HourClock) {
  auto* shell = new SHELLWINDOW;
  STATUSBAR* bar = shell->STATUSBAR();
  ASSERT_NE(bar, nullptr);
  shell->ENABLESTATUSBAR(true);
  bar->TIMEDISPLAY(true);
  bar->PERMANENTTEXT("Preview mode");
  bar->CONTROLTEXT("x 10 y 20");
  EXPECT_EQ(bar->PERMANENTTEXT(), "Preview mode");
  EXPECT_EQ(bar->CONTROLTEXT(), "x 10 y 20");
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$"))
                  .match(QString::fromStdString(bar->clockText()))
                  .hasMatch());
  delete shell;
}

// What the shell's own window offers on a right press or a keyboard request for a context menu
// on the empty part of its menu bar or toolbar: nothing. Were a popup to show, its first item is
// chosen, as a user would; the toolbar shows or stays hidden exactly as the program left it.
TEST_F(ShellTest, MenuBarAndToolbarOfferNoPopupOfTheirOwn) {
  auto* shell = new SHELLWINDOW;
  static constexpr std::array kEntries{
      MenuEntry{0, MenuEntryKind::Popup, 100, "&Selection", "FILE"},
      MenuEntry{1, MenuEntryKind::Item, 101, "E&xit", "FILEEXIT"},
  };
  shell->MENU(new MENU(shell, MenuTemplate{"ShellMenu", kEntries, {}}));
  auto* toolbar = new TOOLBAR;
  toolbar->APPENDITEM(4, 13115, QImage(16, 16, QImage::Format_RGB32), "Save Changes");
  shell->TOOLBAR(toolbar);
  auto* frame = qobject_cast<QMainWindow*>(shell->widget());
  frame->resize(800, 600);
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
  QWindow* screen = frame->windowHandle();

  // Right presses arrive at the shell's window and go to the widget under the pointer; a
  // keyboard request (Menu key, Shift+F10) goes to the widget that has the focus.
  const auto request = [&](QWidget* target, QContextMenuEvent::Reason reason) {
    const QPoint local(target->width() - 5, target->height() / 2);  // the empty end
    const QPoint at = target->mapTo(frame, local);
    if (reason == QContextMenuEvent::Keyboard) {
      target->setFocus();
      QContextMenuEvent e(reason, at, frame->mapToGlobal(at));
      QCoreApplication::sendEvent(screen, &e);
    } else {
      QTest::mouseClick(screen, Qt::RightButton, {}, at);
    }
    QCoreApplication::processEvents();
    int shown = 0;
    for (QMenu* popup : frame->findChildren<QMenu*>())
      if (popup->isVisible()) {
        ++shown;
        if (!popup->actions().isEmpty()) popup->actions().front()->trigger();
        popup->close();
      }
    QCoreApplication::processEvents();
    return shown;
  };
  for (bool shown : {true, false}) {
    shown ? toolbar->SHOW() : toolbar->HIDE();
    QCoreApplication::processEvents();
    for (auto reason : {QContextMenuEvent::Mouse, QContextMenuEvent::Keyboard}) {
      SCOPED_TRACE(std::string(shown ? "toolbar shown" : "toolbar hidden") +
                   (reason == QContextMenuEvent::Mouse ? ", right press" : ", keyboard"));
      QWidget* menuBar = frame->menuBar();
      EXPECT_EQ(request(menuBar, reason), 0) << "menu bar";
      EXPECT_EQ(toolbar->widget()->isVisibleTo(frame), shown);
      if (shown) {
        EXPECT_EQ(request(toolbar->widget(), reason), 0) << "toolbar";
        EXPECT_TRUE(toolbar->widget()->isVisibleTo(frame));
      }
      EXPECT_EQ(toolbar->ISVISIBLE(), shown);
    }
  }
  delete shell;
}

// A status text never changes the size of the shell: one too long for the bar is cut at its end,
// while the element position beside it and the clock at the right stay whole.
TEST_F(ShellTest, AStatusTextTooLongForTheBarIsCutAndTheShellKeepsItsSize) {
  auto* shell = new SHELLWINDOW;
  shell->ENABLESTATUSBAR(true);
  STATUSBAR* bar = shell->STATUSBAR();
  bar->TIMEDISPLAY(true);
  auto* frame = qobject_cast<QMainWindow*>(shell->widget());
  frame->resize(800, 600);
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
  const std::string longText =
      "BACKGROUND MODE - Double left-click to Select, left click again to Move/Stretch, or, right-click to "
      "Replace/Delete Background image.";
  bar->CONTROLTEXT("X = 120, Y = 340, W = 200, H = 60");
  bar->PERMANENTTEXT(longText);
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->size(), QSize(800, 600));
  EXPECT_EQ(bar->PERMANENTTEXT(), longText);

  // The labels of the bar, left to right: the message, the control text, the permanent text
  // and the clock.
  QList<QLabel*> labels = bar->widget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
  ASSERT_EQ(labels.size(), 4);
  QLabel* control = labels[1];
  QLabel* permanent = labels[2];
  QLabel* clock = labels[3];
  EXPECT_GE(control->width(), control->sizeHint().width()) << "the short position text stays whole";
  // The clock shows the time: it ticks once a second, and what it shows after a tick lies between
  // the times read before and after the tick, however long the tick took to come (a day may turn
  // between them). Three seconds at least pass in the waits, time for more than one tick.
  const QString shownBefore = clock->text();
  const int from = QTime::currentTime().msecsSinceStartOfDay() / 1000;
  for (int waits = 0; waits < 150 && clock->text() == shownBefore; ++waits) QTest::qWait(20);
  int to = QTime::currentTime().msecsSinceStartOfDay() / 1000;
  ASSERT_NE(clock->text().toStdString(), shownBefore.toStdString()) << "the clock did not tick";
  const QTime shownTime = QTime::fromString(clock->text(), QStringLiteral("HH:mm:ss"));
  ASSERT_TRUE(shownTime.isValid()) << clock->text().toStdString();
  int shown = shownTime.msecsSinceStartOfDay() / 1000;
  if (to < from) {
    to += 86400;
    if (shown < from) shown += 86400;
  }
  EXPECT_TRUE(from <= shown && shown <= to) << clock->text().toStdString() << " shown between seconds " << from
                                             << " and " << to << " of the day";
  EXPECT_LE(clock->geometry().right(), bar->widget()->width());
  EXPECT_GE(clock->width(), clock->sizeHint().width());
  EXPECT_LT(permanent->width(), permanent->fontMetrics().horizontalAdvance(QString::fromStdString(longText)));
  // What the bar shows of it is its beginning.
  QImage shot(permanent->size(), QImage::Format_RGB32);
  permanent->render(&shot);
  int inked = 0;
  for (int x = 0; x < shot.width() / 4; ++x)
    for (int y = 0; y < shot.height(); ++y)
      if (qGray(shot.pixel(x, y)) < 128) ++inked;
  EXPECT_GT(inked, 0) << "the start of the text is drawn";

  // A short text takes the room it needs again.
  bar->PERMANENTTEXT("TEXT MODE - Left click to edit any text block");
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->size(), QSize(800, 600));
  EXPECT_GE(permanent->width(), permanent->sizeHint().width());
  delete shell;
}

// A designer-like child: may refuse to close, may destroy itself while being built.
class Designer : public DATAWINDOW {
 public:
  Designer(Window* owner, bool cancelAtOnce, std::vector<std::string>* log)
      : DATAWINDOW(owner), log_(log) {
    if (cancelAtOnce) DESTROY();
  }
  bool refuse = false;
  bool QUERYCLOSE() override {
    log_->push_back("query");
    return !refuse;
  }
  void CLOSE() override { log_->push_back("close"); }

 private:
  std::vector<std::string>* log_;
};

class ExitingShell : public SHELLWINDOW {
 public:
  explicit ExitingShell(std::vector<std::string>* log) : log_(log) {
    method("FILEEXIT", [this] { FILEEXIT(); });
  }
  bool quitting = false;
  void FILEEXIT() {
    log_->push_back("exit");
    quitting = true;
    CLOSEALLCHILDREN();
    ENDWINDOW();  // harmless while the shell is already closing
  }
  void CLOSE() override { FILEEXIT(); }

 private:
  std::vector<std::string>* log_;
};

TEST_F(ShellTest, AWindowThatDestroysItselfWhileBeingBuiltIsSafeToUseUntilDeleted) {
  std::vector<std::string> log;
  auto* shell = new SHELLWINDOW;
  QPointer<Designer> designer = new Designer(shell, true, &log);
  // The caller goes on as if nothing happened: these calls do nothing.
  ASSERT_TRUE(designer);
  designer->SHOW();
  designer->CAPTION("Tickets");
  designer->ORIGIN(Point{10, 10});
  designer->ENDWINDOW();
  EXPECT_FALSE(designer->ISVISIBLE());
  EXPECT_EQ(shell->GETACTIVECHILD(), nullptr);
  EXPECT_TRUE(shell->children().empty());
  EXPECT_TRUE(log.empty());  // no closing steps
  guitest::flushDeletes();
  EXPECT_TRUE(designer.isNull());
  delete shell;
}

TEST_F(ShellTest, ExitClosesEveryChildOnceAndEndsTheShellOnce) {
  std::vector<std::string> log;
  auto* shell = new ExitingShell(&log);
  QPointer<Designer> a = new Designer(shell, false, &log);
  QPointer<Designer> b = new Designer(shell, false, &log);
  a->SHOW();
  b->SHOW();
  EXPECT_EQ(shell->GETACTIVECHILD(), b.data());

  // A child may refuse: it stays.
  b->refuse = true;
  b->ENDWINDOW();
  EXPECT_FALSE(b->isDestroyed());
  b->refuse = false;

  log.clear();
  shell->widget()->close();  // the close box runs the exit, as Exit does
  EXPECT_EQ(log, (std::vector<std::string>{"exit", "query", "close", "query", "close"}));
  EXPECT_TRUE(shell->isDestroyed());
  EXPECT_TRUE(a->isDestroyed());
  EXPECT_TRUE(b->isDestroyed());
  shell->ENDWINDOW();  // ending an ended shell does no harm
  EXPECT_EQ(routeCommand(shell, "FILEEXIT"), RouteResult::None);
  guitest::flushDeletes();
  EXPECT_TRUE(a.isNull());
  delete shell;
}

TEST_F(ShellTest, ChildOriginsAreMeasuredFromTheBottomOfTheCanvasArea) {
  std::vector<std::string> log;
  auto* shell = new SHELLWINDOW;
  shell->widget()->resize(800, 600);
  shell->widget()->show();
  auto* child = new Designer(shell, false, &log);
  child->SHOW();
  child->SIZE(Dimension{200, 100});
  child->ORIGIN(Point{30, 0});
  const BoundingBox canvas = shell->CANVASAREA();
  ASSERT_GT(canvas.size.height, 100);
  EXPECT_EQ(child->widget()->geometry().bottom(), canvas.size.height - 1);
  EXPECT_EQ(child->widget()->geometry().left(), 30);
  EXPECT_EQ(child->ORIGIN(), (Point{30, 0}));
  child->ORIGIN(Point{30, canvas.size.height - 100});  // touching the top
  EXPECT_EQ(child->widget()->geometry().top(), 0);
  delete shell;
}

TEST_F(ShellTest, ChildFramesHaveFixedMetricsAndScrollBarsTakeTheirWidth) {
  std::vector<std::string> log;
  auto* shell = new SHELLWINDOW;
  shell->widget()->resize(900, 700);
  shell->widget()->show();
  auto* child = new Designer(shell, false, &log);
  child->SHOW();
  const int across = 2 * kBorderWidth, down = 2 * kBorderWidth + kCaptionHeight;
  struct Case {
    Dimension outer;
    Dimension canvas;  // {0, 0}: the canvas is the client area
    Dimension client;
    bool hBar, vBar;
  };
  const Case cases[] = {
      {{300, 200}, {0, 0}, {300 - across, 200 - down}, false, false},
      {{300, 200}, {300 - across, 200 - down}, {300 - across, 200 - down}, false, false},  // fits exactly
      {{300, 200 + 17}, {600, 200 - down}, {300 - across, 200 - down}, true, false},      // wider: +17 below
      {{300, 200}, {300 - across - 17, 500}, {300 - across - 17, 200 - down}, false, true},  // taller
      {{300, 200}, {300 - across, 500}, {300 - across - 17, 200 - down - 17}, true, true},   // taller pushes a bar across
  };
  for (const auto& c : cases) {
    child->SIZE(c.outer);
    child->CANVASSIZE(c.canvas);
    QCoreApplication::processEvents();
    EXPECT_EQ(child->SIZE(), c.outer);
    EXPECT_EQ(child->CANVASAREA().size, c.client) << c.outer.width << "x" << c.outer.height;
    // What the scroll area really shows agrees.
    EXPECT_EQ(child->canvas()->parentWidget()->size(), QSize(c.client.width, c.client.height));
    EXPECT_EQ(child->hasHorizontalScrollBar(), c.hBar);
    EXPECT_EQ(child->hasVerticalScrollBar(), c.vBar);
    if (c.canvas.width) {
      EXPECT_EQ(child->CANVASSIZE(), c.canvas);
    }
  }
  // On a scrollable canvas the y-up origin is the canvas's lower-left corner.
  child->SIZE(Dimension{300, 200});
  child->CANVASSIZE(Dimension{300 - across, 500});
  auto* edit = new SINGLELINEEDIT(child, 1, Point{0, 490}, Dimension{10, 10});
  EXPECT_EQ(edit->widget()->geometry().topLeft(), QPoint(0, 0));
  delete shell;
}

}  // namespace
