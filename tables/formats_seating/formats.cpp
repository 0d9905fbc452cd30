/*
 * The public constructor delegates to the DeferInit one, which names the table without opening it,
 * and then INIT opens it. FIELDDESC expands the field list into one row per field.
 */
#include "tables/formats_seating/formats.h"

FORMATS::FORMATS(DeferInit) : TableServer("FORMATS", "Formats", "tformats.dbf", platform::Value{}) {}

FORMATS::FORMATS(const platform::Value& file, const platform::Value& shared, const platform::Value& readOnly,
                 const platform::Value& driver)
    : FORMATS(DeferInit{}) {
  INIT(file, shared, readOnly, driver);
}

std::vector<FieldDescRow> FORMATS::FIELDDESC() const {
#define X(NAME, TYPE, WIDTH, DEC) ADMITRON_FIELDDESC_ROW(FORMATS, NAME)
  return {ADMITRON_FORMATS_FIELDS(X)};
#undef X
}
