/*
 * Keeps the process's work areas: a map from area number to an open DBSERVER, plus the number of
 * the current area. DbUseArea opens a table into an area and makes it current, the DbSelectArea
 * overloads move the current number, and the close functions remove servers from the map. Most
 * other functions forward to the current area's server and report that no table is open when that
 * area is empty. DBCREATE writes an empty table, plus a memo file when a field has type 'M', to
 * scratch files and swaps them in together.
 */
#include "platform/data/workarea.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "platform/data/dbf_io.h"
#include "platform/data/dbf_table.h"
#include "platform/data/dbt_file.h"
#include "platform/runtime/file_ops.h"
#include "platform/runtime/file_replace.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"

namespace platform {

namespace {

// Area numbers start at 1. current may name an area with nothing open; it is 0 at start and after
// DbCloseAll.
struct Areas {
    std::map<int, std::unique_ptr<DBSERVER>> open;
    int current = 0;
};

Areas& areas()
{
    // Built on first use and shared by every function here.
    static Areas a;
    return a;
}

bool noArea(const char* operation)
{
    // Returns false so callers can return its result directly.
    reportError({"Table error", "No table is open in the current work area.", operation, {}, 0});
    return false;
}

std::string withExtension(std::string_view file, const char* ext)
{
    // Adds ext only when no extension is given: "x" becomes "x.dbf", while "x.txt" stays as it is.
    FILESPEC s{file};
    if (s.EXTENSION().empty()) s.EXTENSION(ext);
    return s.resolved();
}

} // namespace

bool DbUseArea(bool newArea, std::string_view driver, std::string_view file, std::string_view alias, bool shared,
               bool readOnly)
{
    Areas& a = areas();
    // With no alias given, the alias is the file name, upper-cased: "data/Cust.dbf" gives CUST.
    std::string name = Upper(alias.empty() ? FILESPEC(file).FILENAME() : Trim(alias));
    for (const auto& [n, server] : a.open) {
        // The open is refused when another area uses the alias. The current area's own table does
        // not count when it is about to be replaced.
        if (server && server->ALIAS() == name && !(n == a.current && !newArea)) {
            reportError({"Table error", "The alias " + name + " is already in use.", "USE", std::string(file), 0});
            return false;
        }
    }
    int area = a.current;
    // A new area takes the lowest free number: with 1, 2 and 4 open, it gets 3.
    if (newArea || area == 0) {
        area = 1;
        while (a.open.count(area)) ++area;
    } else {
        // Otherwise the current area's table is dropped before the new one opens.
        a.open.erase(area);
    }
    auto server = std::make_unique<DBSERVER>();
    server->setAlias(name);
    // current moves before the open, so a failed open leaves the current area empty.
    a.current = area;
    if (!server->open(FILESPEC(file), shared, readOnly, std::string(driver.empty() ? "DBFNTX" : driver))) return false;
    a.open[area] = std::move(server);
    return true;
}

bool DbSelectArea(std::string_view alias)
{
    std::string name = Upper(Trim(alias));
    for (const auto& [n, server] : areas().open) {
        // The first match in ascending area order wins.
        if (server->ALIAS() == name) {
            areas().current = n;
            return true;
        }
    }
    reportError({"Table error", "No table is open under the alias " + name + ".", "SELECT", {}, 0});
    return false;
}

bool DbSelectArea(int area)
{
    // Any non-negative number is taken, whether or not a table is open there; a negative one is
    // refused without a message.
    if (area < 0) return false;
    areas().current = area;
    return true;
}

int DbGetSelect() { return areas().current; }

DBSERVER* DbCurrent()
{
    auto it = areas().open.find(areas().current);
    return it == areas().open.end() ? nullptr : it->second.get();
}

bool Used() { return DbCurrent() != nullptr; }

std::string Alias()
{
    DBSERVER* s = DbCurrent();
    return s ? s->ALIAS() : std::string();
}

bool DbCloseArea()
{
    auto it = areas().open.find(areas().current);
    if (it == areas().open.end()) return false;
    // The area is removed even when CLOSE fails, and CLOSE's result is returned.
    bool ok = it->second->CLOSE();
    areas().open.erase(it);
    return ok;
}

void DbCloseAll()
{
    for (auto& [n, server] : areas().open) server->CLOSE();
    areas().open.clear();
    areas().current = 0;
}

DbStruct DBSTRUCT()
{
    DBSERVER* s = DbCurrent();
    return s ? s->DBSTRUCT() : DbStruct{};
}

std::string memoFileOf(std::string_view table)
{
    FILESPEC m{table};
    // ".DBF" gives ".DBT"; lower or mixed case, or an extension with no letters at all, gives
    // ".dbt".
    bool upperExt = m.EXTENSION() == Upper(m.EXTENSION()) && m.EXTENSION() != Lower(m.EXTENSION());
    m.EXTENSION(upperExt ? ".DBT" : ".dbt");
    return m.resolved();
}

bool DBCREATE(std::string_view file, const DbStruct& structure, std::string_view driver)
{
    const char* op = "DBCREATE";
    std::string path = withExtension(file, ".dbf");
    std::string up = Upper(driver);
    // An empty driver name, DBFNTX and DBF, in any case, are accepted.
    if (!up.empty() && up != "DBFNTX" && up != "DBF") {
        reportError({"Table error", "The table driver \"" + std::string(driver) + "\" is not available.", op, path, 0});
        return false;
    }
    std::string why = detail::checkStructure(structure);
    if (!why.empty()) {
        reportError({"Table error", "The table " + FILESPEC(path).FILENAME() + FILESPEC(path).EXTENSION() +
                                        " cannot be created: " + why + ".", op, path, 0});
        return false;
    }
    DbStruct s = structure;
    // Field names are stored upper-cased.
    for (DbFieldInfo& f : s) f.name = Upper(f.name);
    bool memo = false;
    for (const DbFieldInfo& f : s) memo = memo || f.type == 'M';
    std::string display = FILESPEC(path).FILENAME() + FILESPEC(path).EXTENSION();

    // An existing table that cannot be locked is reported as in use and left alone.
    int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (holder >= 0) {
        bool free = detail::lockFile(holder, true);
        ::close(holder);
        if (!free) {
            reportError({"Table error", "The table " + display + " is in use and cannot be replaced.", op, path, 0});
            return false;
        }
    }
    std::string header = detail::makeHeader(s, 0) + '\x1A';
    std::string tmp = detail::scratchNameBeside(path);
    std::string memoPath, memoTmp;
    bool ok = true;
    int fd = fileops::createNew(tmp);
    ok = fd >= 0 && fileops::writeAt(fd, header, 0) && fileops::syncFile(fd);
    if (fd >= 0) ::close(fd);
    if (ok && memo) {
        memoPath = memoFileOf(path);
        memoTmp = detail::scratchNameBeside(memoPath);
        int mfd = fileops::createNew(memoTmp);
        ok = mfd >= 0 && detail::DbtFile::writeEmpty(mfd) && fileops::syncFile(mfd);
        if (mfd >= 0) ::close(mfd);
    }
    // errno is read right after the scratch files are written, before later calls can change it.
    int err = errno;
    ReplaceResult replaced;
    if (ok) {
        // The new table (with its memo file) takes the old one's place as one change: a
        // program killed meanwhile leaves the old table or the new one, never none.
        std::vector<FileMove> moves;
        // The memo file goes first in the list, the table after it.
        if (memo) moves.push_back({memoTmp, memoPath});
        moves.push_back({tmp, path});
        replaced = replaceTogether(moves);
        // When the swap is neither done nor left unchanged, finishReplacements runs on the table's
        // folder. The create then counts as a success if the table's scratch file is no longer
        // there.
        if (!replaced.ok && !replaced.unchanged) {
            finishReplacements(FILESPEC(path).DRIVE() + FILESPEC(path).PATH());
            if (!fileExists(tmp)) return true;
        }
        ok = replaced.ok;
        err = replaced.osCode;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        if (!memoTmp.empty()) ::unlink(memoTmp.c_str());
        // The message is chosen in order: a busy file first, then a refusal with its own text and
        // code, else the system error.
        if (!replaced.busy.empty()) {
            reportError({"Table error", "The table " + display + " is in use and cannot be replaced.", op, path, 0});
        } else if (replaced.refused) {
            reportError({"Table error", replaced.refused.text, op, path, replaced.refused.osCode});
        } else {
            reportError({"Table error", "The table " + display + " cannot be created: " + std::strerror(err) + ".", op, path, err});
        }
    }
    return ok;
}

// Like each forwarder below, reports the operation name and returns false when no table is open in
// the current area.
bool DbApp(std::string_view file, bool shared)
{
    DBSERVER* s = DbCurrent();
    return s ? s->APPENDFROM(file, shared) : noArea("APPEND FROM");
}

bool DbCopy(std::string_view file)
{
    DBSERVER* s = DbCurrent();
    return s ? s->COPYTO(file) : noArea("COPY TO");
}

bool DbZap()
{
    DBSERVER* s = DbCurrent();
    return s ? s->ZAP() : noArea("ZAP");
}

bool DbPack()
{
    DBSERVER* s = DbCurrent();
    return s ? s->PACK() : noArea("PACK");
}

bool DbCommit()
{
    DBSERVER* s = DbCurrent();
    return s ? s->COMMIT() : noArea("COMMIT");
}

void DbMarkScratch()
{
    // Does nothing when no table is open.
    if (DBSERVER* s = DbCurrent()) s->markScratch();
}

bool DbCreateIndex(std::string_view file, std::string_view keyExpression, bool unique)
{
    DBSERVER* s = DbCurrent();
    return s ? s->CREATEINDEX(FILESPEC(file), keyExpression, unique) : noArea("INDEX");
}

bool DbSetIndex(std::string_view file)
{
    DBSERVER* s = DbCurrent();
    return s ? s->SETINDEX(FILESPEC(file)) : noArea("SET INDEX");
}

bool DbSetOrder(int order)
{
    DBSERVER* s = DbCurrent();
    return s ? s->SETORDER(order) : noArea("SET ORDER");
}

bool DbGoTop()
{
    DBSERVER* s = DbCurrent();
    return s ? s->GOTOP() : noArea("GO TOP");
}

bool DbSkip(long count)
{
    DBSERVER* s = DbCurrent();
    return s ? s->SKIP(count) : noArea("SKIP");
}

} // namespace platform
