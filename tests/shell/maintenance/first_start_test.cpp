// The first start's decision matrix: which files exist, what the user answers, what is left.

#include <cerrno>
#include <filesystem>
#include <set>

#include "maintenance_fixture.h"
#include "platform/runtime/file_ops.h"
#include "platform/runtime/files.h"
#include "shell/maintenance/first_start.h"
#include "support/fault_runner.h"
#include "support/stopped_replacement.h"

namespace maintenance_test {
namespace {

using maintenance::FIRSTSTART;

class FirstStartTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        oldFolder_ = sibling("ADMIT2K");
        maintenance::setOldInstallFolder(oldFolder_);
    }
    void TearDown() override
    {
        maintenance::setOldInstallFolder("C:\\ADMIT2K\\");
        TempFolderTest::TearDown();
    }

    void shipAll()
    {
        writeTable("xformats.dbf", formatsStructure(true),
                   {{{"FOID", "T301"}, {"FODE", "shipped 3 up"}, {"FVER", "2"}}, {{"FOID", "T501"}, {"FODE", "shipped 5 up"}, {"FVER", "2"}}});
        writeTable("xlayouts.dbf", layoutsStructure(), {{{"LODE", "Sample"}, {"FOID", "T301"}, {"TT1", "shipped sample"}}});
        writeTable("xseating.dbf", seatingStructure(), {{{"THEATER", "Sample Playhouse"}, {"SECTION", "Balcony"}}});
    }
    void userTables()
    {
        writeTable("tformats.dbf", formatsStructure(false),
                   {{{"FOID", "T301"}, {"FODE", "user 3 up"}}, {{"FOID", "C950"}, {"FODE", "user custom"}}});
        writeTable("tlayouts.dbf", layoutsStructure(), {{{"LODE", "Mine"}, {"FOID", "T301"}, {"TT1", "user text"}}});
        writeTable("seating.dbf", seatingStructure(), {{{"THEATER", "Town Hall"}, {"SECTION", "Floor"}}});
    }
    void oldTables(bool withMemo)
    {
        const std::string here = platform::defaultFolder();
        platform::setDefaultFolder(oldFolder_);
        writeTable("tformats.dbf", formatsStructure(false), {{{"FOID", "T301"}, {"FODE", "old 3 up"}}, {{"FOID", "C960"}, {"FODE", "old custom"}}});
        writeTable("tlayouts.dbf", layoutsStructure(), {{{"LODE", "Old show"}, {"FOID", "T301"}, {"TT1", "old text"}}});
        if (!withMemo) platform::eraseFile("tlayouts.dbt");
        writeTable("seating.dbf", seatingStructure(), {{{"THEATER", "Old Barn"}, {"SECTION", "Loft"}}});
        platform::setDefaultFolder(here);
    }

    // Runs the step with scripted answers and records which dialogs were asked.
    bool run(int setFiles, int getOld)
    {
        asked_.clear();
        return FIRSTSTART({[&] { asked_ += "SETFILES "; return setFiles; }, [&] { asked_ += "GETOLDDLG "; return getOld; }});
    }
    static std::vector<std::string> column(const std::string& file, const std::string& field)
    {
        std::vector<std::string> v;
        for (const Row& r : readTable(file)) v.push_back(r.at(field));
        return v;
    }
    static void noShippedFileLeft()
    {
        for (const char* x : {"xformats.dbf", "xlayouts.dbf", "xlayouts.dbt", "xseating.dbf"}) EXPECT_FALSE(exists(x)) << x;
    }

    std::string oldFolder_;
    std::string asked_;
};

TEST_F(FirstStartTest, FreshInstallationRenamesTheShippedTablesWithoutAsking)
{
    shipAll();
    EXPECT_TRUE(run(0, 0));
    EXPECT_EQ(asked_, "");
    noShippedFileLeft();
    EXPECT_EQ(column("tformats.dbf", "FOID"), (std::vector<std::string>{"T301", "T501"}));
    EXPECT_EQ(column("tlayouts.dbf", "TT1"), (std::vector<std::string>{"shipped sample"}));
    EXPECT_EQ(column("seating.dbf", "THEATER"), (std::vector<std::string>{"Sample Playhouse"}));
    // A later start finds nothing to do.
    EXPECT_TRUE(run(0, 0));
    EXPECT_EQ(asked_, "");
}

TEST_F(FirstStartTest, UpdateOverOwnTablesAnsweredNoMergesEveryPair)
{
    shipAll();
    userTables();
    EXPECT_TRUE(run(2, 0));
    EXPECT_EQ(asked_, "SETFILES ");
    noShippedFileLeft();
    EXPECT_EQ(column("tformats.dbf", "FODE"), (std::vector<std::string>{"user custom", "shipped 3 up", "shipped 5 up"}));
    EXPECT_EQ(column("tlayouts.dbf", "LODE"), (std::vector<std::string>{"Mine", "Sample"}));
    EXPECT_EQ(column("seating.dbf", "THEATER"), (std::vector<std::string>{"Sample Playhouse", "Town Hall"}));
}

TEST_F(FirstStartTest, UpdateAnsweredYesReplacesTheUsersTables)
{
    shipAll();
    userTables();
    EXPECT_TRUE(run(1, 0));
    noShippedFileLeft();
    EXPECT_EQ(column("tformats.dbf", "FODE"), (std::vector<std::string>{"shipped 3 up", "shipped 5 up"}));
    EXPECT_EQ(column("tlayouts.dbf", "LODE"), (std::vector<std::string>{"Sample"}));
    EXPECT_EQ(column("seating.dbf", "THEATER"), (std::vector<std::string>{"Sample Playhouse"}));
}

TEST_F(FirstStartTest, ClosingEitherDialogQuitsWithoutTouchingAFile)
{
    for (bool old : {false, true}) {
        SCOPED_TRACE(old ? "GETOLDDLG" : "SETFILES");
        shipAll();
        if (old) oldTables(true);
        else userTables();
        const std::string formats = fileBytes("xformats.dbf"), mine = old ? "" : fileBytes("tformats.dbf");
        EXPECT_FALSE(run(0, 0));
        EXPECT_EQ(asked_, old ? "GETOLDDLG " : "SETFILES ");
        EXPECT_EQ(fileBytes("xformats.dbf"), formats);
        if (!old) EXPECT_EQ(fileBytes("tformats.dbf"), mine);
        EXPECT_EQ(exists("tformats.dbf"), !old);
        for (const char* f : {"tformats.dbf", "tlayouts.dbf", "tlayouts.dbt", "seating.dbf"}) platform::eraseFile(f);
    }
}

TEST_F(FirstStartTest, OnlyTheSeatingPairIsMergedSilently)
{
    writeTable("xseating.dbf", seatingStructure(), {{{"THEATER", "Sample Playhouse"}, {"SECTION", "Balcony"}}});
    writeTable("seating.dbf", seatingStructure(), {{{"THEATER", "Town Hall"}, {"SECTION", "Floor"}}});
    EXPECT_TRUE(run(0, 0));
    EXPECT_EQ(asked_, "");
    EXPECT_EQ(column("seating.dbf", "THEATER"), (std::vector<std::string>{"Sample Playhouse", "Town Hall"}));
    EXPECT_FALSE(exists("xseating.dbf"));
}

TEST_F(FirstStartTest, ShippedCompositionsWithoutTheirMemoFileAreLeftAlone)
{
    userTables();
    writeTable("xlayouts.dbf", layoutsStructure(), {{{"LODE", "Sample"}, {"FOID", "T301"}}});
    platform::eraseFile("xlayouts.dbt");
    const std::string mine = fileBytes("tlayouts.dbf");
    EXPECT_TRUE(run(2, 0));
    EXPECT_EQ(asked_, "SETFILES ");
    EXPECT_EQ(fileBytes("tlayouts.dbf"), mine);
    EXPECT_TRUE(exists("xlayouts.dbf"));
}

TEST_F(FirstStartTest, OlderGenerationAnsweredYesIsFoldedIn)
{
    shipAll();
    oldTables(true);
    EXPECT_TRUE(run(0, 1));
    EXPECT_EQ(asked_, "GETOLDDLG ");
    noShippedFileLeft();
    // Shipped formats win their ids, the old custom format stays; old compositions and blocks too.
    EXPECT_EQ(column("tformats.dbf", "FODE"), (std::vector<std::string>{"old custom", "shipped 3 up", "shipped 5 up"}));
    EXPECT_EQ(column("tlayouts.dbf", "TT1"), (std::vector<std::string>{"old text", "shipped sample"}));
    EXPECT_EQ(column("seating.dbf", "THEATER"), (std::vector<std::string>{"Old Barn", "Sample Playhouse"}));
}

TEST_F(FirstStartTest, OlderGenerationWithoutItsMemoFileBringsOnlyItsSeating)
{
    shipAll();
    oldTables(false);
    EXPECT_TRUE(run(0, 1));
    EXPECT_EQ(column("tformats.dbf", "FODE"), (std::vector<std::string>{"shipped 3 up", "shipped 5 up"}));
    EXPECT_EQ(column("tlayouts.dbf", "LODE"), (std::vector<std::string>{"Sample"}));
    EXPECT_EQ(column("seating.dbf", "THEATER"), (std::vector<std::string>{"Old Barn", "Sample Playhouse"}));
}

TEST_F(FirstStartTest, OlderGenerationAnsweredNoStartsFromTheShippedTables)
{
    shipAll();
    oldTables(true);
    writeTable("seating.dbf", seatingStructure(), {{{"THEATER", "Town Hall"}, {"SECTION", "Floor"}}});
    EXPECT_TRUE(run(0, 2));
    EXPECT_EQ(column("tformats.dbf", "FODE"), (std::vector<std::string>{"shipped 3 up", "shipped 5 up"}));
    EXPECT_EQ(column("seating.dbf", "THEATER"), (std::vector<std::string>{"Sample Playhouse"}));
}

TEST_F(FirstStartTest, OldFilesAreNeverCopiedIntoTheOldInstallFolderItself)
{
    shipAll();
    maintenance::setOldInstallFolder(folder_);
    EXPECT_FALSE(maintenance::GETOLDFILES());
    maintenance::setOldInstallFolder(root_);  // the default folder lies below it
    EXPECT_FALSE(maintenance::GETOLDFILES());
    maintenance::setOldInstallFolder(oldFolder_);
    platform::eraseFile("xformats.dbf");
    EXPECT_FALSE(maintenance::GETOLDFILES());
}

// A copy that fails over a file of the same name keeps that file.
TEST_F(FirstStartTest, FailedCopyFromTheOldFolderKeepsTheFileThatWasThere)
{
    shipAll();
    writeTable("sysset.dbf", {{"LPMFEDGE", 'L', 1, 0}}, {{{"LPMFEDGE", "T"}}});
    const std::string settings = fileBytes("sysset.dbf");
    // The old folder's "sysset.dbf" is a file that cannot be read: the copy fails.
    std::filesystem::create_symlink("/proc/self/mem", oldFolder_ + "/sysset.dbf");
    writeBytes(oldFolder_ + "/seating.dbf", fileBytes("xseating.dbf"));
    EXPECT_TRUE(maintenance::GETOLDFILES());
    EXPECT_EQ(fileBytes("sysset.dbf"), settings);
    EXPECT_TRUE(exists("seating.dbf"));
}

// A first start one of whose file calls is refused (a rename of a table and memo pair, the
// removal of a shipped file) leaves the compositions readable, each memo beside its own row; the
// next start ends with the shipped ones folded in, and the start after it asks nothing.
TEST_F(FirstStartTest, ARefusedFileCallLeavesThePairWholeAndTheNextStartFinishes)
{
    struct Case {
        const char* name;
        bool ownTables;
        std::vector<std::string> layouts;  // LODE|TT1 of every composition after the next start
    };
    const Case cases[] = {
        {"new installation", false, {"Sample|shipped sample"}},
        {"update answered No", true, {"Mine|user text", "Sample|shipped sample"}},
    };
    const auto compositions = [] {
        std::vector<std::string> v;
        for (const Row& r : readTable("tlayouts.dbf")) v.push_back(r.at("LODE") + "|" + r.at("TT1"));
        return v;
    };
    const faulttest::FaultRoot root;  // the runs sync what they write: in memory where possible
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        long k = 1;
        for (bool reached = true; reached; ++k) {
            SCOPED_TRACE("call " + std::to_string(k) + " refused");
            const std::string folder = root.sub(std::string(c.ownTables ? "own-" : "new-") + std::to_string(k));
            std::filesystem::create_directories(folder);
            platform::setDefaultFolder(folder);
            shipAll();
            if (c.ownTables) userTables();
            platform::faults::failAt(k, EACCES);
            run(2, 0);
            reached = platform::faults::calls() >= k;
            platform::faults::clear();
            // Whatever was left: the user's pair, the shipped pair or the merged one, never a
            // table beside another table's memo file, nor a table without its memo file.
            for (const char* table : {"tlayouts.dbf", "xlayouts.dbf"}) {
                if (!exists(table)) continue;
                for (const Row& r : readTable(table)) {
                    if (r.at("LODE") == "Mine") EXPECT_EQ(r.at("TT1"), "user text") << table;
                    if (r.at("LODE") == "Sample") EXPECT_EQ(r.at("TT1"), "shipped sample") << table;
                }
            }
            EXPECT_TRUE(exists("tlayouts.dbf") || exists("xlayouts.dbf"));
            run(2, 0);
            EXPECT_EQ(compositions(), c.layouts);
            for (const char* x : {"xformats.dbf", "xlayouts.dbf", "xseating.dbf"}) EXPECT_FALSE(exists(x)) << x;
            run(2, 0);
            EXPECT_EQ(asked_, "");
            std::filesystem::remove_all(folder);
        }
        EXPECT_GT(k, 5);
    }
    platform::setDefaultFolder(folder_);
}

// A first start killed before any one of its file calls: the next start (its housekeeping, then
// the first start again) leaves the folder as an undisturbed first start leaves it, with no
// scratch file, no shipped file and no memo file without its table, and every row of the user's
// and the shipped tables in place.
TEST_F(FirstStartTest, AStartKilledAnywhereLeavesTheNextStartTidyAndEveryRowFoldedIn)
{
    const auto files = [] {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(platform::defaultFolder()))
            names.insert(e.path().filename().string());
        return names;
    };
    const auto contents = [] {
        std::string all;
        for (const auto& [table, field] : std::vector<std::pair<const char*, const char*>>{
                 {"tlayouts.dbf", "LODE"}, {"tlayouts.dbf", "TT1"}, {"tformats.dbf", "FODE"}, {"seating.dbf", "THEATER"}})
            for (const std::string& v : column(table, field)) all += std::string(table) + " " + v + "\n";
        return all;
    };
    struct Case {
        const char* name;
        bool ownTables;
    };
    const faulttest::FaultRoot root;
    for (const Case c : {Case{"new installation", false}, Case{"update answered No", true}}) {
        SCOPED_TRACE(c.name);
        const auto prepare = [&] {
            shipAll();
            if (c.ownTables) userTables();
        };
        const auto start = [&] {
            maintenance::tidyDataFolder();
            return run(2, 0);
        };
        platform::setDefaultFolder(sibling(std::string("reference ") + c.name));
        prepare();
        start();
        const std::set<std::string> tidy = files();
        const std::string rows = contents();
        platform::setDefaultFolder(folder_);
        const long points = faulttest::everyPoint(
            faulttest::Fault::Stop, prepare, [&] { return run(2, 0); },
            [&](const faulttest::Outcome& o) {
                SCOPED_TRACE("killed at call " + std::to_string(o.point));
                start();
                EXPECT_EQ(files(), tidy);
                EXPECT_EQ(contents(), rows);
            },
            root.sub(c.ownTables ? "own" : "new"));
        EXPECT_GT(points, 5);
    }
    platform::setDefaultFolder(folder_);
}

// Another copy of the program stopped in the middle of a replacement of files in the data folder
// (here: of a file of its own) for longer than the merges wait: no merge reads or replaces the
// user's tables meanwhile, each is as it was with the shipped one beside it for the next start,
// and the warning says why.
TEST_F(FirstStartTest, AnUpdateWhileAnotherCopyIsChangingTheFolderLeavesEveryTableAsItWas)
{
    shipAll();
    userTables();
    const std::vector<std::string> before = {fileBytes("tformats.dbf"), fileBytes("tlayouts.dbf"),
                                             fileBytes("tlayouts.dbt"), fileBytes("seating.dbf")};
    writeBytes("notes.txt", "old");
    writeBytes("notes.new", "new");
    writeBytes("list.txt", "old");
    writeBytes("list.new", "new");
    peertest::StoppedReplacement other({{platform::resolvePath("notes.new"), platform::resolvePath("notes.txt")},
                                        {platform::resolvePath("list.new"), platform::resolvePath("list.txt")}},
                                       "notes.txt");
    ASSERT_TRUE(other.stopped());
    std::vector<std::string> warned;
    EXPECT_TRUE(FIRSTSTART({[] { return 2; }, [] { return 0; },
                            [&](const std::string& title, const std::string& text) { warned.push_back(title + " / " + text); }}));
    EXPECT_EQ(warned, std::vector<std::string>{
                          "WARNING!!! / Another copy of the program is changing the files in the folder " +
                          platform::defaultFolder() +
                          ". Try again once it has finished. So the shipped tables could not be added to tlayouts.dbf, "
                          "tformats.dbf, seating.dbf, which are as they were. The program tries again at its next start."});
    EXPECT_EQ((std::vector<std::string>{fileBytes("tformats.dbf"), fileBytes("tlayouts.dbf"), fileBytes("tlayouts.dbt"),
                                        fileBytes("seating.dbf")}),
              before);
    for (const char* x : {"xformats.dbf", "xlayouts.dbf", "xlayouts.dbt", "xseating.dbf"}) EXPECT_TRUE(exists(x)) << x;
    ASSERT_TRUE(other.goOn());
}

}  // namespace
}  // namespace maintenance_test
