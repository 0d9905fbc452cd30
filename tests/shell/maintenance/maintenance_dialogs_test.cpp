// The maintenance dialogs and commands on real windows, driven through the window layer's test
// seam; and a first start on the tables the build ships.

#include <QCoreApplication>
#include <QPointer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "platform/gui/message_box.h"
#include "platform/gui/test_seam.h"
#include "platform/gui/window.h"
#include "platform/runtime/file_ops.h"
#include "platform/runtime/files.h"
#include "shell/maintenance/first_start.h"
#include "shell/maintenance/maintenance_dialogs.h"
#include "shell/settings.h"
#include "shell/shell_extensions.h"
#include "shell/standardshellwindow.h"
#include "../shell_test_support.h"

namespace {

namespace seam = platform::gui::test;
namespace fs = std::filesystem;
using platform::gui::DIALOGWINDOW;

// Each test gets a fresh temporary data folder from the base fixture. The shell window is held in
// a QPointer, so TearDown sees null and skips it if the window has already been destroyed
// elsewhere.
class MaintenanceDialogsTest : public shelltest::TempFolderTest {
protected:
    // Destroys a still-open shell before the base TearDown removes the folder. It then restores
    // the old-install folder to the same path that first start uses when no test sets one.
    void TearDown() override
    {
        if (shell) shell->DESTROY();
        // Lets events queued by the window's destruction be handled while the folder and tables
        // still exist.
        QCoreApplication::processEvents();
        maintenance::setOldInstallFolder("C:\\ADMIT2K\\");
        shelltest::TempFolderTest::TearDown();
    }
    STANDARDSHELLWINDOW* makeShell()
    {
        // Kept in the fixture member so TearDown destroys it even when an assertion ends the test
        // early.
        shell = new STANDARDSHELLWINDOW(nullptr);
        shell->SHOW();
        return shell;
    }
    // The shipped tables as the build writes them, copied in as scripts/run does.
    void copyShipped()
    {
        // Copies every .dbf, .DBF and .dbt file from the build's shipped folder under its own name
        // and skips other extensions. copy_file with default options fails if the target exists,
        // so call this only on a folder without those files.
        for (const auto& entry : fs::directory_iterator(std::string(ADMITRON_BINARY_DIR) + "/shipped")) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".dbf" || ext == ".DBF" || ext == ".dbt") fs::copy_file(entry.path(), path(entry.path().filename().string()));
        }
    }
    // Reads what a dialog shows in the control with the given id.
    static std::string text(DIALOGWINDOW& d, int id) { return d.CONTROL(id)->CAPTION(); }
    QPointer<STANDARDSHELLWINDOW> shell;
};

TEST_F(MaintenanceDialogsTest, AFreshFolderStartsWithTheShippedTablesInPlace)
{
    // The build's shipped tables carry the x prefix, so first start has them to rename.
    copyShipped();
    PREPARESETTINGS();
    EXPECT_TRUE(maintenance::firstStartWithDialogs(nullptr));  // no dialog: none is scripted
    EXPECT_TRUE(seam::dialogs().empty());
    for (const char* f : {"tformats.dbf", "tlayouts.dbf", "tlayouts.dbt", "seating.dbf", "sysset.dbf", "SEATLIST.DBF"})
        EXPECT_TRUE(platform::fileExists(f)) << f;
    // After first start no name may begin with x in either case, so a leftover XFORMATS.DBF fails
    // as well as xformats.dbf.
    for (const auto& entry : fs::directory_iterator(fs::current_path())) {
        const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(entry.path().filename().string()[0])));
        EXPECT_NE(first, 'x') << entry.path();
    }
    EXPECT_FALSE(platform::fileExists("syssetnu.dbf"));
    // The counts are those of the tables the build ships: 17 formats and 7 seating rows.
    EXPECT_EQ(shelltest::readTable("tformats.dbf").records.size(), 17u);
    EXPECT_EQ(shelltest::readTable("seating.dbf").records.size(), 7u);
}

TEST_F(MaintenanceDialogsTest, FirstStartDialogsAnswerYesNoOrClose)
{
    // The button ids differ by dialog. On SetFiles, 104 replaces the user's tables and 105 keeps
    // and merges them. On GetOldDlg, 100 folds the old folder's tables in and 101 declines.
    struct Case {
        bool oldGeneration;  // GETOLDDLG instead of SETFILES
        int button;          // control id, 0 for the close box
        bool goesOn;
        // For SetFiles the C977 table sits in the data folder, so it survives Yes only through
        // replacement failing. For GetOldDlg it sits in the old folder, so it reaches the data
        // folder only on Yes (100).
        bool userFormatsKept;
    };
    const Case cases[] = {
        {false, 104, true, false}, {false, 105, true, true}, {false, 0, false, true},
        {true, 100, true, true},   {true, 101, true, false}, {true, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.oldGeneration ? "GETOLDDLG " : "SETFILES ") + std::to_string(c.button));
        // Empties the folder before each case, so copyShipped does not collide with the last
        // case's files and no result leaks across cases.
        for (const auto& entry : fs::directory_iterator(fs::current_path())) fs::remove_all(entry.path());
        // Clears the seam, so the pending count and scripted dialogs reflect this case only.
        seam::reset();
        copyShipped();
        const fs::path old = path("old");
        fs::create_directory(old);
        maintenance::setOldInstallFolder(old.string());
        const std::string here = platform::defaultFolder();
        if (c.oldGeneration) platform::setDefaultFolder(old.string());
        shelltest::makeTable("tformats.dbf", {{"FOID", 'C', 4, 0}, {"FODE", 'C', 45, 0}},
                             {{std::string("C977"), std::string("user's custom")}});
        if (c.oldGeneration)  // the old generation brings its compositions with their memo file
            shelltest::makeTable("tlayouts.dbf", {{"LODE", 'C', 40, 0}, {"FOID", 'C', 4, 0}, {"TT1", 'M', 10, 0}},
                                 {{std::string("Old show"), std::string("T301"), std::string("old text")}});
        platform::setDefaultFolder(here);

        std::string caption, message;
        seam::driveDialog(
            [&](DIALOGWINDOW& d) {
                caption = d.CAPTION();
                // The message sits in control 102 on GetOldDlg and in control 100 on SetFiles.
                message = text(d, c.oldGeneration ? 102 : 100);
                if (c.button) d.clickButton(c.button);
                else d.closeBoxPressed();
            },
            c.oldGeneration ? "GetOldDlg" : "SetFiles");
        EXPECT_EQ(maintenance::firstStartWithDialogs(nullptr), c.goesOn);
        // Zero pending means the scripted dialog was shown and consumed, so the expected dialog
        // really was asked.
        EXPECT_EQ(seam::pending(), 0u);
        if (c.oldGeneration) {
            EXPECT_EQ(caption, "Older version data files detected.");
            EXPECT_EQ(message,
                      "Older Admitron data files have been detected in the C:\\ADMIT2K folder.\r\r"
                      "You may, at this time, choose to include the data from these files in this\r"
                      "newer version. Some editing may be required to function properly.\r\r"
                      "Do you wish to add these older data records to this version of Admitron?");
        } else {
            EXPECT_EQ(caption, "WARNING!!!");
            EXPECT_EQ(message, "Older data files have been detected during this initial running of this version of Admitron.");
        }
        // A close box must return false and leave the shipped formats untouched. The remaining
        // checks apply only to cases that go on.
        if (!c.goesOn) {
            EXPECT_TRUE(platform::fileExists("xformats.dbf"));
            continue;
        }
        bool hasUsersFormat = false;
        // The user's format is recognised by its FOID, the first field, being C977.
        for (const auto& r : shelltest::readTable("tformats.dbf").records)
            hasUsersFormat = hasUsersFormat || platform::asString(r[0]) == "C977";
        EXPECT_EQ(hasUsersFormat, c.userFormatsKept);
        EXPECT_FALSE(platform::fileExists("xformats.dbf"));
    }
}

// A first start that cannot fold the shipped tables in (the disk is full) leaves the user's
// tables and the shipped ones as they were and says so once; the program goes on.
TEST_F(MaintenanceDialogsTest, AFullDiskAtTheFirstStartIsReported)
{
    copyShipped();
    shelltest::makeTable("tformats.dbf", {{"FOID", 'C', 4, 0}, {"FODE", 'C', 45, 0}},
                         {{std::string("C977"), std::string("user's custom")}});
    // Reads relative to the process's current folder, which is the fixture's data folder here.
    auto bytes = [](const char* name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string formats = bytes("tformats.dbf"), shipped = bytes("xformats.dbf");
    // 105 is No on SetFiles: keep the user's tables and merge the shipped ones into them.
    seam::driveDialog([](DIALOGWINDOW& d) { d.clickButton(105); }, "SetFiles");  // keep the user's tables
    seam::answerBox(platform::gui::BOXREPLYOK);
    platform::faults::diskFullFrom(1);
    const bool goesOn = maintenance::firstStartWithDialogs(nullptr);
    platform::faults::clear();
    EXPECT_TRUE(goesOn);
    EXPECT_EQ(seam::pending(), 0u);
    // Exactly one box: the failure is reported once, not per table.
    ASSERT_EQ(seam::boxes().size(), 1u);
    EXPECT_EQ(seam::boxes()[0].title, "WARNING!!!");
    EXPECT_EQ(seam::boxes()[0].text,
              "An error has occurred: the shipped tables could not be added to tlayouts.dbf, tformats.dbf, which are "
              "as they were. The program tries again at its next start.");
    EXPECT_EQ(bytes("tformats.dbf"), formats);
    EXPECT_EQ(bytes("xformats.dbf"), shipped);

    // With room again the next start folds them in without a word.
    seam::reset();
    seam::driveDialog([](DIALOGWINDOW& d) { d.clickButton(105); }, "SetFiles");
    EXPECT_TRUE(maintenance::firstStartWithDialogs(nullptr));
    EXPECT_TRUE(seam::boxes().empty());
    EXPECT_FALSE(platform::fileExists("xformats.dbf"));
}

TEST_F(MaintenanceDialogsTest, BackupExplanationShowsEachModeAndContinueOrCancel)
{
    // Each of the six modes is tried with 102 (continue), 101 and the close box. explain returns 1
    // only for 102.
    for (int mode = 1; mode <= 6; ++mode) {
        for (int button : {102, 101, 0}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " button " + std::to_string(button));
            std::string caption, body;
            seam::driveDialog(
                [&](DIALOGWINDOW& d) {
                    caption = d.CAPTION();
                    body = text(d, 100);
                    if (button) d.clickButton(button);
                    else d.closeBoxPressed();
                },
                "DlgBackup");
            maintenance::WindowMaintenanceUi ui(nullptr);
            EXPECT_EQ(ui.explain(mode), button == 102 ? 1 : 0);
            // The dialog must show exactly the caption and text the backupCaption and backupText
            // functions give for that mode.
            EXPECT_EQ(caption, maintenance::backupCaption(mode));
            EXPECT_EQ(body, maintenance::backupText(mode));
        }
        // The examples name places of this platform: a folder in the home folder, a removable drive.
        const std::string body = maintenance::backupText(mode);
        EXPECT_NE(body.find("(such as ~/Admitron)"), std::string::npos);
        EXPECT_NE(body.find("(such as /media/usb)"), std::string::npos);
        // Neither a drive-letter path nor a floppy drive name may appear in the text.
        EXPECT_EQ(body.find(":\\"), std::string::npos);
        EXPECT_EQ(body.find("A:"), std::string::npos);
    }
    EXPECT_EQ(maintenance::backupCaption(1), "Backup data files");
    EXPECT_EQ(maintenance::backupCaption(4), "Import ticket data");
    // The first 67 characters are the whole first line, including its trailing carriage return.
    EXPECT_EQ(maintenance::backupText(2).substr(0, 67),
              "You are about to RESTORE only those files that contain your ticket\r");
}

// The Utilities menu's Backup and Restore reach their commands and speak through the dialogs.
TEST_F(MaintenanceDialogsTest, MenuBackupAndRestoreRunThroughTheirDialogs)
{
    maintenance::REGISTERMAINTENANCECOMMANDS();
    makeShell();
    shelltest::makeTable("tformats.dbf", {{"FOID", 'C', 4, 0}, {"FVER", 'C', 4, 0}}, {{std::string("T301"), std::string("2")}});
    shelltest::makeTable("tlayouts.dbf", {{"LODE", 'C', 40, 0}, {"TT1", 'M', 10, 0}}, {{std::string("Show"), std::string("text")}});
    shelltest::makeTable("seating.dbf", {{"THEATER", 'C', 25, 0}}, {{std::string("Hall")}});
    const fs::path backup = fs::temp_directory_path() / ("admitron-backup-" + std::to_string(::getpid()));
    fs::create_directories(backup);

    // Backup is scripted as continue in DlgBackup, the backup folder in the file dialog, then OK
    // on the completion box; 22250 is the menu id that starts it.
    seam::driveDialog([](DIALOGWINDOW& d) { d.clickButton(102); }, "DlgBackup");
    seam::answerFileDialog(backup.string());
    seam::answerBox(platform::gui::BOXREPLYOK);
    shell->MENUCOMMAND(22250);
    ASSERT_EQ(seam::boxes().size(), 1u);
    EXPECT_EQ(seam::boxes()[0].title, "Backup is complete");
    EXPECT_TRUE(fs::exists(backup / "tlayouts.dbt"));
    // The command must put the busy pointer back to the arrow when it finishes.
    EXPECT_EQ(shell->POINTER(), platform::gui::POINTERARROW);

    // Restore over a newer local table: DLGNEWER asks, "&No, cancel" stops.
    fs::last_write_time(backup / "seating.dbf", fs::last_write_time(backup / "seating.dbf") - std::chrono::hours(2));
    std::string newerText;
    seam::driveDialog([](DIALOGWINDOW& d) { d.clickButton(102); }, "DlgBackup");
    seam::answerFileDialog(backup.string());
    seam::driveDialog(
        [&](DIALOGWINDOW& d) {
            newerText = text(d, 102);
            // 100 is the "&No, cancel" button, so the restore stops there.
            d.clickButton(100);
        },
        "DlgNewer");
    shell->MENUCOMMAND(22251);
    EXPECT_EQ(seam::pending(), 0u);
    EXPECT_EQ(newerText,
              "The dates of one or more files in your Admitron directory are newer\r"
              "than the files to be restored. Do you wish to continue?");
    // Still one box, the backup's own: the cancelled restore shows none, since the boxes were not
    // reset.
    EXPECT_EQ(seam::boxes().size(), 1u);
    fs::remove_all(backup);
    for (const char* name : {"SAVEDATAFILES", "GETDATAFILES", "EXTKTDATA", "EXSEATDATA", "IMTKTDATA", "IMSEATDATA"})
        UNREGISTERSHELLCOMMAND(name);
}

}  // namespace
