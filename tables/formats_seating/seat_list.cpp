#include "tables/formats_seating/seat_list.h"

#include "platform/data/filespec.h"
#include "platform/data/workarea.h"
#include "platform/runtime/errors.h"
#include "tables/formats_seating/row_seat_sequences.h"
#include "tables/formats_seating/seating.h"

namespace {

constexpr const char* kSeatListFile = "SEATLIST.DBF";

// The table is scratch data rebuilt by every theater run, so a folder without one gets an
// empty table of the right structure rather than a failed run. FALSE when it could not be
// created (the engine has reported why).
bool createSeatListWhenMissing() {
  if (platform::FILESPEC(kSeatListFile).FIND()) return true;
  return platform::DBCREATE(kSeatListFile, platform::DbStruct{{"SECTION", 'C', 25, 0}, {"ROW", 'C', 3, 0}, {"SEAT", 'C', 4, 0}});
}

// Every label must fit as it is written ("ZZZ", "9999"), so each field must be character data
// of its full width: a narrower or numeric field would print wrong seats or refuse every one.
bool hasSeatListFields(SEATLIST& server) {
  const auto structure = server.DBSTRUCT();
  for (const auto& row : server.FIELDDESC()) {
    const std::string& name = row.name;
    const int pos = server.FieldPos(name);
    std::string problem;
    if (pos == 0) {
      problem = "The seat list table has no field " + name + ".";
    } else {
      const auto& field = structure[static_cast<size_t>(pos - 1)];
      const int width = row.fieldSpec->length();
      if (field.type != row.fieldSpec->valType().front() || field.length != width)
        problem = "The field " + name + " of the seat list table must be character data " + std::to_string(width) +
                  " wide.";
    }
    if (!problem.empty()) {
      platform::reportError({"Table error", problem, "open", server.fileName(), 0});
      return false;
    }
  }
  return true;
}

}  // namespace

long blockSeatCount(const SeatBlock& block) {
  return static_cast<long>(GETROWS(block.firstRow, block.lastRow, block.useRowI).size() *
                           GETSEATS(block.firstSeat, block.lastSeat, block.oddEvenAll).size());
}

long SEATLIST_REBUILD(const std::vector<SeatBlock>& blocks) {
  if (blocks.empty()) return 0;

  if (!createSeatListWhenMissing()) return 0;
  SEATLIST server;
  if (server.hasError() || !server.isOpen() || !hasSeatListFields(server)) return 0;

  // A table that could not be emptied still holds the previous run: counting its seats as this
  // run's would print them again. The engine has reported why.
  if (!server.ZAP()) {
    server.CLOSE();
    return 0;
  }
  for (const SeatBlock& block : blocks) {
    const auto rows = GETROWS(block.firstRow, block.lastRow, block.useRowI);
    const auto seats = GETSEATS(block.firstSeat, block.lastSeat, block.oddEvenAll);
    for (const auto& row : rows) {
      for (const auto& seat : seats) {
        server.APPEND();
        server.SECTION(block.section);
        server.ROW(row);
        server.SEAT(seat);
      }
    }
    server.COMMIT();
  }
  const long count = server.RECCOUNT();
  server.CLOSE();
  return count;
}
