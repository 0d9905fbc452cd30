/*
 * Constructs the two table servers declared in seating.h and lists their fields. Each public
 * constructor first runs the DeferInit constructor, which names the table and its DBF file. Only
 * then does it call INIT with the caller's file, shared, read-only and driver values. FIELDDESC
 * expands the field list from seating_fields.h into one row per field, in declared order.
 */
#include "tables/formats_seating/seating.h"

SEATING::SEATING(DeferInit) : TableServer("SEATING", "Seating", "SEATING.DBF", platform::Value{false}) {}

SEATING::SEATING(const platform::Value& file, const platform::Value& shared, const platform::Value& readOnly,
                 const platform::Value& driver)
    : SEATING(DeferInit{}) {
  INIT(file, shared, readOnly, driver);
}

std::vector<FieldDescRow> SEATING::FIELDDESC() const {
#define X(NAME, TYPE, WIDTH, DEC) ADMITRON_FIELDDESC_ROW(SEATING, NAME)
  return {ADMITRON_SEATING_FIELDS(X)};
#undef X
}

SEATLIST::SEATLIST(DeferInit) : TableServer("SEATLIST", "SEATLIST", "SEATLIST.DBF", platform::Value{false}) {}

SEATLIST::SEATLIST(const platform::Value& file, const platform::Value& shared, const platform::Value& readOnly,
                   const platform::Value& driver)
    : SEATLIST(DeferInit{}) {
  INIT(file, shared, readOnly, driver);
}

std::vector<FieldDescRow> SEATLIST::FIELDDESC() const {
#define X(NAME, TYPE, WIDTH, DEC) ADMITRON_FIELDDESC_ROW(SEATLIST, NAME)
  return {ADMITRON_SEATLIST_FIELDS(X)};
#undef X
}
