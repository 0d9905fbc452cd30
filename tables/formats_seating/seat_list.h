#pragma once
// Rebuilding SEATLIST.DBF, the seats of one theater print run, from the seating blocks chosen
// for the run. The ticket designer's SEATLIST method is a call of SEATLIST_REBUILD.

#include <functional>
#include <string>
#include <vector>

// The seven values of one chosen seating block, as the theater print dialog passes them.
struct SeatBlock {
  std::string section;     // SECTION, stored in every seat of the block as it stands
  std::string firstRow;    // FIRSTROW
  std::string lastRow;     // LASTROW
  std::string firstSeat;   // FIRSTSEAT, as text
  std::string lastSeat;    // LASTSEAT, as text
  std::string oddEvenAll;  // ODDEVENALL: "B" both, "O" odd, "E" even
  bool useRowI = false;    // USEROWI
  bool operator==(const SeatBlock&) const = default;
};

// The seats one block yields: its rows times its seats (0 when either end of either is no label).
long blockSeatCount(const SeatBlock& block);

// Asked every thousand or so seats while a rebuild writes them (a theater may have millions):
// FALSE stops the rebuild.
using SeatListGoOn = std::function<bool()>;

// Empties SEATLIST.DBF and writes one record per seat of the blocks, block by block, row by row,
// seat by seat, committing once per block; returns the record count afterwards. With no blocks
// the table is not touched and 0 is returned. A missing SEATLIST.DBF is created first with its
// three fields. When the table cannot be opened (held by another program) or lacks one of its
// character fields at its width, or cannot be rebuilt, the failure goes to the error handler and
// 0 is returned.
//
// The seats are written into a new table beside SEATLIST.DBF, which takes its place only once
// every seat is written: a rebuild that `goOn` stops (0 is returned, nothing is reported), that
// fails, or whose program is killed leaves SEATLIST.DBF with the seats of the previous run. A
// rebuild from the same blocks as the last one of this program, while SEATLIST.DBF is still the
// file that one wrote, keeps the file and returns its count.
long SEATLIST_REBUILD(const std::vector<SeatBlock>& blocks, const SeatListGoOn& goOn = {});
