#pragma once
// Reader of the readable sources of the shipped tables (see xformats.txt for the syntax):
// a table name, its fields in file order, an optional memo file name, and records whose
// values are kept as the text written in the source.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace shipped {

struct FieldDecl {
    std::string name;
    char type = 'C';  // C, N, L, D or M
    int width = 0;
    int decimals = 0;
};

struct SourceRecord {
    int line = 0;                               // where the record starts, for messages
    std::map<std::string, std::string> values;  // field name -> text as written
    std::string stock;                          // the "stock" line, when given
};

struct TableSource {
    std::string table;  // file name of the table
    std::string memo;   // file name of its memo file, empty without memo fields
    std::vector<FieldDecl> fields;
    std::vector<SourceRecord> records;

    const FieldDecl* field(const std::string& name) const;
};

// Parses the text of one source. On a fault returns nothing and sets `error` to
// "<line>: <what is wrong>". Checks that every value names a declared field, fits its
// width and is of its type, so the generator never has to cut or guess.
std::optional<TableSource> parseTableSource(const std::string& text, std::string& error);
std::optional<TableSource> readTableSource(const std::string& path, std::string& error);

} // namespace shipped
