#pragma once
// Work areas: numbered slots holding open tables under an alias, one of them
// current, as the whole-table commands of the data-server library use them.

#include <string>
#include <string_view>

#include "platform/data/dbserver.h"

namespace platform {

// Opens `file` (".dbf" added when it has no extension) in a new work area (or
// the current one, closing what it held) under `alias` (default: the file's
// base name in upper case). Fails when the alias is in use.
bool DbUseArea(bool newArea, std::string_view driver, std::string_view file, std::string_view alias = {},
               bool shared = !SetExclusive(), bool readOnly = false);
bool DbSelectArea(std::string_view alias);
bool DbSelectArea(int area);
int DbGetSelect();           // number of the current work area; 0 when none
DBSERVER* DbCurrent();       // server of the current work area; nullptr when it is empty
bool Used();
std::string Alias();
bool DbCloseArea();
void DbCloseAll();

DbStruct DBSTRUCT();
// Creates an empty table (and its memo file when the structure has memo fields),
// replacing an existing one that nobody holds open.
bool DBCREATE(std::string_view file, const DbStruct& structure, std::string_view driver = "DBFNTX");
// The memo file of a table file: its name with the extension ".dbt" (".DBT" when the table's
// extension is upper case), resolved in the default folder; DBCREATE makes it there.
std::string memoFileOf(std::string_view table);
bool DbApp(std::string_view file, bool shared = true);  // APPEND FROM file (DBSERVER::APPENDFROM)
bool DbCopy(std::string_view file);   // COPY TO file
bool DbZap();
bool DbPack();
bool DbCommit();
// The current work area's table is scratch, erased once used: its changes are not forced to
// the disk (DBSERVER::markScratch).
void DbMarkScratch();
bool DbCreateIndex(std::string_view file, std::string_view keyExpression, bool unique = false);
bool DbSetIndex(std::string_view file);
bool DbSetOrder(int order);
bool DbGoTop();
bool DbSkip(long count = 1);

} // namespace platform
