// Start-up: the order of its steps, the run-wide conventions, the custom-formats flag, the
// splash and the quit path of the first start.
#include <gtest/gtest.h>

#include <QWidget>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/gui/message_box.h"
#include "platform/gui/test_seam.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/file_ops.h"
#include "platform/runtime/file_replace.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "shell/app.h"
#include "shell/settings.h"
#include "shell/vistrel.h"
#include "platform/imaging/vistrel.h"
#include "shell_test_support.h"
#include "support/stopped_replacement.h"

using platform::DbFieldInfo;

namespace {

// What the start-up had done when the first-start step came.
struct Seen {
  bool called = false;
  bool splashShown = false;
  bool splashTopmost = false;
  bool shellShown = false;
  bool settingsPrepared = false;
  bool customItem = false;
};

class TestApp : public APP {
 public:
  bool firstStartResult = true;
  bool realFirstStart = false;  // fold the shipped tables in as the program does
  bool loopStuck = false;
  bool customItemInLoop = false;  // the menu's Custom formats item once the loop runs
  Seen seen;

 protected:
  bool FIRSTSTART(STANDARDSHELLWINDOW& s) override {
    if (realFirstStart) {
      const bool result = APP::FIRSTSTART(s);
      QTimer::singleShot(0, &s, [this, &s] {
        customItemInLoop = s.MENU()->HASITEM(22241);
        s.FILEEXIT();
      });
      return result;
    }
    seen.called = true;
    seen.splashShown = splash() && splash()->ISVISIBLE();
    seen.splashTopmost = splash() && splash()->TOPMOST();
    seen.shellShown = s.ISVISIBLE();
    seen.settingsPrepared = !LPMFEDGE;  // the fixture's settings say FALSE
    seen.customItem = s.MENU()->HASITEM(22241);
    if (firstStartResult) {
      QTimer::singleShot(0, &s, [&s] { s.FILEEXIT(); });
      // Should Exit not end the loop, fail instead of hanging.
      QTimer::singleShot(10000, this, [this] {
        loopStuck = true;
        QUIT();
      });
    }
    return firstStartResult;
  }
};

class StartTest : public shelltest::TempFolderTest {
 protected:
  void SetUp() override {
    shelltest::TempFolderTest::SetUp();
    CUSTOMFORMATS = false;
    shelltest::makeTable("syssetnu.dbf",
                         {DbFieldInfo{"LPMFEDGE", 'L', 1, 0}, DbFieldInfo{"LRITEDGE", 'L', 1, 0},
                          DbFieldInfo{"LPJSPOOL", 'L', 1, 0}, DbFieldInfo{"LPFROT", 'L', 1, 0},
                          DbFieldInfo{"LPSETSIZ", 'L', 1, 0}},
                         {{false, true, false, false, false}});
  }
  void TearDown() override {
    QLocale::setDefault(QLocale::c());
    QCoreApplication::processEvents();
    shelltest::TempFolderTest::TearDown();
  }
  void formats(const char* file, std::vector<const char*> ids) {
    std::vector<std::vector<platform::Value>> rows;
    for (const char* id : ids) rows.push_back({std::string(id)});
    shelltest::makeTable(file, {DbFieldInfo{"FOID", 'C', 4, 0}}, rows);
  }
};

}  // namespace

TEST_F(StartTest, StepsRunInOrderAndTheLoopEndsWithExit) {
  formats("tformats.dbf", {"T301", "C901"});
  TestApp app;
  EXPECT_EQ(app.START(), 0);
  EXPECT_TRUE(app.seen.called);
  EXPECT_TRUE(app.seen.splashShown);
  EXPECT_TRUE(app.seen.splashTopmost);
  EXPECT_TRUE(app.seen.shellShown);
  EXPECT_TRUE(app.seen.settingsPrepared);
  EXPECT_TRUE(app.seen.customItem);
  EXPECT_TRUE(app.loopRan());
  EXPECT_FALSE(app.loopStuck);
  EXPECT_TRUE(!app.shell() || app.shell()->isDestroyed());
  EXPECT_TRUE(exists("sysset.dbf"));
}

TEST_F(StartTest, ClosingAFirstRunDialogEndsWithoutTheMessageLoop) {
  TestApp app;
  app.firstStartResult = false;
  EXPECT_EQ(app.START(), 0);
  EXPECT_TRUE(app.seen.called);
  EXPECT_FALSE(app.loopRan());
  QCoreApplication::processEvents();
  EXPECT_TRUE(!app.shell() || app.shell()->isDestroyed());
  EXPECT_TRUE(exists("sysset.dbf"));  // the settings step had already run
}

// A settings table that lacks fields and cannot be given them (the disk is full) stays as it
// was, and the start says so once before it goes on.
TEST_F(StartTest, AFullDiskAtTheSettingsUpgradeIsReported) {
  std::filesystem::remove(path("syssetnu.dbf"));
  shelltest::makeTable("sysset.dbf", {DbFieldInfo{"LPMFEDGE", 'L', 1, 0}, DbFieldInfo{"LRITEDGE", 'L', 1, 0}},
                       {{false, true}});
  auto bytes = [this] {
    std::ifstream in(path("sysset.dbf"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytes();
  platform::gui::test::answerBox(platform::gui::BOXREPLYOK);
  platform::faults::diskFullFrom(1);
  TestApp app;
  EXPECT_EQ(app.START(), 0);
  platform::faults::clear();
  EXPECT_TRUE(app.seen.called);
  EXPECT_TRUE(app.seen.settingsPrepared);  // what the table holds was read all the same
  const auto& boxes = platform::gui::test::boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "WARNING!!!");
  EXPECT_NE(boxes[0].text.find("sysset.dbf could not be brought up to date"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(bytes(), before);
  EXPECT_FALSE(exists("oldsys.dbf"));
}

// What a killed run left in the data folder is dealt with before anything reads it: a table and
// memo file replaced half way are completed, and its scratch files go (the user's own stay).
TEST_F(StartTest, StartCompletesWhatAKilledRunLeftAndRemovesItsScratchFiles) {
  auto spit = [this](const std::string& name, const std::string& bytes) {
    std::ofstream(path(name), std::ios::binary) << bytes;
  };
  spit("tlayouts.dbf", "old table");
  spit("tlayouts.dbt", "old memo");
  spit("tlayouts.dbf.new-1-1", "new table");
  spit("tlayouts.dbt.new-1-2", "new memo");
  platform::faults::failAt(5, EIO);  // the second rename of the pair: the run stopped there
  EXPECT_FALSE(platform::replaceTogether({{"tlayouts.dbt.new-1-2", "tlayouts.dbt"},
                                          {"tlayouts.dbf.new-1-1", "tlayouts.dbf"}})
                   .unchanged);
  platform::faults::clear();
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string stale = platform::fileops::scratchNameFor("seating.dbf", gone, 3);
  for (const char* name : {"nustru.dbf", "temp.dbt", "seatrest.dbf", "notes.txt", "notes.new-2025-11",
                           "minutes.new-1999-12", "budget.xls.new-2025-1"})
    spit(name, "x");
  spit(stale, "x");

  TestApp app;
  app.firstStartResult = false;
  EXPECT_EQ(app.START(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(shelltest::fileBytes(path("tlayouts.dbf")), "new table");
  EXPECT_EQ(shelltest::fileBytes(path("tlayouts.dbt")), "new memo");
  for (const std::string name : {"nustru.dbf", "temp.dbt", "seatrest.dbf", stale.c_str(), "tlayouts.dbf.new-1-1"})
    EXPECT_FALSE(exists(name)) << name;
  for (const char* name : {"notes.txt", "notes.new-2025-11", "minutes.new-1999-12", "budget.xls.new-2025-1"})
    EXPECT_TRUE(exists(name)) << name;
}

// Another copy of the program stopped in the middle of replacing the compositions table and its
// memo file (Ctrl+Z in its terminal), for longer than the start waits for it: the start reads and
// writes nothing in the data folder, says why in one box, and ends. Once the other copy has gone
// on, the program starts.
TEST_F(StartTest, AStartWhileAnotherCopyIsChangingTheDataFolderSaysSoAndEnds) {
  formats("tformats.dbf", {"T301", "C901"});
  for (const char* name : {"tlayouts.dbf", "tlayouts.dbt", "tlayouts.dbf.new-1-1", "tlayouts.dbt.new-1-2"})
    std::ofstream(path(name), std::ios::binary) << name;
  peertest::StoppedReplacement other({{path("tlayouts.dbf.new-1-1").string(), path("tlayouts.dbf").string()},
                                      {path("tlayouts.dbt.new-1-2").string(), path("tlayouts.dbt").string()}},
                                     "tlayouts.dbf");
  ASSERT_TRUE(other.stopped());
  platform::gui::test::answerBox(platform::gui::BOXREPLYOK);
  {
    TestApp app;
    EXPECT_EQ(app.START(), 0);
    EXPECT_FALSE(app.seen.called);
    EXPECT_FALSE(app.loopRan());
  }
  const auto& boxes = platform::gui::test::boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "WARNING!!!");
  EXPECT_EQ(boxes[0].text, "The program cannot start now. Another copy of the program is changing the files in the folder " +
                               platform::defaultFolder() + ". Try again once it has finished.");
  EXPECT_FALSE(exists("sysset.dbf"));
  ASSERT_TRUE(other.goOn());
  TestApp again;
  EXPECT_EQ(again.START(), 0);
  EXPECT_TRUE(again.seen.called);
  EXPECT_EQ(shelltest::fileBytes(path("tlayouts.dbt")), "tlayouts.dbt.new-1-2");
}

TEST_F(StartTest, CustomFormatsFlagFollowsTheFormatTable) {
  struct Case {
    const char* what;
    const char* file;
    std::vector<const char*> ids;
    bool flag;
  };
  const Case cases[] = {
      {"custom format present", "tformats.dbf", {"T301", "C902"}, true},
      {"upper-case file name", "TFORMATS.DBF", {"C901"}, true},
      {"only built-in formats", "tformats.dbf", {"T301", "AU01", "c901"}, false},
      // At a first start the shipped table is not in place yet.
      {"only the shipped table", "xformats.dbf", {"C901"}, false},
      {"no table at all", "", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* f : {"tformats.dbf", "TFORMATS.DBF", "xformats.dbf"}) std::filesystem::remove(path(f));
    if (*c.file) formats(c.file, c.ids);
    CUSTOMFORMATS = false;
    TestApp app;
    app.firstStartResult = false;
    app.START();
    EXPECT_EQ(CUSTOMFORMATS, c.flag);
    EXPECT_EQ(app.seen.customItem, c.flag);
    QCoreApplication::processEvents();
  }
}

// A first start that brings the shipped formats in offers their custom formats at once.
TEST_F(StartTest, FirstStartWithShippedCustomFormatsOffersThem) {
  struct Case {
    const char* what;
    std::vector<const char*> shipped;
    bool custom;
  };
  const Case cases[] = {
      {"shipped custom formats", {"T301", "C901"}, true},
      {"shipped built-in formats only", {"T301", "T101"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* f : {"tformats.dbf", "xformats.dbf"}) std::filesystem::remove(path(f));
    formats("xformats.dbf", c.shipped);
    CUSTOMFORMATS = false;
    TestApp app;
    app.realFirstStart = true;
    EXPECT_EQ(app.START(), 0);
    EXPECT_TRUE(exists("tformats.dbf"));
    EXPECT_FALSE(exists("xformats.dbf"));
    EXPECT_EQ(CUSTOMFORMATS, c.custom);
    EXPECT_EQ(app.customItemInLoop, c.custom);
    QCoreApplication::processEvents();
  }
}

TEST_F(StartTest, ConventionsHoldUnderADayFirstDecimalCommaLocale) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // The machine need not have the locale installed: it is built beside the test.
  const std::string locales = path("locales").string();
  std::filesystem::create_directory(locales);
  std::system(("localedef -i de_DE -f UTF-8 " + locales + "/de_DE.UTF-8 >/dev/null 2>&1").c_str());
  setenv("LOCPATH", locales.c_str(), 1);
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  const bool german = std::setlocale(LC_ALL, "") != nullptr;
  unsetenv("LC_ALL");
  unsetenv("LOCPATH");
  ASSERT_TRUE(german) << "no day-first, decimal-comma locale to start under";
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  TestApp app;
  app.firstStartResult = false;
  app.START();
  const QLocale locale;
  EXPECT_EQ(locale.decimalPoint(), QStringLiteral("."));
  EXPECT_EQ(locale.groupSeparator(), QStringLiteral(","));
  EXPECT_EQ(locale.toString(1234.5, 'f', 2), QStringLiteral("1,234.50"));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", 3.25);
  EXPECT_STREQ(buffer, "3.25");
  EXPECT_EQ(platform::DToC(platform::Date{2024, 3, 7}), "03/07/24");
  EXPECT_EQ(platform::CToD("03/07/24"), (platform::Date{2024, 3, 7}));
  EXPECT_EQ(platform::Str(2.5, 6, 2), "  2.50");
  EXPECT_EQ(platform::Val("2.50"), 2.5);
  const std::string time = platform::Time();
  ASSERT_EQ(time.size(), 8u);  // "HH:MM:SS", no AM or PM
  EXPECT_EQ(time[2], ':');
  std::setlocale(LC_ALL, "C");
}

TEST_F(StartTest, DefaultFolderEndsInOneSeparator) {
  platform::setDefaultFolder("/");
  EXPECT_EQ(DEFAULTFOLDER() + "tickets.hlp", "/tickets.hlp");
  platform::setDefaultFolder(path("").string());
  EXPECT_EQ(DEFAULTFOLDER() + "sysset.dbf", path("sysset.dbf").string());
}

// The test's clock starts before the splash's timer, so that it never shows less time than the
// splash has stood, however slowly the start-up goes; the splash is waited for until it goes.
TEST_F(StartTest, SplashClosesItselfAfterThreeSeconds) {
  TestApp app;
  QElapsedTimer clock;
  clock.start();
  app.INITIALIZE();
  QPointer<SPLASHSCREEN> splash = app.splash();
  ASSERT_TRUE(splash);
  EXPECT_TRUE(splash->ISVISIBLE());
  EXPECT_TRUE(splash->TOPMOST());
  EXPECT_EQ(splash->widget()->windowTitle().toStdString(), "Admitron");  // what a task bar shows
  EXPECT_EQ(splash->SIZE().width > 0, true);
  while (splash && !splash->isDestroyed() && clock.elapsed() < 2500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(splash && !splash->isDestroyed()) << "gone too early";
  while (splash && !splash->isDestroyed()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Without the picture library the program runs on and every picture operation yields nothing.
namespace {
std::vector<std::string> debugLines;
void keepDebugLine(QtMsgType, const QMessageLogContext&, const QString& text) { debugLines.push_back(text.toStdString()); }
}  // namespace

TEST_F(StartTest, WithoutThePictureLibraryPicturesYieldNothing) {
  const QtMessageHandler previous = qInstallMessageHandler(keepDebugLine);
  debugLines.clear();
  EXPECT_FALSE(INITVISTREL(path("no-library-here")));
  qInstallMessageHandler(previous);
  EXPECT_EQ(std::count(debugLines.begin(), debugLines.end(), "Vistrel.DLL is loaded"), 0);
  std::ofstream(path("logo.bmp"), std::ios::binary) << "BM";
  EXPECT_EQ(platform::DIBCreateFromFile(path("logo.bmp").string()), 0u);
  EXPECT_EQ(platform::DIBGetInfo(1), nullptr);
  platform::DIBDelete(1);  // does nothing
  TestApp app;
  app.firstStartResult = false;
  EXPECT_EQ(app.START(), 0);
  EXPECT_TRUE(app.seen.shellShown);
}

// The library beside the program announces itself once, however often the start-up procedure runs.
TEST_F(StartTest, ThePictureLibraryIsAnnouncedOnceWhenItsFileLoads) {
  const QtMessageHandler previous = qInstallMessageHandler(keepDebugLine);
  debugLines.clear();
  const bool first = INITVISTREL();
  const bool second = INITVISTREL();
  qInstallMessageHandler(previous);
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(std::count(debugLines.begin(), debugLines.end(), "Vistrel.DLL is loaded"), 1);
}
