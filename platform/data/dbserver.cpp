// Placeholder implementation: the engine lands in the next commits.
#include "platform/data/dbserver.h"

namespace platform {

namespace detail { class Table {}; }

namespace {
bool gDeleted = false;
bool gExclusive = true;
}

bool SetDeleted() { return gDeleted; }
bool SetDeleted(bool hide) { bool o = gDeleted; gDeleted = hide; return o; }
bool SetExclusive() { return gExclusive; }
bool SetExclusive(bool e) { bool o = gExclusive; gExclusive = e; return o; }

DBSERVER::DBSERVER() = default;
DBSERVER::DBSERVER(const FILESPEC& file, bool shared, bool readOnly, const std::string& driver) { open(file, shared, readOnly, driver); }
DBSERVER::~DBSERVER() = default;
bool DBSERVER::open(const FILESPEC& file, bool, bool, const std::string&) { return fail({"Table error", "not implemented", "open", file.FULLPATH()}); }
bool DBSERVER::isOpen() const { return false; }
bool DBSERVER::isShared() const { return false; }
bool DBSERVER::isReadOnly() const { return false; }
const std::string& DBSERVER::fileName() const { static std::string s; return s; }
std::string DBSERVER::ALIAS() const { return alias_; }
void DBSERVER::setAlias(std::string a) { alias_ = std::move(a); }
int DBSERVER::FieldPos(std::string_view) const { return 0; }
int DBSERVER::FCOUNT() const { return 0; }
std::string DBSERVER::FieldName(int) const { return {}; }
DbStruct DBSERVER::DBSTRUCT() const { return {}; }
bool DBSERVER::SETDATAFIELD(int, DATAFIELD) { return false; }
const DATAFIELD* DBSERVER::dataField(int) const { return nullptr; }
Value DBSERVER::FIELDINFO(int, int, const Value&) { return {}; }
bool DBSERVER::GOTOP() { return false; }
bool DBSERVER::GOBOTTOM() { return false; }
bool DBSERVER::SKIP(long) { return false; }
bool DBSERVER::GOTO(long) { return false; }
bool DBSERVER::Eof() const { return true; }
bool DBSERVER::BOF() const { return true; }
long DBSERVER::RECNO() const { return 1; }
long DBSERVER::RECCOUNT() const { return 0; }
bool DBSERVER::LOCATE(Condition) { return false; }
bool DBSERVER::CONTINUE() { return false; }
void DBSERVER::SETFILTER(Condition c) { filter_ = std::move(c); }
void DBSERVER::CLEARFILTER() { filter_ = nullptr; }
Value DBSERVER::FIELDGET(std::string_view) { return {}; }
Value DBSERVER::FIELDGET(int) { return {}; }
Value DBSERVER::FIELDPUT(std::string_view, const Value&) { return {}; }
Value DBSERVER::FIELDPUT(int, const Value&) { return {}; }
bool DBSERVER::APPEND() { return false; }
bool DBSERVER::DELETE() { return false; }
bool DBSERVER::RECALL() { return false; }
bool DBSERVER::DELETED() const { return false; }
bool DBSERVER::PACK() { return false; }
bool DBSERVER::ZAP() { return false; }
bool DBSERVER::COMMIT() { return false; }
bool DBSERVER::CLOSE() { return true; }
bool DBSERVER::SETINDEX(const FILESPEC&) { return false; }
bool DBSERVER::SETORDER(int) { return false; }
int DBSERVER::ORDER() const { return 0; }
bool DBSERVER::CREATEINDEX(const FILESPEC&, std::string_view, bool) { return false; }
bool DBSERVER::SEEK(std::string_view, bool) { return false; }
bool DBSERVER::COPYTO(std::string_view) { return false; }
bool DBSERVER::APPENDFROM(std::string_view) { return false; }
bool DBSERVER::fail(const ErrorInfo& e) { hasError_ = true; lastError_ = e; reportError(e); return false; }
bool DBSERVER::ensureOpen(const char*) { return false; }
bool DBSERVER::isVisible() { return false; }
bool DBSERVER::skipVisible(int) { return false; }

} // namespace platform
