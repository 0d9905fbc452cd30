// Settings preparation at start-up and the printer settings dialog.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/data/workarea.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_seam.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_ops.h"
#include "shell/settings.h"
#include "shell_test_support.h"
#include "support/peer_process.h"

using platform::DbFieldInfo;
using platform::DbStruct;
using platform::Value;
namespace seam = platform::gui::test;

namespace {

DbFieldInfo logical(const char* name) { return DbFieldInfo{name, 'L', 1, 0}; }

const DbStruct kFiveFields{logical("LPMFEDGE"), logical("LRITEDGE"), logical("LPJSPOOL"), logical("LPFROT"),
                           logical("LPSETSIZ")};

struct Options {
  bool mfedge, ritedge, jspool, frot, setsiz;
  bool operator==(const Options&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Options& o) {
  return os << o.mfedge << o.ritedge << o.jspool << o.frot << o.setsiz;
}
Options current() { return {LPMFEDGE, LRITEDGE, LPJSPOOL, LPFROT, LPSETSIZ}; }
void setCurrent(const Options& o) {
  LPMFEDGE = o.mfedge;
  LRITEDGE = o.ritedge;
  LPJSPOOL = o.jspool;
  LPFROT = o.frot;
  LPSETSIZ = o.setsiz;
}

std::vector<std::string> fieldNames(const DbStruct& s) {
  std::vector<std::string> names;
  for (const auto& f : s) names.push_back(f.name);
  return names;
}

class SettingsTest : public shelltest::TempFolderTest {};

}  // namespace

TEST_F(SettingsTest, NewInstallationTakesTheShippedTable) {
  shelltest::makeTable("syssetnu.dbf", kFiveFields, {{false, true, true, false, true}});
  PREPARESETTINGS();
  EXPECT_TRUE(exists("sysset.dbf"));
  EXPECT_FALSE(exists("syssetnu.dbf"));
  EXPECT_EQ(current(), (Options{false, true, true, false, true}));
}

TEST_F(SettingsTest, InstallationOverAnOlderOneKeepsTheUsersSettings) {
  shelltest::makeTable("sysset.dbf", kFiveFields, {{false, false, true, true, true}});
  shelltest::makeTable("syssetnu.dbf", kFiveFields, {{true, true, false, false, false}});
  PREPARESETTINGS();
  EXPECT_FALSE(exists("syssetnu.dbf"));
  EXPECT_EQ(current(), (Options{false, false, true, true, true}));
}

TEST_F(SettingsTest, MissingTableGivesTheDefaultsAndCreatesNothing) {
  setCurrent({false, false, true, true, true});
  PREPARESETTINGS();
  EXPECT_EQ(current(), (Options{true, true, false, false, false}));
  EXPECT_FALSE(exists("sysset.dbf"));
}

TEST_F(SettingsTest, TableWithoutRecordsReadsFalseEverywhere) {
  shelltest::makeTable("sysset.dbf", kFiveFields, {});
  PREPARESETTINGS();
  EXPECT_EQ(current(), (Options{false, false, false, false, false}));
}

// Older tables lack some of the three later options: each missing one is added, the record and
// any other field are kept, and no scratch copy is left behind.
TEST_F(SettingsTest, UpgradeAddsMissingFieldsAndKeepsTheRecord) {
  struct Case {
    const char* what;
    DbStruct structure;
    std::vector<Value> record;
    std::vector<std::string> fieldsAfter;
    Options options;
  };
  const Case cases[] = {
      {"only the two oldest fields",
       {logical("LPMFEDGE"), logical("LRITEDGE")},
       {false, false},
       {"LPMFEDGE", "LRITEDGE", "LPJSPOOL", "LPFROT", "LPSETSIZ"},
       {false, false, false, false, false}},
      {"lacking only LPFROT",
       {logical("LPMFEDGE"), logical("LRITEDGE"), logical("LPJSPOOL"), logical("LPSETSIZ")},
       {true, false, true, true},
       {"LPMFEDGE", "LRITEDGE", "LPJSPOOL", "LPSETSIZ", "LPFROT"},
       {true, false, true, false, true}},
      {"a field of its own is carried through",
       {DbFieldInfo{"OWNER", 'C', 10, 0}, logical("LPMFEDGE"), logical("LRITEDGE"), logical("LPJSPOOL")},
       {std::string("Box office"), true, true, true},
       {"OWNER", "LPMFEDGE", "LRITEDGE", "LPJSPOOL", "LPFROT", "LPSETSIZ"},
       {true, true, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path("sysset.dbf"));
    shelltest::makeTable("sysset.dbf", c.structure, {c.record});
    PREPARESETTINGS();
    EXPECT_EQ(current(), c.options);
    const auto table = shelltest::readTable("sysset.dbf");
    EXPECT_EQ(fieldNames(table.structure), c.fieldsAfter);
    ASSERT_EQ(table.records.size(), 1u);
    for (std::size_t i = 0; i < c.record.size(); ++i) EXPECT_EQ(table.records[0][i], c.record[i]);
    EXPECT_FALSE(exists("oldsys.dbf"));
  }
}

TEST_F(SettingsTest, UpgradedTableReadsTheSameWithAnIndependentReader) {
  shelltest::makeTable("sysset.dbf", {logical("LPMFEDGE"), logical("LRITEDGE")}, {{false, true}});
  PREPARESETTINGS();
  const std::string out = shelltest::runPython(
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1])\n"
      "print(','.join(f.name + f.type + str(f.length) for f in t.fields))\n"
      "for r in t: print(','.join(str(v) for v in r.values()))\n",
      path("sysset.dbf").string());
  // The added fields are left blank, which reads FALSE.
  EXPECT_EQ(out, "LPMFEDGEL1,LRITEDGEL1,LPJSPOOLL1,LPFROTL1,LPSETSIZL1\nFalse,True,None,None,None\n");
}

// When the scratch copy cannot be made the old table must stay exactly as it was: recreating
// it without a copy would lose the user's settings.
TEST_F(SettingsTest, UpgradeLeavesTheTableAloneWhenTheScratchCopyFails) {
  shelltest::makeTable("sysset.dbf", {logical("LPMFEDGE"), logical("LRITEDGE")}, {{false, false}});
  const std::string before = shelltest::fileBytes(path("sysset.dbf"));
  std::filesystem::create_directory(path("oldsys.dbf"));  // a copy cannot land on a folder
  PREPARESETTINGS();
  EXPECT_EQ(shelltest::fileBytes(path("sysset.dbf")), before);
  EXPECT_EQ(current(), (Options{false, false, false, false, false}));
}

TEST_F(SettingsTest, DamagedTableGivesTheDefaultsAndStaysUntouched) {
  {
    std::ofstream bad(path("sysset.dbf"), std::ios::binary);
    bad << "this is not a table";
  }
  int reported = 0;
  auto previous = platform::setErrorHook([&](const platform::ErrorInfo&) { ++reported; });
  setCurrent({false, false, true, true, true});
  PREPARESETTINGS();
  platform::setErrorHook(previous);
  EXPECT_EQ(current(), (Options{true, true, false, false, false}));
  EXPECT_GE(reported, 1);
  EXPECT_EQ(shelltest::fileBytes(path("sysset.dbf")), "this is not a table");
}

// --- the printer settings dialog --------------------------------------------------------------

namespace {

struct Shown {
  bool edge, centered, right, left, spool, rotate, setsize;
};
Shown shownIn(platform::gui::DIALOGWINDOW& d) {
  using platform::gui::CHECKBOX;
  using platform::gui::RADIOBUTTON;
  return {d.control<RADIOBUTTON>(101)->PRESSED(), d.control<RADIOBUTTON>(102)->PRESSED(),
          d.control<RADIOBUTTON>(106)->PRESSED(), d.control<RADIOBUTTON>(107)->PRESSED(),
          d.control<CHECKBOX>(108)->CHECKED(),    d.control<CHECKBOX>(109)->CHECKED(),
          d.control<CHECKBOX>(110)->CHECKED()};
}

Options storedOptions() {
  const auto t = shelltest::readTable("sysset.dbf");
  const auto& r = t.records.at(0);
  return {platform::asLogical(r[0]), platform::asLogical(r[1]), platform::asLogical(r[2]),
          platform::asLogical(r[3]), platform::asLogical(r[4])};
}

}  // namespace

TEST_F(SettingsTest, PrinterSetupShowsTheOptionsAndUpdateStoresAllFive) {
  shelltest::makeTable("sysset.dbf", kFiveFields, {{true, true, false, false, false}});
  PREPARESETTINGS();
  LRITEDGE = false;  // as a print command sets it from the printer driver
  Shown seen{};
  seam::driveDialog(
      [&](platform::gui::DIALOGWINDOW& d) {
        seen = shownIn(d);
        EXPECT_EQ(d.CAPTION(), "Printer Setup");
        d.clickButton(102);  // Centered
        d.clickButton(110);  // set the paper size
        d.clickButton(103);  // Update
      },
      "PrintSetDlg");
  PRINTSETDLG dialog(nullptr);
  EXPECT_EQ(dialog.SHOW(), 1);
  EXPECT_TRUE(seen.edge);
  EXPECT_FALSE(seen.centered);
  EXPECT_FALSE(seen.right);
  EXPECT_TRUE(seen.left);
  EXPECT_FALSE(seen.spool || seen.rotate || seen.setsize);
  const Options expected{false, false, false, false, true};
  EXPECT_EQ(current(), expected);
  EXPECT_EQ(storedOptions(), expected);
}

TEST_F(SettingsTest, PrinterSetupCancelOrCloseChangesNothing) {
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "Cancel" : "close box");
    std::filesystem::remove(path("sysset.dbf"));
    shelltest::makeTable("sysset.dbf", kFiveFields, {{true, false, true, false, true}});
    PREPARESETTINGS();
    const std::string before = shelltest::fileBytes(path("sysset.dbf"));
    seam::driveDialog([&](platform::gui::DIALOGWINDOW& d) {
      d.clickButton(102);
      d.clickButton(108);
      if (way == 0)
        d.clickButton(104);
      else
        d.closeBoxPressed();
    });
    PRINTSETDLG dialog(nullptr);
    EXPECT_EQ(dialog.SHOW(), 0);
    EXPECT_EQ(current(), (Options{true, false, true, false, true}));
    EXPECT_EQ(shelltest::fileBytes(path("sysset.dbf")), before);
  }
}

TEST_F(SettingsTest, PrinterSetupUpdateWithoutATableKeepsTheValuesInMemory) {
  PREPARESETTINGS();
  auto previous = platform::setErrorHook([](const platform::ErrorInfo&) {});
  seam::driveDialog([](platform::gui::DIALOGWINDOW& d) {
    d.clickButton(109);
    d.clickButton(103);
  });
  PRINTSETDLG dialog(nullptr);
  EXPECT_EQ(dialog.SHOW(), 1);
  platform::setErrorHook(previous);
  EXPECT_TRUE(LPFROT);
  EXPECT_FALSE(exists("sysset.dbf"));
}

// A damaged settings table cannot take the user's choices: "&Update" keeps it under another
// name, writes a new table with the choices, and says so; the next start reads them.
TEST_F(SettingsTest, PrinterSetupUpdateReplacesADamagedTableAndKeepsIt) {
  {
    std::ofstream bad(path("sysset.dbf"), std::ios::binary);
    bad << "this is not a table";
  }
  auto previous = platform::setErrorHook([](const platform::ErrorInfo&) {});
  PREPARESETTINGS();
  seam::reset();
  seam::driveDialog([](platform::gui::DIALOGWINDOW& d) {
    d.clickButton(102);  // Centered
    d.clickButton(107);  // Left edge exits first
    d.clickButton(108);  // spooled
    d.clickButton(103);  // Update
  });
  seam::answerBox(platform::gui::BOXREPLYOK);
  PRINTSETDLG dialog(nullptr);
  EXPECT_EQ(dialog.SHOW(), 1);
  platform::setErrorHook(previous);
  ASSERT_EQ(seam::boxes().size(), 1u);
  EXPECT_EQ(seam::boxes()[0].title, "Printer Setup");
  EXPECT_EQ(seam::boxes()[0].text,
            "The settings table sysset.dbf was damaged. It has been kept as sysset.bad, and a new sysset.dbf now "
            "holds your printer settings.");
  EXPECT_EQ(shelltest::fileBytes(path("sysset.bad")), "this is not a table");
  const Options chosen{false, false, true, false, false};
  EXPECT_EQ(storedOptions(), chosen);
  setCurrent({true, true, false, false, false});
  PREPARESETTINGS();
  EXPECT_EQ(current(), chosen);
}

// "&Update" on a settings table that holds no record adds one with the choices, so the next
// start shows them.
TEST_F(SettingsTest, PrinterSetupUpdateOnATableWithoutARecordAddsOne) {
  shelltest::makeTable("sysset.dbf", kFiveFields, {});
  PREPARESETTINGS();
  seam::driveDialog([](platform::gui::DIALOGWINDOW& d) {
    d.clickButton(101);  // Edge justified
    d.clickButton(106);  // Right edge exits first
    d.clickButton(109);  // reverse rotation
    d.clickButton(103);  // Update
  });
  PRINTSETDLG dialog(nullptr);
  EXPECT_EQ(dialog.SHOW(), 1);
  const Options chosen{true, true, false, true, false};
  EXPECT_EQ(shelltest::readTable("sysset.dbf").records.size(), 1u);
  EXPECT_EQ(storedOptions(), chosen);
  setCurrent({false, false, false, false, false});
  PREPARESETTINGS();
  EXPECT_EQ(current(), chosen);
}

// Two copies of the program on one folder, both started, save their printer setup one after the
// other: each save keeps what the other saved and this copy did not change, in the table (as
// other readers see it too) and in the options this copy prints with. An option this copy
// changed is its own, whether the user changed it or a print command did (the landscape edge).
TEST_F(SettingsTest, TwoCopiesSavingPrinterSetupKeepEachOthersChanges) {
  shelltest::makeTable("sysset.dbf", kFiveFields, {{true, true, false, false, false}});
  peertest::Peer other({COPY_PEER});
  ASSERT_EQ(other.readLine(), "ready");
  ASSERT_TRUE(peertest::carryOut(other, "load-settings").empty());
  PREPARESETTINGS();
  EXPECT_EQ(peertest::carryOut(other, "spool on"), std::vector<std::string>{"saved"});
  LRITEDGE = false;  // as a print command sets it from the printer driver
  seam::driveDialog(
      [](platform::gui::DIALOGWINDOW& d) {
        d.clickButton(109);  // reverse rotation
        d.clickButton(103);  // Update
      },
      "PrintSetDlg");
  PRINTSETDLG dialog(nullptr);
  EXPECT_EQ(dialog.SHOW(), 1);
  const Options both{true, false, true, true, false};
  EXPECT_EQ(storedOptions(), both);
  EXPECT_EQ(current(), both);
  // The other copy, which loaded its options before this copy saved, turns spooling off again.
  EXPECT_EQ(peertest::carryOut(other, "spool off"), std::vector<std::string>{"saved"});
  EXPECT_EQ(shelltest::runPython("import sys, dbfread\n"
                                 "for r in dbfread.DBF(sys.argv[1]): print(','.join(str(v) for v in r.values()))\n",
                                 path("sysset.dbf").string()),
            "True,False,False,True,False\n");
}

// In a folder the program may not write to, the settings are still read (and nothing is
// upgraded or written).
TEST_F(SettingsTest, ReadOnlyFolderStillReadsTheSettings) {
  shelltest::makeTable("sysset.dbf", {logical("LPMFEDGE"), logical("LRITEDGE"), logical("LPJSPOOL")},
                       {{false, false, true}});
  const std::string before = shelltest::fileBytes(path("sysset.dbf"));
  int reported = 0;
  auto previous = platform::setErrorHook([&](const platform::ErrorInfo&) { ++reported; });
  platform::faults::failFrom(1, EROFS);  // every change to a file is refused, as on a read-only folder
  PREPARESETTINGS();
  platform::faults::clear();
  platform::setErrorHook(previous);
  EXPECT_EQ(current(), (Options{false, false, true, false, false}));
  EXPECT_EQ(reported, 0);
  EXPECT_EQ(shelltest::fileBytes(path("sysset.dbf")), before);
}

// An upgrade of an older settings table one of whose file calls is refused keeps the user's
// options: this start reads them (or, when the table itself could not be opened, says so and
// uses the defaults), and the next start upgrades the table and reads them.
TEST_F(SettingsTest, UpgradeWithARefusedFileCallKeepsTheUsersOptions) {
  const Options mine{false, false, false, false, false};
  const Options defaults{true, true, false, false, false};
  long k = 1;
  for (bool reached = true; reached; ++k) {
    SCOPED_TRACE("call " + std::to_string(k) + " refused");
    for (const char* file : {"sysset.dbf", "oldsys.dbf"}) std::filesystem::remove(path(file));
    shelltest::makeTable("sysset.dbf", {logical("LPMFEDGE"), logical("LRITEDGE")}, {{false, false}});
    setCurrent({true, true, true, true, true});
    int reported = 0;
    auto quiet = platform::setErrorHook([&reported](const platform::ErrorInfo&) { ++reported; });
    platform::faults::failAt(k, EACCES);
    PREPARESETTINGS();
    reached = platform::faults::calls() >= k;
    platform::faults::clear();
    if (current() != mine) {
      EXPECT_EQ(current(), defaults);
      EXPECT_GT(reported, 0);
    }
    setCurrent({true, true, true, true, true});
    PREPARESETTINGS();
    platform::setErrorHook(quiet);
    EXPECT_EQ(current(), mine);
    EXPECT_EQ(fieldNames(shelltest::readTable("sysset.dbf").structure),
              (std::vector<std::string>{"LPMFEDGE", "LRITEDGE", "LPJSPOOL", "LPFROT", "LPSETSIZ"}));
    EXPECT_FALSE(exists("oldsys.dbf"));
  }
  EXPECT_GT(k, 3);
}
