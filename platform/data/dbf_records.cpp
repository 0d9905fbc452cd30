// The table engine: reading and writing records, the record count in the header, appends.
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

// Records past diskCount_ are appended records that are not yet written; they live in pending_ in
// order, with record diskCount_ + 1 at offset 0. Records on disk come from cache_, a window of
// consecutive records that is refilled starting at recno on a miss.
bool Table::readRaw(long recno, std::string& out)
{
    out.resize(static_cast<size_t>(recLen_));
    if (recno > diskCount_) {
        // For example, with diskCount_ 10 and recLen_ 100, record 12 is at offset (12 - 10 - 1) *
        // 100 = 100, the second pending record.
        size_t at = static_cast<size_t>(recno - diskCount_ - 1) * recLen_;
        // A number past the last pending record fails, and out is then sized but not filled.
        if (at + recLen_ > pending_.size()) return false;
        std::memcpy(out.data(), pending_.data() + at, static_cast<size_t>(recLen_));
        return true;
    }
    if (recno < cacheFirst_ || recno >= cacheFirst_ + cacheCount_) {
        // The window holds at least one record, even one longer than kCacheBytes, and never runs
        // past diskCount_. For example, if kCacheBytes fits 40 records, record 95 of 100 loads
        // records 95 to 100, so n = 6.
        long n = std::max<long>(1, static_cast<long>(kCacheBytes / recLen_));
        n = std::min(n, diskCount_ - recno + 1);
        cache_.resize(static_cast<size_t>(n * recLen_));
        // Record 1 starts right after the header, so record n is at header_.size() + (n - 1) *
        // recLen_.
        off_t at = static_cast<off_t>(header_.size()) + static_cast<off_t>(recno - 1) * recLen_;
        if (!readAt(fd_, cache_.data(), cache_.size(), at)) {
            // A failed read empties the window, so the next call reads again instead of using
            // half-filled bytes.
            cacheCount_ = 0;
            return false;
        }
        cacheFirst_ = recno;
        cacheCount_ = n;
    }
    std::memcpy(out.data(), cache_.data() + (recno - cacheFirst_) * recLen_, static_cast<size_t>(recLen_));
    return true;
}

// Records on disk are read straight from the file, so a shared holder sees what other holders
// wrote. The result does not refill cache_. Pending records exist only in memory, so they go
// through readRaw.
bool Table::readFresh(long recno, std::string& out)
{
    if (recno > diskCount_) return readRaw(recno, out);
    out.resize(static_cast<size_t>(recLen_));
    off_t at = static_cast<off_t>(header_.size()) + static_cast<off_t>(recno - 1) * recLen_;
    return readAt(fd_, out.data(), out.size(), at);
}

bool Table::writeRaw(long recno, const std::string& record)
{
    // Set before the write, so the next commit stamps the count and syncs the file.
    modified_ = true;
    // Pending records are changed in place in memory; flushPending writes them later.
    if (recno > diskCount_) {
        size_t at = static_cast<size_t>(recno - diskCount_ - 1) * recLen_;
        if (at + recLen_ > pending_.size()) return false;
        std::memcpy(pending_.data() + at, record.data(), static_cast<size_t>(recLen_));
        return true;
    }
    off_t at = static_cast<off_t>(header_.size()) + static_cast<off_t>(recno - 1) * recLen_;
    if (!writeAt(fd_, record, at)) {
        return error("write", "The record " + std::to_string(recno) + " of " + displayName() + " cannot be written.", errno);
    }
    // The cached copy is updated too, so a later readRaw does not return the old bytes.
    if (recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_) {
        std::memcpy(cache_.data() + (recno - cacheFirst_) * recLen_, record.data(), static_cast<size_t>(recLen_));
    }
    return true;
}

// A shared holder saving a record already on disk merges its changes into the record as it is now.
// Pending records and exclusive opens write buf_ whole. If the lock is refused, dirty_ stays set
// and the buffer is kept.
bool Table::flushCurrent()
{
    if (!dirty_) return true;
    if (recno_ <= diskCount_) syncMemo();  // the memo text is on disk before the record that points at it
    const bool merged = shared_ && recno_ <= diskCount_;
    ChangeLock lock(fd_, merged);
    // Not locked, the change stays as it is, unsaved, for the next move or COMMIT to save.
    if (!lock.held()) {
        return notLocked("write", lock.error(), "the change of record " + std::to_string(recno_) + " is not saved yet");
    }
    // dirty_ is cleared before the write, so a failed write is reported once and is not tried
    // again by the next flush. The fresh-memo and changed-field tracking is reset afterwards
    // whatever the result.
    dirty_ = false;
    bool ok = merged ? writeMerged() : writeRaw(recno_, buf_);
    forgetFresh();
    clearChanges();
    return ok;
}

bool Table::notLocked(const char* operation, int osCode, const std::string& unwritten)
{
    return error(operation, "The table " + displayName() + " cannot be locked for a change (" + std::strerror(osCode) +
                                "): " + unwritten + ".", osCode);
}

// The flag byte and the fields this holder changed are copied over a fresh read of the record, so
// another holder's changes to the other fields stay. before keeps the disk bytes for comparing
// keys.
bool Table::writeMerged()
{
    std::string onDisk;
    if (!readFresh(recno_, onDisk)) {
        // dirty_ is already false in flushCurrent, so clearing the tracking here drops the unsaved
        // change.
        clearChanges();
        return error("write", "The record " + std::to_string(recno_) + " of " + displayName() + " cannot be read.", errno);
    }
    const std::string before = onDisk;
    if (flagChanged_) onDisk[0] = buf_[0];
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (!changed_[i]) continue;
        const auto at = static_cast<size_t>(fields_[i].offset), length = static_cast<size_t>(fields_[i].length);
        onDisk.replace(at, length, buf_, at, length);
    }
    clearChanges();
    // A key this write changes on disk goes into the index files, also where the value set is
    // the one this holder read (another holder changed it meanwhile).
    for (Order& o : orders_) {
        // Every order whose key this merge changes on disk is marked for a rebuild and a rewrite.
        // Orders already marked changed are skipped.
        if (!o.changed && keyOf(o, before) != keyOf(o, onDisk)) o.stale = o.changed = true;
    }
    // The merged record differs from buf_ only when another holder changed fields this one did
    // not. buf_ then takes the merged bytes, and the order slot is marked invalid because the
    // record's place in an order may move.
    if (onDisk != buf_) {
        // Another holder's change to the other fields: the keys it touched are looked at again.
        for (Order& o : orders_) {
            if (keyOf(o, onDisk) != keyOf(o, buf_)) o.stale = true;
        }
        slotValid_ = false;
        buf_ = onDisk;
    }
    return writeRaw(recno_, buf_);
}

void Table::noteChange(int fieldIndex)
{
    // Only shared opens track changed fields; an exclusive flush writes buf_ whole. changed_ is
    // sized to the fields by clearChanges, which open calls.
    if (shared_) changed_[static_cast<size_t>(fieldIndex)] = 1;
}

void Table::noteAllChanged()
{
    if (!shared_) return;
    changed_.assign(fields_.size(), 1);
    flagChanged_ = true;
}

void Table::clearChanges()
{
    if (!shared_) return;
    changed_.assign(fields_.size(), 0);
    flagChanged_ = false;
}

// The memo file is synced only when blocks were written since the last sync.
void Table::syncMemo()
{
    if (!memoUnsynced_) return;
    memo_.sync();
    memoUnsynced_ = false;
}

// first is a 0-based index, so index i is record i + 1. For example, with diskCount_ 10 and holds
// 13, if record 12's flag byte is 0x1A the scan stops at first 10 and i 1, and the result is 11. A
// failed read counts the records up to the start of that block.
long Table::recordsUpToEndMark(long long holds)
{
    // The flag byte of each record past the count, read a block at a time.
    const long long perBlock = std::max<long long>(1, static_cast<long long>(kCacheBytes) / recLen_);
    std::string block;
    for (long long first = diskCount_; first < holds; first += perBlock) {
        long long n = std::min(perBlock, holds - first);
        block.resize(static_cast<size_t>(n * recLen_));
        off_t at = static_cast<off_t>(header_.size()) + static_cast<off_t>(first) * recLen_;
        if (!readAt(fd_, block.data(), block.size(), at)) return static_cast<long>(first);
        for (long long i = 0; i < n; ++i) {
            if (block[static_cast<size_t>(i * recLen_)] == '\x1A') return static_cast<long>(first + i);
        }
    }
    return static_cast<long>(holds);
}

long Table::countOnDisk()
{
    // Only the first 8 bytes are read; the count is the little-endian 32-bit value at byte 4.
    std::string head(8, '\0');
    struct stat st;
    // If the read or fstat fails, the known count is kept.
    if (!readAt(fd_, head.data(), head.size(), 0) || ::fstat(fd_, &st) != 0) return diskCount_;
    long long holds = (static_cast<long long>(st.st_size) - static_cast<long long>(header_.size())) / recLen_;
    // The count is clamped to the whole records the file size allows. For example, a header count
    // of 50 in a file holding 48 full records gives 48.
    return static_cast<long>(std::max<long long>(0, std::min<long long>(le32(head, 4), holds)));
}

void Table::adoptRecordsOnDisk()
{
    struct stat st;
    if (::fstat(fd_, &st) != 0) return;
    long long holds = (static_cast<long long>(st.st_size) - static_cast<long long>(header_.size())) / recLen_;
    diskCount_ = countOnDisk();
    // A file that holds more records than the header counts is scanned for the end-of-file mark,
    // as open does; the scan is capped.
    if (diskCount_ < holds) diskCount_ = recordsUpToEndMark(std::min<long long>(holds, 0x7FFFFFFFL / 2));
}

long Table::recCount()
{
    // In shared opens, records other holders appended are taken in first. The result includes this
    // holder's pending records.
    catchUpCount();
    return count();
}

void Table::catchUpCount()
{
    // Skipped while records are pending: their numbers start at diskCount_ + 1, and raising
    // diskCount_ would shift readRaw onto other bytes. The count here only ever grows.
    if (!shared_ || !pending_.empty()) return;
    long now = countOnDisk();
    if (now <= diskCount_) return;
    diskCount_ = now;
    for (Order& o : orders_) o.stale = true;
    slotValid_ = false;
    // The orders miss the new records, so they are marked stale. A cursor at end of file moves to
    // one past the new count.
    if (eof_) recno_ = count() + 1;
}

void Table::catchUp()
{
    if (!shared_) return;
    // The cached window is dropped, since records in it may have been rewritten elsewhere.
    cacheCount_ = 0;  // others may have changed records too
    catchUpCount();
    refreshOrders();
}

// Called under the change lock. A current record that is pending is renumbered by the records
// found, so it keeps pointing at the same pending bytes. For example, with diskCount_ 10, recno_
// 11 and 13 records now, recno_ becomes 14, which is still offset 0.
void Table::adoptCountOnDisk()
{
    if (!shared_) return;
    long now = countOnDisk();
    if (now > diskCount_) {
        if (recno_ > diskCount_) recno_ += now - diskCount_;
        diskCount_ = now;
        cacheCount_ = 0;
        markOrders(-1);
    }
}

bool Table::flushPending()
{
    if (pending_.empty()) return true;
    // Our new records go after whatever the other holders appended meanwhile.
    ChangeLock lock(fd_, shared_);
    if (!lock.held()) {
        return notLocked("APPEND", lock.error(),
                         std::to_string(pending_.size() / recLen_) + " new record(s) are not written yet");
    }
    // The count is taken under the lock, so the write starts after what other holders appended.
    adoptCountOnDisk();
    syncMemo();
    // The records (with the end-of-file mark) go first, the count in the header after them.
    std::string data = pending_ + '\x1A';
    off_t at = static_cast<off_t>(header_.size()) + static_cast<off_t>(diskCount_) * recLen_;
    if (!writeAt(fd_, data, at)) {
        int err = errno;
        long lost = static_cast<long>(pending_.size() / recLen_);
        // On failure the pending records are dropped; a cursor on one of them moves to end of
        // file.
        pending_.clear();
        if (recno_ > diskCount_) toEof();
        return error("APPEND", std::to_string(lost) + " new record(s) could not be written to " + displayName() + ": " +
                                   std::strerror(err) + ".", err);
    }
    diskCount_ += static_cast<long>(pending_.size() / recLen_);
    pending_.clear();
    modified_ = true;
    // The count is written last, after diskCount_ includes the new records.
    return writeHeaderCount();
}

bool Table::stampCount()
{
    // Another holder may have appended since our last look: the count written never hides them.
    ChangeLock lock(fd_, shared_);
    if (!lock.held()) return notLocked("COMMIT", lock.error(), "its record count is not written yet");
    adoptCountOnDisk();
    return writeHeaderCount();
}

bool Table::writeHeaderCount()
{
    // stampHeader updates header_ in memory. Only bytes 1 to 7 are written, so the version byte
    // and the descriptors are not touched.
    stampHeader(header_, static_cast<uint32_t>(diskCount_));
    if (!writeAt(fd_, header_.data() + 1, 7, 1)) {
        return error("write", "The header of " + displayName() + " cannot be written.", errno);
    }
    return true;
}

}  // namespace platform::detail
