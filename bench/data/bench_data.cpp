// Table engine figures on a composition table of 10,000 records (77 fields,
// 3418-byte records, memo texts): LOCATE of the last record by trimmed
// FOID + LODE, and reading every record with all its fields and memos.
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

// The scratch folder of the table, removed when the benchmarks end.
std::string scratchFolder;

// Builds TLAYOUTS.DBF once in a scratch folder that becomes the default folder.
void prepareTable()
{
    static bool ready = false;
    if (ready) return;
    ready = true;
    const std::string pattern = (std::filesystem::temp_directory_path() / "admitron-bench-XXXXXX").string();
    std::vector<char> tmpl(pattern.begin(), pattern.end());
    tmpl.push_back('\0');
    if (!::mkdtemp(tmpl.data())) std::abort();
    scratchFolder = tmpl.data();
    if (!setDefaultFolder(scratchFolder)) std::abort();
    if (!DBCREATE("TLAYOUTS.DBF", layoutStructure())) std::abort();
    DBSERVER db("TLAYOUTS.DBF", false, false);
    const std::string spec = PadR("Arial", 51) + "  100  200  300   40L01";
    for (int r = 0; r < kRecords; ++r) {
        db.APPEND();
        db.FIELDPUT("LODE", "Layout " + std::to_string(r));
        db.FIELDPUT("FOID", std::string(r % 2 ? "T501" : "T301"));
        for (int i = 1; i <= 20; ++i) db.FIELDPUT("TO" + std::to_string(i), spec);
        for (int i = 1; i <= 4; ++i) db.FIELDPUT("TT" + std::to_string(i), "Text block " + std::to_string(i) + " of " + std::to_string(r));
        db.FIELDPUT("DT1", std::string("Description\r\nsecond line"));
        db.FIELDPUT("XSIZ", 700.0);
        db.FIELDPUT("YSIZ", 500.0);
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
