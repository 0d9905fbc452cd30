// The shell window: caption, menu, designer toolbar, command routing, format preview, help,
// web pages and Exit.
#include <gtest/gtest.h>

#include <filesystem>

#include <QCoreApplication>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>
#include <QPalette>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <map>
#include <set>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <tuple>

#include "platform/runtime/file_ops.h"
#include "platform/gdi/recording_surface.h"
#include "tests/platform/printing/pdf_reading.h"
#include "platform/gui/application.h"
#include "platform/gui/data_window.h"
#include "platform/gui/help_display.h"
#include "platform/gui/message_box.h"
#include "platform/gui/dispatch.h"
#include "platform/gui/test_seam.h"
#include "platform/printing/late_withdrawal.h"
#include "resources/bitmaps.h"
#include "shell/app.h"
#include "shell/fileversion.h"
#include "shell/shell_extensions.h"
#include "shell/standardshellmenu.h"
#include "shell/standardshellwindow.h"
#include "shell/stddatawindow.h"
#include "shell_test_support.h"
#include "tables/formats_seating/format_records.h"
#include "tables/formats_seating/formats.h"
#include "shell/shell_rules.h"

using namespace platform::gui;
namespace seam = platform::gui::test;

namespace {

// A child window with the designers' command names; records what reached it.
class FakeDesigner : public DATAWINDOW {
 public:
  explicit FakeDesigner(STANDARDSHELLWINDOW* shell, bool refuseClose = false)
      : DATAWINDOW(shell), shell_(shell), refuse_(refuseClose) {
    for (const char* name : {"SAVE", "PRINTIT", "EDITLAYOUT", "RIGHT"})
      method(name, [this, name] { calls.push_back(name); });
  }
  bool QUERYCLOSE() override { return !refuse_; }
  void CLOSE() override { quittingSeenAtClose = shell_->LQUITING ? 1 : 0; }
  void UPDATEACTIVEOBJECT() override { ++updates; }
  std::vector<std::string> calls;
  int quittingSeenAtClose = -1;
  int updates = 0;

 private:
  STANDARDSHELLWINDOW* shell_;
  bool refuse_;
};

class ShellWindowTest : public shelltest::TempFolderTest {
 protected:
  void SetUp() override {
    shelltest::TempFolderTest::SetUp();
    CUSTOMFORMATS = false;
  }
  void TearDown() override {
    REGISTERTICKETSFACTORY({});
    REGISTERAUCTIONFACTORY({});
    if (shell) shell->DESTROY();
    QCoreApplication::processEvents();
    shelltest::TempFolderTest::TearDown();
  }
  STANDARDSHELLWINDOW* makeShell(bool custom = false) {
    CUSTOMFORMATS = custom;
    shell = new STANDARDSHELLWINDOW(nullptr);
    shell->SHOW();
    return shell;
  }
  QPointer<STANDARDSHELLWINDOW> shell;
};

}  // namespace

TEST(FileVersion, ReadsTheStampOfTheRunningProgramOnly) {
  shelltest::ensureApplication();
  EXPECT_EQ(FABGETFILEVERSION(QCoreApplication::applicationFilePath().toStdString()), "1.09.0007");
  EXPECT_EQ(FABGETFILEVERSION("/proc/self/exe"), "1.09.0007");
  EXPECT_EQ(FABGETFILEVERSION("/bin/sh"), "");           // a program without a stamp
  EXPECT_EQ(FABGETFILEVERSION("/no/such/admitron"), "");  // missing
  const std::string me = shelltest::fileBytes("/proc/self/exe");
  const std::string cut = std::filesystem::temp_directory_path() / "admitron_cut_elf";
  for (std::size_t keep : {std::size_t(0), std::size_t(16), std::size_t(64), me.size() / 2}) {
    std::ofstream(cut, std::ios::binary).write(me.data(), std::streamsize(keep));
    EXPECT_EQ(FABGETFILEVERSION(cut), "") << keep;  // damaged: no version, no crash
  }
  std::filesystem::remove(cut);
}

TEST_F(ShellWindowTest, CaptionCarriesTheVersionOfTheRunningProgram) {
  // A program file of that name in the data folder plays no part.
  std::ofstream("admitron.exe") << "not a program";
  makeShell();
  EXPECT_EQ(shell->CAPTION(), "Admitron (Version 1.09.0007)");
  EXPECT_EQ(shell->CVER, " (Version 1.09.0007)");
  EXPECT_FALSE(shell->LQUITING);
  EXPECT_TRUE(shell->STATUSBAR()->TIMEDISPLAY());
}

TEST_F(ShellWindowTest, MenuHoldsItsCommandsWithNamesAndCaptions) {
  makeShell(true);
  MENU* menu = shell->MENU();
  EXPECT_EQ(menu->itemIds(0), (std::vector<int>{22234, 22246, 22258, 22264}));
  EXPECT_EQ(menu->itemIds(22234),
            (std::vector<int>{22235, 22236, 22237, 22238, 22239, 22240, 22241, 0, 22243, 0, 22245}));
  EXPECT_EQ(menu->itemIds(22246), (std::vector<int>{22247, 22248, 22249, 22250, 22251, 22252, 22255}));
  EXPECT_EQ(menu->itemIds(22252), (std::vector<int>{22253, 22254}));
  EXPECT_EQ(menu->itemIds(22255), (std::vector<int>{22256, 22257}));
  EXPECT_EQ(menu->itemIds(22258), (std::vector<int>{22259, 22260, 22261, 22262}));
  EXPECT_EQ(menu->itemIds(22264), (std::vector<int>{22265, 22266, 22267}));

  struct Item {
    int id;
    const char* name;
    const char* caption;
  };
  const Item items[] = {
      {22234, "FILE", "&Selection"},
      {22238, "OPENTICKETS6D", "6-up ticket w/ &2 stubs"},
      {22240, "OPENTICKETS10", "&10-up ticket w/ 1 stub"},
      {22241, "OPENCUSTOM", "&Custom formats"},
      {22243, "OPENAUCTION", "&2-up auction sheet"},
      {22245, "FILEEXIT", "E&xit\tAlt+F4"},
      {22246, "_UTILITIES", "&Utilities"},
      {22247, "PRINTSET", "&Printer Setup"},
      {22252, "EXTKTDATA", "&Export"},
      {22254, "EXSEATDATA", "T&heater data"},
      {22255, "UTILITIES_IMPORT", "&Import"},
      {22259, "HELPCONTENTS", "User &Manual"},
      {22262, "HELPABOUT", "&About..."},
      {22266, "WEBUPDATEAM", "&Update"},
      // The designer toolbar's commands are named on the menu without items of their own.
      {13113, "RIGHT", "&Right"},
      {13110, "SELECTFONT", "&Select Font"},
      {13117, "PRINTIT", "&Print Cards"},
      {13123, "FORMVIEW", "&Preview as printed"},
      {13124, "EDITBACK", "Edit &Background"},
  };
  for (const Item& item : items) {
    SCOPED_TRACE(item.id);
    EXPECT_EQ(menu->NAMEOF(item.id), item.name);
    if (menu->HASITEM(item.id)) {
      EXPECT_EQ(menu->CAPTIONOF(item.id), item.caption);
    }
  }
  EXPECT_FALSE(menu->HASITEM(13113));
  EXPECT_EQ(menu->DESCRIPTIONOF(22245), "End of application");
  EXPECT_EQ(menu->HELPCONTEXTOF(22245), "File_Exit");
  EXPECT_EQ(menu->HELPCONTEXTOF(22234), "File");
  ASSERT_NE(menu->ACCELERATOR(), nullptr);
  ASSERT_EQ(menu->ACCELERATOR()->entries().size(), 1u);
  EXPECT_EQ(menu->ACCELERATOR()->entries()[0].keys, "Alt+F4");
  EXPECT_EQ(menu->ACCELERATOR()->entries()[0].id, 22245);
}

TEST_F(ShellWindowTest, WithoutCustomFormatsTheCustomItemIsGoneAndTheSeparatorStays) {
  makeShell(false);
  EXPECT_FALSE(shell->MENU()->HASITEM(22241));
  EXPECT_EQ(shell->MENU()->itemIds(22234),
            (std::vector<int>{22235, 22236, 22237, 22238, 22239, 22240, 0, 22243, 0, 22245}));
}

TEST_F(ShellWindowTest, DesignerToolbarIsRegisteredAndHidden) {
  makeShell();
  TOOLBAR* bar = shell->TOOLBAR();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->ISVISIBLE());
  struct Button {
    int buttonId, commandId;
    const char* tip;
  };
  const Button expected[] = {
      {4, 13115, "Save Changes"}, {5, 13117, "Print Tickets"},      {0, 0, ""},
      {136, 13121, "Select object"}, {135, 13122, "Edit Text"},    {140, 13124, "Select background"},
      {137, 13123, "Preview"},    {0, 0, ""},                       {133, 13110, "Select Font"},
      {0, 0, ""},                 {21, 13111, "Left Align Text"},   {22, 13112, "Center Text"},
      {23, 13113, "Right Align Text"},
  };
  const auto items = bar->items();
  ASSERT_EQ(items.size(), std::size(expected));
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(items[i].buttonId, expected[i].buttonId);
    EXPECT_EQ(items[i].commandId, expected[i].commandId);
    EXPECT_EQ(items[i].tip, expected[i].tip);
  }
  EXPECT_EQ(items[8].title, "Font");
}

// A command runs the shell's method of its name, else the active child's, else a dialog
// class of that name; a name nobody has does nothing.
TEST_F(ShellWindowTest, CommandsAreRoutedByName) {
  makeShell();
  // Shell method: a command supplied from elsewhere by name.
  int theaterRuns = 0;
  REGISTERSHELLCOMMAND("THEATERBLOCKS", [&](STANDARDSHELLWINDOW&) { ++theaterRuns; });
  shell->MENUCOMMAND(22248);
  UNREGISTERSHELLCOMMAND("THEATERBLOCKS");
  EXPECT_EQ(theaterRuns, 1);
  REGISTERCLASSES();  // puts the real Theater Setup command back

  // Toolbar commands without a designer reach nobody.
  shell->MENUCOMMAND(13115);

  // Active child.
  auto* designer = new FakeDesigner(shell);
  designer->SHOW();
  QCoreApplication::processEvents();
  ASSERT_EQ(shell->GETACTIVECHILD(), designer);
  shell->TOOLBAR()->SHOW();
  shell->TOOLBAR()->CLICK(13115);
  shell->MENUCOMMAND(13113);
  EXPECT_EQ(designer->calls, (std::vector<std::string>{"SAVE", "RIGHT"}));

  // Dialog class: the About box.
  std::string version;
  QColor colour;
  seam::driveDialog(
      [&](DIALOGWINDOW& d) {
        EXPECT_EQ(d.CAPTION(), "About Admitron");
        EXPECT_EQ(d.CONTROL(101)->CAPTION(), "Admitron for Linux");
        version = d.CONTROL(104)->CAPTION();
        colour = d.CONTROL(104)->widget()->palette().color(QPalette::WindowText);
        d.clickButton(100);
      },
      "HelpAbout");
  shell->MENUCOMMAND(22262);
  // The shell's own method opening a dialog: printer setup.
  seam::driveDialog([](DIALOGWINDOW& d) { d.clickButton(104); }, "PrintSetDlg");
  shell->MENUCOMMAND(22247);
  EXPECT_EQ(seam::dialogs(), (std::vector<std::string>{"HelpAbout", "PrintSetDlg"}));
  EXPECT_EQ(version, "Version 1.09.0007");
  EXPECT_EQ(colour, predefinedColour(1));  // blue

  // A name nobody has does nothing.
  EXPECT_EQ(platform::gui::routeCommand(shell, "NOSUCHCOMMAND"), platform::gui::RouteResult::None);
  EXPECT_EQ(seam::pending(), 0u);
  EXPECT_TRUE(seam::boxes().empty());
}

// The Utilities commands whose dialogs live outside the shell open them from the menu.
TEST_F(ShellWindowTest, UtilitiesCommandsOpenTheirDialogs) {
  shelltest::makeTable("SEATING.DBF", {{"THEATER", 'C', 25, 0}, {"SECTION", 'C', 25, 0}, {"FIRSTROW", 'C', 3, 0},
                                       {"LASTROW", 'C', 3, 0}, {"FIRSTSEAT", 'N', 4, 0}, {"LASTSEAT", 'N', 4, 0},
                                       {"ODDEVENALL", 'C', 1, 0}, {"USEROWI", 'L', 1, 0}},
                       {});
  makeShell();
  const std::pair<int, const char*> commands[] = {{22248, "DlgTheater"}, {22249, "DlgImages"}, {22250, "DlgBackup"}};
  for (const auto& [id, dialog] : commands) {
    seam::driveDialog([](DIALOGWINDOW& d) { d.ENDDIALOG(0); }, dialog);
    shell->MENUCOMMAND(id);
  }
  EXPECT_EQ(seam::dialogs(), (std::vector<std::string>{"DlgTheater", "DlgImages", "DlgBackup"}));
  EXPECT_EQ(seam::pending(), 0u);
  EXPECT_TRUE(seam::boxes().empty());
}

TEST_F(ShellWindowTest, SelectionCommandsOpenDesignersWithTheirFormat) {
  makeShell(true);
  std::vector<std::string> opened;
  REGISTERTICKETSFACTORY([&](STANDARDSHELLWINDOW&, const std::string& arg) { opened.push_back(arg); });
  REGISTERAUCTIONFACTORY([&](STANDARDSHELLWINDOW&) { opened.push_back("auction"); });
  for (int id : {22235, 22236, 22237, 22238, 22239, 22240, 22241, 22243}) shell->MENUCOMMAND(id);
  EXPECT_EQ(opened, (std::vector<std::string>{"T3012", "T5012", "T6012", "T6612", "T8012", "T1012", "C9012",
                                              "auction"}));
  // A closing designer reopens its family with its own format id.
  opened.clear();
  shell->OPENBYNAME("OPENTICKETS5", "T502");
  shell->OPENBYNAME("OPENCUSTOM", "C901");
  shell->OPENBYNAME("", "AU01");
  EXPECT_EQ(opened, (std::vector<std::string>{"T502", "C901"}));
}

TEST_F(ShellWindowTest, HighlightingASheetShowsItsPreviewBesideTheMenu) {
  makeShell(true);
  const int top = shell->CANVASAREA().top();
  struct Case {
    const char* name;
    int width, height, offset;
  };
  const Case cases[] = {
      {"OPENTICKETS3", 197, 240, 0},   {"OPENTICKETS6D", 244, 188, 51},
      {"OPENTICKETS10", 197, 240, 85}, {"OPENAUCTION", 244, 188, 102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QPointer<TSIZE> before = shell->OTSIZE;
    shell->MENUSELECT(MenuSelectEvent{0, c.name});
    ASSERT_TRUE(shell->OTSIZE);
    EXPECT_NE(shell->OTSIZE, before);  // the previous preview is replaced
    EXPECT_EQ(shell->OTSIZE->SIZE(), (Dimension{c.width, c.height}));
    EXPECT_EQ(shell->OTSIZE->ORIGIN().x, 200);
    // Top edge offset + 2 pixels below the top of the canvas area.
    EXPECT_EQ(top - (shell->OTSIZE->ORIGIN().y + c.height), c.offset + 2);
  }
  // Through the menu itself: hovering an item highlights it.
  shell->MENU()->action(22236)->hover();
  ASSERT_TRUE(shell->OTSIZE);
  EXPECT_EQ(shell->OTSIZE->bitmapName(), "ID_5UP");
  shell->MENU()->action(22247)->hover();
  EXPECT_FALSE(shell->OTSIZE);
  // Custom formats, a Utilities item, a popup or leaving the menu: no preview.
  for (const char* other : {"OPENCUSTOM", "PRINTSET", "FILE", ""}) {
    shell->MENUSELECT(MenuSelectEvent{0, "OPENTICKETS5"});
    ASSERT_TRUE(shell->OTSIZE);
    shell->MENUSELECT(MenuSelectEvent{0, other});
    EXPECT_FALSE(shell->OTSIZE) << other;
  }
  // Choosing a format removes its preview before the designer opens.
  bool previewGoneAtOpen = false;
  REGISTERTICKETSFACTORY([&](STANDARDSHELLWINDOW& s, const std::string&) { previewGoneAtOpen = !s.OTSIZE; });
  shell->MENUSELECT(MenuSelectEvent{0, "OPENTICKETS8"});
  shell->MENUCOMMAND(22239);
  EXPECT_TRUE(previewGoneAtOpen);
  // With a designer open (its toolbar shown) there is no preview.
  shell->TOOLBAR()->SHOW();
  shell->MENUSELECT(MenuSelectEvent{0, "OPENTICKETS3"});
  EXPECT_FALSE(shell->OTSIZE);
}

// Each Selection item's preview shows the format the item opens: the sheet in the format's
// orientation, the first ticket tinted at the format's ticket size (the sheet is drawn 160 pixels
// wide upright, 206 lying), and the stub lines its description names.
TEST_F(ShellWindowTest, PreviewsShowTheFormatsTheirItemsOpen) {
  std::filesystem::copy_file(std::filesystem::path(ADMITRON_BINARY_DIR) / "shipped" / "xformats.dbf",
                             path("tformats.dbf"));
  const std::pair<const char*, const char*> items[] = {
      {"OPENTICKETS3", "T301"}, {"OPENTICKETS5", "T501"},  {"OPENTICKETS6", "T601"}, {"OPENTICKETS6D", "T661"},
      {"OPENTICKETS8", "T801"}, {"OPENTICKETS10", "T101"}, {"OPENAUCTION", "AU01"},
  };
  const QColor tint(198, 222, 255);
  for (const auto& [item, id] : items) {
    SCOPED_TRACE(id);
    FORMATS formats;
    ASSERT_TRUE(LOCATEFORMAT(formats, id));
    const bool landscape = platform::asString(formats.FIELDGET("FORI")) == "L";
    const double sheetWidth = platform::asNumber(formats.FIELDGET("FWID"));
    const double ticketWidth = platform::asNumber(formats.FIELDGET("SUBW"));
    const double ticketHeight = platform::asNumber(formats.FIELDGET("SUBH"));
    const std::string description = platform::asString(formats.FIELDGET("FODE"));
    formats.CLOSE();

    const auto preview = PREVIEWFORITEM(item);
    ASSERT_TRUE(preview);
    const QImage picture = resources::bitmap(preview->bitmap).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(picture.width() > picture.height(), landscape);
    QRect tinted;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (picture.pixelColor(x, y) == tint) tinted |= QRect(x, y, 1, 1);
    const double inch = (landscape ? 206.0 : 160.0) / sheetWidth;
    EXPECT_NEAR(tinted.width() + 1, ticketWidth * inch, 2.0);
    EXPECT_NEAR(tinted.height() + 1, ticketHeight * inch, 2.0);

    // "1.25 in stub both ends": a dashed line that far in from the ticket's left end, and from
    // its right end too.
    std::smatch stub;
    if (!std::regex_search(description, stub, std::regex(R"(([0-9.]+) in stub)"))) continue;
    const double depth = std::stod(stub[1].str()) * inch;
    auto inkAt = [&](double x) {
      for (int dx = -1; dx <= 1; ++dx)
        for (int y = tinted.top() + tinted.height() / 4; y <= tinted.bottom() - tinted.height() / 4; ++y)
          if (qGray(picture.pixel(int(std::lround(x)) + dx, y)) < 100) return true;
      return false;
    };
    EXPECT_TRUE(inkAt(tinted.left() - 1 + depth)) << "stub line at the left end";
    EXPECT_EQ(inkAt(tinted.right() + 1 - depth), description.find("both ends") != std::string::npos)
        << "stub line at the right end";
  }
}

TEST_F(ShellWindowTest, HelpCommandsShowTheirTopics) {
  std::filesystem::copy_file(std::string(ADMITRON_SOURCE_DIR) + "/resources/help/tickets.hlp", path("tickets.hlp"));
  makeShell();
  ASSERT_NE(shell->HELPDISPLAY(), nullptr);
  EXPECT_EQ(shell->HELPDISPLAY()->FILENAME(), "tickets.hlp");
  const std::pair<int, const char*> cases[] = {
      {22259, "Introduction"}, {22260, "HelpIndex"}, {22261, "HelpOnHelp"}};
  for (const auto& [id, topic] : cases) {
    shell->MENUCOMMAND(id);
    EXPECT_EQ(shell->HELPDISPLAY()->lastTopic(), topic);
  }
  // The file really holds the three topics.
  const std::string text = shelltest::fileBytes(path("tickets.hlp"));
  for (const auto& [id, topic] : cases)
    EXPECT_NE(text.find(std::string("name=\"") + topic + "\""), std::string::npos) << topic;
}

// The help window as a reader uses it: every index entry reaches a topic of its own, Back (the
// button or Alt+Left) returns to the index, Escape closes the window.
TEST_F(ShellWindowTest, HelpIndexLinksReachTheirTopicsAndBackReturns) {
  std::filesystem::copy_file(std::string(ADMITRON_SOURCE_DIR) + "/resources/help/tickets.hlp", path("tickets.hlp"));
  makeShell();
  HELPDISPLAY* help = shell->HELPDISPLAY();
  shell->MENUCOMMAND(22260);
  QWidget* window = help->window();
  ASSERT_NE(window, nullptr);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QTextBrowser* viewer = help->viewer();
  viewer->setFocus();
  QScrollBar* scroll = viewer->verticalScrollBar();

  struct Link {
    QString text, target;
    int position;
  };
  std::vector<Link> links;
  std::map<QString, QTextBlock> headings;
  for (QTextBlock b = viewer->document()->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      if (f.isAnchor() && f.anchorHref().startsWith('#'))
        links.push_back({it.fragment().text(), f.anchorHref().mid(1), it.fragment().position()});
      for (const QString& name : f.anchorNames()) headings[name] = b;
    }
  ASSERT_GE(links.size(), 10u);
  std::set<QString> targets;
  for (std::size_t i = 0; i < links.size(); ++i) {
    const Link& link = links[i];
    SCOPED_TRACE(link.text.toStdString());
    ASSERT_EQ(help->currentTopic(), "HelpIndex");
    const int indexScroll = scroll->value();
    QTextCursor at(viewer->document());
    at.setPosition(link.position + 1);
    QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, viewer->cursorRect(at).center());
    EXPECT_EQ(help->currentTopic(), link.target.toStdString());
    ASSERT_TRUE(headings.count(link.target)) << "no topic of that name";
    // The topic's heading stands at the top of the view, or in sight when the view is at its end.
    const QRect heading = viewer->cursorRect(QTextCursor(headings[link.target]));
    if (scroll->value() < scroll->maximum())
      EXPECT_LE(std::abs(heading.top()), 12) << heading.top();
    else
      EXPECT_TRUE(viewer->viewport()->rect().contains(heading.topLeft()));
    targets.insert(link.target);
    EXPECT_TRUE(help->backButton()->isEnabled());
    if (i % 2)
      QTest::mouseClick(help->backButton(), Qt::LeftButton);
    else
      QTest::keyClick(viewer, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(scroll->value(), indexScroll);
    EXPECT_FALSE(help->backButton()->isEnabled());
  }
  EXPECT_EQ(targets.size(), links.size());
  EXPECT_FALSE(help->BACK());
  // The Help menu's commands are jumps as well: Back returns from the manual to the index.
  shell->MENUCOMMAND(22259);
  EXPECT_EQ(help->currentTopic(), "Introduction");
  EXPECT_LE(scroll->value(), 12);  // the top of the manual
  EXPECT_TRUE(help->BACK());
  EXPECT_EQ(help->currentTopic(), "HelpIndex");
  QTest::keyClick(viewer, Qt::Key_Escape);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(ShellWindowTest, OnlineCommandsOpenTheirPages) {
  makeShell();
  for (int id : {22265, 22266, 22267}) shell->MENUCOMMAND(id);
  EXPECT_EQ(seam::openedUrls(),
            (std::vector<std::string>{"https://admitron.example/", "https://admitron.example/update",
                                      "https://admitron.example/specials"}));
}

// When no browser can be started the user is told, with the reason the page handler gave; a
// handler that opens the page says nothing.
TEST_F(ShellWindowTest, OnlinePageThatCannotBeOpenedIsReported) {
  makeShell();
  const auto handler = [this](const char* name, const char* body) {
    const std::string file = path(name).string();
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    return file;
  };
  struct Case {
    std::string launcher;
    int command;
    const char* reason;  // nullptr: no box
  };
  const Case cases[] = {
      {handler("no-browser", "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3"), 22266,
       "xdg-open: no method available for opening 'https://admitron.example/update'"},
      {handler("silent-failure", "exit 4"), 22267, "The web page handler ended with code 4."},
      {path("not-installed").string(), 22265, nullptr},
      {handler("opens", "exit 0"), 22265, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.launcher);
    seam::reset();
    seam::useUrlLauncher(c.launcher);
    const bool missing = c.launcher.find("not-installed") != std::string::npos;
    if (c.reason || missing) seam::answerBox(BOXREPLYOK);
    shell->MENUCOMMAND(c.command);
    // Waiting for the page handler to end also hears its end, which tells what there is to tell.
    for (QProcess* handler : QCoreApplication::instance()->findChildren<QProcess*>(Qt::FindDirectChildrenOnly))
      handler->waitForFinished(-1);
    ASSERT_EQ(seam::boxes().size(), c.reason || missing ? 1u : 0u);
    if (seam::boxes().empty()) continue;
    const auto& box = seam::boxes()[0];
    EXPECT_EQ(box.title, "Online");
    EXPECT_EQ(box.style, BOXOK + BOXICONEXCLAMATION);
    EXPECT_NE(box.text.find("could not be opened in a web browser"), std::string::npos) << box.text;
    if (c.reason) EXPECT_NE(box.text.find(c.reason), std::string::npos) << box.text;
    if (missing) EXPECT_NE(box.text.find("No program to open web pages"), std::string::npos) << box.text;
  }
  seam::reset();
}

TEST_F(ShellWindowTest, ResizeRunsTheActiveDesignersUpdate) {
  makeShell();
  shell->RESIZE(ResizeEvent{});  // no child: only the shell's own handling
  auto* designer = new FakeDesigner(shell);
  designer->SHOW();
  QCoreApplication::processEvents();
  shell->SIZE(Dimension{900, 700});
  QCoreApplication::processEvents();
  EXPECT_GE(designer->updates, 1);
}

TEST_F(ShellWindowTest, ExitClosesTheDesignersWhileQuittingAndEndsTheShell) {
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    makeShell();
    QPointer<FakeDesigner> designer = new FakeDesigner(shell);
    designer->SHOW();
    if (way == 0) shell->FILEEXIT();
    if (way == 1) shell->MENUCOMMAND(22245);
    if (way == 2) shell->handleCloseRequest();  // the close box
    QCoreApplication::processEvents();
    EXPECT_TRUE(!shell || shell->isDestroyed());
    ASSERT_TRUE(!designer || designer->isDestroyed() || designer->quittingSeenAtClose == 1);
    if (shell) {
      EXPECT_TRUE(shell->LQUITING);
      shell->FILEEXIT();  // ending a shell that has ended does no harm
    }
    QCoreApplication::processEvents();
  }
}

// While a cancelled run waits for its print server to withdraw its sheets, every way out asks
// first, once, with Cancel the default: Cancel keeps the program, its designers and the
// withdrawal; OK ends it.
TEST_F(ShellWindowTest, ExitAsksFirstWhileAWithdrawalOfSheetsWaits) {
  namespace printing = platform::printing;
  // Servers that never answer: sockets of this folder that nobody made.
  const auto waitingWithdrawal = [this](const char* socket) {
    printing::LateWithdrawal late;
    late.server = path(socket).string();
    late.asker = {"Queue", "user", 631};
    late.marks = {printing::queue::newMark()};
    return printing::withdrawLater(std::move(late));
  };
  const std::string question =
      "The print server of the printer Slow has not yet answered the Cancel of a print run: 10 sheets of the run's "
      "100, numbers 0001 to 0010, 0101 to 0110, may still print. They are withdrawn once it answers, while the "
      "program stays open.\n\n"
      "The print server of the printer Laser has not yet answered the Cancel of a print run: 3 sheets of the run's "
      "40, numbers 0038 to 0040, may still print. They are withdrawn once it answers, while the program stays "
      "open.\n\nExit anyway?";
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    struct GiveUpWithdrawals {
      ~GiveUpWithdrawals() { platform::printing::endLateWithdrawals(); }
    } giveUp;  // even when a check stops the case
    seam::reset();
    makeShell();
    QPointer<FakeDesigner> designer = new FakeDesigner(shell);
    designer->SHOW();
    const std::size_t older = waitingWithdrawal("slow.sock"), newer = waitingWithdrawal("laser.sock");
    printing::describeLateWithdrawal(newer, "Laser", "3 sheets of the run's 40, numbers 0038 to 0040");
    printing::describeLateWithdrawal(older, "Slow", "10 sheets of the run's 100, numbers 0001 to 0010, 0101 to 0110");
    const auto exit = [&] {
      if (way == 0) shell->FILEEXIT();
      if (way == 1) shell->MENUCOMMAND(22245);
      if (way == 2) shell->handleCloseRequest();  // the close box, the window manager
      QCoreApplication::processEvents();
    };

    seam::answerBox(BOXREPLYCANCEL);
    exit();
    ASSERT_EQ(seam::boxes().size(), 1u);
    EXPECT_EQ(seam::boxes()[0].title, "Exit");
    EXPECT_EQ(seam::boxes()[0].text, question);
    EXPECT_EQ(seam::boxes()[0].style, BOXOKCANCEL + BOXICONQUESTION + BOXDEFBUTTON2);
    ASSERT_TRUE(shell && !shell->isDestroyed());
    EXPECT_FALSE(shell->LQUITING);
    ASSERT_TRUE(designer && !designer->isDestroyed());
    EXPECT_EQ(designer->quittingSeenAtClose, -1);  // never closed
    EXPECT_EQ(printing::lateWithdrawalsPending(), 2u);

    seam::answerBox(BOXREPLYOK);
    exit();  // asked once more, and only once: a second box would find no answer
    EXPECT_EQ(seam::boxes().size(), 2u);
    EXPECT_TRUE(!shell || shell->isDestroyed());
    EXPECT_TRUE(!designer || designer->isDestroyed() || designer->quittingSeenAtClose == 1);
    QCoreApplication::processEvents();
  }
  seam::reset();
}

TEST_F(ShellWindowTest, ExitStopsWhenADesignerStaysOpen) {
  makeShell();
  auto* designer = new FakeDesigner(shell, /*refuseClose=*/true);
  designer->SHOW();
  shell->FILEEXIT();
  QCoreApplication::processEvents();
  ASSERT_TRUE(shell);
  EXPECT_FALSE(shell->isDestroyed());
  EXPECT_FALSE(shell->LQUITING);
}

TEST_F(ShellWindowTest, OpeningATableForBrowsingChecksItsName) {
  makeShell();
  for (const char* name : {"abc", "dbf", "notes.txt", "table.dbx"}) {
    seam::answerBox(BOXREPLYOK);
    shell->DOOPENFILE(name, false);
    ASSERT_FALSE(seam::boxes().empty());
    EXPECT_EQ(seam::boxes().back().title, "File Open Error");
    EXPECT_EQ(seam::boxes().back().text, std::string("Cannot open ") + name + " - Not a DBF file");
  }
  EXPECT_TRUE(shell->children().empty());
  shelltest::makeTable("people.dbf", {platform::DbFieldInfo{"NAME", 'C', 10, 0}}, {{std::string("Ann")}});
  shell->DOOPENFILE("people.dbf", true);
  ASSERT_EQ(shell->children().size(), 1u);
  EXPECT_EQ(shell->children()[0]->CAPTION(), "Browse Database: people.dbf");
  // Printing goes to the shell's printing device, chosen in its printer setup: the view as the
  // screen shows it, one window pixel to a 96th of an inch from the page's top-left corner.
  // Close closes the table and the window.
  auto* browse = static_cast<STDDATAWINDOW*>(shell->children()[0]);
  const std::string pdf = path("browse.pdf").string();
  seam::answerPrinterSetup([&](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  shell->CALLMETHOD("FILEPRINTERSETUP");
  EXPECT_EQ(shell->PRINTER()->OUTPUTFILE(), pdf);
  EXPECT_TRUE(browse->CALLMETHOD("FILEPRINT"));
  ASSERT_TRUE(exists("browse.pdf"));
  const auto words = printingtest::pdfWords(pdf);
  const auto ann = std::find_if(words.begin(), words.end(), [](const auto& w) { return w.text == "Ann"; });
  ASSERT_NE(ann, words.end());  // the record is on the page
  // Written at x = 112 window pixels, in the 8-point face of the screen, near the top.
  EXPECT_NEAR(ann->xMin, 112 * 72.0 / 96, 1.5);
  EXPECT_LT(ann->yMin, 60);
  EXPECT_NEAR(ann->yMax - ann->yMin, 9, 3);
  // A disk without room for the file: the user is told, and the earlier file stays.
  const auto earlier = std::filesystem::file_size(pdf);
  platform::faults::failWritesAfter(0);
  seam::answerBox(BOXREPLYOK);
  EXPECT_FALSE(browse->FILEPRINT());
  platform::faults::clear();
  ASSERT_FALSE(seam::boxes().empty());
  EXPECT_EQ(seam::boxes().back().text,
            "The window could not be printed. The PDF file " + pdf + " could not be written: the disk is full.");
  EXPECT_EQ(std::filesystem::file_size(pdf), earlier);
  browse->FILECLOSE();
  QCoreApplication::processEvents();
  EXPECT_TRUE(shell->children().empty());
}

// The texts a window's view draws, top to bottom.
std::vector<std::string> drawnTexts(Window& window) {
  platform::gdi::RecordingSurface surface;
  surface.setCaps(platform::gdi::DeviceCaps{96, 96, window.CANVASAREA().size.width, window.CANVASAREA().size.height});
  window.paintOn(surface);
  std::vector<std::string> out;
  for (const auto& r : surface.recordsOf(platform::gdi::Recorded::Kind::Text)) out.push_back(r.text.toStdString());
  return out;
}

// The browse window brings its own main menu, which the shell shows while the window is active;
// its commands run the shell's methods. Keys move between records in the form view, a click
// picks a record in the table view.
TEST_F(ShellWindowTest, BrowseWindowHasItsOwnMenuAndMovesBetweenRecords) {
  makeShell();
  shell->SHOW();
  shelltest::makeTable("people.dbf", {platform::DbFieldInfo{"NAME", 'C', 10, 0}},
                       {{std::string("Ann")}, {std::string("Bob")}, {std::string("Cy")}});
  MENU* own = shell->MENU();
  auto barCaptions = [this] {
    std::vector<std::string> out;
    for (QAction* a : shell->mainWindow()->menuBar()->actions()) out.push_back(a->text().toStdString());
    return out;
  };
  const auto shellBar = barCaptions();
  shell->DOOPENFILE("people.dbf", false);
  ASSERT_EQ(shell->children().size(), 1u);
  auto* browse = static_cast<STDDATAWINDOW*>(shell->children()[0]);
  QCoreApplication::processEvents();
  ASSERT_NE(browse->ownMenu(), nullptr);
  EXPECT_EQ(shell->SHOWNMENU(), browse->ownMenu());
  EXPECT_EQ(browse->ownMenu()->OWNER(), browse);
  EXPECT_EQ(barCaptions(), shellBar);  // a menu of the same resource, but the window's own
  EXPECT_EQ(shell->mainWindow()->menuBar()->actions().front(), browse->ownMenu()->action(22234));

  // Its commands reach the shell's methods and the dialog classes.
  seam::driveDialog([](DIALOGWINDOW& d) { d.clickButton(104); }, "PrintSetDlg");
  shell->MENUCOMMAND(22247);
  seam::driveDialog([](DIALOGWINDOW& d) { d.clickButton(100); }, "HelpAbout");
  shell->MENUCOMMAND(22262);
  EXPECT_EQ(seam::dialogs(), (std::vector<std::string>{"PrintSetDlg", "HelpAbout"}));

  // Another child without a menu of its own brings the shell's menu back, and going back to
  // the browse window brings its menu again.
  auto* other = new FakeDesigner(shell);
  other->SHOW();
  QCoreApplication::processEvents();
  EXPECT_EQ(shell->SHOWNMENU(), own);
  browse->SHOW();
  QCoreApplication::processEvents();
  EXPECT_EQ(shell->SHOWNMENU(), browse->ownMenu());

  // The form view moves through the records with the keys.
  QWidget* canvas = browse->canvas();
  EXPECT_EQ(drawnTexts(*browse), (std::vector<std::string>{"Record 1 of 3", "NAME", "Ann"}));
  struct Step {
    Qt::Key key;
    const char* shown;
  };
  for (const Step& step : {Step{Qt::Key_PageDown, "Bob"}, Step{Qt::Key_Down, "Cy"}, Step{Qt::Key_PageDown, "Cy"},
                           Step{Qt::Key_Home, "Ann"}, Step{Qt::Key_PageUp, "Ann"}, Step{Qt::Key_End, "Cy"},
                           Step{Qt::Key_Up, "Bob"}}) {
    QTest::keyClick(canvas, step.key);
    EXPECT_EQ(drawnTexts(*browse).back(), step.shown) << QKeySequence(step.key).toString().toStdString();
  }
  EXPECT_EQ(drawnTexts(*browse).front(), "Record 2 of 3");

  // The table view shows every record; a click on a row makes it current for the form view.
  browse->VIEWAS(STDDATAWINDOW::TABLEVIEW);
  EXPECT_FALSE(browse->isFormView());
  EXPECT_EQ(drawnTexts(*browse), (std::vector<std::string>{"NAME", "Ann", "Bob", "Cy"}));
  QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(20, 8 + 18 * 3 + 9));  // the third row
  browse->VIEWAS(STDDATAWINDOW::FORMVIEW);
  EXPECT_EQ(drawnTexts(*browse), (std::vector<std::string>{"Record 3 of 3", "NAME", "Cy"}));

  // When the window goes, the shell's menu comes back.
  browse->FILECLOSE();
  other->DESTROY();
  QCoreApplication::processEvents();
  EXPECT_EQ(shell->SHOWNMENU(), own);
  EXPECT_EQ(shell->mainWindow()->menuBar()->actions().front(), own->action(22234));
}

// The open dialog's read-only choice reaches the browse window's table.
TEST_F(ShellWindowTest, FileOpenPassesTheReadOnlyChoice) {
  makeShell();
  shelltest::makeTable("people.dbf", {platform::DbFieldInfo{"NAME", 'C', 10, 0}}, {{std::string("Ann")}});
  for (bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly);
    // The real dialog: the user ticks "Open as read-only" (or not) and picks the table.
    QTimer::singleShot(0, [this, readOnly] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* box = dialog->findChild<QCheckBox*>();
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), "Open as &read-only");
      box->setChecked(readOnly);
      dialog->selectFile(QString::fromStdString(path("people.dbf").string()));
      QMetaObject::invokeMethod(dialog, "accept");
    });
    seam::setTestMode(false);
    shell->FILEOPEN();
    seam::setTestMode(true);
    ASSERT_EQ(shell->children().size(), 1u);
    auto* browse = static_cast<STDDATAWINDOW*>(shell->children()[0]);
    ASSERT_TRUE(browse->server()->isOpen());
    EXPECT_EQ(browse->server()->isReadOnly(), readOnly);
    browse->FILECLOSE();
    QCoreApplication::processEvents();
  }
}

// The spare menu: its commands, accelerator and two-button toolbar. Send names the mail dialog
// class and the toolbar's Help button the About box; the routing creates both.
TEST_F(ShellWindowTest, SpareMenuCarriesItsCommandsAcceleratorAndToolbar) {
  makeShell();
  auto* spare = new EMPTYSHELLMENU(shell);
  EXPECT_EQ(spare->itemIds(0), (std::vector<int>{16043, 16051}));
  EXPECT_EQ(spare->itemIds(16043), (std::vector<int>{32001, 0, 16046, 0, 16048, 0, 16050}));
  EXPECT_EQ(spare->itemIds(16051), (std::vector<int>{16052, 16053, 0, 32031}));
  struct Item {
    int id;
    const char *name, *caption, *description, *helpContext;
  };
  const Item items[] = {
      {16043, "FILE", "&File", "", "File"},
      {32001, "FILEOPEN", "&Open...\tCtrl+O", "Open a file", "File_Open"},
      {16046, "FILEPRINTERSETUP", "P&rint Setup...", "Setup printer options", "File_Printer_Setup"},
      {16048, "MAILDLG", "&Send...", "Send Mail via MS Exchange", ""},
      {16050, "FILEEXIT", "E&xit\tAlt+F4", "End of application", "File_Exit"},
      {16051, "HELP", "&Help", "", ""},
      {16052, "HELPINDEX", "&Index\tF1", "Index of help", "Help_Index"},
      {16053, "HELPUSINGHELP", "&Using Help", "How to use help", "Help_UsingHelp"},
      {32031, "HELPABOUT", "&About...", "About application", ""},
  };
  for (const Item& item : items) {
    SCOPED_TRACE(item.id);
    EXPECT_EQ(spare->NAMEOF(item.id), item.name);
    EXPECT_EQ(spare->CAPTIONOF(item.id), item.caption);
    EXPECT_EQ(spare->DESCRIPTIONOF(item.id), item.description);
    EXPECT_EQ(spare->HELPCONTEXTOF(item.id), item.helpContext);
  }
  ASSERT_NE(spare->ACCELERATOR(), nullptr);
  std::vector<std::pair<std::string, int>> keys;
  for (const auto& e : spare->ACCELERATOR()->entries()) keys.emplace_back(e.keys, e.id);
  EXPECT_EQ(keys, (std::vector<std::pair<std::string, int>>{{"Ctrl+O", 32001}, {"Alt+F4", 16050}, {"F1", 16052}}));
  ASSERT_NE(spare->TOOLBAR(), nullptr);
  const auto buttons = spare->TOOLBAR()->items();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(std::tie(buttons[0].buttonId, buttons[0].commandId, buttons[0].tip),
            std::make_tuple(2, 32001, std::string("Open File")));
  EXPECT_EQ(std::tie(buttons[1].buttonId, buttons[1].commandId, buttons[1].tip),
            std::make_tuple(120, 32031, std::string("Help")));

  shell->MENU(spare);
  seam::driveDialog([](DIALOGWINDOW& d) { d.clickButton(101); }, "MailDlg");
  shell->MENUCOMMAND(16048);
  seam::driveDialog([](DIALOGWINDOW& d) { d.clickButton(100); }, "HelpAbout");
  spare->TOOLBAR()->CLICK(32031);
  EXPECT_EQ(seam::dialogs(), (std::vector<std::string>{"MailDlg", "HelpAbout"}));
  EXPECT_EQ(seam::pending(), 0u);
}
