// Placeholder implementation: the engine lands in the next commits.
#include "platform/data/workarea.h"

namespace platform {

bool DbUseArea(bool, std::string_view, std::string_view, std::string_view, bool, bool) { return false; }
bool DbSelectArea(std::string_view) { return false; }
bool DbSelectArea(int) { return false; }
int DbGetSelect() { return 0; }
DBSERVER* DbCurrent() { return nullptr; }
bool Used() { return false; }
std::string Alias() { return {}; }
bool DbCloseArea() { return false; }
void DbCloseAll() {}
DbStruct DBSTRUCT() { return {}; }
bool DBCREATE(std::string_view, const DbStruct&, std::string_view) { return false; }
bool DbApp(std::string_view) { return false; }
bool DbCopy(std::string_view) { return false; }
bool DbZap() { return false; }
bool DbPack() { return false; }
bool DbCommit() { return false; }
bool DbCreateIndex(std::string_view, std::string_view, bool) { return false; }
bool DbSetIndex(std::string_view) { return false; }
bool DbSetOrder(int) { return false; }
bool DbGoTop() { return false; }
bool DbSkip(long) { return false; }

} // namespace platform
