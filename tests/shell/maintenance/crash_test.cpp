// Data maintenance and the settings against a program killed before any one of its
// file-changing calls, and against a disk that fills at any one of them: each table (or the
// whole backup set, where it changes as one) is the old one or the new one, whole, with every
// memo beside its own record, as our engine and dbfread read it; and the next start finishes
// what the first start or the settings upgrade began, losing nothing.

#include <cctype>
#include <filesystem>
#include <iostream>
#include <set>
#include <tuple>

#include "maintenance_fixture.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_ops.h"
#include "platform/runtime/files.h"
#include "shell/maintenance/data_commands.h"
#include "shell/maintenance/first_start.h"
#include "shell/maintenance/unique_merge.h"
#include "shell/settings_table.h"
#include "support/fault_runner.h"

namespace maintenance_test {
namespace {

using faulttest::Fault;
namespace fs = std::filesystem;

// Answers every question with "go on" and keeps the last box.
class GoOnUi : public maintenance::MaintenanceUi {
public:
    explicit GoOnUi(std::string folder) : folder_(std::move(folder)) {}
    int explain(int) override { return 1; }
    std::optional<std::string> chooseFolder(const std::string&) override { return folder_; }
    int askNewer() override { return 1; }
    bool confirmImport(const std::string&, const std::string&) override { return true; }
    void warn(const std::string& title, const std::string&) override { last = title; }
    void busy(bool) override {}
    std::string last;

private:
    std::string folder_;
};

// A table and the fields that show its state.
struct Watched {
    std::string file;
    std::vector<std::string> fields;
};

const std::vector<std::string> kLayoutFields{"LODE", "FOID", "TT1", "DT1"};
const std::vector<std::string> kFormatFields{"FOID", "FODE"};
const std::vector<std::string> kSeatingFields{"THEATER", "SECTION"};
const std::vector<std::string> kSettingsFields{"LPMFEDGE", "LRITEDGE", "LPJSPOOL", "LPFROT", "LPSETSIZ"};

// A composition row whose memos name it, so a memo read beside another row shows.
Row layout(const std::string& name, const std::string& format, const std::string& version)
{
    return {{"LODE", name}, {"FOID", format}, {"TT1", name + " text " + version}, {"DT1", name + " note " + version}};
}

void dataSet(const std::string& tag)
{
    writeTable("tformats.dbf", formatsStructure(true), {{{"FOID", "T301"}, {"FODE", tag + " formats"}, {"FVER", "2"}}});
    writeTable("tlayouts.dbf", layoutsStructure(), {layout("Gala", "T301", tag), layout("Show", "T501", tag)});
    writeTable("seating.dbf", seatingStructure(), {{{"THEATER", tag + " Hall"}, {"SECTION", "Floor"}}});
}

const std::string kDamaged = "not a settings table at all";

// The state of one table as our engine reads it (deleted rows hidden).
std::string state(const Watched& w)
{
    if (!platform::fileExists(w.file)) return "missing\n";
    if (w.file == "sysset.dbf" && fileBytes(w.file) == kDamaged) return "damaged\n";
    platform::ErrorHook previous = platform::setErrorHook([](const platform::ErrorInfo&) {});
    std::vector<std::string> names;
    {
        platform::DBSERVER t(platform::FILESPEC(w.file), true, true);
        if (t.isOpen())
            for (const auto& f : t.DBSTRUCT()) names.push_back(f.name);
    }
    const auto rows = readTable(w.file);
    platform::setErrorHook(previous);
    std::string out;
    for (const auto& n : names) out += n + " ";
    out += "\n";
    for (const auto& row : rows) {
        std::string line;
        for (const auto& f : w.fields) line += (line.empty() ? "" : "|") + (row.count(f) ? row.at(f) : std::string());
        out += line + "\n";
    }
    return out;
}

// The records part of state(): what dbfread is compared with.
std::string records(const std::string& s)
{
    const size_t nl = s.find('\n');
    return s == "missing\n" || s == "damaged\n" || nl == std::string::npos ? s : s.substr(nl + 1);
}

struct Case {
    const char* name;
    std::function<void()> prepare;   // in the run's folder; may move into a folder below it
    std::function<bool()> operation;  // TRUE when it says it did what it was asked
    std::vector<Watched> watched;     // relative to the folder the operation ran in
    bool together;                    // the watched tables change as one
    bool reports;                     // the operation's answer says whether it changed anything
    std::function<std::string()> restart;  // what the next start does and shows; empty: nothing
};

std::string optionsRead()
{
    return std::string(LPMFEDGE ? "T" : "F") + (LRITEDGE ? "T" : "F") + (LPJSPOOL ? "T" : "F") + (LPFROT ? "T" : "F") +
           (LPSETSIZ ? "T" : "F");
}

std::vector<Case> cases()
{
    auto inData = [] {
        fs::create_directories("data");
        fs::create_directories("elsewhere");
        platform::setDefaultFolder("data");
    };
    auto firstStartNo = [] { return maintenance::FIRSTSTART({[] { return 2; }, [] { return 2; }}); };
    return {
        {"import merge",
         [] {
             writeTable("tlayouts.dbf", layoutsStructure(), {layout("Gala", "T301", "mine"), layout("Mine", "T301", "mine")});
             writeTable("t_layout.dbf", layoutsStructure(), {layout("Gala", "T301", "theirs"), layout("Show", "T501", "theirs")});
         },
         [] { return maintenance::uniqueKeyMerge(maintenance::kMergeImportedLayouts); },
         {{"tlayouts.dbf", kLayoutFields}}, false, true, nullptr},
        {"first start merge",
         [] {
             writeTable("tlayouts.dbf", layoutsStructure(), {layout("Gala", "T301", "mine"), layout("Mine", "T301", "mine")});
             writeTable("xlayouts.dbf", layoutsStructure(), {layout("Gala", "T301", "shipped"), layout("Sample", "T301", "shipped")});
         },
         firstStartNo, {{"tlayouts.dbf", kLayoutFields}}, false, false,
         [=] {
             firstStartNo();
             return state({"tlayouts.dbf", kLayoutFields});
         }},
        {"first start of a new installation",
         [] {
             writeTable("xlayouts.dbf", layoutsStructure(), {layout("Gala", "T301", "shipped"), layout("Sample", "T301", "shipped")});
             writeTable("xformats.dbf", formatsStructure(true), {{{"FOID", "T301"}, {"FODE", "shipped"}, {"FVER", "2"}}});
             writeTable("xseating.dbf", seatingStructure(), {{{"THEATER", "Sample Hall"}, {"SECTION", "Floor"}}});
         },
         firstStartNo,
         {{"tlayouts.dbf", kLayoutFields}, {"tformats.dbf", kFormatFields}, {"seating.dbf", kSeatingFields}}, false,
         false,
         [=] {
             firstStartNo();
             return state({"tlayouts.dbf", kLayoutFields}) + state({"tformats.dbf", kFormatFields}) +
                    state({"seating.dbf", kSeatingFields});
         }},
        {"restore",
         [=] {
             inData();
             dataSet("Local");
             platform::setDefaultFolder("../elsewhere");
             dataSet("Saved");
             platform::setDefaultFolder("../data");
         },
         [] {
             GoOnUi ui("../elsewhere");
             maintenance::GETDATAFILES(ui);
             return ui.last == "Restore is complete";
         },
         {{"tformats.dbf", kFormatFields}, {"tlayouts.dbf", kLayoutFields}, {"seating.dbf", kSeatingFields}}, true, true,
         nullptr},
        {"backup",
         [=] {
             inData();
             dataSet("Now");
             platform::setDefaultFolder("../elsewhere");
             dataSet("Earlier");
             platform::setDefaultFolder("../data");
         },
         [] {
             GoOnUi ui(fs::canonical("../elsewhere").string());
             maintenance::SAVEDATAFILES(ui);
             return ui.last == "Backup is complete";
         },
         {{"../elsewhere/tformats.dbf", kFormatFields},
          {"../elsewhere/tlayouts.dbf", kLayoutFields},
          {"../elsewhere/seating.dbf", kSeatingFields}},
         true, true, nullptr},
        {"export",
         [=] {
             inData();
             writeTable("tlayouts.dbf", layoutsStructure(), {layout("Gala", "T301", "now")});
             fs::create_directories("../elsewhere/tkexport");
             writeTable("../elsewhere/tkexport/t_layout.dbf", layoutsStructure(),
                        {layout("Gala", "T301", "earlier"), layout("Show", "T301", "earlier")});
         },
         [] {
             GoOnUi ui(fs::canonical("../elsewhere").string());
             maintenance::EXTKTDATA(ui);
             return ui.last == "Export is complete";
         },
         {{"../elsewhere/tkexport/t_layout.dbf", kLayoutFields}}, false, true, nullptr},
        {"settings upgrade",
         [] {
             writeTable("sysset.dbf", {{"LPMFEDGE", 'L', 1, 0}, {"LRITEDGE", 'L', 1, 0}},
                        {{{"LPMFEDGE", "F"}, {"LRITEDGE", "F"}}});
         },
         [] {
             PREPARESETTINGS();
             return true;
         },
         {{"sysset.dbf", kSettingsFields}}, false, false,
         [] {
             PREPARESETTINGS();
             return optionsRead() + "\n" + state({"sysset.dbf", kSettingsFields});
         }},
        {"settings repaired at Update",
         [] { writeBytes("sysset.dbf", kDamaged); },
         [] {
             LPMFEDGE = LRITEDGE = false;
             LPJSPOOL = LPFROT = LPSETSIZ = true;
             return SAVEPRINTEROPTIONS() == SettingsSaved::Repaired;
         },
         {{"sysset.dbf", kSettingsFields}}, false, true, nullptr},
    };
}

// Each case under each fault is a test of its own: every point of one case takes a while.
class MaintenanceCrash : public ::testing::TestWithParam<std::tuple<Fault, size_t>> {};

TEST_P(MaintenanceCrash, EveryPointLeavesTheOldOrTheNewFilesWhole)
{
    const auto [fault, which] = GetParam();
    const Case c = cases().at(which);
    faulttest::FaultRoot root;
    auto quiet = platform::setErrorHook([](const platform::ErrorInfo&) {});
    // Every table a run left -> its old and new records, for dbfread.
    std::map<std::string, faulttest::DbfreadExpectation> expected;
    const std::string home = platform::defaultFolder();
    auto readAll = [&] {
        std::vector<std::string> each;
        for (const auto& w : c.watched) each.push_back(state(w));
        return each;
    };
    // The two states: before, and after the operation ran undisturbed (and after a restart).
    std::vector<std::string> before, after;
    std::string restarted;
    {
        const std::string reference = root.sub(std::string(c.name) + "-reference");
        fs::create_directories(reference);
        platform::setDefaultFolder(reference);
        c.prepare();
        before = readAll();
        EXPECT_TRUE(c.operation());
        after = readAll();
        if (c.restart) restarted = c.restart();
        platform::setDefaultFolder(home);
    }
    ASSERT_NE(before, after);
    int olds = 0, news = 0;
    const long points = faulttest::everyPoint(
        fault, c.prepare, c.operation,
        [&](const faulttest::Outcome& o) {
            const std::vector<std::string> now = readAll();
            bool allOld = true, allNew = true;
            for (size_t i = 0; i < now.size(); ++i) {
                const bool isOld = now[i] == before[i], isNew = now[i] == after[i];
                EXPECT_TRUE(isOld || isNew) << faulttest::name(fault) << " at call " << o.point << ", "
                                            << c.watched[i].file << ":\n" << now[i] << "before:\n" << before[i]
                                            << "after:\n" << after[i];
                allOld = allOld && isOld;
                allNew = allNew && isNew;
                if (now[i] != "missing\n" && now[i] != "damaged\n") {
                    const std::string path = platform::defaultFolder() + "/" + c.watched[i].file;
                    expected[path] = {c.watched[i].fields, records(before[i]), records(after[i])};
                }
            }
            if (c.together) EXPECT_TRUE(allOld || allNew) << "a set changed in part at call " << o.point;
            if (c.reports && o.reported) EXPECT_TRUE(allNew) << "reported as done at call " << o.point;
            if (c.reports && fault == Fault::DiskFull && o.point != 0 && !o.reported)
                EXPECT_TRUE(allOld) << "reported as failed at call " << o.point;
            olds += allOld;
            news += allNew;
            // The next start completes what a first start or an upgrade began.
            if (c.restart) EXPECT_EQ(c.restart(), restarted) << "after a restart, " << faulttest::name(fault)
                                                              << " at call " << o.point;
        },
        root.sub(std::string(c.name) + "-" + faulttest::name(fault)));
    EXPECT_GT(points, 2);
    std::cout << "[ points ] " << c.name << ", " << faulttest::name(fault) << ": " << points << " points, old " << olds
              << ", new " << news << "\n";
    platform::setErrorHook(quiet);

    faulttest::expectDbfreadFindsOldOrNew(expected, root.path());
}

// "Killed_ImportMerge": the fault, and the case's name in words run together.
std::string runName(const ::testing::TestParamInfo<std::tuple<Fault, size_t>>& info)
{
    const Fault fault = std::get<0>(info.param);
    std::string name = fault == Fault::Stop ? "Killed_" : fault == Fault::DiskFull ? "DiskFull_" : "RenamesRefused_";
    bool wordStart = true;
    for (const char letter : std::string(cases().at(std::get<1>(info.param)).name)) {
        if (letter == ' ') {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(letter))) : letter;
        wordStart = false;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Faults, MaintenanceCrash,
                         ::testing::Combine(::testing::Values(Fault::Stop, Fault::DiskFull),
                                            ::testing::Range<size_t>(0, cases().size())),
                         runName);
// A merge whose replacement is refused part way, and refused again when it is tried once more at
// once: what the merge cleans up after itself must leave what the folder's journal still needs,
// so that the next open or start completes the merged pair.
INSTANTIATE_TEST_SUITE_P(Merges, MaintenanceCrash,
                         ::testing::Combine(::testing::Values(Fault::RenamesRefused),
                                            ::testing::Values(size_t{0}, size_t{1})),
                         runName);

// A Backup or an Export killed before any one of its file calls leaves its scratch files in the
// folder it writes to; the next one into that folder removes them, and nothing else: files whose
// names only look like ours (another machine's mark, another form, a link) and the scratch files
// of a process that still runs stay as they are.
TEST(MaintenanceScratch, TheNextBackupOrExportRemovesOnlyWhatAKilledOneLeft)
{
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const auto lookAlikes = [gone](const std::string& file) {
        const std::string dead = platform::fileops::scratchNameFor(file, gone, 1);
        const size_t at = dead.find(".admitron-");
        std::string otherMachine = dead;
        otherMachine[at + 25] = otherMachine[at + 25] == '0' ? '1' : '0';
        return std::vector<std::string>{otherMachine,
                                        dead.substr(0, at + 26) + "-0" + std::to_string(gone) + "-1",
                                        file + ".admitron-old",
                                        file + ".new-" + std::to_string(gone) + "-1",
                                        platform::fileops::scratchNameFor(file, ::getppid(), 1)};
    };
    struct Case {
        const char* name;
        std::string target;  // relative to the data folder
        std::vector<std::string> files;  // what the command writes there
        bool (*command)(maintenance::MaintenanceUi&);
        const char* done;
    };
    const Case cases[] = {
        {"backup", "../elsewhere", {"tformats.dbf", "tlayouts.dbf", "tlayouts.dbt", "seating.dbf"},
         &maintenance::SAVEDATAFILES, "Backup is complete"},
        {"export", "../elsewhere/tkexport", {"t_layout.dbf", "t_layout.dbt"}, &maintenance::EXTKTDATA,
         "Export is complete"},
    };
    faulttest::FaultRoot root;
    auto quiet = platform::setErrorHook([](const platform::ErrorInfo&) {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto names = [&] {
            std::set<std::string> found;
            for (const auto& e : fs::directory_iterator(platform::resolvePath(c.target)))
                found.insert(e.path().filename().string());
            return found;
        };
        // What the folder holds after the next command: its files, and every file that is not a
        // scratch file of the killed run.
        const auto expected = [&] {
            const std::string target = platform::resolvePath(c.target);
            std::set<std::string> all(c.files.begin(), c.files.end());
            all.insert("kept.txt");
            all.insert(fs::path(platform::fileops::scratchNameFor(target + "/" + c.files.front(), gone, 2)).filename());
            for (const std::string& f : c.files)
                for (const std::string& n : lookAlikes(target + "/" + f)) all.insert(fs::path(n).filename());
            return all;
        };
        const auto prepare = [&] {
            fs::create_directories("data");
            platform::setDefaultFolder("data");
            dataSet("Now");
            const std::string target = platform::resolvePath(c.target);
            fs::create_directories(target);
            writeBytes(target + "/kept.txt", "the user's own");
            fs::create_symlink("kept.txt", platform::fileops::scratchNameFor(target + "/" + c.files.front(), gone, 2));
            for (const std::string& f : c.files)
                for (const std::string& n : lookAlikes(target + "/" + f)) writeBytes(n, "not ours to remove");
        };
        const auto command = [&] {
            GoOnUi ui(fs::canonical("..").string() + "/elsewhere");
            c.command(ui);
            return ui.last;
        };
        const long points = faulttest::everyPoint(
            Fault::Stop, prepare, [&] { return command() == c.done; },
            [&](const faulttest::Outcome& o) {
                SCOPED_TRACE("killed at call " + std::to_string(o.point));
                EXPECT_EQ(command(), c.done);
                EXPECT_EQ(names(), expected());
                const std::string target = platform::resolvePath(c.target);
                for (const std::string& f : c.files)
                    for (const std::string& n : lookAlikes(target + "/" + f)) EXPECT_EQ(fileBytes(n), "not ours to remove") << n;
                EXPECT_EQ(fileBytes(target + "/kept.txt"), "the user's own");
            },
            root.sub(c.name));
        EXPECT_GT(points, 5);
    }
    platform::setErrorHook(quiet);
}

}  // namespace
}  // namespace maintenance_test
