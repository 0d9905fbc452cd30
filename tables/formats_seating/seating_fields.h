#pragma once
// The fields of SEATING.DBF (record of 67 bytes) and SEATLIST.DBF (33 bytes) in declared
// order: X(name, type, width, decimals).
#define ADMITRON_SEATING_FIELDS(X) \
  X(THEATER, C, 25, 0) \
  X(SECTION, C, 25, 0) \
  X(FIRSTROW, C, 3, 0) \
  X(LASTROW, C, 3, 0) \
  X(FIRSTSEAT, N, 4, 0) \
  X(LASTSEAT, N, 4, 0) \
  X(ODDEVENALL, C, 1, 0) \
  X(USEROWI, L, 1, 0)

#define ADMITRON_SEATLIST_FIELDS(X) \
  X(SECTION, C, 25, 0) \
  X(ROW, C, 3, 0) \
  X(SEAT, C, 4, 0)
