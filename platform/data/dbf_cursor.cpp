// The table engine: the record cursor, the order it follows, LOCATE and SEEK.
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

// Moves the cursor onto record `recno`. A number below 1 or above count(), or a read that fails,
// leaves the cursor at end of file rather than on a half-read record.
void Table::load(long recno)
{
    // Opened shared, the record is read as it is on disk now: another holder may have changed it.
    if (recno < 1 || recno > count() || !(shared_ ? readFresh(recno, buf_) : readRaw(recno, buf_))) {
        toEof();
        return;
    }
    // The position and flags change only once the read has succeeded. The change bookkeeping is
    // then reset, so the newly loaded record starts out unchanged.
    recno_ = recno;
    eof_ = false;
    forgetFresh();
    clearChanges();
}

// Stands on the phantom record count() + 1: with 10 records, recno_ becomes 11. The buffer is all
// blanks, so fields read at end of file come out empty. An unsaved change in the buffer is dropped
// here, so callers flush first when it must be kept.
void Table::toEof()
{
    recno_ = count() + 1;
    eof_ = true;
    dirty_ = false;
    forgetFresh();
    buf_.assign(static_cast<size_t>(recLen_), ' ');
    // The next currentSlot() answers slotCount() through eof_, so the cached slot no longer
    // applies.
    slotValid_ = false;
}

// A record the cursor must pass over is one at end of file, one flagged '*' while SetDeleted() is
// on, or one the owner's filter rejects. The filter reads the loaded buffer through owner_, so the
// record must be loaded before this is asked.
bool Table::visible()
{
    if (eof_) return false;
    if (SetDeleted() && buf_[0] == '*') return false;
    if (owner_.filter_ && !owner_.filter_(owner_)) return false;
    return true;
}

// Builds the order's key from the raw bytes of its fields, joined in key order, then shaped by key
// type. For N, "  12.50" parses to 12.5 and goes through numericKey(); text that does not parse
// keys as 0. For L, a first byte in "TtYy" keys as "T" and anything else, blank included, as "F".
// Character keys stay raw, e.g. 15 bytes for C(10) joined with C(5).
std::string Table::keyOf(const Order& order, const std::string& record) const
{
    std::string key;
    key.reserve(order.keyLength);
    for (int i : order.fields) key.append(record, static_cast<size_t>(fields_[i].offset), static_cast<size_t>(fields_[i].length));
    switch (order.keyType) {
    case 'N': {
        double v = 0;
        if (!parseNumber(key, v)) v = 0;  // what the field reads as
        return ntx::numericKey(v, order.keyLength, order.keyDecimals);
    }
    case 'L':
        return std::string_view("TtYy").find(key[0]) != std::string_view::npos ? "T" : "F";
    case 'D':
        return blankDate(key) ? std::string(8, ' ') : key;  // an empty date keys as blanks
    default:
        return key;
    }
}

ntx::IndexInfo Table::indexInfo(const Order& order) const
{
    return {order.expression, order.keyLength, order.keyDecimals, order.unique, order.descending};
}

// Fills in the order's fields, key type, length and decimals from its expression. It returns an
// empty string on success, or a phrase that callers place after the quoted key in their message.
std::string Table::resolveKey(Order& order) const
{
    ntx::KeyExpression key = ntx::parseKeyExpression(order.expression);
    if (!key.problem.empty()) return key.problem;
    // The table's own name counts as an alias: "/data/cust.dbf" gives "CUST", so CUST->NAME is
    // accepted.
    std::string table = Upper(baseName(path_));
    if (size_t dot = table.rfind('.'); dot != std::string::npos) table.resize(dot);
    order.fields.clear();
    size_t length = 0;
    for (const ntx::KeyTerm& term : key.terms) {
        // FIELD-> and this table's own alias name a field of this table; any other alias does not.
        if (!term.alias.empty() && term.alias != "FIELD" && term.alias != "_FIELD" && term.alias != Upper(owner_.ALIAS()) &&
            term.alias != table) {
            return "names " + term.alias + "->" + term.field + ", which is not a field of " + displayName();
        }
        int i = fieldIndex(term.field);
        if (i < 0) return "names the field " + term.field + ", which " + displayName() + " does not have";
        const Field& f = fields_[i];
        if (f.type == 'M') return "names the memo field " + f.name + ", which cannot be part of a key";
        // Only a key of one field may be numeric, date or logical; joined keys are all character
        // fields.
        if (key.terms.size() > 1 && f.type != 'C') {
            return "joins the field " + f.name + ", which does not hold characters, to other fields; only character fields can be joined";
        }
        order.fields.push_back(i);
        length += static_cast<size_t>(f.length);
    }
    // The key type follows the first field, with F keyed as N. Example: N(10,2) gives type N,
    // length 10 and 2 decimals. A logical key is one byte, because keyOf() yields "T" or "F".
    const Field& first = fields_[order.fields.front()];
    order.keyType = first.type == 'F' ? 'N' : first.type;
    if (order.keyType == 'L') length = 1;
    order.keyDecimals = order.keyType == 'N' ? static_cast<uint16_t>(first.decimals) : 0;
    // The limit is checked after the logical adjustment: C(200) joined with C(60) makes 260 and is
    // rejected.
    if (length > 250) return "makes keys of " + std::to_string(length) + " characters, more than the 250 an index key can hold";
    order.keyLength = static_cast<uint16_t>(length);
    return {};
}

// Builds the whole order from scratch, one entry per record, deleted and filtered ones included;
// visibility is decided only when the cursor moves.
bool Table::rebuild(Order& order)
{
    if (shared_) cacheCount_ = 0;  // the records as they are on disk now
    order.entries.clear();
    order.entries.reserve(static_cast<size_t>(count()));
    std::string rec;
    for (long r = 1; r <= count(); ++r) {
        // The current record with its unsaved changes; opened shared, a saved one is read from
        // disk, where another holder may have changed it.
        if (r == recno_ && !eof_ && (dirty_ || !shared_)) {
            rec = buf_;
        } else if (!readRaw(r, rec)) {
            return error("index", "The table " + displayName() + " cannot be read.", errno);
        }
        // If a read fails, the entries are left partly filled and the order keeps its stale mark.
        order.entries.push_back({keyOf(order, rec), static_cast<uint32_t>(r)});
    }
    std::sort(order.entries.begin(), order.entries.end(),
              [&](const ntx::Entry& a, const ntx::Entry& b) { return ntx::entryBefore(a, b, order.descending); });
    // Sorting puts equal keys side by side, so std::unique keeps only the first entry of each run
    // as sorted.
    if (order.unique) {
        auto last = std::unique(order.entries.begin(), order.entries.end(),
                                [](const ntx::Entry& a, const ntx::Entry& b) { return a.key == b.key; });
        order.entries.erase(last, order.entries.end());
    }
    order.stale = false;
    return true;
}

// The natural order (order_ 0) is never built. Other orders are numbered from 1 in orders_. A
// stale order is rebuilt, and since positions shift, the cached slot is dropped first.
bool Table::ensureOrder()
{
    if (order_ == 0) return true;
    Order& o = orders_[order_ - 1];
    if (!o.stale) return true;
    slotValid_ = false;
    return rebuild(o);
}

// Slots count from 0. In the natural order, slot s is record s + 1, so slot 0 is record 1.
long Table::slotCount() const
{
    return order_ ? static_cast<long>(orders_[order_ - 1].entries.size()) : count();
}

long Table::recOfSlot(long slot) const
{
    return order_ ? static_cast<long>(orders_[order_ - 1].entries[slot].recno) : slot + 1;
}

// Finds the slot of the current record. At end of file this is slotCount(), one past the last.
// Otherwise it is the cached slot, or a binary search on the record's key and number. When the
// buffered key has changed, or a unique order dropped the record, exact turns false and the slot
// is where the record would sit, i.e. the next entry.
long Table::currentSlot(bool& exact)
{
    exact = true;
    if (eof_) return slotCount();
    if (order_ == 0) return recno_ - 1;
    ensureOrder();
    if (slotValid_) return slot_;
    const Order& o = orders_[order_ - 1];
    const auto& entries = o.entries;
    ntx::Entry probe{keyOf(o, buf_), static_cast<uint32_t>(recno_)};
    auto it = std::lower_bound(entries.begin(), entries.end(), probe, [&](const ntx::Entry& a, const ntx::Entry& b) {
        return ntx::entryBefore(a, b, o.descending);
    });
    exact = it != entries.end() && it->recno == static_cast<uint32_t>(recno_);
    slot_ = it - entries.begin();
    slotValid_ = exact;
    return slot_;
}

bool Table::moveSlot(long slot)
{
    load(recOfSlot(slot));
    slot_ = slot;
    slotValid_ = !eof_;
    return !eof_;
}

// Scans from the first or the last slot to the first visible record, passing over deleted and
// filtered ones at that end. An empty view sets both end of file and bof_, and still returns true;
// false comes only from a failed flush or rebuild.
bool Table::goEnd(bool top)
{
    abandoned_ = false;
    catchUp();
    if (!flushCurrent() || !ensureOrder()) return false;
    long n = slotCount();
    for (long i = 0; i < n; ++i) {
        moveSlot(top ? i : n - 1 - i);
        if (visible()) {
            bof_ = false;
            return true;
        }
    }
    toEof();
    bof_ = true;
    return true;
}

bool Table::goTop()
{
    return goEnd(true);
}

bool Table::goBottom()
{
    return goEnd(false);
}

// Moves n visible records; skip(0) rereads the current record.
bool Table::skip(long n)
{
    abandoned_ = false;
    if (!flushCurrent()) return false;
    catchUp();
    if (!ensureOrder()) return false;
    bof_ = false;
    if (n == 0) {
        if (!eof_) load(recno_);
        return true;
    }
    // The move starts from where the current record is now: only a slot looked up by its key needs it.
    if (shared_ && !eof_ && order_ != 0 && !slotValid_ && !readFresh(recno_, buf_)) toEof();
    int dir = n > 0 ? 1 : -1;
    for (long step = 0; step < std::labs(n); ++step) {
        bool exact = true;
        long s = currentSlot(exact);
        if (dir > 0) {
            // A forward step from end of file stays there.
            if (eof_) return true;
            // An inexact slot already names the following entry, so only an exact one is stepped
            // past.
            if (exact) ++s;
            long count = slotCount();
            while (s < count && !(moveSlot(s) && visible())) ++s;
            if (s >= count) {
                toEof();
                return true;
            }
        } else {
            // Stepping back needs no such test: s - 1 precedes the record in either case. From end
            // of file s is slotCount(), so skip(-1) reaches the last visible record.
            --s;
            while (s >= 0 && !(moveSlot(s) && visible())) --s;
            // Running off the top lands on the first visible record with bof_ set, and any steps
            // left are dropped. Example: skip(-3) from the second visible record stops after its
            // second step.
            if (s < 0) {
                goTop();
                bof_ = true;
                return true;
            }
        }
    }
    return true;
}

// Goes by record number, whatever the order and visibility: a deleted or filtered record is loaded
// all the same, and one out of range gives end of file.
bool Table::goTo(long recno)
{
    abandoned_ = false;
    catchUp();
    if (!flushCurrent()) return false;
    bof_ = false;
    // The slot is looked up again by key at the next skip().
    slotValid_ = false;
    load(recno);
    return true;
}

// With fromTop the search starts at the first visible record; otherwise it starts at the one after
// the current record. Only visible records are tested, since goTop() and skip() land on no others.
// An empty condition never matches. False means either end of file was reached or a move failed.
bool Table::locate(const DBSERVER::Condition& condition, bool fromTop)
{
    if (fromTop) {
        if (!goTop()) return false;
    } else if (!skip(1)) {
        return false;
    }
    while (!eof_) {
        if (condition && condition(owner_)) return true;
        if (!skip(1)) return false;
    }
    return false;
}

bool Table::seek(std::string_view key, bool softSeek)
{
    if (order_ == 0) return error("SEEK", "The table " + displayName() + " has no controlling order to seek in.");
    if (orders_[order_ - 1].keyType == 'N') {
        return error("SEEK", "The order of " + displayName() + " is keyed on numbers; it cannot be searched for text.");
    }
    std::string raw;
    // Text that does not convert to the table's code page is sought as the bytes it was given.
    if (!utf8ToCp1252(key, raw)) raw = std::string(key);
    return seekRaw(raw, softSeek);
}

bool Table::seekNumber(double key, bool softSeek)
{
    if (order_ == 0) return error("SEEK", "The table " + displayName() + " has no controlling order to seek in.");
    const Order& o = orders_[order_ - 1];
    if (o.keyType != 'N') {
        return error("SEEK", "The order of " + displayName() + " is not keyed on numbers; it cannot be searched for a number.");
    }
    // The key is built as keyOf() builds a numeric field's, so the two compare byte for byte.
    return seekRaw(ntx::numericKey(key, o.keyLength, o.keyDecimals), softSeek);
}

// Prefix search: "SMI" finds "SMITH     ". Only the first raw.size() bytes are compared, so every
// entry with that prefix ranks equal, and lower_bound lands on the first of them. An empty key
// matches every entry.
bool Table::seekRaw(const std::string& raw, bool softSeek)
{
    if (!flushCurrent()) return false;
    catchUp();
    if (!ensureOrder()) return false;
    const Order& o = orders_[order_ - 1];
    const auto& entries = o.entries;
    // The first entry, in index order, whose key does not come before the sought prefix.
    auto before = [&](const ntx::Entry& e, const std::string& k) {
        int c = e.key.compare(0, k.size(), k);
        return o.descending ? c > 0 : c < 0;
    };
    auto it = std::lower_bound(entries.begin(), entries.end(), raw, before);
    for (long s = it - entries.begin(); s < static_cast<long>(entries.size()); ++s) {
        bool matches = entries[s].key.compare(0, raw.size(), raw) == 0;
        // Matching entries whose records are hidden are passed over. At the first key that does
        // not match, an exact seek ends at end of file. A soft seek instead stays on the next
        // visible record, whatever its key, and returns false.
        if (!matches && !softSeek) break;
        moveSlot(s);
        if (visible()) return matches;
    }
    toEof();
    return false;
}

}  // namespace platform::detail
