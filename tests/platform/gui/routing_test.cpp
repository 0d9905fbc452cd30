// Commands by name: menus, accelerators and toolbar buttons give command ids; the name
// registered for the id runs on the shell, else on the active child, else as a dialog class.
// Resource tables list only the fields they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <array>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "platform/gui/data_window.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/shell_window.h"

using namespace platform::gui;
using guitest::GuiTest;

namespace {

std::vector<std::string> calls;

class Shell : public SHELLWINDOW {
 public:
  Shell() {
    method("SHELLONLY", [] { calls.push_back("shell:SHELLONLY"); });
    method("BOTH", [] { calls.push_back("shell:BOTH"); });
  }
};

class Child : public DATAWINDOW {
 public:
  Child(Window* owner, std::string tag) : DATAWINDOW(owner), tag_(std::move(tag)) {
    method("CHILDONLY", [this] { calls.push_back(tag_ + ":CHILDONLY"); });
    method("BOTH", [this] { calls.push_back(tag_ + ":BOTH"); });
    method("ABOUTBOX", [this] { calls.push_back(tag_ + ":ABOUTBOX"); });
  }

 private:
  std::string tag_;
};

constexpr std::array kNoControls = std::array<ControlTemplate, 0>{};
constexpr DialogTemplate kAbout{"AboutBox", "About", 0, 0, 100, 50, "MS Shell Dlg", 8, DialogFrame::Modal, true,
                                kNoControls};

constexpr std::array kMenuEntries{
    MenuEntry{0, MenuEntryKind::Popup, 100, "&File", "FILE"},
    MenuEntry{1, MenuEntryKind::Item, 101, "&Shell only", "SHELLONLY"},
    MenuEntry{1, MenuEntryKind::Item, 102, "&Child only", "childonly"},
    MenuEntry{1, MenuEntryKind::Separator},
    MenuEntry{1, MenuEntryKind::Item, 103, "&About...", "ABOUTBOX"},
    MenuEntry{1, MenuEntryKind::Item, 104, "&Nobody", "NOBODY"},
    MenuEntry{1, MenuEntryKind::Item, 105, "&Unnamed", ""},
    MenuEntry{0, MenuEntryKind::Popup, 200, "&Help", "_HELP"},
    MenuEntry{1, MenuEntryKind::Item, 201, "&Both", "BOTH"},
};
constexpr std::array kAccelerators{AcceleratorEntry{"Alt+F4", 101}};
constexpr MenuTemplate kMenu{"TestMenu", kMenuEntries, kAccelerators};

class RoutingTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    calls.clear();
    registerDialogClass("ABOUTBOX", [](Window* owner) {
      calls.push_back("dialog:ABOUTBOX");
      return std::make_unique<DIALOGWINDOW>(owner, kAbout);
    });
    shell = new Shell;
    shell->MENU(new MENU(shell, kMenu));
  }
  void TearDown() override {
    unregisterDialogClass("ABOUTBOX");
    delete shell;
    GuiTest::TearDown();
  }
  Shell* shell = nullptr;
};

TEST_F(RoutingTest, NameRunsOnShellThenActiveChildThenDialogClassElseNothing) {
  // Without a child: shell methods run, child names reach nobody, the dialog class opens.
  struct Case {
    const char* name;
    RouteResult result;
    std::vector<std::string> calls;
    bool scriptDialog;
  };
  const std::vector<Case> withoutChild{
      {"SHELLONLY", RouteResult::Owner, {"shell:SHELLONLY"}, false},
      {"shellonly", RouteResult::Owner, {"shell:SHELLONLY"}, false},
      {"CHILDONLY", RouteResult::None, {}, false},
      {"ABOUTBOX", RouteResult::Dialog, {"dialog:ABOUTBOX"}, true},
      {"NOBODY", RouteResult::None, {}, false},
      {"", RouteResult::None, {}, false},
  };
  for (const auto& c : withoutChild) {
    calls.clear();
    if (c.scriptDialog) test::driveDialog([](DIALOGWINDOW& d) { d.ENDDIALOG(1); }, "AboutBox");
    EXPECT_EQ(routeCommand(shell, c.name), c.result) << c.name;
    EXPECT_EQ(calls, c.calls) << c.name;
  }

  // With two children the active one (shown last) gets what the shell lacks; the shell's
  // own method wins over the child's, and the child's wins over a dialog class.
  auto* first = new Child(shell, "first");
  first->SHOW();
  auto* second = new Child(shell, "second");
  second->SHOW();
  const std::vector<Case> withChild{
      {"CHILDONLY", RouteResult::ActiveChild, {"second:CHILDONLY"}, false},
      {"BOTH", RouteResult::Owner, {"shell:BOTH"}, false},
      {"ABOUTBOX", RouteResult::ActiveChild, {"second:ABOUTBOX"}, false},
      {"NOBODY", RouteResult::None, {}, false},
  };
  for (const auto& c : withChild) {
    calls.clear();
    EXPECT_EQ(routeCommand(shell, c.name), c.result) << c.name;
    EXPECT_EQ(calls, c.calls) << c.name;
  }

  // A destroyed child no longer receives commands; the remaining one does.
  second->DESTROY();
  calls.clear();
  EXPECT_EQ(routeCommand(shell, "CHILDONLY"), RouteResult::ActiveChild);
  EXPECT_EQ(calls, std::vector<std::string>{"first:CHILDONLY"});
}

TEST_F(RoutingTest, MenuItemsAcceleratorsAndToolbarButtonsRouteTheirRegisteredNames) {
  auto* child = new Child(shell, "child");
  child->SHOW();
  MENU* menu = shell->MENU();

  // Toolbar ids are registered on the menu without being items of it.
  menu->REGISTERITEM(13111, "CHILDONLY", "&Left");
  auto* toolbar = new TOOLBAR;
  toolbar->APPENDITEM(21, 13111, {}, "Left Align Text");
  toolbar->APPENDITEM(0);
  toolbar->APPENDITEM(99, 13999, {}, "Unregistered");
  shell->TOOLBAR(toolbar);

  menu->action(101)->trigger();
  menu->action(102)->trigger();
  menu->action(104)->trigger();  // named, but nobody has the name
  menu->action(105)->trigger();  // no name registered
  menu->action(100)->trigger();  // a popup title never dispatches
  toolbar->CLICK(13111);
  toolbar->CLICK(13999);
  shell->MENUCOMMAND(101);  // as the accelerator Alt+F4 gives it

  EXPECT_EQ(calls, (std::vector<std::string>{"shell:SHELLONLY", "child:CHILDONLY", "child:CHILDONLY",
                                             "shell:SHELLONLY"}));
  EXPECT_FALSE(menu->HASITEM(13111));
  EXPECT_EQ(menu->NAMEOF(13111), "CHILDONLY");
}

TEST_F(RoutingTest, MenuKeepsIdsCaptionsAndNamesAndDeletesItems) {
  MENU* menu = shell->MENU();
  EXPECT_EQ(menu->itemIds(0), (std::vector<int>{100, 200}));
  EXPECT_EQ(menu->itemIds(100), (std::vector<int>{101, 102, 0, 103, 104, 105}));
  EXPECT_EQ(menu->CAPTIONOF(102), "&Child only");
  EXPECT_EQ(menu->NAMEOF(102), "CHILDONLY");  // names are kept in upper case
  EXPECT_EQ(menu->IDOF("aboutbox"), 103);
  EXPECT_EQ(menu->NAMEOF(105), "");
  EXPECT_EQ(menu->NAMEOF(4711), "");

  menu->REGISTERITEM(104, "OTHER", "&Renamed", "description", "Help_Context");
  EXPECT_EQ(menu->CAPTIONOF(104), "&Renamed");
  menu->action(104)->hover();  // the shell shows a highlighted item's description
  EXPECT_EQ(shell->STATUSBAR()->MESSAGE(), "description");
  EXPECT_EQ(menu->DESCRIPTIONOF(104), "description");
  EXPECT_EQ(menu->HELPCONTEXTOF(104), "Help_Context");

  menu->DELETEITEM(102);
  EXPECT_EQ(menu->itemIds(100), (std::vector<int>{101, 0, 103, 104, 105}));
  EXPECT_FALSE(menu->HASITEM(102));
  EXPECT_FALSE(menu->ISENABLED(102));

  menu->DISABLEITEM(101);
  EXPECT_FALSE(menu->ISENABLED(101));
  menu->action(101)->trigger();  // a disabled action does not fire
  EXPECT_TRUE(calls.empty());
  menu->ENABLEITEM(101);
  EXPECT_TRUE(menu->ISENABLED(101));

  menu->DELETEITEM(200);  // a popup goes with its items
  EXPECT_EQ(menu->itemIds(0), (std::vector<int>{100}));
  EXPECT_FALSE(menu->HASITEM(201));
}

TEST_F(RoutingTest, HighlightReportsTheItemsRegisteredName) {
  struct Highlights : SHELLWINDOW {
    std::vector<MenuSelectEvent> seen;
    void MENUSELECT(const MenuSelectEvent& e) override { seen.push_back(e); }
  };
  auto* s = new Highlights;
  s->MENU(new MENU(s, kMenu));
  s->MENU()->action(103)->hover();
  s->MENU()->action(201)->hover();
  s->MENU()->action(100)->menu()->hide();
  ASSERT_GE(s->seen.size(), 2u);
  EXPECT_EQ(s->seen[0].id, 103);
  EXPECT_EQ(s->seen[0].name, "ABOUTBOX");
  EXPECT_EQ(s->seen[1].id, 201);
  EXPECT_EQ(s->seen[1].name, "BOTH");
  delete s;
}

// Moving the pointer onto a separator highlights nothing, so whatever the last item showed
// (a sheet preview in the shell) goes away.
TEST_F(RoutingTest, PointerOnASeparatorHighlightsNothing) {
  struct Highlights : SHELLWINDOW {
    std::vector<MenuSelectEvent> seen;
    void MENUSELECT(const MenuSelectEvent& e) override { seen.push_back(e); }
  };
  auto* s = new Highlights;
  s->MENU(new MENU(s, kMenu));
  QMenu* popup = s->MENU()->action(100)->menu();
  popup->popup(QPoint(0, 0));
  QAction* separator = nullptr;
  for (QAction* a : popup->actions())
    if (a->isSeparator()) separator = a;
  ASSERT_NE(separator, nullptr);
  s->MENU()->action(103)->hover();
  QTest::mouseMove(popup, popup->actionGeometry(separator).center());
  QCoreApplication::processEvents();
  ASSERT_GE(s->seen.size(), 2u);
  EXPECT_EQ(s->seen[0].id, 103);
  EXPECT_EQ(s->seen.back().id, 0);
  EXPECT_EQ(s->seen.back().name, "");
  popup->hide();
  delete s;
}

}  // namespace
