/*
 * Creates, opens, commits and closes a dBASE III table. checkStructure and makeHeader validate a
 * DBCREATE structure and build the matching header bytes, with long character widths split across
 * the length and decimals bytes; open reads them back the same way. open waits for a settled
 * folder, opens the file under the holders' lock, checks the header and field descriptors against
 * the file size, counts records up to the end-of-file mark and opens the memo file. commit flushes
 * the current record, then the pending appends, then stamps the count, syncs and rewrites the
 * index files. Every failure goes through error to the owning DBSERVER.
 */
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

// Returns an empty string when the structure is valid, otherwise the first problem found. Names
// are compared case-insensitively. L, D and M get fixed widths of 1, 8 and 10 whatever length is
// given.
std::string checkStructure(const DbStruct& structure)
{
    if (structure.empty()) return "a table needs at least one field";
    if (structure.size() > 1000) return "a table can have at most 1000 fields";
    // The count starts at 1 for the deletion flag byte.
    long recLen = 1;
    for (size_t i = 0; i < structure.size(); ++i) {
        const DbFieldInfo& f = structure[i];
        std::string name = Upper(f.name);
        if (!validName(name)) return "\"" + f.name + "\" is not a valid field name";
        for (size_t j = 0; j < i; ++j) {
            if (Upper(structure[j].name) == name) return "the field " + name + " appears twice";
        }
        switch (f.type) {
        case 'C':
            if (f.length < 1 || f.length > 65535) return "the field " + name + " has an invalid width";
            break;
        case 'N':
            // Decimals may be at most the width minus 2. For example, width 5 accepts 3 decimals
            // but not 4; 0 decimals is always accepted.
            if (f.length < 1 || f.length > 19 || f.decimals < 0 || (f.decimals > 0 && f.decimals > f.length - 2))
                return "the field " + name + " has an invalid width or number of decimals";
            break;
        case 'L': case 'D': case 'M':
            break;
        default:
            return "the field " + name + " has the unknown type " + std::string(1, f.type);
        }
        recLen += f.type == 'L' ? 1 : f.type == 'D' ? 8 : f.type == 'M' ? 10 : f.length;
    }
    // The record length must fit the header's 16-bit field.
    if (recLen > 65535) return "the record is too long";
    return {};
}

// Builds a 32-byte prefix, one 32-byte descriptor per field, then the 0x0D terminator. Names are
// upper-cased and cut to 10 bytes.
std::string makeHeader(const DbStruct& structure, uint32_t recordCount)
{
    bool memo = false;
    long recLen = 1;
    std::string h(32, '\0');
    for (const DbFieldInfo& f : structure) {
        std::string d(32, '\0');
        std::string name = Upper(f.name);
        std::memcpy(&d[0], name.data(), std::min<size_t>(name.size(), 10));
        d[11] = f.type;
        int len = f.type == 'L' ? 1 : f.type == 'D' ? 8 : f.type == 'M' ? 10 : f.length;
        int dec = f.type == 'N' ? f.decimals : 0;
        if (f.type == 'C' && len > 255) {
            // For example, width 1000 stores 0xE8 at byte 16 and 3 at byte 17; open adds decimals
            // * 256 back for C fields.
            dec = len >> 8;  // long character fields keep the high byte in the decimals
        }
        d[16] = static_cast<char>(len & 0xFF);
        d[17] = static_cast<char>(dec);
        if (f.type == 'M') memo = true;
        recLen += len;
        h += d;
    }
    h += '\x0D';
    // 0x83 marks a table with memo fields and 0x03 one without; these are the only two versions
    // open accepts.
    h[0] = static_cast<char>(memo ? 0x83 : 0x03);
    stampHeader(h, recordCount);
    // The header length goes at byte 8 and the record length at byte 10, both little-endian.
    putLe16(h, 8, static_cast<uint16_t>(h.size()));
    putLe16(h, 10, static_cast<uint16_t>(recLen));
    h[29] = 0x03;  // language driver: Windows ANSI (1252)
    return h;
}

Table::~Table()
{
    // close commits first; its result is lost here.
    close();
}

std::string Table::displayName() const
{
    return baseName(path_);
}

bool Table::error(const char* operation, const std::string& text, int osCode)
{
    ErrorInfo e;
    e.title = "Table error";
    e.text = text;
    e.operation = operation;
    e.fileName = path_;
    e.osCode = osCode;
    // Callers return this result directly, so whatever owner_.fail returns becomes their result.
    return owner_.fail(e);
}

bool Table::damaged(const std::string& what)
{
    return error("open", displayName() + " is damaged and cannot be opened: " + what + ".");
}

bool Table::open(const std::string& path, bool shared, bool readOnly)
{
    path_ = path;
    shared_ = shared;
    readOnly_ = readOnly;
    // Opened while no replacement of the folder's files is under way or left half done, so the
    // table and the memo file read below are one state of the pair: a replacement a killed
    // program left is completed first, and one another program is carrying out is waited for.
    const SettledFolder folder(folderOf(path));
    // The replacement is finished or waited for before the table and memo file are read.
    if (!folder.settled()) return error("open", folder.refusal().text, folder.refusal().osCode);
    // A shared holder also takes its share of the holders' lock, which a holder packing or
    // emptying the table holds alone meanwhile.
    LockedOpen opened =
        openLocked(path, readOnly ? O_RDONLY : O_RDWR, [shared](int fd) { return lockAsHolder(fd, shared); });
    // The holders' lock was not given.
    if (opened.refused) {
        return error("open", "The table " + displayName() +
                                 (shared ? " is in exclusive use elsewhere and cannot be opened."
                                         : " is in use elsewhere and cannot be opened for exclusive use."),
                     EWOULDBLOCK);
    }
    if (opened.replacing) {
        return error("open", "The table " + displayName() + " is being replaced elsewhere and cannot be opened.", EAGAIN);
    }
    if (!opened.file.known()) {
        const int err = opened.error;
        if (err == ENOENT) return error("open", "The table " + displayName() + " does not exist.", err);
        return error("open", "The table " + displayName() + " cannot be opened: " + std::strerror(err) + ".", err);
    }
    fd_ = opened.file.take();
    // Reports the file as damaged, closes it and leaves fd_ at -1.
    auto fail = [&](const std::string& what) {
        damaged(what);
        ::close(fd_);
        fd_ = -1;
        return false;
    };
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return fail("it is not a regular file");
    long long size = st.st_size;
    std::string head(kHeaderMin, '\0');
    // The version and the lengths come from the first kHeaderMin bytes; the whole header is read
    // once its length is known.
    if (size < kHeaderMin || !readAt(fd_, head.data(), kHeaderMin, 0)) return fail("the file is shorter than a table header");
    unsigned char version = static_cast<unsigned char>(head[0]);
    if (version != 0x03 && version != 0x83) {
        if (const char* kind = otherTableKind(version)) {
            error("open", "The table " + displayName() + " is " + kind + "; this program reads dBASE III tables only.");
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        return fail("it is not a dBASE III table");
    }
    long headerLen = le16(head, 8);
    recLen_ = le16(head, 10);
    long long recCount = le32(head, 4);
    // The header must hold the prefix, at least one 32-byte descriptor and the terminator byte.
    if (headerLen < kHeaderMin + 32 + 1) return fail("the header length is too small");
    if (headerLen > size) return fail("the header is longer than the file");
    header_.assign(static_cast<size_t>(headerLen), '\0');
    if (!readAt(fd_, header_.data(), header_.size(), 0)) return fail("the header cannot be read");
    // A program appending meanwhile writes its records before it counts them in the header: the
    // size taken after reading the count covers every record counted.
    recCount = le32(header_, 4);
    if (::fstat(fd_, &st) == 0) size = st.st_size;

    fields_.clear();
    long offset = 1;
    size_t at = kHeaderMin;
    // Descriptors are 32 bytes each and start at kHeaderMin; the list ends at 0x0D or 0x0A.
    for (;;) {
        if (at >= header_.size()) return fail("the field descriptors run past the header");
        if (header_[at] == '\x0D' || header_[at] == '\x0A') break;  // several GIS libraries end the list with a line feed
        if (at + 32 > header_.size()) return fail("the field descriptors run past the header");
        Field f;
        const char* d = header_.data() + at;
        // A name is up to 11 bytes and ends at the first zero byte.
        size_t nameLen = strnlen(d, 11);
        f.name = Upper(std::string(d, nameLen));
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(d[11])));
        f.length = static_cast<unsigned char>(d[16]);
        f.decimals = static_cast<unsigned char>(d[17]);
        if (f.type == 'C') {
            // For C fields the decimals byte holds the high byte of the width, the reverse of
            // makeHeader.
            f.length += f.decimals * 256;
            f.decimals = 0;
        }
        // Logical and date values are written whole, so their widths must be the standard ones.
        if (f.name.empty() || f.length == 0 || (f.type == 'L' && f.length != 1) || (f.type == 'D' && f.length != 8))
            return fail("a field descriptor is invalid");
        if (std::string_view("CNFLDM").find(f.type) == std::string_view::npos) {
            // Another program's type in a dBASE III table: its bytes mean nothing to us, and
            // writing the record would store blanks in it.
            error("open", "The table " + displayName() + " cannot be opened: its field " + cp1252ToUtf8(f.name) +
                              " is of type " + describeFieldType(d[11]) +
                              ", which dBASE III tables do not have; this program reads dBASE III tables only.");
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        // Offsets start at 1, after the deletion flag, so the last offset must end up equal to
        // recLen_.
        f.offset = static_cast<int>(offset);
        offset += f.length;
        fields_.push_back(f);
        at += 32;
    }
    if (fields_.empty()) return fail("it has no fields");
    if (offset != recLen_) return fail("the record length disagrees with the fields");
    // holds uses the size taken after the count was read, so a count larger than this is damage,
    // not an append under way.
    long long holds = (size - headerLen) / recLen_;
    if (recCount > holds) {
        return fail("the header counts " + std::to_string(recCount) + " records but the file holds only " +
                    std::to_string(holds));
    }
    // Records past the header's count, up to the end-of-file mark, are records too: other
    // readers show them, and the next append would overwrite them.
    diskCount_ = static_cast<long>(recCount);
    if (recCount < holds) diskCount_ = recordsUpToEndMark(std::min<long long>(holds, 0x7FFFFFFFL / 2));
    byName_.clear();
    // Field names are mapped to indexes for fieldIndex.
    for (size_t i = 0; i < fields_.size(); ++i) byName_.emplace(fields_[i].name, static_cast<int>(i));
    garbageReported_.assign(fields_.size(), false);
    forgetFresh();
    clearChanges();

    hasMemo_ = std::any_of(fields_.begin(), fields_.end(), [](const Field& f) { return f.type == 'M'; });
    if (hasMemo_) {
        std::string memoPath = memoNameFor(path_);
        std::string why;
        memo_.setShared(shared);
        // The memo file follows the table's shared mode. On failure the table is closed again, and
        // a missing memo file is reported apart from one that cannot be used.
        if (!memo_.open(memoPath, readOnly, why)) {
            int err = errno;
            if (!fileExists(memoPath)) {
                error("open", "The memo file " + baseName(memoPath) + " of the table " + displayName() + " is missing.", err);
            } else {
                error("open", "The memo file " + baseName(memoPath) + " of the table " + displayName() + " cannot be used: " + why + ".");
            }
            ::close(fd_);
            fd_ = -1;
            return false;
        }
    }
    // The buffer is blank, and the cursor starts at end of file.
    buf_.assign(static_cast<size_t>(recLen_), ' ');
    toEof();
    return true;
}

bool Table::close()
{
    // Closing an unopened table succeeds.
    if (fd_ < 0) return true;
    // The memo file and the table are closed even when the commit fails, and the commit's result
    // is returned.
    bool ok = commit();
    memo_.close();
    ::close(fd_);
    fd_ = -1;
    orders_.clear();
    order_ = 0;
    return ok;
}

bool Table::commit()
{
    // Returns false when nothing is open. A read-only table has nothing to save, so it returns
    // true.
    if (fd_ < 0) return false;
    if (readOnly_) return true;
    // Read and reset first, so the report is given once, even though the flushes below may fail.
    const bool abandoned = abandoned_;
    abandoned_ = false;
    // Pending appends are written only when the current record was saved.
    bool ok = flushCurrent() && flushPending();
    if (ok && modified_) {
        ok = stampCount();
        if (ok) {
            // Scratch tables are not forced to the disk.
            if (!scratch_) {
                if (::fsync(fd_) != 0) ok = error("COMMIT", "The table " + displayName() + " cannot be saved to disk.", errno);
                memo_.sync();
            }
            modified_ = false;
        }
    }
    // The index files are written even after a failure; ok tells writeOrders whether the records
    // were saved.
    if (!writeOrders(ok)) ok = false;
    if (abandoned) {
        // The change that failed was reported when it failed; the commit does not save it.
        owner_.hasError_ = true;
        owner_.lastError_ = ErrorInfo{"Table error", "A change to " + displayName() + " failed and was not saved.",
                                      "COMMIT", path_, 0};
        ok = false;
    }
    return ok;
}

int Table::fieldIndex(std::string_view name) const
{
    // The name is trimmed and upper-cased; field names are looked up first, then the aliases, both
    // without regard to case.
    std::string key = Upper(Trim(name));
    auto it = byName_.find(key);
    if (it != byName_.end()) return it->second;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (!fields_[i].alias.empty() && Upper(fields_[i].alias) == key) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace platform::detail
