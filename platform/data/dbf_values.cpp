// The table engine: the values of the current record, its changes and their write-back (append, the deletion flag, the orders).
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
#include <unordered_set>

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

// Reports an unreadable field value once per field index, using garbageReported_. Later bad values
// in the same field are read as empty without a message. The text shown is the raw field, trimmed
// and converted from cp1252, and the record named is recno_.
void Table::reportGarbage(int index, std::string_view raw, const char* what)
{
    if (garbageReported_[index]) return;
    garbageReported_[index] = true;
    error("FIELDGET", displayName() + ": the field " + fields_[index].name + " of record " + std::to_string(recno_) +
                          " holds \"" + cp1252ToUtf8(Trim(raw)) + "\", which is not " + what + "; it is read as empty.");
}

// Gets the memo block number stored in field f of the record text. A field of only blanks or NUL
// bytes is no reference: block 0 and true. Otherwise the trimmed text must be at most ten decimal
// digits that fit 32 bits. For example, "        42" gives 42, "4294967296" passes the digit test
// but fails the range test, and "4 2" fails.
bool Table::memoBlock(const std::string& record, const Field& f, uint32_t& block)
{
    std::string_view field = std::string_view(record).substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.length));
    block = 0;
    if (field.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos) return true;
    std::string raw = Trim(field);
    // The digit and length tests run before stoull, so it never sees a sign, an inner blank or
    // more digits than an unsigned long long holds.
    if (raw.size() > 10 || raw.find_first_not_of("0123456789") != std::string::npos) return false;
    unsigned long long b = std::stoull(raw);
    if (b > 0xFFFFFFFFull) return false;
    block = static_cast<uint32_t>(b);
    return true;
}

// Reads the raw memo of field f through memo_. If the read succeeds with no message, it returns
// true silently. If the read succeeds but `why` is set, the partial text up to the file's end is
// kept and true is returned. If the reference or the read fails, `out` is cleared and false is
// returned. Only the first such problem per table is reported, through memoErrorReported_.
bool Table::readMemoRaw(const std::string& record, const Field& f, std::string& out)
{
    out.clear();
    uint32_t block = 0;
    std::string why;
    bool read = false;
    if (!memoBlock(record, f, block)) {
        why = "the memo reference of the field " + f.name + " is not a block number";
    } else {
        read = memo_.read(block, out, why);
        if (read && why.empty()) return true;
    }
    if (!memoErrorReported_) {
        memoErrorReported_ = true;
        error("FIELDGET", displayName() + ", record " + std::to_string(recno_) + ": " + why +
                              (read ? "; the memo is read up to the end of the file." : "; the memo is read as empty."));
    }
    if (!read) out.clear();
    return read;
}

// Checks the memo file against the records. With no memo it succeeds at once. It collects every
// nonzero reference from every record, checks the memo header, then the highest start block, then
// the end of each distinct memo. The first problem found is reported and returned.
bool Table::checkMemoFile()
{
    if (!hasMemo_) return true;
    const std::string memoName = baseName(memo_.path());
    auto damagedMemo = [&](const std::string& what) {
        return error("VERIFY", "The memo file " + memoName + " of the table " + displayName() +
                                   " is damaged: " + what + ".");
    };
    // Every record's references first, then the memo file's header and size: another holder
    // writes a memo's blocks before the record that refers to them.
    struct Reference {
        uint32_t block;
        long record;
        const Field* field;
    };
    std::vector<Reference> references;
    std::string record;
    // Opened shared, the count is caught up before the loop, so that records other holders
    // appended are checked too.
    if (shared_) {
        cacheCount_ = 0;
        catchUpCount();
    }
    for (long r = 1; r <= count(); ++r) {
        if (!readRaw(r, record)) return error("VERIFY", "The table " + displayName() + " cannot be read.", errno);
        for (const Field& f : fields_) {
            if (f.type != 'M') continue;
            uint32_t block = 0;
            if (!memoBlock(record, f, block)) {
                return damagedMemo("the memo reference of the field " + f.name + " of record " + std::to_string(r) +
                                   " is not a block number");
            }
            // Block 0 is an empty memo, not a reference, so it is not checked.
            if (block != 0) references.push_back({block, r, &f});
        }
    }
    // Only the reference with the highest start block is tested against the file's end, and it is
    // the one the message names.
    const auto last = std::max_element(references.begin(), references.end(),
                                       [](const Reference& a, const Reference& b) { return a.block < b.block; });
    std::string why;
    if (!memo_.checkHeader(why)) return damagedMemo(why);
    if (last != references.end() && !memo_.holds(last->block)) {
        return damagedMemo("the memo of the field " + last->field->name + " of record " + std::to_string(last->record) +
                           " starts at block " + std::to_string(last->block) + ", past the end of the file");
    }
    // Each memo must end inside the file too: one cut short would be read without its end.
    std::unordered_set<uint32_t> seen;
    for (const Reference& ref : references) {
        // Several records may refer to the same block; each block is checked once.
        if (!seen.insert(ref.block).second) continue;
        const auto end = memo_.endOf(ref.block);
        if (end == DbtFile::MemoEnd::Inside) continue;
        if (end == DbtFile::MemoEnd::Unreadable) return damagedMemo("it cannot be read");
        return damagedMemo("the memo of the field " + ref.field->name + " of record " + std::to_string(ref.record) +
                           (end == DbtFile::MemoEnd::TooLong
                                ? std::string(" is ") + DbtFile::kTooLong
                                : std::string(" runs into the end of the file without its end marker")));
    }
    return true;
}

// Decodes field `index` of the current record buffer buf_ into a Value by field type. A value that
// cannot be parsed reads as the type's empty value, and is reported only when eof_ is not set.
Value Table::get(int index)
{
    const Field& f = fields_[index];
    std::string_view raw = std::string_view(buf_).substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.length));
    switch (f.type) {
    case 'N':
    case 'F': {
        double v = 0;
        if (!parseNumber(raw, v)) {
            if (!eof_) reportGarbage(index, raw, "a number");
            return 0.0;
        }
        return v;
    }
    case 'L': {
        // An empty field counts as a blank, which reads as false.
        char c = raw.empty() ? ' ' : raw[0];
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return true;
        // Blank, '?' and NUL are unset logicals that read as false with no report. Any other
        // letter, such as 'X', is reported and also reads as false.
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n' || c == ' ' || c == '?' || c == '\0') return false;
        if (!eof_) reportGarbage(index, raw, "a logical value");
        return false;
    }
    case 'D': {
        // A field of only blanks, zeros or NULs, such as "00000000", is an empty date with no
        // report. Otherwise an empty result from SToD means the text was not a date.
        if (blankDate(raw)) return Date{};
        Date d = SToD(raw);
        if (d.isEmpty() && !eof_) reportGarbage(index, raw, "a date");
        return d;
    }
    case 'M': {
        // With no current record or no open memo file, a memo reads as an empty string and no
        // error is raised.
        if (eof_ || !memo_.isOpen()) return std::string();
        std::string text;
        readMemoRaw(buf_, f, text);
        return cp1252ToUtf8(text);
    }
    default: {
        // Character and other fields: trailing NUL padding is read as blanks, and the text is
        // converted from cp1252 to UTF-8.
        std::string scratch;
        return cp1252ToUtf8(withoutNulPadding(raw, scratch));
    }
    }
}

// Reports a failed write, then throws away the record's unsaved state. If the record is the last
// one appended and not yet written, it is removed and the cursor goes to end of file. Otherwise
// buf_ is read back from disk, or the cursor goes to end of file if that read fails.
void Table::abandonRecord(const char* operation, const std::string& text, int osCode)
{
    error(operation, text + " The record is left as it was.", osCode);
    // None of the record's unsaved changes may be saved later by a move or a close: the record
    // goes back to what is stored, and a new record that was never saved is dropped.
    dirty_ = false;
    forgetFresh();
    abandoned_ = true;
    // Example: with diskCount_ 10, recLen_ 50 and 100 bytes pending, record 12 is the last pending
    // one, since (12 - 10) * 50 == 100.
    if (recno_ > diskCount_ && static_cast<size_t>(recno_ - diskCount_) * recLen_ == pending_.size()) {
        pending_.resize(pending_.size() - static_cast<size_t>(recLen_));
        markOrders(-1);
        toEof();
        return;
    }
    clearChanges();
    if (!(shared_ ? readFresh(recno_, buf_) : readRaw(recno_, buf_))) toEof();
}

void Table::forgetFresh()
{
    // One FreshMemo per field. Cleared entries make the next memo put append new blocks instead of
    // rewriting blocks from the discarded change.
    fresh_.assign(fields_.size(), FreshMemo{});
}

// Turns a value into the field's stored text and changes only buf_; the record reaches the file
// later. Checks run in this order: abandoned record, read-only table, no current record, then
// type. Any failure returns an empty Value, and success returns the value given.
Value Table::put(int index, const Value& value)
{
    const Field& f = fields_[index];
    const char* op = "FIELDPUT";
    if (abandoned_) {
        // The record was left as it was after a failed write; the rest of that change is not
        // made either, and the user has been told once.
        owner_.hasError_ = true;
        owner_.lastError_ = ErrorInfo{"Table error", "The record of " + displayName() +
                                          " was left as it was after a failed write.", op, path_, 0};
        return {};
    }
    if (readOnly_) {
        error(op, "The table " + displayName() + " is open read-only; the field " + f.name + " cannot be changed.");
        return {};
    }
    if (eof_) {
        error(op, "There is no current record in " + displayName() + " to store the field " + f.name + " in.");
        return {};
    }
    auto mismatch = [&]() -> Value {
        error(op, "The field " + f.name + " of " + displayName() + " cannot hold a value of this kind.");
        return {};
    };
    std::string stored;
    switch (f.type) {
    case 'C':
    case 'M': {
        if (!isNil(value) && !isString(value)) return mismatch();
        std::string raw, bad;
        // The text must convert to cp1252. Memo text containing the byte 0x1A is refused as well.
        if (!utf8ToCp1252(asString(value), raw, &bad) || (f.type == 'M' && raw.find('\x1A') != std::string::npos)) {
            error(op, "The text for the field " + f.name + " of " + displayName() + " holds the character \"" +
                          (bad.empty() ? std::string("\\x1A") : bad) + "\", which the table cannot store.");
            return {};
        }
        if (f.type == 'C') {
            // Character text is padded with blanks to the field length, and resize cuts longer
            // text. For a 5-character field, "ab" becomes "ab   " and "abcdefg" becomes "abcde".
            raw.resize(static_cast<size_t>(f.length), ' ');
            stored = raw;
            break;
        }
        if (raw.empty()) {
            // An empty memo is stored as blanks, which memoBlock reads as no reference.
            stored.assign(static_cast<size_t>(f.length), ' ');
            break;
        }
        // The saved record keeps pointing at its old memo until the record itself is saved:
        // a changed memo goes to new blocks, or over blocks that only this unsaved change uses.
        uint32_t current = 0;
        if (!memoBlock(buf_, f, current)) current = 0;
        FreshMemo& fresh = fresh_[static_cast<size_t>(index)];
        uint32_t block = 0;
        std::string why;
        // The block is rewritten in place only while buf_ still points at the block this unsaved
        // change wrote. A rewrite that fails without setting `why` falls through to append. One
        // that fails with `why` set abandons the record.
        if (fresh.block != 0 && fresh.block == current && memo_.rewrite(fresh.block, fresh.capacity, raw, why)) {
            block = fresh.block;
        } else if (!why.empty() || !memo_.append(raw, block, why)) {
            int err = errno;
            abandonRecord(op, "The memo " + f.name + " of " + displayName() + " cannot be written: " + why + ".", err);
            return {};
        } else {
            // The block and its capacity are kept so that a later put of the same field can
            // rewrite these blocks.
            fresh = {block, DbtFile::capacityFor(raw.size())};
        }
        memoUnsynced_ = true;
        // The block number is right-aligned in the field, so block 42 in a 10-character field
        // gives "        42". A number that does not come out at the field's length is refused.
        stored = PadL(std::to_string(block), f.length);
        if (static_cast<int>(stored.size()) != f.length) return mismatch();
        break;
    }
    case 'N':
    case 'F': {
        if (isNil(value)) {
            stored.assign(static_cast<size_t>(f.length), ' ');
            break;
        }
        if (!isNumber(value)) return mismatch();
        stored = Str(asNumber(value), f.length, f.decimals);
        // Str marks a number too wide for the field with '*'. The message formats it again at
        // width 30 to show the whole value.
        if (stored.find('*') != std::string::npos) {
            error(op, "The number " + Trim(Str(asNumber(value), 30, f.decimals)) + " does not fit the field " + f.name +
                          " of " + displayName() + " (" + std::to_string(f.length) + " characters).");
            return {};
        }
        break;
    }
    case 'L':
        if (isNil(value)) {
            stored = " ";
        } else if (isLogical(value)) {
            stored = asLogical(value) ? "T" : "F";
        } else {
            return mismatch();
        }
        break;
    case 'D':
        if (isNil(value)) {
            stored = "        ";
        } else if (isDate(value)) {
            stored = DToS(asDate(value));
        } else {
            return mismatch();
        }
        break;
    default:
        return mismatch();
    }
    // Only a real change marks the record dirty and makes the orders on this field stale.
    if (buf_.compare(static_cast<size_t>(f.offset), static_cast<size_t>(f.length), stored) != 0) {
        buf_.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.length), stored);
        dirty_ = true;
        modified_ = true;
        noteChange(index);
        markOrders(index);
    } else if (shared_) {
        // Opened shared, the value set is saved even when it is the one read: another holder
        // may have saved another since, and the value saved last is kept.
        dirty_ = true;
        modified_ = true;
        noteChange(index);
    }
    return value;
}

// Marks every order keyed on fieldIndex as stale and changed; -1 marks all of them, as an added or
// removed record does. slotValid_ is cleared on every call.
void Table::markOrders(int fieldIndex)
{
    for (Order& o : orders_) {
        if (fieldIndex < 0 || std::find(o.fields.begin(), o.fields.end(), fieldIndex) != o.fields.end()) {
            o.stale = true;
            o.changed = true;
        }
    }
    slotValid_ = false;
}

// Saves the current record first, and writes out pending_ once it holds kPendingLimit (256 KiB) of
// records. The new blank record, whose deletion byte is a blank, exists only in pending_. recno_
// becomes count(), which includes pending records. abandoned_ is cleared first, so the new record
// can be edited after an earlier failed write.
bool Table::append()
{
    if (readOnly_) return error("APPEND", "The table " + displayName() + " is open read-only; no record can be added.");
    abandoned_ = false;
    if (!flushCurrent()) return false;
    if (pending_.size() >= kPendingLimit && !flushPending()) return false;
    if (count() >= 0x7FFFFFFFL / 2) return error("APPEND", "The table " + displayName() + " is full.");
    std::string blank(static_cast<size_t>(recLen_), ' ');
    pending_ += blank;
    modified_ = true;
    buf_ = blank;
    recno_ = count();
    eof_ = bof_ = false;
    clearChanges();
    markOrders(-1);
    return true;
}

// Byte 0 of the record is the deletion mark, '*' or ' '. Without a current record it returns false
// with no message. flagChanged_ is set only for shared tables.
bool Table::setDeleted(bool deleted)
{
    if (readOnly_) return error(deleted ? "DELETE" : "RECALL", "The table " + displayName() + " is open read-only.");
    if (eof_) return false;
    char flag = deleted ? '*' : ' ';
    // Opened shared, the mark is saved even when it is the one read (see put()).
    if (buf_[0] != flag || shared_) {
        buf_[0] = flag;
        dirty_ = true;
        modified_ = true;
        flagChanged_ = shared_;
    }
    return true;
}

// Writes every changed order and carries on past a failure, so the others are still written. It
// returns false if any order failed. A read-only table writes nothing and returns true.
bool Table::writeOrders(bool saved)
{
    bool ok = true;
    if (readOnly_) return ok;
    for (Order& o : orders_) {
        if (o.changed && !writeOrder(o, saved)) ok = false;
    }
    return ok;
}

bool Table::writeOrder(Order& o, bool saved)
{
    // Opened shared, the index file is written under the change lock from the table as it is on
    // disk then, with the key of the file as it is then (another holder may have rebuilt it
    // on another key), so that no holder's order in memory goes over what another committed.
    ChangeLock lock(fd_, shared_);
    // Without the change lock the index is not written, and the reason is reported.
    if (!lock.held()) return notLocked("index", lock.error(), "the index " + baseName(o.path) + " is not written yet");
    if (shared_) {
        adoptCountOnDisk();
        if (!o.file.isAt(o.path)) {
            int fd = ::open(o.path.c_str(), O_RDONLY | O_CLOEXEC);
            // An index file that now defines another table's order is left to its holder from then
            // on.
            if (fd >= 0 && readIndexDefinition(o, fd) == IndexFile::NotOurs) o.notOurs = true;
            if (fd >= 0) ::close(fd);
        }
        if (o.notOurs) {
            o.changed = false;
            return true;
        }
        o.stale = true;
    }
    // When shared, `stale` is always set above, so the order is rebuilt from the table as it is on
    // disk.
    if (o.stale && !rebuild(o)) return false;
    std::string why;
    if (!ntx::writeIndex(o.path, indexInfo(o), o.entries, &why)) {
        // The index code says which file and why.
        if (saved && !why.empty()) {
            // The index code's sentence is lowercased at its first letter so that it reads on
            // after "but".
            why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
            why = "The changes to " + displayName() + " were saved, but " + why +
                  " The index will be rebuilt when the table is next opened with it.";
        }
        return error("index", why);
    }
    o.changed = false;
    if (shared_) holdIndexFile(o);
    return true;
}

}  // namespace platform::detail
