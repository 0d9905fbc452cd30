// Data maintenance on a large data folder: 30,000 compositions of the user's (about 180 MB of
// table and memo file) with the shipped formats.
// - BM_FirstStartAddsTheShippedTables: the first start after an installation, the user keeping
//   the tables already there ("&No" at "WARNING!!!"): the shipped compositions, formats and
//   seating are merged into the user's tables.
// - BM_Backup: Backup of that folder into an empty one.
// Each iteration starts from fresh copies of the folder's files, made while the clock stands.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/data/dbserver.h"
#include "platform/data/workarea.h"
#include "platform/runtime/files.h"
#include "shell/maintenance/data_commands.h"
#include "shell/maintenance/first_start.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

constexpr int kCompositions = 30000;
const fs::path kShipped = ADMITRON_SHIPPED;

// The scratch folder of the benchmarks: "large" holds the user's tables, made once; each
// iteration works in "data" (and backs up into "backup").
fs::path root;

fs::path makeRoot()
{
    char pattern[] = "/tmp/admitron-bench-maintenance-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    return pattern;
}

// A text of `n` characters, different for each composition.
std::string text(int record, int block, size_t n)
{
    std::string s = "Composition " + std::to_string(record) + ", block " + std::to_string(block) + ": ";
    while (s.size() < n) s += "Admit one. Doors open at seven, the show begins at eight. ";
    s.resize(n);
    return s;
}

// The user's compositions, in the shipped table's structure, and the shipped formats and seating
// as the user's.
void prepareLargeFolder()
{
    if (!root.empty()) return;
    root = makeRoot();
    const fs::path large = root / "large";
    fs::create_directories(large);
    if (!setDefaultFolder(large.string())) std::abort();
    DbStruct structure;
    {
        DBSERVER shipped((kShipped / "xlayouts.dbf").string(), false, true);
        structure = shipped.DBSTRUCT();
    }
    if (!DBCREATE("tlayouts.dbf", structure)) std::abort();
    {
        DBSERVER db("tlayouts.dbf", false, false);
        for (int r = 0; r < kCompositions; ++r) {
            db.APPEND();
            db.FIELDPUT("LODE", "Composition " + std::to_string(r));
            db.FIELDPUT("FOID", std::string(r % 2 ? "T501" : "T301"));
            for (int i = 1; i <= 20; ++i) db.FIELDPUT("TO" + std::to_string(i), text(r, i, 60));
            db.FIELDPUT("TT1", text(r, 1, 900));
            db.FIELDPUT("TT2", text(r, 2, 900));
            db.FIELDPUT("DT1", text(r, 3, 200));
        }
        if (!db.COMMIT()) std::abort();
    }
    DbCloseAll();
    fs::copy_file(kShipped / "xformats.dbf", large / "tformats.dbf");
    fs::copy_file(kShipped / "xseating.dbf", large / "seating.dbf");
}

// A fresh data folder: the user's tables, and the shipped ones beside them when asked.
fs::path freshDataFolder(bool withShipped)
{
    const fs::path data = root / "data";
    fs::remove_all(data);
    fs::create_directories(data);
    for (const char* name : {"tlayouts.dbf", "tlayouts.dbt", "tformats.dbf", "seating.dbf"}) fs::copy_file(root / "large" / name, data / name);
    if (withShipped) {
        for (const char* name : {"xlayouts.dbf", "xlayouts.dbt", "xformats.dbf", "xseating.dbf"})
            fs::copy_file(kShipped / name, data / name);
    }
    if (!setDefaultFolder(data.string())) std::abort();
    // What was written while the clock stood (this copy, the last iteration's files) reaches the
    // disk before it runs again, so that no writing of it is timed.
    ::sync();
    return data;
}

void BM_FirstStartAddsTheShippedTables(benchmark::State& state)
{
    prepareLargeFolder();
    for (auto _ : state) {
        state.PauseTiming();
        freshDataFolder(true);
        state.ResumeTiming();
        maintenance::FirstStartQuestions ask;
        ask.setFiles = [] { return 2; };  // keep the user's tables
        bool warned = false;
        ask.warn = [&](const std::string&, const std::string&) { warned = true; };
        if (!maintenance::FIRSTSTART(ask) || warned) state.SkipWithError("the shipped tables were not added");
        DbCloseAll();
    }
}
BENCHMARK(BM_FirstStartAddsTheShippedTables)->Unit(benchmark::kMillisecond)->UseRealTime();

// Answers Backup's questions: go on, into the given folder.
class BackupInto : public maintenance::MaintenanceUi {
public:
    explicit BackupInto(std::string folder) : folder_(std::move(folder)) {}
    int explain(int) override { return 1; }
    std::optional<std::string> chooseFolder(const std::string&) override { return folder_; }
    int askNewer() override { return 1; }
    bool confirmImport(const std::string&, const std::string&) override { return true; }
    void warn(const std::string&, const std::string& text) override { last = text; }
    void busy(bool) override {}
    std::string last;

private:
    std::string folder_;
};

void BM_Backup(benchmark::State& state)
{
    prepareLargeFolder();
    for (auto _ : state) {
        state.PauseTiming();
        freshDataFolder(false);
        const fs::path backup = root / "backup";
        fs::remove_all(backup);
        fs::create_directories(backup);
        ::sync();
        state.ResumeTiming();
        BackupInto ui(backup.string());
        maintenance::SAVEDATAFILES(ui);
        if (ui.last != "Data files have been copied.") state.SkipWithError(("Backup: " + ui.last).c_str());
        DbCloseAll();
    }
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->UseRealTime();

// Removes the scratch folder once the benchmarks have run.
struct RemoveRoot {
    ~RemoveRoot()
    {
        DbCloseAll();
        if (root.empty()) return;
        std::error_code ignored;
        fs::current_path("/", ignored);
        fs::remove_all(root, ignored);
    }
} removeRoot;

}  // namespace

BENCHMARK_MAIN();
