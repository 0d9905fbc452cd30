// Rebuilding the seat list of a 100,000-seat theater run into SEATLIST.DBF, beside writing the
// same 100,000 three-field records with shapelib's DBF writer; and of the largest block the
// seating grid lets through (rows 1 to 999 by seats 1 to 9999, ten million seats).

#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/data/workarea.h"
#include "platform/runtime/files.h"
#include "platform/runtime/heap.h"
#include "tables/formats_seating/row_seat_sequences.h"
#include "tables/formats_seating/seat_list.h"

namespace {

// Four sections of rows "A".."ZZ" (50 rows without the letter I) by seats 1..500: 100,000 seats.
std::vector<SeatBlock> theater() {
  std::vector<SeatBlock> blocks;
  for (const char* section : {"Orchestra", "Mezzanine", "Balcony", "Gallery"})
    blocks.push_back(SeatBlock{section, "A", "ZZ", "1", "500", "B", false});
  return blocks;
}

class Folder {
public:
  Folder() {
    char pattern[] = "/tmp/admitron-bench-XXXXXX";
    path_ = ::mkdtemp(pattern);
    previous_ = std::filesystem::current_path();
    platform::setDefaultFolder(path_.string());
  }
  ~Folder() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

private:
  std::filesystem::path path_, previous_;
};

// A rebuild from the same blocks as the last one keeps the table it wrote, so the iterations
// take turns with two theaters of the same size.
void rebuildInTurns(benchmark::State& state, const std::vector<SeatBlock>& blocks, long seats) {
  Folder folder;
  std::vector<SeatBlock> other = blocks;
  for (SeatBlock& b : other) b.section += " (other)";
  long count = 0;
  bool turn = false;
  for (auto _ : state) {
    count = SEATLIST_REBUILD((turn = !turn) ? blocks : other);
    benchmark::DoNotOptimize(count);
  }
  if (count != seats) state.SkipWithError("the rebuild did not write every seat");
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_SeatListRebuild(benchmark::State& state) { rebuildInTurns(state, theater(), 100000); }
BENCHMARK(BM_SeatListRebuild)->Unit(benchmark::kMillisecond);

void BM_SeatListRebuildWholeGrid(benchmark::State& state) {
  rebuildInTurns(state, {SeatBlock{"Gallery", "1", "999", "1", "9999", "B", false}}, 999L * 9999L);
}
BENCHMARK(BM_SeatListRebuildWholeGrid)->Unit(benchmark::kSecond)->Iterations(2);

void BM_ShapelibWriter(benchmark::State& state) {
  Folder folder;
  const auto blocks = theater();
  long count = 0;
  for (auto _ : state) {
    DBFHandle dbf = DBFCreate("shapelib.dbf");
    DBFAddField(dbf, "SECTION", FTString, 25, 0);
    DBFAddField(dbf, "ROW", FTString, 3, 0);
    DBFAddField(dbf, "SEAT", FTString, 4, 0);
    int record = 0;
    for (const SeatBlock& block : blocks) {
      const auto rows = GETROWS(block.firstRow, block.lastRow, block.useRowI);
      const auto seats = GETSEATS(block.firstSeat, block.lastSeat, block.oddEvenAll);
      for (const auto& row : rows) {
        for (const auto& seat : seats) {
          DBFWriteStringAttribute(dbf, record, 0, block.section.c_str());
          DBFWriteStringAttribute(dbf, record, 1, row.c_str());
          DBFWriteStringAttribute(dbf, record, 2, seat.c_str());
          ++record;
        }
      }
    }
    count = DBFGetRecordCount(dbf);
    DBFClose(dbf);
  }
  if (count != 100000) state.SkipWithError("shapelib did not write 100,000 records");
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ShapelibWriter)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  platform::keepHeap();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
