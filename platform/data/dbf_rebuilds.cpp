// The table engine: whole-table rebuilds (PACK, ZAP, copies to and appends from another table).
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

// Writes the header at offset 0 and lets `body` write from `at`, advancing it. It then writes the
// closing byte after the last record and syncs. On success the caller owns newFd and tmpPath. On
// failure the scratch file is closed and removed, newFd is set to -1, and errno is put back so the
// caller reports the first failure.
bool Table::buildReplacement(const std::string& header, const std::function<bool(int, off_t&)>& body, int& newFd,
                             std::string& tmpPath)
{
    tmpPath = scratchNameBeside(path_);
    newFd = fileops::createNew(tmpPath);
    if (newFd < 0) return false;
    off_t at = static_cast<off_t>(header.size());
    bool ok = writeAt(newFd, header, 0) && body(newFd, at) && writeAt(newFd, "\x1A", 1, at) && fileops::syncFile(newFd);
    if (!ok) {
        int err = errno;
        ::close(newFd);
        ::unlink(tmpPath.c_str());
        newFd = -1;
        errno = err;
    }
    return ok;
}

// Rewrites the table into a scratch file beside it, keeping only records not flagged '*', then
// renames it over the table. Unsaved changes are written first, so reading from disk sees them.
bool Table::pack()
{
    const char* op = "PACK";
    if (readOnly_) return error(op, "The table " + displayName() + " is open read-only and cannot be packed.");
    if (!flushCurrent() || !flushPending()) return false;
    if (shared_) {
        // The table to ourselves, or a refusal that leaves our share held.
        if (!lockHolders(fd_, Holders::Sole)) {
            return error(op, "The table " + displayName() + " is in use elsewhere; packing needs it for exclusive use.");
        }
        // Until now other holders could append and change records: the table is taken as it
        // is on disk, never as this holder read it before.
        cacheCount_ = 0;
        adoptRecordsOnDisk();
    }
    long kept = 0;
    std::string header = header_;
    auto body = [&](int fd, off_t& at) {
        std::string rec, chunk;
        // Records are gathered into chunks and written once a chunk reaches kCacheBytes, which
        // bounds memory on large tables.
        for (long r = 1; r <= diskCount_; ++r) {
            if (!readRaw(r, rec)) return false;
            if (rec[0] == '*') continue;
            rec[0] = ' ';  // any other flag byte is a live record
            chunk += rec;
            ++kept;
            if (chunk.size() >= kCacheBytes) {
                if (!writeAt(fd, chunk, at)) return false;
                at += static_cast<off_t>(chunk.size());
                chunk.clear();
            }
        }
        if (!writeAt(fd, chunk, at)) return false;
        at += static_cast<off_t>(chunk.size());
        // The header, carrying the kept count, is written last, at offset 0, once the records are
        // in place.
        std::string h = header;
        stampHeader(h, static_cast<uint32_t>(kept));
        return writeAt(fd, h, 0);
    };
    int newFd = -1;
    std::string tmp;
    bool built = buildReplacement(header, body, newFd, tmp);
    // The new file is held as the old one is before it takes the name.
    if (!built || !lockAsHolder(newFd, shared_) || !fileops::renameOver(tmp, path_)) {
        int err = errno;
        // A failure leaves the old file in place; the scratch file is removed and, opened shared,
        // the share is taken back.
        if (newFd >= 0) {
            ::close(newFd);
            ::unlink(tmp.c_str());
        }
        if (shared_) lockHolders(fd_, Holders::Shared);
        return error(op, "The table " + displayName() + " could not be packed (" + std::strerror(err) +
                             "); it is unchanged.", err);
    }
    // The new descriptor already holds the locks a holder of this kind takes. Closing the old one,
    // with its sole-use locks, therefore gives the table back to the others.
    fileops::syncFolderOf(path_);
    ::close(fd_);
    fd_ = newFd;
    readAt(fd_, header_.data(), header_.size(), 0);
    diskCount_ = kept;
    cacheCount_ = 0;
    modified_ = false;
    // Record numbers have moved up as deleted records went, so the orders are marked before the
    // cursor goes to the top.
    markOrders(-1);
    return goTop();
}

// Builds an empty table, stamped with 0 records, and an empty memo file when there is one. Both
// then replace the old files as one change.
bool Table::zap()
{
    const char* op = "ZAP";
    if (readOnly_) return error(op, "The table " + displayName() + " is open read-only and cannot be emptied.");
    if (shared_ && !lockHolders(fd_, Holders::Sole)) {
        return error(op, "The table " + displayName() + " is in use elsewhere; emptying it needs exclusive use.");
    }
    // The holder's unsaved change and new records stay until the table is emptied: a ZAP that
    // fails leaves them to be saved.
    std::string header = header_;
    stampHeader(header, 0);
    int newFd = -1, memoFd = -1;
    std::string tmp, memoTmp;
    // The body writes nothing, so the file holds the header and the closing byte alone.
    bool ok = buildReplacement(header, [](int, off_t&) { return true; }, newFd, tmp);
    if (ok && hasMemo_) {
        memoTmp = scratchNameBeside(memo_.path());
        memoFd = fileops::createNew(memoTmp);
        ok = memoFd >= 0 && DbtFile::writeEmpty(memoFd) && fileops::syncFile(memoFd);
    }
    ok = ok && lockAsHolder(newFd, shared_);
    // The empty table and its empty memo file take the old ones' places as one change.
    ReplaceResult replaced;
    if (ok) {
        std::vector<FileMove> moves;
        if (hasMemo_) moves.push_back({memoTmp, memo_.path()});
        moves.push_back({tmp, path_});
        replaced = replaceTogether(moves, /*lockTargets=*/false);  // we hold the table ourselves
        // A replacement left half done is tried once more. It counts as done when the scratch
        // table has gone, meaning it took the table's name.
        if (!replaced.ok && !replaced.unchanged) {
            finishReplacements(folderOf(path_));  // try the rest once more
            replaced.ok = !fileExists(tmp);
            if (!replaced.ok) {
                // Half done and stuck: the journal completes it when the table is next opened,
                // which empties it all the same.
                dirty_ = false;
                pending_.clear();
                ::close(newFd);
                ::close(memoFd);
                if (shared_) lockHolders(fd_, Holders::Shared);
                return error(op, "The table " + displayName() +
                                     " could not be emptied completely; that is completed when it is next opened.",
                             replaced.osCode);
            }
        }
        ok = replaced.ok;
    }
    // The replacement's own error code is reported when there is one, else errno. Every scratch
    // file is removed, and the share is taken back.
    if (!ok) {
        int err = replaced.osCode ? replaced.osCode : errno;
        if (newFd >= 0) ::close(newFd);
        if (memoFd >= 0) ::close(memoFd);
        if (!tmp.empty()) ::unlink(tmp.c_str());
        if (!memoTmp.empty()) ::unlink(memoTmp.c_str());
        if (shared_) lockHolders(fd_, Holders::Shared);
        return error(op, "The table " + displayName() + " could not be emptied (" + std::strerror(err) + "); it is unchanged.", err);
    }
    // Only now, with the table emptied, are the unsaved change and the pending new records
    // dropped.
    dirty_ = false;
    pending_.clear();
    ::close(fd_);
    fd_ = newFd;
    header_ = header;
    diskCount_ = 0;
    cacheCount_ = 0;
    modified_ = false;
    // A memo file that cannot be reopened is reported, but the table stays emptied and ZAP still
    // returns true.
    if (hasMemo_) {
        std::string why;
        if (!memo_.adopt(memoFd, memo_.path(), why)) {  // a failed adopt closes the descriptor
            error(op, "The memo file of " + displayName() + " could not be reopened: " + why + ".");
        }
    }
    markOrders(-1);
    toEof();
    bof_ = true;
    return true;
}

// Copies the visible records, moving with goTop() and skip(), to a scratch table beside the
// target, with memo text appended to a new memo file. The two then replace the target's files as
// one change. The cursor returns to where it was.
bool Table::copyTo(const std::string& target)
{
    const char* op = "COPY TO";
    if (!flushCurrent() || !flushPending()) return false;
    if (target == path_ || sameFile(target, path_)) {
        return error(op, "The table " + displayName() + " cannot be copied onto itself.");
    }
    // Refuse to replace a table that someone holds open.
    int holder = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    // A target that can be locked exclusively is free at this moment; the lock goes at once with
    // the close.
    if (holder >= 0) {
        bool free = lockFile(holder, true);
        ::close(holder);
        if (!free) return error(op, "The table " + baseName(target) + " is in use and cannot be replaced.");
    }
    std::string memoTarget = memoNameFor(target);
    std::string tmp = scratchNameBeside(target), memoTmp;
    int fd = fileops::createNew(tmp);
    if (fd < 0) {
        return error(op, "The table " + baseName(target) + " cannot be created: " + std::strerror(errno) + ".", errno);
    }
    DbtFile memoOut;
    bool ok = true;
    std::string why;
    if (hasMemo_) {
        memoTmp = scratchNameBeside(memoTarget);
        int mfd = fileops::createNew(memoTmp);
        ok = mfd >= 0 && DbtFile::writeEmpty(mfd) && memoOut.adopt(mfd, memoTmp, why);
        // The descriptor is closed here only when adopt() did not take it over.
        if (!ok && mfd >= 0 && !memoOut.isOpen()) ::close(mfd);
    }
    long savedRec = recno_;
    bool savedEof = eof_;
    long written = 0;
    off_t at = static_cast<off_t>(header_.size());
    std::string chunk;
    if (ok) ok = goTop();
    while (ok && !eof_) {
        std::string rec = buf_;
        // Flagged records are met only while SetDeleted() is off; they are copied still flagged
        // '*'.
        if (rec[0] != '*') rec[0] = ' ';  // any other flag byte is a live record
        for (const Field& f : fields_) {
            if (f.type != 'M') continue;
            std::string text;
            // Memo text is read through the source's block numbers and given new blocks in the
            // copy. The number is stored right-aligned: block 42 in a 10-wide field reads "
            // 42". An empty memo stays blanks.
            readMemoRaw(buf_, f, text);
            std::string stored(static_cast<size_t>(f.length), ' ');
            if (!text.empty()) {
                uint32_t block = 0;
                if (!memoOut.append(text, block, why)) {
                    ok = false;
                    break;
                }
                stored = PadL(std::to_string(block), f.length);
            }
            rec.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.length), stored);
        }
        if (!ok) break;
        chunk += rec;
        ++written;
        if (chunk.size() >= kCacheBytes) {
            ok = writeAt(fd, chunk, at);
            at += static_cast<off_t>(chunk.size());
            chunk.clear();
        }
        if (ok) ok = skip(1);
    }
    if (ok) {
        std::string h = header_;
        stampHeader(h, static_cast<uint32_t>(written));
        // The closing byte follows the last chunk; the header with the written count goes at
        // offset 0.
        chunk += '\x1A';
        ok = writeAt(fd, chunk, at) && writeAt(fd, h, 0) && fileops::syncFile(fd) && memoOut.sync();
    }
    // errno is saved before close() and the moves back can change it.
    int err = errno;
    ::close(fd);
    memoOut.close();
    // Back where we were.
    if (savedEof) {
        toEof();
    } else {
        // goTo() reloads the saved record even if it is now hidden.
        goTo(savedRec);
    }
    if (ok) {
        // The new table and memo file take the old ones' places as one change; the target
        // is never missing, and never a table of one copy beside the memo file of another.
        std::vector<FileMove> moves;
        if (hasMemo_) moves.push_back({memoTmp, memoTarget});
        moves.push_back({tmp, target});
        ReplaceResult replaced = replaceTogether(moves);
        if (!replaced.ok && !replaced.unchanged) {
            finishReplacements(folderOf(target));
            if (!fileExists(tmp)) return true;
            return error(op, "The table " + baseName(target) +
                                 " could not be replaced completely; that is completed when it is next opened.",
                         replaced.osCode);
        }
        // Another holder had the target open, so the scratch files are removed and nothing is
        // replaced.
        if (!replaced.busy.empty()) {
            ::unlink(tmp.c_str());
            if (!memoTmp.empty()) ::unlink(memoTmp.c_str());
            return error(op, "The table " + baseName(replaced.busy) + " is in use and cannot be replaced.", EWOULDBLOCK);
        }
        if (replaced.refused) {
            ::unlink(tmp.c_str());
            if (!memoTmp.empty()) ::unlink(memoTmp.c_str());
            return error(op, replaced.refused.text, replaced.refused.osCode);
        }
        ok = replaced.ok;
        err = replaced.osCode;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        if (!memoTmp.empty()) ::unlink(memoTmp.c_str());
        // A memo write's message takes precedence over the system's.
        return error(op, "The table " + baseName(target) + " could not be written: " +
                             (why.empty() ? std::string(std::strerror(err)) : why) + ".", err);
    }
    return true;
}

// Appends one record per visible source record. Fields match by name and type; a field with no
// match stays empty.
bool Table::appendFrom(Table& source)
{
    if (readOnly_) return error("APPEND FROM", "The table " + displayName() + " is open read-only.");
    struct Map {
        int to, from;
        bool raw;
    };
    std::vector<Map> map;
    for (size_t i = 0; i < fields_.size(); ++i) {
        auto it = source.byName_.find(fields_[i].name);
        if (it == source.byName_.end()) continue;
        const Field& s = source.fields_[it->second];
        const Field& d = fields_[i];
        if (s.type != d.type) continue;  // fields of another type stay empty
        // Character fields copy as bytes, cut or padded to the new length: "ABCDEFGHIJ" into C(6)
        // becomes "ABCDEF". Other non-memo types copy as bytes only with equal length and
        // decimals. Anything else, such as N(8,2) into N(10,3), goes through get() and put().
        bool raw = d.type == 'C' || (s.length == d.length && s.decimals == d.decimals && d.type != 'M');
        map.push_back({static_cast<int>(i), it->second, raw});
    }
    bool ok = source.goTop();
    std::string why;
    while (ok && !source.eof_) {
        if (!append()) return false;
        for (const Map& m : map) {
            const Field& s = source.fields_[m.from];
            const Field& d = fields_[m.to];
            if (m.raw) {
                std::string v = source.buf_.substr(static_cast<size_t>(s.offset), static_cast<size_t>(s.length));
                v.resize(static_cast<size_t>(d.length), ' ');
                buf_.replace(static_cast<size_t>(d.offset), static_cast<size_t>(d.length), v);
            } else if (d.type == 'M') {
                std::string text;
                source.readMemoRaw(source.buf_, s, text);
                // Memo text is written into this table's memo file, and its new block number is
                // stored right-aligned.
                if (!text.empty()) {
                    uint32_t block = 0;
                    if (!memo_.append(text, block, why)) {
                        return error("APPEND FROM", "The memo file of " + displayName() + " cannot be written: " + why + ".");
                    }
                    buf_.replace(static_cast<size_t>(d.offset), static_cast<size_t>(d.length), PadL(std::to_string(block), d.length));
                }
            } else {
                Value v = source.get(m.from);
                put(m.to, v);
            }
        }
        buf_[0] = source.buf_[0] == '*' ? '*' : ' ';  // a row marked deleted stays deleted (it is only met while not hidden)
        // Marking every field changed makes the next flush write the whole record.
        dirty_ = true;
        noteAllChanged();
        ok = source.skip(1);
    }
    // The last appended record is saved here; the orders are then marked, since new records were
    // added.
    if (!flushCurrent()) return false;
    markOrders(-1);
    return ok;
}

}  // namespace platform::detail
