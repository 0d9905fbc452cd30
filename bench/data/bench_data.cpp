// Table engine figures on a composition table of 10,000 records (77 fields,
// 3418-byte records, memo texts): LOCATE of the last record by trimmed
// FOID + LODE, reading every record with all its fields and memos, PACK of the
// table with every tenth record deleted, and appending 1,000 such records.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/data/dbserver.h"
#include "platform/data/workarea.h"
#include "platform/runtime/files.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/strings.h"

using namespace platform;

namespace {

constexpr int kRecords = 10000;

DbStruct layoutStructure()
{
    DbStruct s = {{"LODE", 'C', 40, 0}, {"FOID", 'C', 4, 0}, {"XTRA", 'C', 1, 0}};
    auto add = [&](const char* prefix, int n, char type, int len) {
        for (int i = 1; i <= n; ++i) s.push_back({prefix + std::to_string(i), type, len, 0});
    };
    add("DE", 10, 'C', 74);
    add("TO", 20, 'C', 72);
    add("TN", 3, 'C', 74);
    add("TS", 6, 'C', 74);
    add("IM", 3, 'C', 72);
    add("DT", 10, 'M', 10);
    add("TT", 20, 'M', 10);
    s.push_back({"XSIZ", 'N', 5, 0});
    s.push_back({"YSIZ", 'N', 5, 0});
    return s;
}

// The scratch folder of the tables, removed when the benchmarks end.
std::string scratchFolder;

// Builds TLAYOUTS.DBF once in the scratch folder.
// Fills the current record as the composition save does.
void fillLayout(DBSERVER& db, int r)
{
    static const std::string spec = PadR("Arial", 51) + "  100  200  300   40L01";
    db.FIELDPUT("LODE", "Layout " + std::to_string(r));
    db.FIELDPUT("FOID", std::string(r % 2 ? "T501" : "T301"));
    for (int i = 1; i <= 20; ++i) db.FIELDPUT("TO" + std::to_string(i), spec);
    for (int i = 1; i <= 4; ++i) db.FIELDPUT("TT" + std::to_string(i), "Text block " + std::to_string(i) + " of " + std::to_string(r));
    db.FIELDPUT("DT1", std::string("Description\r\nsecond line"));
    db.FIELDPUT("XSIZ", 700.0);
    db.FIELDPUT("YSIZ", 500.0);
}

// Makes a scratch folder the default folder, once.
void enterScratchFolder()
{
    if (!scratchFolder.empty()) return;
    const std::string pattern = (std::filesystem::temp_directory_path() / "admitron-bench-XXXXXX").string();
    std::vector<char> tmpl(pattern.begin(), pattern.end());
    tmpl.push_back('\0');
    if (!::mkdtemp(tmpl.data())) std::abort();
    scratchFolder = tmpl.data();
    if (!setDefaultFolder(scratchFolder)) std::abort();
}

void prepareTable()
{
    static bool ready = false;
    if (ready) return;
    ready = true;
    enterScratchFolder();
    if (!DBCREATE("TLAYOUTS.DBF", layoutStructure())) std::abort();
    DBSERVER db("TLAYOUTS.DBF", false, false);
    for (int r = 0; r < kRecords; ++r) {
        db.APPEND();
        fillLayout(db, r);
    }
}

void BM_LocateLastLayout(benchmark::State& state)
{
    prepareTable();
    const std::string lode = "Layout " + std::to_string(kRecords - 1), foid = "T501";
    for (auto _ : state) {
        DBSERVER db("TLAYOUTS.DBF", false, false);
        bool found = db.LOCATE([&](DBSERVER& s) {
            return Trim(asString(s.FIELDGET("FOID"))) == foid && Trim(asString(s.FIELDGET("LODE"))) == lode;
        });
        if (!found || db.RECNO() != kRecords) state.SkipWithError("the last layout was not found");
        db.CLOSE();
    }
    state.counters["records"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRecords,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LocateLastLayout)->Unit(benchmark::kMillisecond);

void BM_ReadAllLayoutsWithMemos(benchmark::State& state)
{
    prepareTable();
    size_t bytes = 0;
    for (auto _ : state) {
        DBSERVER db("TLAYOUTS.DBF", false, false);
        long n = 0;
        for (db.GOTOP(); !db.Eof(); db.SKIP()) {
            for (int i = 1; i <= db.FCOUNT(); ++i) {
                Value v = db.FIELDGET(i);
                bytes += asString(v).size();
            }
            ++n;
        }
        if (n != kRecords) state.SkipWithError("not every record was read");
        db.CLOSE();
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["records"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRecords,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadAllLayoutsWithMemos)->Unit(benchmark::kMillisecond);

// PACK of the composition table with every tenth record deleted, opened for exclusive use as the
// program opens it; each iteration packs a fresh copy (PACKSRC.DBF/.DBT, made once).
void BM_PackLayouts(benchmark::State& state)
{
    prepareTable();
    static bool ready = false;
    if (!ready) {
        ready = true;
        DBSERVER db("TLAYOUTS.DBF", false, false);
        if (!db.COPYTO("PACKSRC.DBF")) std::abort();
        db.CLOSE();
        DBSERVER src("PACKSRC.DBF", false, false);
        for (long r = 1; r <= kRecords; r += 10) {
            src.GOTO(r);
            src.DELETE();
        }
    }
    const auto overwrite = std::filesystem::copy_options::overwrite_existing;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file("PACKSRC.DBF", "PACKME.DBF", overwrite);
        std::filesystem::copy_file("PACKSRC.DBT", "PACKME.DBT", overwrite);
        state.ResumeTiming();
        DBSERVER db("PACKME.DBF", false, false);
        if (!db.PACK() || db.RECCOUNT() != kRecords - kRecords / 10) state.SkipWithError("the pack failed");
        db.CLOSE();
    }
    state.counters["records"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRecords,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PackLayouts)->Unit(benchmark::kMillisecond);

// Appending 1,000 composition records with their memos to an empty table and committing them:
// opened for exclusive use (argument 0, the program's use) and shared (1).
void BM_AppendLayouts(benchmark::State& state)
{
    enterScratchFolder();
    constexpr int kAppends = 1000;
    const bool shared = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!DBCREATE("APPENDS.DBF", layoutStructure())) std::abort();
        state.ResumeTiming();
        DBSERVER db("APPENDS.DBF", shared, false);
        for (int r = 0; r < kAppends; ++r) {
            db.APPEND();
            fillLayout(db, r);
        }
        if (!db.COMMIT() || db.RECCOUNT() != kAppends) state.SkipWithError("the appends failed");
        db.CLOSE();
    }
    state.counters["records"] = benchmark::Counter(static_cast<double>(state.iterations()) * kAppends,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AppendLayouts)->Arg(0)->Arg(1)->ArgName("shared")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    platform::keepHeap();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!scratchFolder.empty()) {
        DbCloseAll();
        std::error_code ignored;
        std::filesystem::remove_all(scratchFolder, ignored);
    }
    return 0;
}
