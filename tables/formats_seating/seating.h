#pragma once
// SEATING: the seating blocks of the theaters ("SEATING.DBF"); SEATLIST: the seats of the last
// theater print run ("SEATLIST.DBF"), one record per ticket in print order. Both open their
// table exclusively unless a caller passes TRUE for shared.

#include "tables/formats_seating/seating_fields.h"
#include "tables/table_server.h"

#define X(NAME, TYPE, WIDTH, DEC) ADMITRON_FIELDSPEC_CLASS(SEATING, "Seating", NAME, TYPE, WIDTH, DEC)
ADMITRON_SEATING_FIELDS(X)
#undef X

#define X(NAME, TYPE, WIDTH, DEC) ADMITRON_FIELDSPEC_CLASS(SEATLIST, "SEATLIST", NAME, TYPE, WIDTH, DEC)
ADMITRON_SEATLIST_FIELDS(X)
#undef X

class SEATING : public TableServer {
public:
  explicit SEATING(const platform::Value& file = {}, const platform::Value& shared = {},
                   const platform::Value& readOnly = {}, const platform::Value& driver = {});

  std::vector<FieldDescRow> FIELDDESC() const override;

#define X(NAME, TYPE, WIDTH, DEC) ADMITRON_FIELD_ACCESSORS(NAME, TYPE, WIDTH, DEC)
  ADMITRON_SEATING_FIELDS(X)
#undef X

protected:
  explicit SEATING(DeferInit);
};

class SEATLIST : public TableServer {
public:
  explicit SEATLIST(const platform::Value& file = {}, const platform::Value& shared = {},
                    const platform::Value& readOnly = {}, const platform::Value& driver = {});

  std::vector<FieldDescRow> FIELDDESC() const override;

#define X(NAME, TYPE, WIDTH, DEC) ADMITRON_FIELD_ACCESSORS(NAME, TYPE, WIDTH, DEC)
  ADMITRON_SEATLIST_FIELDS(X)
#undef X

protected:
  explicit SEATLIST(DeferInit);
};
