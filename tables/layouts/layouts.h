#pragma once
// LAYOUTS: the composition table TLAYOUTS.DBF with its memo file, one record per composition,
// keyed by format id FOID and layout name LODE.

#include "tables/layouts/layouts_fields.h"
#include "tables/table_server.h"

#define X(NAME, TYPE, WIDTH, DEC) ADMITRON_FIELDSPEC_CLASS(LAYOUTS, "Layouts", NAME, TYPE, WIDTH, DEC)
ADMITRON_LAYOUTS_FIELDS(X)
#undef X

class LAYOUTS : public TableServer {
public:
  // Opens "TLAYOUTS.DBF" in the current folder, in the mode the runtime's exclusive-open setting
  // gives, and stands on the first record. Every argument is optional.
  explicit LAYOUTS(const platform::Value& file = {}, const platform::Value& shared = {},
                   const platform::Value& readOnly = {}, const platform::Value& driver = {});

  std::vector<FieldDescRow> FIELDDESC() const override;

#define X(NAME, TYPE, WIDTH, DEC) ADMITRON_FIELD_ACCESSORS(NAME, TYPE, WIDTH, DEC)
  ADMITRON_LAYOUTS_FIELDS(X)
#undef X

protected:
  explicit LAYOUTS(DeferInit);
};
