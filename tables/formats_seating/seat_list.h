#pragma once
// Rebuilding SEATLIST.DBF, the seats of one theater print run, from the seating blocks chosen
// for the run, and holding it for the run. The ticket designer's SEATLIST method rebuilds the
// list its run holds (RunSeatList).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SEATLIST;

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
// file that one wrote, keeps the file and returns its count. The table is let go before it
// returns.
long SEATLIST_REBUILD(const std::vector<SeatBlock>& blocks, const SeatListGoOn& goOn = {});

// The seat list of one theater run, from its rebuild to the run's last sheet. The table a rebuild
// writes is held for this program's exclusive use (open and locked) from before it takes the name
// SEATLIST.DBF until the run lets it go, so nobody opens it in between: another copy of the
// program that prints reserved seats meanwhile is refused as for any table in use (its rebuild
// goes to the error handler and counts 0 seats), and the run's tickets carry the run's own seats.
class RunSeatList {
 public:
  struct Seat {
    std::string section, row, seat;  // as stored, blanks and all
  };

  RunSeatList();
  ~RunSeatList();
  RunSeatList(const RunSeatList&) = delete;
  RunSeatList& operator=(const RunSeatList&) = delete;

  // Rebuilds SEATLIST.DBF from the blocks as SEATLIST_REBUILD does and holds it; the seat count
  // (0 when nothing is held: no blocks, stopped, or failed and reported). The list held from the
  // same blocks is kept as it is and its count returned, so that a run has one list however often
  // it asks; another list held is let go first.
  long rebuild(const std::vector<SeatBlock>& blocks, const SeatListGoOn& goOn = {});
  // The seat of record `record` (the ticket of that number in the run), or nothing when it cannot
  // be read: no list held, no such record, or the table cannot be read (why() says which; nothing
  // is reported meanwhile).
  std::optional<Seat> seat(long record);
  const std::string& why() const { return why_; }
  // Lets the table go (closes it).
  void release();

 private:
  std::unique_ptr<SEATLIST> server_;
  std::vector<SeatBlock> blocks_;
  long count_ = 0;
  std::string why_;
};
