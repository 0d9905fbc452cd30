#pragma once
// The pattern every table server of the system follows: a DBSERVER over one dBASE table with
// class defaults for its file and open mode, a field list bound by name at construction, one
// field-spec class per field and a getter/setter pair per field.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/dbserver.h"
#include "platform/data/fieldspec.h"
#include "platform/runtime/value.h"

// One row of a server's field list: the field's symbol, its name in the table file and a new
// instance of its field-spec class.
struct FieldDescRow {
  std::string symbol;
  std::string name;
  std::shared_ptr<platform::FIELDSPEC> fieldSpec;
};

// One row of a server's index list: an index file name and an optional folder of its own.
struct IndexListRow {
  std::string file;
  std::string folder;
};

// "LODE" -> "Lode", "X10UP" -> "X10up".
std::string fieldCaption(std::string_view fieldName);
// The label of a field spec: the field's symbol, its caption, an empty description and the
// help context "<server caption>_<field name>".
platform::HYPERLABEL fieldSpecLabel(std::string_view fieldName, std::string_view serverCaption);

namespace table_server_detail {
template <char Type> struct FieldValue;
template <> struct FieldValue<'C'> { using type = std::string; };
template <> struct FieldValue<'M'> { using type = std::string; };
template <> struct FieldValue<'N'> { using type = double; };
template <> struct FieldValue<'L'> { using type = bool; };
}  // namespace table_server_detail

class TableServer : public platform::DBSERVER {
public:
  // Drive and folder of the table file (empty: the current folder) and its file name.
  std::string CDBFPATH;
  std::string CNAME;
  // Driver name passed to the library.
  platform::Value XDRIVER = std::string("DBFNTX");
  bool LREADONLYMODE = false;
  // A logical, or NIL: take the negation of the runtime's exclusive-open setting at construction.
  platform::Value LSHAREDMODE;
  // Index order selected after opening; 0 = none.
  int NORDER = 0;

  // A new list with new field-spec instances on every call.
  virtual std::vector<FieldDescRow> FIELDDESC() const = 0;
  virtual std::vector<IndexListRow> INDEXLIST() const { return {}; }

protected:
  // Tag for a derived class that sets more defaults or hooks and then calls INIT itself.
  struct DeferInit {};

  TableServer(std::string symbol, std::string caption, std::string cname, platform::Value sharedDefault);

  // Takes the open mode from the arguments (an argument of the wrong type counts as not given),
  // runs PREINIT, resolves and opens the table, sets the label, binds the declared fields by
  // name, attaches the listed indexes, goes to the first record and runs POSTINIT. A failed open
  // leaves the error status set (reported by the library) and binds nothing.
  void INIT(const platform::Value& file, const platform::Value& shared, const platform::Value& readOnly,
            const platform::Value& driver);

  // Typed reads for the field accessors; a field that cannot be read gives the empty value.
  std::string fieldText(std::string_view name);
  double fieldNumber(std::string_view name);
  bool fieldLogical(std::string_view name);
  template <char Type>
  typename table_server_detail::FieldValue<Type>::type fieldAs(std::string_view name) {
    if constexpr (Type == 'N') return fieldNumber(name);
    else if constexpr (Type == 'L') return fieldLogical(name);
    else return fieldText(name);
  }

private:
  std::string symbol_;
  std::string caption_;
};

// Read accessor NAME() and write accessor NAME(value) of one field; the write returns what
// FIELDPUT returns (the value written, or NIL when it was refused).
#define ADMITRON_FIELD_ACCESSORS(NAME, TYPE, WIDTH, DEC)                                        \
  ::table_server_detail::FieldValue<(#TYPE)[0]>::type NAME() { return fieldAs<(#TYPE)[0]>(#NAME); } \
  platform::Value NAME(const ::table_server_detail::FieldValue<(#TYPE)[0]>::type& value) {      \
    return FIELDPUT(#NAME, platform::Value(value));                                              \
  }

// The field-spec class SERVER_NAME of one field.
#define ADMITRON_FIELDSPEC_CLASS(SERVER, CAPTION, NAME, TYPE, WIDTH, DEC)                        \
  class SERVER##_##NAME : public platform::FIELDSPEC {                                          \
  public:                                                                                        \
    SERVER##_##NAME() : platform::FIELDSPEC(fieldSpecLabel(#NAME, CAPTION), #TYPE, WIDTH, DEC) {} \
  };

// One FIELDDESC row of the field NAME of SERVER.
#define ADMITRON_FIELDDESC_ROW(SERVER, NAME) \
  FieldDescRow{#NAME, #NAME, std::make_shared<SERVER##_##NAME>()},
