#pragma once
// FORMATS: the sheet format table "tformats.dbf", one record per format, keyed by FOID.

#include "tables/formats_seating/formats_fields.h"
#include "tables/table_server.h"

#define X(NAME, TYPE, WIDTH, DEC) ADMITRON_FIELDSPEC_CLASS(FORMATS, "Formats", NAME, TYPE, WIDTH, DEC)
ADMITRON_FORMATS_FIELDS(X)
#undef X

class FORMATS : public TableServer {
public:
  // Opens "tformats.dbf" in the current folder, in the mode the runtime's exclusive-open setting
  // gives, and stands on the first record. Every argument is optional.
  explicit FORMATS(const platform::Value& file = {}, const platform::Value& shared = {},
                   const platform::Value& readOnly = {}, const platform::Value& driver = {});

  std::vector<FieldDescRow> FIELDDESC() const override;

#define X(NAME, TYPE, WIDTH, DEC) ADMITRON_FIELD_ACCESSORS(NAME, TYPE, WIDTH, DEC)
  ADMITRON_FORMATS_FIELDS(X)
#undef X

protected:
  explicit FORMATS(DeferInit);
};
