/*
 * DBSERVER is the public front of a table. It owns one detail::Table, and most calls check that
 * the table is open, then hand the work to it. Errors are kept in hasError_ and lastError_. fail()
 * also reports them, while ensureOpen() and repeated missing fields only record them. Field
 * positions are 1-based, and a name is looked up first among the table's fields, then among the
 * DATAFIELD symbols. open() must come first; CLOSE() drops the table along with its data fields,
 * filter and locate condition.
 */
#include "platform/data/dbserver.h"

#include <algorithm>

#include "platform/data/dbf_table.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"

namespace platform {

namespace {
// Settings shared by the whole process; each setter returns the value it replaces.
bool gHideDeleted = false;
bool gExclusive = true;

// Adds `ext` only when the name has no extension: "sales" becomes "sales.dbf", while "sales.old"
// stays as it is.
std::string withDefaultExtension(const FILESPEC& spec, const char* ext)
{
    FILESPEC s = spec;
    if (s.EXTENSION().empty()) s.EXTENSION(ext);
    return s.resolved();
}
} // namespace

bool SetDeleted() { return gHideDeleted; }
bool SetDeleted(bool hide)
{
    bool old = gHideDeleted;
    gHideDeleted = hide;
    return old;
}
bool SetExclusive() { return gExclusive; }
bool SetExclusive(bool exclusive)
{
    bool old = gExclusive;
    gExclusive = exclusive;
    return old;
}

DBSERVER::DBSERVER() = default;

DBSERVER::DBSERVER(const FILESPEC& file, bool shared, bool readOnly, const std::string& driver)
{
    open(file, shared, readOnly, driver);
}

DBSERVER::~DBSERVER()
{
    // Closing through CLOSE lets the table's own close run before the server goes away.
    CLOSE();
}

bool DBSERVER::fail(const ErrorInfo& error)
{
    hasError_ = true;
    lastError_ = error;
    reportError(error);
    return false;
}

// The first miss for a field name, or a position as text, is reported. Later misses for the same
// field only set the error state.
void DBSERVER::missingField(const std::string& field, const char* operation)
{
    ErrorInfo error{"Table error", "The table " + ALIAS() + " has no field " + field + ".", operation, fileName(), 0};
    if (std::find(missingReported_.begin(), missingReported_.end(), field) != missingReported_.end()) {
        hasError_ = true;
        lastError_ = std::move(error);
        return;
    }
    missingReported_.push_back(field);
    fail(error);
}

bool DBSERVER::ensureOpen(const char* operation)
{
    // Sets the error state without reporting it.
    if (table_) return true;
    hasError_ = true;
    lastError_ = ErrorInfo{"Table error", "The table is not open.", operation, {}, 0};
    return false;
}

bool DBSERVER::open(const FILESPEC& file, bool shared, bool readOnly, const std::string& driver)
{
    // Any table already open is closed first, and the earlier missing-field reports are forgotten.
    CLOSE();
    clearStatus();
    missingReported_.clear();
    std::string up = Upper(driver);
    // The driver name is matched case-insensitively, and an empty name is accepted.
    if (!up.empty() && up != "DBFNTX" && up != "DBF") {
        return fail({"Table error", "The table driver \"" + driver + "\" is not available.", "open", file.FULLPATH(), 0});
    }
    if (file.FILENAME().empty()) {
        return fail({"Table error", "No table file was named.", "open", {}, 0});
    }
    auto table = std::make_unique<detail::Table>(*this);
    // table_ is set only when the open succeeds, so a failed open leaves the server closed.
    if (!table->open(withDefaultExtension(file, ".dbf"), shared, readOnly)) return false;
    table_ = std::move(table);
    dataFields_.assign(table_->fields().size(), DATAFIELD{});
    // An alias already set is kept; otherwise it is the file name in upper case.
    if (alias_.empty()) alias_ = Upper(file.FILENAME());
    table_->goTop();
    return true;
}

bool DBSERVER::isOpen() const { return table_ != nullptr; }
bool DBSERVER::isShared() const { return table_ && table_->shared(); }
bool DBSERVER::isReadOnly() const { return table_ && table_->readOnly(); }

const std::string& DBSERVER::fileName() const
{
    // A static empty string keeps the returned reference valid while no table is open.
    static const std::string none;
    return table_ ? table_->path() : none;
}

std::string DBSERVER::ALIAS() const { return alias_; }
void DBSERVER::setAlias(std::string alias) { alias_ = Upper(alias); }

int DBSERVER::FieldPos(std::string_view name) const
{
    if (!table_) return 0;
    int i = table_->fieldIndex(name);
    if (i >= 0) return i + 1;
    // A DATAFIELD symbol is matched against the trimmed name, and only when no table field has
    // that name.
    for (size_t k = 0; k < dataFields_.size(); ++k) {
        if (!dataFields_[k].symbol.empty() && sameName(dataFields_[k].symbol, Trim(name))) return static_cast<int>(k) + 1;
    }
    return 0;
}

int DBSERVER::FCOUNT() const { return table_ ? static_cast<int>(table_->fields().size()) : 0; }

std::string DBSERVER::FieldName(int pos) const
{
    if (pos < 1 || pos > FCOUNT()) return {};
    return table_->fields()[pos - 1].name;
}

DbStruct DBSERVER::DBSTRUCT() const
{
    DbStruct s;
    if (!table_) return s;
    for (const detail::Field& f : table_->fields()) s.push_back({f.name, f.type, f.length, f.decimals});
    return s;
}

bool DBSERVER::SETDATAFIELD(int pos, DATAFIELD field)
{
    if (pos < 1 || pos > FCOUNT()) return false;
    dataFields_[pos - 1] = std::move(field);
    return true;
}

const DATAFIELD* DBSERVER::dataField(int pos) const
{
    if (pos < 1 || pos > FCOUNT() || !dataFields_[pos - 1].fieldSpec) return nullptr;
    return &dataFields_[pos - 1];
}

Value DBSERVER::FIELDINFO(int kind, int pos, const Value& newValue)
{
    if (pos < 1 || pos > FCOUNT()) return {};
    // The table's field list is read-only from outside; the alias is the one thing to set.
    auto& f = const_cast<detail::Field&>(table_->fields()[pos - 1]);
    switch (kind) {
    case DBS_NAME: return f.name;
    case DBS_TYPE: return std::string(1, f.type);
    case DBS_LEN: return static_cast<double>(f.length);
    case DBS_DEC: return static_cast<double>(f.decimals);
    case DBS_ALIAS: {
        // Returns the previous alias, or the field name if none was set. A new value that is not a
        // string leaves the alias unchanged.
        Value old = f.alias.empty() ? Value{f.name} : Value{f.alias};
        if (isString(newValue)) f.alias = Upper(Trim(asString(newValue)));
        return old;
    }
    default: return {};
    }
}

bool DBSERVER::GOTOP() { return ensureOpen("GOTOP") && table_->goTop(); }
bool DBSERVER::GOBOTTOM() { return ensureOpen("GOBOTTOM") && table_->goBottom(); }
bool DBSERVER::SKIP(long count) { return ensureOpen("SKIP") && table_->skip(count); }
bool DBSERVER::GOTO(long recno) { return ensureOpen("GOTO") && table_->goTo(recno); }
// With no table, both Eof and BOF are true and RECNO is 1.
bool DBSERVER::Eof() const { return !table_ || table_->eof(); }
bool DBSERVER::BOF() const { return !table_ || table_->bof(); }
long DBSERVER::RECNO() const { return table_ ? table_->recno() : 1; }
long DBSERVER::RECCOUNT() const { return table_ ? table_->recCount() : 0; }

bool DBSERVER::LOCATE(Condition condition)
{
    // The condition is kept so that CONTINUE can search on with it.
    locate_ = std::move(condition);
    found_ = ensureOpen("LOCATE") && table_->locate(locate_, true);
    return found_;
}

bool DBSERVER::CONTINUE()
{
    // With no earlier LOCATE, CONTINUE returns false without an error.
    found_ = ensureOpen("CONTINUE") && locate_ && table_->locate(locate_, false);
    return found_;
}

void DBSERVER::SETFILTER(Condition condition) { filter_ = std::move(condition); }
void DBSERVER::CLEARFILTER() { filter_ = nullptr; }

Value DBSERVER::FIELDGET(std::string_view name)
{
    if (!ensureOpen("FIELDGET")) return {};
    int pos = FieldPos(name);
    if (pos == 0) {
        missingField(Upper(std::string(name)), "FIELDGET");
        return {};
    }
    return table_->get(pos - 1);
}

Value DBSERVER::FIELDGET(int pos)
{
    if (!ensureOpen("FIELDGET")) return {};
    if (pos < 1 || pos > FCOUNT()) {
        missingField(std::to_string(pos), "FIELDGET");
        return {};
    }
    return table_->get(pos - 1);
}

Value DBSERVER::FIELDPUT(std::string_view name, const Value& value)
{
    if (!ensureOpen("FIELDPUT")) return {};
    int pos = FieldPos(name);
    if (pos == 0) {
        missingField(Upper(std::string(name)), "FIELDPUT");
        return {};
    }
    return table_->put(pos - 1, value);
}

Value DBSERVER::FIELDPUT(int pos, const Value& value)
{
    if (!ensureOpen("FIELDPUT")) return {};
    if (pos < 1 || pos > FCOUNT()) {
        missingField(std::to_string(pos), "FIELDPUT");
        return {};
    }
    return table_->put(pos - 1, value);
}

bool DBSERVER::APPEND() { return ensureOpen("APPEND") && table_->append(); }
bool DBSERVER::DELETE() { return ensureOpen("DELETE") && table_->setDeleted(true); }
bool DBSERVER::RECALL() { return ensureOpen("RECALL") && table_->setDeleted(false); }
bool DBSERVER::DELETED() const { return table_ && table_->deleted(); }
bool DBSERVER::checkMemoFile() { return ensureOpen("VERIFY") && table_->checkMemoFile(); }
bool DBSERVER::PACK() { return ensureOpen("PACK") && table_->pack(); }
bool DBSERVER::ZAP() { return ensureOpen("ZAP") && table_->zap(); }
bool DBSERVER::COMMIT() { return ensureOpen("COMMIT") && table_->commit(); }

void DBSERVER::markScratch()
{
    if (table_) table_->setScratch();
}

bool DBSERVER::CLOSE()
{
    if (!table_) return true;
    // The table's close result is returned, and the server's state is cleared even when the close
    // fails.
    bool ok = table_->close();
    table_.reset();
    dataFields_.clear();
    filter_ = nullptr;
    locate_ = nullptr;
    return ok;
}

bool DBSERVER::SETINDEX(const FILESPEC& file)
{
    return ensureOpen("SETINDEX") && table_->setIndex(withDefaultExtension(file, ".ntx"));
}

bool DBSERVER::SETORDER(int order) { return ensureOpen("SETORDER") && table_->setOrder(order); }
int DBSERVER::ORDER() const { return table_ ? table_->order() : 0; }

bool DBSERVER::CREATEINDEX(const FILESPEC& file, std::string_view keyExpression, bool unique)
{
    return ensureOpen("CREATEINDEX") &&
           table_->createIndex(withDefaultExtension(file, ".ntx"), std::string(keyExpression), unique);
}

bool DBSERVER::SEEK(std::string_view key, bool softSeek)
{
    found_ = ensureOpen("SEEK") && table_->seek(key, softSeek);
    return found_;
}

bool DBSERVER::SEEK(double key, bool softSeek)
{
    found_ = ensureOpen("SEEK") && table_->seekNumber(key, softSeek);
    return found_;
}

bool DBSERVER::COPYTO(std::string_view file)
{
    return ensureOpen("COPY TO") && table_->copyTo(withDefaultExtension(FILESPEC(file), ".dbf"));
}

bool DBSERVER::APPENDFROM(std::string_view file, bool shared)
{
    if (!ensureOpen("APPEND FROM")) return false;
    DBSERVER source;
    // The source is opened read-only in a local server and closed when it goes out of scope. Its
    // open has already reported any failure, so only the error is copied here.
    if (!source.open(FILESPEC(file), shared, true)) {
        hasError_ = true;
        lastError_ = source.lastError();
        return false;
    }
    return table_->appendFrom(*source.table_);
}

} // namespace platform
