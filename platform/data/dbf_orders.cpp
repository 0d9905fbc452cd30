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

Table::IndexFile Table::readIndexDefinition(Order& order, int fd)
{
    std::string why;
    std::optional<ntx::Reader> reader = ntx::Reader::read(fd, order.path, &why);
    if (!reader) return IndexFile::Unreadable;
    if (!reader->forCondition().empty() || reader->partial()) return IndexFile::NotOurs;
    if (reader->keyExpr() == order.expression && reader->unique() == order.unique &&
        reader->descending() == order.descending) {
        return IndexFile::Same;
    }
    Order other;
    other.expression = reader->keyExpr();
    other.unique = reader->unique();
    other.descending = reader->descending();
    if (!resolveKey(other).empty() || other.keyLength != reader->keyLen()) return IndexFile::NotOurs;
    order.expression = other.expression;
    order.fields = other.fields;
    order.keyType = other.keyType;
    order.keyLength = other.keyLength;
    order.keyDecimals = other.keyDecimals;
    order.unique = other.unique;
    order.descending = other.descending;
    order.stale = true;
    slotValid_ = false;
    return IndexFile::Adopted;
}

void Table::holdIndexFile(Order& order)
{
    order.file.hold(::open(order.path.c_str(), O_RDONLY | O_CLOEXEC));
}

void Table::refreshOrders()
{
    for (Order& o : orders_) {
        if (o.file.isAt(o.path)) continue;
        int fd = ::open(o.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;  // gone: the order is written anew at the next commit that changes it
        // Another holder rewrote it (at a commit, or on another key): the order is rebuilt
        // from the records as they are now.
        IndexFile what = readIndexDefinition(o, fd);
        o.notOurs = what == IndexFile::NotOurs;
        if (what == IndexFile::Same) o.stale = true;
        o.file.hold(fd);
        slotValid_ = false;
    }
}

bool Table::createIndex(const std::string& path, const std::string& expression, bool unique)
{
    Order o;
    o.path = path;
    o.expression = Upper(Trim(expression));
    o.unique = unique;
    std::string why = resolveKey(o);
    if (!why.empty()) return error("INDEX", "The key \"" + Trim(expression) + "\" " + why + ".");
    if (!flushCurrent()) return false;
    {
        // Opened shared: from the records as they are on disk, under the change lock.
        ChangeLock lock(fd_, shared_);
        if (!lock.held()) return notLocked("INDEX", lock.error(), "the index " + baseName(o.path) + " is not made");
        if (shared_) adoptCountOnDisk();
        if (!rebuild(o)) return false;
        if (!ntx::writeIndex(o.path, indexInfo(o), o.entries, &why)) {
            return error("INDEX", why);
        }
        if (shared_) holdIndexFile(o);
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
    KnownFile file;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return error("SETINDEX", "The index file " + baseName(path) + " cannot be opened: " + std::strerror(errno) + ".");
    }
    std::optional<ntx::Reader> reader = ntx::Reader::read(fd, path, &why);
    // Opened shared, the file read is kept, so that a rewrite by another holder shows.
    if (shared_) {
        file.hold(fd);
    } else {
        ::close(fd);
    }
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
    o.file = std::move(file);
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
