/*
 * Builds the LAYOUTS server: the public constructor first takes the class defaults from the
 * DeferInit one, then opens the table through INIT with its arguments.
 */
#include "tables/layouts/layouts.h"

// A NIL shared default lets INIT take the negation of the runtime's exclusive-open setting.
LAYOUTS::LAYOUTS(DeferInit) : TableServer("LAYOUTS", "Layouts", "TLAYOUTS.DBF", platform::Value{}) {}

LAYOUTS::LAYOUTS(const platform::Value& file, const platform::Value& shared, const platform::Value& readOnly,
                 const platform::Value& driver)
    : LAYOUTS(DeferInit{}) {
  INIT(file, shared, readOnly, driver);
}

std::vector<FieldDescRow> LAYOUTS::FIELDDESC() const {
#define X(NAME, TYPE, WIDTH, DEC) ADMITRON_FIELDDESC_ROW(LAYOUTS, NAME)
  return {ADMITRON_LAYOUTS_FIELDS(X)};
#undef X
}
