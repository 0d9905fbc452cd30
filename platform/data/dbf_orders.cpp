// The table engine: the NTX orders of an open table.
#include "platform/data/dbf_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cctype>
#include <cstring>
#include <functional>

#include "platform/data/dbf_io.h"
#include "platform/data/dbf_table_p.h"
#include "platform/runtime/file_ops.h"
#include "platform/runtime/file_replace.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"

namespace platform::detail {

using namespace dbf_parts;

bool Table::createIndex(const std::string& path, const std::string& expression, bool unique)
{
    Order o;
    o.path = path;
    o.expression = Upper(Trim(expression));
    o.unique = unique;
    std::string why = resolveKey(o);
    if (!why.empty()) return error("INDEX", "The key \"" + Trim(expression) + "\" " + why + ".");
    if (!flushCurrent() || !rebuild(o)) return false;
    if (!ntx::writeIndex(o.path, indexInfo(o), o.entries, &why)) {
        return error("INDEX", why);
    }
    orders_.clear();
    orders_.push_back(std::move(o));
    order_ = 1;
    slotValid_ = false;
    return goTop();
}

bool Table::setIndex(const std::string& path)
{
    std::string why;
    std::optional<ntx::Reader> reader = ntx::Reader::open(path, &why);
    if (!reader) return error("SETINDEX", why);
    const std::string cannot = "The index " + baseName(path) + " cannot be used with " + displayName() + ": ";
    // Our orders cover every record; one that covers some of them cannot be kept up to
    // date without its condition, and would hide the others.
    if (!reader->forCondition().empty()) {
        return error("SETINDEX", cannot + "it holds only the records for which \"" + reader->forCondition() +
                                     "\" holds, a condition this program cannot evaluate.");
    }
    if (reader->partial()) {
        return error("SETINDEX", cannot + "it was made over part of the records only.");
    }
    Order o;
    o.path = path;
    o.expression = reader->keyExpr();
    o.unique = reader->unique();
    o.descending = reader->descending();
    why = resolveKey(o);
    if (!why.empty()) return error("SETINDEX", cannot + "its key \"" + o.expression + "\" " + why + ".");
    if (o.keyLength != reader->keyLen()) {
        return error("SETINDEX", cannot + "its keys are " + std::to_string(reader->keyLen()) + " characters long, the key \"" +
                                     o.expression + "\" " + std::to_string(o.keyLength) + ".");
    }
    std::vector<ntx::Entry> stored;
    if (!reader->readAll(stored, &why)) {
        return error("SETINDEX", why);
    }
    // The order in memory is built from the records, so an index file that has
    // fallen behind the table (a program killed before it rewrote it) still
    // orders correctly; such a file is rewritten at the next commit or close.
    if (!flushCurrent() || !rebuild(o)) return false;
    auto byKey = [](const ntx::Entry& a, const ntx::Entry& b) {
        return a.key < b.key || (a.key == b.key && a.recno < b.recno);
    };
    std::sort(stored.begin(), stored.end(), byKey);
    std::vector<ntx::Entry> built = o.entries;
    std::sort(built.begin(), built.end(), byKey);
    auto same = [](const ntx::Entry& a, const ntx::Entry& b) { return a.key == b.key && a.recno == b.recno; };
    if (!std::equal(stored.begin(), stored.end(), built.begin(), built.end(), same)) o.changed = true;
    orders_.push_back(std::move(o));
    if (order_ == 0) order_ = static_cast<int>(orders_.size());
    slotValid_ = false;
    return goTop();
}

bool Table::setOrder(int order)
{
    if (order < 0 || order > static_cast<int>(orders_.size())) {
        return error("SETORDER", "The table " + displayName() + " has no order " + std::to_string(order) + ".");
    }
    if (!flushCurrent()) return false;
    order_ = order;
    slotValid_ = false;
    return true;
}

}  // namespace platform::detail
