// Backup, restore, export and import through scripted answers.

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <utime.h>

#include "maintenance_fixture.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_ops.h"
#include "platform/runtime/files.h"
#include "shell/maintenance/data_commands.h"
#include "shell/maintenance/file_group.h"
#include "shell/maintenance/first_start.h"
#include "support/peer_process.h"

#include <signal.h>
#include <sys/wait.h>

namespace maintenance_test {
namespace {

using namespace maintenance;

// Answers like a user and records every box and question.
class ScriptedUi : public MaintenanceUi {
public:
    int explainAnswer = 1;
    std::optional<std::string> folder;
    int newerAnswer = 1;
    bool importAnswer = true;
    std::vector<std::string> shown;  // "explain 2", "folder <caption>", "newer", "box <title> / <text>"
    bool busyNow = false;
    bool busyDuringBox = false;

    int explain(int mode) override
    {
        shown.push_back("explain " + std::to_string(mode));
        return explainAnswer;
    }
    std::optional<std::string> chooseFolder(const std::string& caption) override
    {
        shown.push_back("folder " + caption);
        return folder;
    }
    int askNewer() override
    {
        shown.push_back("newer");
        return newerAnswer;
    }
    bool confirmImport(const std::string& title, const std::string& text) override
    {
        shown.push_back("confirm " + title + " / " + text);
        return importAnswer;
    }
    void warn(const std::string& title, const std::string& text) override
    {
        busyDuringBox = busyDuringBox || busyNow;
        shown.push_back("box " + title + " / " + text);
    }
    void busy(bool on) override { busyNow = on; }

    std::string lastBox() const
    {
        for (auto it = shown.rbegin(); it != shown.rend(); ++it)
            if (it->rfind("box ", 0) == 0) return it->substr(4);
        return "";
    }
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> b;
        for (const auto& s : shown)
            if (s.rfind("box ", 0) == 0) b.push_back(s.substr(4));
        return b;
    }
};

class DataCommandsTest : public TempFolderTest {
protected:
    void userData(const std::string& tag)
    {
        writeTable("tformats.dbf", formatsStructure(true), {{{"FOID", "T301"}, {"FODE", tag + " formats"}, {"FVER", "2"}}});
        writeTable("tlayouts.dbf", layoutsStructure(), {{{"LODE", tag}, {"FOID", "T301"}, {"TT1", tag + " text"}}});
        writeTable("seating.dbf", seatingStructure(), {{{"THEATER", tag + " Hall"}, {"SECTION", "Floor"}}});
    }
    static std::string firstOf(const std::string& file, const std::string& field) { return readTable(file).at(0).at(field); }
    static void age(const std::string& path, int secondsAgo)
    {
        struct utimbuf t;
        t.actime = t.modtime = time(nullptr) - secondsAgo;
        utime(platform::resolvePath(path).c_str(), &t);
    }
};

TEST_F(DataCommandsTest, BackupThenRestoreBringsTheBackedUpDataBack)
{
    userData("Saved");
    const std::string backup = sibling("backup");
    ScriptedUi ui;
    ui.folder = backup;
    EXPECT_TRUE(SAVEDATAFILES(ui));
    EXPECT_EQ(ui.lastBox(), "Backup is complete / Data files have been copied.");
    for (const char* f : {"tformats.dbf", "tlayouts.dbf", "tlayouts.dbt", "seating.dbf"})
        EXPECT_EQ(fileBytes(backup + "/" + f), fileBytes(f)) << f;

    userData("Changed");
    ScriptedUi restore;
    restore.folder = backup + "/";
    restore.newerAnswer = 1;  // the changed files are newer than their backup copies
    EXPECT_TRUE(GETDATAFILES(restore));
    EXPECT_EQ(restore.lastBox(), "Restore is complete / Data files have been restored.");
    EXPECT_EQ(firstOf("tformats.dbf", "FODE"), "Saved formats");
    EXPECT_EQ(firstOf("tlayouts.dbf", "TT1"), "Saved text");
    EXPECT_EQ(firstOf("seating.dbf", "THEATER"), "Saved Hall");
    EXPECT_FALSE(ui.busyDuringBox || restore.busyDuringBox);
}

TEST_F(DataCommandsTest, RestoreAsksBeforeOverwritingNewerFilesAndNoKeepsThem)
{
    userData("Saved");
    const std::string backup = sibling("backup");
    ScriptedUi ui;
    ui.folder = backup;
    ASSERT_TRUE(SAVEDATAFILES(ui));
    for (const char* f : {"tformats.dbf", "tlayouts.dbf", "tlayouts.dbt", "seating.dbf"}) age(backup + "/" + f, 3600);

    // Local files no newer than the backup: no question.
    for (const char* f : {"tformats.dbf", "tlayouts.dbf", "tlayouts.dbt", "seating.dbf"}) age(f, 7200);
    ScriptedUi quiet;
    quiet.folder = backup;
    EXPECT_TRUE(GETDATAFILES(quiet));
    EXPECT_EQ(std::count(quiet.shown.begin(), quiet.shown.end(), "newer"), 0);

    // One local file newer than its backup copy: the question; "&No, cancel" copies nothing.
    userData("Changed");
    for (const char* f : {"tformats.dbf", "tlayouts.dbf", "tlayouts.dbt", "seating.dbf"}) age(f, 7200);
    age("seating.dbf", 10);
    const std::string seating = fileBytes("seating.dbf");
    ScriptedUi asked;
    asked.folder = backup;
    asked.newerAnswer = 0;
    EXPECT_FALSE(GETDATAFILES(asked));
    EXPECT_EQ(std::count(asked.shown.begin(), asked.shown.end(), "newer"), 1);
    EXPECT_TRUE(asked.boxes().empty());
    EXPECT_EQ(fileBytes("seating.dbf"), seating);
    EXPECT_EQ(firstOf("tlayouts.dbf", "TT1"), "Changed text");
}

TEST_F(DataCommandsTest, NewerDateComparesDateThenTimeAndNeedsBothFiles)
{
    writeBytes("a.txt", "a");
    writeBytes("b.txt", "b");
    age("a.txt", 100);
    age("b.txt", 200);
    EXPECT_TRUE(NEWERDATE("a.txt", "b.txt"));
    EXPECT_FALSE(NEWERDATE("b.txt", "a.txt"));
    age("b.txt", 100);
    EXPECT_FALSE(NEWERDATE("a.txt", "b.txt"));  // same date and time
    age("b.txt", 3 * 86400);
    EXPECT_TRUE(NEWERDATE("a.txt", "b.txt"));
    EXPECT_FALSE(NEWERDATE("missing.txt", "b.txt"));
    EXPECT_FALSE(NEWERDATE("a.txt", "missing.txt"));
}

// A backup's formats table without FVER, or one that does not open, is not restored; the rest
// is, and the closing box says what was and was not restored.
TEST_F(DataCommandsTest, RestoreKeepsTheLocalFormatsWhenTheBackupCopyIsRefused)
{
    struct Case {
        const char* what;
        bool damaged;
        const char* box;
    };
    const Case cases[] = {
        {"without FVER", false, "WARNING!!! / Incompatible TFORMATS.DBF will not be restored."},
        {"damaged", true, "WARNING!!! / TFORMATS file could not be verified, and was not restored."},
    };
    auto previous = platform::setErrorHook([](const platform::ErrorInfo&) {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        userData("Saved");
        const std::string backup = sibling(std::string("backup-") + (c.damaged ? "damaged" : "old"));
        ScriptedUi ui;
        ui.folder = backup;
        ASSERT_TRUE(SAVEDATAFILES(ui));
        platform::setDefaultFolder(backup);
        if (c.damaged) writeBytes("tformats.dbf", "not a table at all");
        else writeTable("tformats.dbf", formatsStructure(false), {{{"FOID", "T301"}, {"FODE", "old formats"}}});
        platform::setDefaultFolder(folder_);
        userData("Local");
        for (const char* f : {"tformats.dbf", "tlayouts.dbf", "tlayouts.dbt", "seating.dbf"}) age(f, 7200);

        ScriptedUi restore;
        restore.folder = backup;
        EXPECT_TRUE(GETDATAFILES(restore));
        const auto boxes = restore.boxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0], c.box);
        // The closing box does not claim a complete restore.
        EXPECT_EQ(boxes[1].find("Restore is complete"), std::string::npos);
        EXPECT_NE(boxes[1].find("were not restored"), std::string::npos);
        EXPECT_EQ(firstOf("tformats.dbf", "FODE"), "Local formats");
        EXPECT_EQ(firstOf("tlayouts.dbf", "TT1"), "Saved text");
        EXPECT_EQ(firstOf("seating.dbf", "THEATER"), "Saved Hall");
    }
    platform::setErrorHook(previous);
}

// The compositions and their memo file are restored as a pair: when the backup's memo file
// cannot be read, the table stays as it was too, and the closing box says so.
TEST_F(DataCommandsTest, RestoreReplacesCompositionsOnlyTogetherWithTheirMemoFile)
{
    userData("Saved");
    const std::string backup = sibling("backup");
    ScriptedUi ui;
    ui.folder = backup;
    ASSERT_TRUE(SAVEDATAFILES(ui));
    std::filesystem::remove(backup + "/tlayouts.dbt");
    std::filesystem::create_symlink("/proc/self/mem", backup + "/tlayouts.dbt");  // exists, cannot be read
    userData("Local");
    for (const char* f : {"tformats.dbf", "tlayouts.dbf", "tlayouts.dbt", "seating.dbf"}) age(f, 7200);
    const std::string table = fileBytes("tlayouts.dbf"), memo = fileBytes("tlayouts.dbt");

    ScriptedUi restore;
    restore.folder = backup;
    auto quiet = platform::setErrorHook([](const platform::ErrorInfo&) {});
    EXPECT_TRUE(GETDATAFILES(restore));
    platform::setErrorHook(quiet);
    EXPECT_EQ(restore.boxes(),
              (std::vector<std::string>{"WARNING!!! / TLAYOUTS file could not be verified, and was not restored.",
                                        "Restore is not complete / These data files were not restored: TLAYOUTS.DBF. "
                                        "The other data files have been restored."}));
    EXPECT_EQ(fileBytes("tlayouts.dbf"), table);
    EXPECT_EQ(fileBytes("tlayouts.dbt"), memo);
    EXPECT_EQ(firstOf("seating.dbf", "THEATER"), "Saved Hall");

    // Both copies arrive, but the table cannot be put in place: the memo file already put
    // there goes back to what it was.
    userData("Saved");
    ASSERT_TRUE(SAVEDATAFILES(ui));
    userData("Local");
    const std::string localMemo = fileBytes("tlayouts.dbt");
    ASSERT_NE(localMemo, fileBytes(backup + "/tlayouts.dbt"));
    std::filesystem::remove(platform::resolvePath("tlayouts.dbf"));
    std::filesystem::create_directories(folder_ + "/tlayouts.dbf/in-the-way");
    ScriptedUi blocked;
    blocked.folder = backup;
    EXPECT_TRUE(GETDATAFILES(blocked));
    EXPECT_EQ(blocked.lastBox(), "WARNING!!! / An error has occurred, restore could not be completed.");
    EXPECT_TRUE(fileBytes("tlayouts.dbt") == localMemo) << "the memo file was replaced without its table";
    EXPECT_FALSE(exists(".tlayouts.dbt.previous") || exists(".tlayouts.dbt.incoming"));
}

// A backup whose memo file does not fit its compositions (cut short, or overwritten with random
// bytes of the same size) is refused as a pair before anything is replaced: the local
// compositions keep their texts, and the rest of the backup is restored.
TEST_F(DataCommandsTest, RestoreRefusesCompositionsWhoseMemoFileIsDamaged)
{
    const std::vector<std::pair<const char*, std::function<void(std::string&)>>> damages = {
        {"cut to 1,024 bytes", [](std::string& memo) { memo.resize(1024); }},
        // The last memo ("raffle note", block 4) loses its end: the header and every reference
        // still lie inside the file.
        {"cut inside its last memo", [](std::string& memo) { memo.resize(4 * 512 + 6); }},
        {"random bytes of the same size",
         [](std::string& memo) {
             std::mt19937 random(3109);
             for (char& c : memo) c = static_cast<char>(random());
         }},
    };
    auto quiet = platform::setErrorHook([](const platform::ErrorInfo&) {});
    for (const auto& [what, damage] : damages) {
        SCOPED_TRACE(what);
        userData("Saved");
        writeTable("tlayouts.dbf", layoutsStructure(),
                   {{{"LODE", "Gala"}, {"FOID", "T301"}, {"TT1", "gala text"}, {"DT1", "gala note"}},
                    {{"LODE", "Raffle"}, {"FOID", "T501"}, {"TT1", "raffle text"}, {"DT1", "raffle note"}}});
        const std::string backup = sibling(std::string("backup-") + what);
        ScriptedUi ui;
        ui.folder = backup;
        ASSERT_TRUE(SAVEDATAFILES(ui));
        std::string memo = fileBytes(backup + "/tlayouts.dbt");
        ASSERT_EQ(memo.size(), 5 * 512u);
        damage(memo);
        writeBytes(backup + "/tlayouts.dbt", memo);
        userData("Local");
        for (const char* f : {"tformats.dbf", "tlayouts.dbf", "tlayouts.dbt", "seating.dbf"}) age(f, 7200);
        const std::string table = fileBytes("tlayouts.dbf"), localMemo = fileBytes("tlayouts.dbt");

        ScriptedUi restore;
        restore.folder = backup;
        EXPECT_TRUE(GETDATAFILES(restore));
        EXPECT_EQ(restore.boxes(),
                  (std::vector<std::string>{"WARNING!!! / TLAYOUTS file could not be verified, and was not restored.",
                                            "Restore is not complete / These data files were not restored: "
                                            "TLAYOUTS.DBF. The other data files have been restored."}));
        EXPECT_EQ(fileBytes("tlayouts.dbf"), table);
        EXPECT_EQ(fileBytes("tlayouts.dbt"), localMemo);
        EXPECT_EQ(firstOf("tlayouts.dbf", "TT1"), "Local text");
        EXPECT_EQ(firstOf("tformats.dbf", "FODE"), "Saved formats");
        EXPECT_EQ(firstOf("seating.dbf", "THEATER"), "Saved Hall");
    }
    platform::setErrorHook(quiet);
}

// Compositions that hold no memo (every reference empty) restore with their memo file.
TEST_F(DataCommandsTest, RestoreTakesCompositionsWithoutMemos)
{
    userData("Saved");
    writeTable("tlayouts.dbf", layoutsStructure(), {{{"LODE", "Bare"}, {"FOID", "T301"}}});
    const std::string backup = sibling("backup");
    ScriptedUi ui;
    ui.folder = backup;
    ASSERT_TRUE(SAVEDATAFILES(ui));
    ASSERT_EQ(fileBytes(backup + "/tlayouts.dbt").size(), 512u);
    userData("Local");
    for (const char* f : {"tformats.dbf", "tlayouts.dbf", "tlayouts.dbt", "seating.dbf"}) age(f, 7200);
    ScriptedUi restore;
    restore.folder = backup;
    EXPECT_TRUE(GETDATAFILES(restore));
    EXPECT_EQ(restore.boxes(), (std::vector<std::string>{"Restore is complete / Data files have been restored."}));
    EXPECT_EQ(firstOf("tlayouts.dbf", "LODE"), "Bare");
    EXPECT_EQ(firstOf("tlayouts.dbf", "TT1"), "");
    EXPECT_EQ(firstOf("seating.dbf", "THEATER"), "Saved Hall");
}

// The copies of every command keep their sources' file dates, so the newer-file question means
// what it says: restoring the same backup twice asks nothing the second time.
TEST_F(DataCommandsTest, CopiesKeepTheirFilesDates)
{
    auto mtime = [](const std::string& path) { return std::filesystem::last_write_time(platform::resolvePath(path)); };
    userData("Saved");
    for (const char* f : {"tformats.dbf", "tlayouts.dbf", "tlayouts.dbt", "seating.dbf"}) age(f, 3600);
    const std::string backup = sibling("backup");
    ScriptedUi ui;
    ui.folder = backup;
    ASSERT_TRUE(SAVEDATAFILES(ui));
    for (const char* f : {"tformats.dbf", "tlayouts.dbf", "tlayouts.dbt", "seating.dbf"})
        EXPECT_EQ(mtime(backup + "/" + f), mtime(f)) << f;

    const std::string share = sibling("share");
    ScriptedUi exported;
    exported.folder = share;
    ASSERT_TRUE(EXTKTDATA(exported));
    EXPECT_EQ(mtime(share + "/tkexport/t_layout.dbf"), mtime("tlayouts.dbf"));
    EXPECT_EQ(mtime(share + "/tkexport/t_layout.dbt"), mtime("tlayouts.dbt"));

    userData("Local");
    for (const char* f : {"tformats.dbf", "tlayouts.dbf", "tlayouts.dbt", "seating.dbf"}) age(f, 7200);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ScriptedUi restore;
        restore.folder = backup;
        EXPECT_TRUE(GETDATAFILES(restore));
        EXPECT_EQ(std::count(restore.shown.begin(), restore.shown.end(), "newer"), 0);
        EXPECT_EQ(restore.lastBox(), "Restore is complete / Data files have been restored.");
        for (const char* f : {"tformats.dbf", "tlayouts.dbf", "tlayouts.dbt", "seating.dbf"})
            EXPECT_EQ(mtime(f), mtime(backup + "/" + f)) << f;
    }
}

// A table that cannot be opened never replaces its copy in the backup folder: the box names it
// and says whether an earlier copy was kept, and every other file of the set is backed up.
TEST_F(DataCommandsTest, BackupLeavesOutATableThatCannotBeOpened)
{
    auto quiet = platform::setErrorHook([](const platform::ErrorInfo&) {});
    for (bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "a good backup is there" : "no backup yet");
        const std::string backup = sibling(earlier ? "kept" : "fresh");
        userData("Good");
        ScriptedUi first;
        first.folder = backup;
        if (earlier) ASSERT_TRUE(SAVEDATAFILES(first));
        const std::string goodCopy = earlier ? fileBytes(backup + "/seating.dbf") : std::string();
        userData("Newer");
        writeBytes("seating.dbf", fileBytes("seating.dbf").substr(0, 50));  // cut short
        ScriptedUi ui;
        ui.folder = backup;
        EXPECT_TRUE(SAVEDATAFILES(ui));
        const std::string box = ui.lastBox();
        EXPECT_EQ(box.find("Backup is complete"), std::string::npos) << box;
        EXPECT_EQ(box.rfind("WARNING!!! / Backup is not complete. seating.dbf is damaged", 0), 0u) << box;
        EXPECT_NE(box.find(earlier ? "the copy already in the backup folder was kept"
                                   : "the backup folder has no copy of it"),
                  std::string::npos)
            << box;
        if (earlier) EXPECT_EQ(fileBytes(backup + "/seating.dbf"), goodCopy);
        else EXPECT_FALSE(exists(backup + "/seating.dbf"));
        EXPECT_EQ(fileBytes(backup + "/tlayouts.dbf"), fileBytes("tlayouts.dbf"));
        EXPECT_EQ(fileBytes(backup + "/tlayouts.dbt"), fileBytes("tlayouts.dbt"));
        EXPECT_EQ(fileBytes(backup + "/tformats.dbf"), fileBytes("tformats.dbf"));
    }
    // With every table left out, the box does not speak of other files copied.
    userData("Broken");
    for (const char* f : {"tformats.dbf", "tlayouts.dbf", "seating.dbf"}) writeBytes(f, fileBytes(f).substr(0, 50));
    const std::string empty = sibling("none");
    ScriptedUi ui;
    ui.folder = empty;
    EXPECT_TRUE(SAVEDATAFILES(ui));
    const std::string box = ui.lastBox();
    EXPECT_EQ(box.rfind("WARNING!!! / Backup is not complete. ", 0), 0u) << box;
    EXPECT_NE(box.find(" No data file has been copied."), std::string::npos) << box;
    EXPECT_EQ(box.find("The other data files"), std::string::npos) << box;
    for (const char* f : {"tformats.dbf", "tlayouts.dbf", "tlayouts.dbt", "seating.dbf"}) EXPECT_FALSE(exists(empty + "/" + f)) << f;
    platform::setErrorHook(quiet);
}

// With every table of the backup refused, Restore says that no data file was restored, and
// every local file stays as it was.
TEST_F(DataCommandsTest, RestoreWithEveryTableRefusedSaysThatNoneWasRestored)
{
    userData("Saved");
    const std::string backup = sibling("backup");
    ScriptedUi ui;
    ui.folder = backup;
    ASSERT_TRUE(SAVEDATAFILES(ui));
    for (const char* f : {"tformats.dbf", "tlayouts.dbf", "seating.dbf"})
        writeBytes(backup + "/" + f, fileBytes(backup + "/" + f).substr(0, 50));  // cut short
    userData("Local");
    std::map<std::string, std::string> local;
    for (const char* f : {"tformats.dbf", "tlayouts.dbf", "tlayouts.dbt", "seating.dbf"}) local[f] = fileBytes(f);

    ScriptedUi restore;
    restore.folder = backup;
    auto quiet = platform::setErrorHook([](const platform::ErrorInfo&) {});
    EXPECT_TRUE(GETDATAFILES(restore));
    platform::setErrorHook(quiet);
    EXPECT_EQ(restore.boxes(),
              (std::vector<std::string>{"WARNING!!! / TFORMATS file could not be verified, and was not restored.",
                                        "WARNING!!! / TLAYOUTS file could not be verified, and was not restored.",
                                        "WARNING!!! / SEATING file could not be verified, and was not restored.",
                                        "Restore is not complete / These data files were not restored: TFORMATS.DBF, "
                                        "TLAYOUTS.DBF, SEATING.DBF. No data file has been restored."}));
    for (const auto& [f, bytes] : local) EXPECT_EQ(fileBytes(f), bytes) << f;
}

// A table another program holds open is never replaced under it: restore and import refuse,
// naming the table, and change nothing; that program's next save still lands.
TEST_F(DataCommandsTest, RestoreAndImportRefuseATableAnotherProgramHolds)
{
    userData("Saved");
    const std::string backup = sibling("backup");
    ScriptedUi ui;
    ui.folder = backup;
    ASSERT_TRUE(SAVEDATAFILES(ui));
    userData("Local");
    struct Case {
        const char* table;
        const char* mode;
        bool (*command)(MaintenanceUi&);
        std::string folder;
        std::string box;
    };
    std::filesystem::create_directories(root_ + "/share/tsexport");
    writeTable(root_ + "/share/tsexport/seating.dxf", seatingStructure(), {{{"THEATER", "Opera"}, {"SECTION", "Pit"}}});
    const Case cases[] = {
        {"tlayouts.dbf", "shared", &GETDATAFILES, backup,
         "WARNING!!! / tlayouts.dbf in the folder " + folder_ +
             " is in use by another program, so nothing was restored. Close it there, then try again."},
        {"seating.dbf", "exclusive", &IMSEATDATA, root_ + "/share",
         "WARNING!!! / seating.dbf in the folder " + folder_ +
             " is in use by another program, so nothing was imported. Close it there, then try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const auto before = readTable(c.table);
        const std::string formats = fileBytes("tformats.dbf");
        peertest::Peer holder({TABLE_PEER, "hold", c.table, c.mode});
        ASSERT_EQ(holder.readLine(), "ready");
        ScriptedUi command;
        command.folder = c.folder;
        EXPECT_TRUE(c.command(command));
        EXPECT_EQ(command.lastBox(), c.box);
        EXPECT_EQ(fileBytes("tformats.dbf"), formats);
        holder.writeLine("save");
        EXPECT_EQ(holder.committed(), 1);
        EXPECT_EQ(holder.wait(), 0);
        EXPECT_EQ(readTable(c.table).size(), before.size() + 1);  // the holder's record is there
        EXPECT_EQ(readTable(c.table).front(), before.front());
    }
}

TEST_F(DataCommandsTest, BackupAndRestoreRefuseTheDefaultFolderAndBelowIt)
{
    userData("Here");
    std::filesystem::create_directories(folder_ + "/BACKUP");
    std::string upper = folder_;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& chosen : {folder_, folder_ + "/", folder_ + "/BACKUP", upper}) {
        SCOPED_TRACE(chosen);
        ScriptedUi b;
        b.folder = chosen;
        EXPECT_FALSE(SAVEDATAFILES(b));
        EXPECT_EQ(b.lastBox(),
                  "WARNING!!! / Backup FAILED! Destination folder can not be the same as the source folder. Choose another destination.");
        ScriptedUi r;
        r.folder = chosen;
        EXPECT_FALSE(GETDATAFILES(r));
        EXPECT_EQ(r.lastBox(),
                  "WARNING!!! / Restore FAILED! Destination folder can not be the same as the source folder. Choose another source.");
    }
    // A folder whose name merely starts like the default folder's is another folder.
    const std::string lookalike = sibling("data2");
    ScriptedUi b;
    b.folder = lookalike;
    EXPECT_TRUE(SAVEDATAFILES(b));
    EXPECT_EQ(b.lastBox(), "Backup is complete / Data files have been copied.");
}

TEST_F(DataCommandsTest, MissingFilesCancelsAndAnEmptyFolderChoiceStopBeforeAnyCopy)
{
    userData("Here");
    platform::eraseFile("tlayouts.dbt");
    const std::string backup = sibling("backup");
    ScriptedUi b;
    b.folder = backup;
    EXPECT_TRUE(SAVEDATAFILES(b));
    EXPECT_EQ(b.lastBox(), "WARNING!!! / Data file missing, backup is unusable and will be terminated.");
    EXPECT_FALSE(exists(backup + "/tformats.dbf"));

    ScriptedUi r;
    r.folder = backup;
    EXPECT_TRUE(GETDATAFILES(r));
    EXPECT_EQ(r.lastBox(), "WARNING!!! / Data file missing, restore can not continue.");

    ScriptedUi cancelled;
    cancelled.explainAnswer = 0;
    EXPECT_FALSE(SAVEDATAFILES(cancelled));
    EXPECT_EQ(cancelled.shown, (std::vector<std::string>{"explain 1"}));
    ScriptedUi noFolder;
    EXPECT_TRUE(GETDATAFILES(noFolder));
    EXPECT_EQ(noFolder.shown,
              (std::vector<std::string>{"explain 2", "folder Select folder from which data files will be taken"}));
}

TEST_F(DataCommandsTest, ExportThenImportIntoAnotherFolderAddsTheNewRows)
{
    writeTable("tlayouts.dbf", layoutsStructure(),
               {{{"LODE", "Gala"}, {"FOID", "T301"}, {"TT1", "exported gala"}},
                {{"LODE", "Raffle"}, {"FOID", "T501"}, {"TT1", "exported raffle"}}});
    writeTable("seating.dbf", seatingStructure(), {{{"THEATER", "Opera"}, {"SECTION", "Stalls"}}});
    const std::string share = sibling("share");
    for (auto* command : {&EXTKTDATA, &EXSEATDATA}) {
        ScriptedUi ui;
        ui.folder = share;
        EXPECT_TRUE(command(ui));
    }
    EXPECT_TRUE(exists(share + "/tkexport/t_layout.dbf"));
    EXPECT_TRUE(exists(share + "/tkexport/t_layout.dbt"));
    EXPECT_TRUE(exists(share + "/tsexport/seating.dxf"));

    // Another installation, with a composition of the same name and format of its own.
    platform::setDefaultFolder(sibling("other"));
    writeTable("tlayouts.dbf", layoutsStructure(), {{{"LODE", "Gala"}, {"FOID", "T301"}, {"TT1", "my own gala"}}});
    writeTable("seating.dbf", seatingStructure(), {{{"THEATER", "Civic"}, {"SECTION", "Main"}}});
    for (auto* command : {&IMTKTDATA, &IMSEATDATA}) {
        ScriptedUi ui;
        ui.folder = share;
        EXPECT_TRUE(command(ui));
        EXPECT_EQ(ui.lastBox(), "Import is complete / Imported data has been added.");
    }
    const auto layouts = readTable("tlayouts.dbf");
    ASSERT_EQ(layouts.size(), 2u);
    EXPECT_EQ(layouts[0].at("TT1"), "my own gala");
    EXPECT_EQ(layouts[1].at("TT1"), "exported raffle");
    EXPECT_EQ(readTable("seating.dbf").size(), 2u);
    for (const char* f : {"t_layout.dbf", "t_layout.dbt", "seating.dxf"}) EXPECT_FALSE(exists(f)) << f;
    EXPECT_TRUE(exists("tlayouts.olf") && exists("tlayouts.olt") && exists("seating.olf"));
}

TEST_F(DataCommandsTest, ImportOfADamagedTableLeavesTheUsersTablesUnchanged)
{
    writeTable("tlayouts.dbf", layoutsStructure(), {{{"LODE", "Mine"}, {"FOID", "T301"}, {"TT1", "keep"}}});
    const std::string table = fileBytes("tlayouts.dbf"), memo = fileBytes("tlayouts.dbt");
    const std::string share = sibling("share");
    std::filesystem::create_directories(share + "/tkexport");
    writeBytes(share + "/tkexport/t_layout.dbf", std::string("\x03garbage", 8) + std::string(40, '\xff'));
    writeBytes(share + "/tkexport/t_layout.dbt", std::string(512, '\0'));

    ScriptedUi ui;
    ui.folder = share;
    EXPECT_TRUE(IMTKTDATA(ui));
    EXPECT_EQ(ui.lastBox(), "WARNING!!! / An error has occurred, 'import' function can not be accomplished.");
    EXPECT_EQ(fileBytes("tlayouts.dbf"), table);
    EXPECT_EQ(fileBytes("tlayouts.dbt"), memo);
}

// An export whose memo file is cut short (before its last memos, or inside the last one) adds
// nothing: the user's compositions stay as they were, and the import ends with its failure
// message after the engine's account of the damage.
TEST_F(DataCommandsTest, ImportOfCompositionsWithADamagedMemoFileAddsNothing)
{
    writeTable("tlayouts.dbf", layoutsStructure(), {{{"LODE", "Mine"}, {"FOID", "T301"}, {"TT1", "keep"}}});
    const std::string table = fileBytes("tlayouts.dbf"), memo = fileBytes("tlayouts.dbt");
    const std::string share = sibling("share");
    std::filesystem::create_directories(share + "/tkexport");
    for (const size_t cutTo : {size_t{1024}, size_t{4 * 512 + 6}}) {
        SCOPED_TRACE(cutTo);
        writeTable(share + "/tkexport/t_layout.dbf", layoutsStructure(),
                   {{{"LODE", "Gala"}, {"FOID", "T301"}, {"TT1", "gala text"}, {"DT1", "gala note"}},
                    {{"LODE", "Raffle"}, {"FOID", "T501"}, {"TT1", "raffle text"}, {"DT1", "raffle note"}}});
        std::string cut = fileBytes(share + "/tkexport/t_layout.dbt");
        ASSERT_EQ(cut.size(), 5 * 512u);
        cut.resize(cutTo);
        writeBytes(share + "/tkexport/t_layout.dbt", cut);

        std::vector<platform::ErrorInfo> reported;
        auto previous = platform::setErrorHook([&](const platform::ErrorInfo& e) { reported.push_back(e); });
        ScriptedUi ui;
        ui.folder = share;
        EXPECT_TRUE(IMTKTDATA(ui));
        platform::setErrorHook(previous);
        EXPECT_EQ(ui.boxes(), (std::vector<std::string>{
                                  "WARNING!!! / An error has occurred, 'import' function can not be accomplished."}));
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_NE(reported[0].text.find("memo file t_layout.dbt"), std::string::npos) << reported[0].text;
        EXPECT_EQ(fileBytes("tlayouts.dbf"), table);
        EXPECT_EQ(fileBytes("tlayouts.dbt"), memo);
        EXPECT_FALSE(exists("tlayouts.olf"));
    }
}

TEST_F(DataCommandsTest, ImportNeedsTheExportSubfolderAndTheReminderAnswer)
{
    writeTable("tlayouts.dbf", layoutsStructure(), {});
    const std::string share = sibling("share");
    ScriptedUi wrongFolder;
    wrongFolder.folder = share;  // holds no tkexport subfolder
    EXPECT_TRUE(IMTKTDATA(wrongFolder));
    EXPECT_EQ(wrongFolder.lastBox(), "WARNING!!! / Data file missing, 'import' function can not be accomplished.");

    ScriptedUi declined;
    declined.folder = share;
    declined.importAnswer = false;
    EXPECT_FALSE(IMSEATDATA(declined));
    EXPECT_TRUE(declined.boxes().empty());

    // An installation without a memo file of its own: the copied export stays for the next try.
    std::filesystem::create_directories(share + "/tkexport");
    writeTable(share + "/tkexport/t_layout.dbf", layoutsStructure(), {{{"LODE", "Show"}, {"FOID", "T301"}}});
    platform::eraseFile("tlayouts.dbt");
    const std::string mine = fileBytes("tlayouts.dbf");
    ScriptedUi noMemo;
    noMemo.folder = share;
    EXPECT_TRUE(IMTKTDATA(noMemo));
    EXPECT_EQ(noMemo.lastBox(), "WARNING!!! / An error has occurred, 'import' function can not be accomplished.");
    EXPECT_TRUE(exists("t_layout.dbf") && exists("t_layout.dbt"));
    EXPECT_EQ(fileBytes("tlayouts.dbf"), mine);
}

// A program that takes no notice of the hold changes a table while Backup or Restore copies it:
// the copy is not what its source holds, so the command fails as one and replaces nothing.
TEST_F(DataCommandsTest, ACopyThatIsNotItsSourceReplacesNothing)
{
    const std::string backup = sibling("backup");
    struct Case {
        const char* what;
        bool (*command)(MaintenanceUi&);
        std::string changed;  // the source changed after its copy
        std::string kept;     // a target that must be as it was
        const char* box;
    };
    const Case cases[] = {
        {"backup", &SAVEDATAFILES, "tlayouts.dbf", backup + "/tlayouts.dbf",
         "WARNING!!! / An error has occurred, backup is unusable and will be terminated."},
        {"restore", &GETDATAFILES, backup + "/tlayouts.dbf", "tlayouts.dbf",
         "WARNING!!! / An error has occurred, restore could not be completed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        userData("Saved");
        ScriptedUi first;
        first.folder = backup;
        ASSERT_TRUE(SAVEDATAFILES(first));
        userData("Local");
        const std::string kept = fileBytes(c.kept), keptMemo = fileBytes(memoOf(c.kept));
        platform::faults::onStep([&](std::string_view step) {
            if (step == "copied tlayouts.dbf") writeBytes(c.changed, fileBytes(c.changed) + "\x1A");
        });
        ScriptedUi ui;
        ui.folder = backup;
        EXPECT_TRUE(c.command(ui));
        platform::faults::onStep({});
        EXPECT_EQ(ui.lastBox(), c.box);
        EXPECT_EQ(fileBytes(c.kept), kept);
        EXPECT_EQ(fileBytes(memoOf(c.kept)), keptMemo);
    }
}

// Another copy of the program on the same data folder (or, for an export, on another machine's
// data folder that shares the export folder) carries out a whole command while this copy is
// stepped between two of its own file steps: between its copies of a table and its memo file, or
// between its merge and the replacement of its target. Each time one of the two is refused with
// the message for a file in use, the other's table and memo file belong together, and nothing
// the other copy was told was saved is lost.
TEST_F(DataCommandsTest, AnotherCopyActingMidwayIsRefusedAndNothingIsTornOrLost)
{
    // The compositions of a table as "name: text", read by our engine, and by dbfread the same.
    const auto compositions = [](const std::string& table) {
        std::vector<std::string> ours, theirs;
        for (const Row& r : readTable(table)) ours.push_back(r.at("LODE") + ": " + r.at("TT1"));
        for (Row& r : readWithDbfread(table)) theirs.push_back(r["LODE"] + ": " + r["TT1"]);
        EXPECT_EQ(ours, theirs) << table;
        return ours;
    };
    const std::string backup = sibling("backup"), share = sibling("share"), elsewhere = sibling("elsewhere");
    using Texts = std::vector<std::string>;
    struct Case {
        const char* what;
        std::function<void()> before;           // the files as they are before this copy acts
        std::function<bool(MaintenanceUi&)> command;
        std::string folder;                      // chosen in this copy's command
        const char* step;                        // where this copy stops for the other's command
        bool otherElsewhere;                     // the other copy works in another data folder
        std::string other;                       // the other copy's command
        Texts otherTold;
        std::string box;                         // what this copy says at the end
        std::string pair;                        // the table whose pair this copy wrote
        Texts holds;
    };
    const auto saveIn = [&](const std::string& folder, const std::string& tag) {
        platform::setDefaultFolder(folder);
        userData(tag);
        platform::setDefaultFolder(folder_);
    };
    const auto exportFrom = [&](const std::string& folder, const std::string& tag) {
        saveIn(elsewhere, tag);
        platform::setDefaultFolder(elsewhere);
        ScriptedUi ui;
        ui.folder = folder;
        EXTKTDATA(ui);
        platform::setDefaultFolder(folder_);
    };
    const std::string refusedSave = "error The table tlayouts.dbf is in use elsewhere and cannot be opened for exclusive use.";
    const Case cases[] = {
        {"backup while the other restores", [&] { saveIn(backup, "Other"); userData("Saved"); }, &SAVEDATAFILES,
         sibling("newbackup"), "copied tlayouts.dbf", false, "restore " + backup,
         {"box WARNING!!! / tformats.dbf in the folder " + folder_ +
          " is in use by another program, so nothing was restored. Close it there, then try again."},
         "Backup is complete / Data files have been copied.", sibling("newbackup") + "/tlayouts.dbf", {"Saved: Saved text"}},
        {"restore while the other backs up into that folder", [&] { saveIn(backup, "Saved"); userData("Local"); },
         &GETDATAFILES, backup, "copied tlayouts.dbf", false, "backup " + backup,
         {"box WARNING!!! / tformats.dbf in the folder " + folder_ +
          " is in use by another program, so nothing was backed up. Close it there, then try again."},
         "Restore is complete / Data files have been restored.", "tlayouts.dbf", {"Saved: Saved text"}},
        {"restore while another installation backs up into that folder",
         [&] { saveIn(backup, "Saved"); saveIn(elsewhere, "Elsewhere"); userData("Local"); }, &GETDATAFILES, backup,
         "copied tlayouts.dbf", true, "backup " + backup,
         {"box WARNING!!! / tformats.dbf in the folder " + backup +
          " is in use by another program, so nothing was backed up. Close it there, then try again."},
         "Restore is complete / Data files have been restored.", "tlayouts.dbf", {"Saved: Saved text"}},
        {"restore while another installation restores from that folder",
         [&] { saveIn(backup, "Saved"); saveIn(elsewhere, "Elsewhere"); userData("Local"); }, &GETDATAFILES, backup,
         "copied tlayouts.dbf", true, "restore " + backup,
         {"box WARNING!!! / tformats.dbf in the folder " + backup +
          " is in use by another program, so nothing was restored. Close it there, then try again."},
         "Restore is complete / Data files have been restored.", "tlayouts.dbf", {"Saved: Saved text"}},
        {"export while the other restores", [&] { saveIn(backup, "Other"); userData("Saved"); }, &EXTKTDATA, share,
         "copied tlayouts.dbf", false, "restore " + backup,
         {"box WARNING!!! / tlayouts.dbf in the folder " + folder_ +
          " is in use by another program, so nothing was restored. Close it there, then try again."},
         "Export is complete / Ticket data has been exported.", share + "/tkexport/t_layout.dbf", {"Saved: Saved text"}},
        {"import while another installation exports into that folder",
         [&] { exportFrom(share, "Exported"); saveIn(elsewhere, "Changed"); userData("Local"); }, &IMTKTDATA, share, "copied t_layout.dbf", true,
         "export-tickets " + share,
         {"box WARNING!!! / t_layout.dbf in the folder " + share +
          "/tkexport is in use by another program, so nothing was exported. Close it there, then try again."},
         "Import is complete / Imported data has been added.", "tlayouts.dbf",
         {"Exported: Exported text", "Local: Local text"}},
        {"import while the other saves a composition", [&] { exportFrom(share, "Exported"); userData("Local"); },
         &IMTKTDATA, share, "merged", false, "save-composition Late late text", {refusedSave, "refused " + refusedSave.substr(6)},
         "Import is complete / Imported data has been added.", "tlayouts.dbf",
         {"Exported: Exported text", "Local: Local text"}},
        {"first start while the other saves a composition",
         [&] {
             userData("Local");
             writeTable("xlayouts.dbf", layoutsStructure(), {{{"LODE", "Shipped"}, {"FOID", "T301"}, {"TT1", "Shipped text"}}});
         },
         [](MaintenanceUi& ui) {
             FirstStartQuestions keepMine{[] { return 2; }, [] { return 0; },
                                          [&ui](const std::string& title, const std::string& text) { ui.warn(title, text); }};
             return FIRSTSTART(keepMine);
         },
         "", "merged", false, "save-composition Late late text", {refusedSave, "refused " + refusedSave.substr(6)}, "",
         "tlayouts.dbf", {"Local: Local text", "Shipped: Shipped text"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        if (c.otherElsewhere) platform::setDefaultFolder(elsewhere);
        peertest::Peer other({COPY_PEER});
        platform::setDefaultFolder(folder_);
        ASSERT_EQ(other.readLine(), "ready");
        Texts told;
        platform::faults::onStep([&](std::string_view step) {
            if (step == c.step && told.empty()) told = peertest::carryOut(other, c.other);
        });
        ScriptedUi ui;
        ui.folder = c.folder;
        EXPECT_TRUE(c.command(ui));
        platform::faults::onStep({});
        EXPECT_EQ(told, c.otherTold);
        EXPECT_EQ(ui.lastBox(), c.box);
        EXPECT_EQ(compositions(c.pair), c.holds);
        // Whatever the other copy was told was saved is there.
        if (std::find(told.begin(), told.end(), "saved") != told.end()) {
            const Texts now = compositions("tlayouts.dbf");
            EXPECT_NE(std::find(now.begin(), now.end(), "Late: late text"), now.end());
        }
    }
}

// Another copy of the program stops in the middle of its Restore, between the renames of the
// compositions table and its memo file, for longer than this copy waits for it (Ctrl+Z in its
// terminal, a debugger, a stalled disk). Whatever this copy does meanwhile is refused with words
// that name the folder and say that another copy is changing it: nothing reads the half-restored
// pair, nothing is said to be done, nothing this copy writes goes anywhere. Once the other copy
// goes on, its Restore completes and the pair is whole.
TEST_F(DataCommandsTest, AStoppedRestoreIsNeitherReadHalfDoneNorWalkedPast)
{
    const std::string backup = sibling("backup"), share = sibling("share"), other = sibling("other");
    const std::string changing =
        "Another copy of the program is changing the files in the folder " + folder_ + ". Try again once it has finished.";
    struct Case {
        const char* what;
        std::string command;  // this copy's
        std::vector<std::string> told;
        std::string untouched;  // a file this copy's command would have written
    };
    const Case cases[] = {
        {"composition save", "save-composition Late late text", {"error " + changing, "refused " + changing}, ""},
        {"backup", "backup " + other, {"box WARNING!!! / Nothing was backed up. " + changing}, other + "/tlayouts.dbf"},
        {"restore", "restore " + backup, {"box WARNING!!! / Nothing was restored. " + changing}, ""},
        {"export", "export-tickets " + other,
         {"box WARNING!!! / Nothing was exported. " + changing}, other + "/tkexport/t_layout.dbf"},
        {"import", "import-tickets " + share, {"box WARNING!!! / Nothing was imported. " + changing}, "t_layout.dbf"},
        {"theater print", "seats Floor A B 1 2", {"error " + changing, "seats 0"}, "seatlist.dbf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::setDefaultFolder(backup);
        userData("Saved");
        platform::setDefaultFolder(folder_);
        userData("Local");
        std::filesystem::create_directories(share + "/tkexport");
        writeTable(share + "/tkexport/t_layout.dbf", layoutsStructure(),
                   {{{"LODE", "Exported"}, {"FOID", "T301"}, {"TT1", "Exported text"}}});

        peertest::Peer restoring({COPY_PEER});
        ASSERT_EQ(restoring.readLine(), "ready");
        EXPECT_TRUE(peertest::carryOut(restoring, "stop-at renamed tlayouts.dbf").empty());
        restoring.writeLine("restore " + backup);
        ASSERT_EQ(restoring.readLine(), "stopped at renamed tlayouts.dbf");
        int status = 0;
        ASSERT_EQ(::waitpid(restoring.pid(), &status, WUNTRACED), restoring.pid());
        ASSERT_TRUE(WIFSTOPPED(status));

        peertest::Peer self({COPY_PEER});
        ASSERT_EQ(self.readLine(), "ready");
        EXPECT_EQ(peertest::carryOut(self, c.command), c.told);

        ::kill(restoring.pid(), SIGCONT);
        EXPECT_EQ(peertest::linesUntil(restoring, "done"),
                  std::vector<std::string>{"box Restore is complete / Data files have been restored."});
        std::vector<std::string> ours, theirs;
        for (const Row& r : readTable("tlayouts.dbf")) ours.push_back(r.at("LODE") + ": " + r.at("TT1"));
        for (Row& r : readWithDbfread("tlayouts.dbf")) theirs.push_back(r["LODE"] + ": " + r["TT1"]);
        EXPECT_EQ(ours, std::vector<std::string>{"Saved: Saved text"});
        EXPECT_EQ(theirs, ours);
        if (!c.untouched.empty()) EXPECT_FALSE(exists(c.untouched)) << c.untouched;
        std::filesystem::remove_all(other);
    }
}

}  // namespace
}  // namespace maintenance_test
