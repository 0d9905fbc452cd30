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
#include "platform/runtime/file_ops.h"
#include "platform/runtime/file_replace.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"

namespace platform::detail {

namespace {

constexpr long kHeaderMin = 32;
constexpr size_t kPendingLimit = 256 * 1024;
constexpr size_t kCacheBytes = 64 * 1024;

uint32_t le32(const std::string& s, size_t at)
{
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}
uint16_t le16(const std::string& s, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}
void putLe32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void putLe16(std::string& s, size_t at, uint16_t v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

// Puts today's date and the record count into a table header.
void stampHeader(std::string& header, uint32_t records)
{
    unsigned char date[3];
    headerDate(date);
    header[1] = static_cast<char>(date[0]);
    header[2] = static_cast<char>(date[1]);
    header[3] = static_cast<char>(date[2]);
    putLe32(header, 4, records);
}

bool validName(const std::string& n)
{
    if (n.empty() || n.size() > 10) return false;
    if (!(n[0] >= 'A' && n[0] <= 'Z')) return false;
    for (char c : n) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

// Stored text of a number: optional blanks, sign, digits with at most one point, and an
// exponent as GIS tools write it ("1.111049E-01"). NUL bytes count as blanks, and the
// asterisks of a number that overflowed its field (some writers pad with them too) are
// dropped: a field that holds nothing else reads as empty, that is 0.
bool parseNumber(std::string_view raw, double& out)
{
    std::string t(raw);
    std::replace(t.begin(), t.end(), '\0', ' ');
    t = Trim(t);
    size_t first = t.find_first_not_of('*'), last = t.find_last_not_of('*');
    t = first == std::string::npos ? std::string() : Trim(t.substr(first, last - first + 1));
    out = 0;
    if (t.empty()) return true;
    size_t i = 0;
    auto digitsAt = [&] {
        size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        return i > from;
    };
    if (t[i] == '-' || t[i] == '+') ++i;
    bool digits = digitsAt();
    if (i < t.size() && t[i] == '.') {
        ++i;
        digits = digitsAt() || digits;
    }
    if (!digits) return false;
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
        ++i;
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
        if (!digitsAt()) return false;
    }
    if (i != t.size()) return false;
    double v = std::strtod(t.c_str(), nullptr);
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

// Only blanks, zeros or NUL bytes: a date field that holds no date.
bool blankDate(std::string_view raw)
{
    return raw.find_first_not_of(std::string_view(" 0\0", 3)) == std::string_view::npos;
}

// A character field as stored, with the NUL bytes that some writers pad it with read as
// blanks: only the run at its end, which no program means as text.
std::string_view withoutNulPadding(std::string_view raw, std::string& scratch)
{
    size_t end = raw.find_last_not_of(std::string_view(" \0", 2));
    end = end == std::string_view::npos ? 0 : end + 1;
    if (raw.find('\0', end) == std::string_view::npos) return raw;
    scratch.assign(raw.substr(0, end));
    scratch.resize(raw.size(), ' ');
    return scratch;
}

std::string memoNameFor(const std::string& tablePath)
{
    size_t slash = tablePath.rfind('/');
    size_t dot = tablePath.rfind('.');
    std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                           ? tablePath.substr(0, dot)
                           : tablePath;
    std::string ext = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                          ? tablePath.substr(dot + 1)
                          : std::string();
    bool upper = !ext.empty() && Upper(ext) == ext && Lower(ext) != ext;
    return resolvePath(base + (upper ? ".DBT" : ".dbt"));
}

std::string baseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a table of another dBASE family member is, by its version byte; nullptr when the
// byte names none of them.
const char* otherTableKind(unsigned char version)
{
    switch (version) {
    case 0x02: case 0xFB: return "a FoxBASE table";
    case 0x30: case 0x31: case 0x32: return "a Visual FoxPro table";
    case 0xF5: return "a FoxPro table with a memo file";
    case 0x8B: return "a dBASE IV table with a memo file";
    case 0x43: case 0x63: case 0xCB: return "a dBASE IV SQL table";
    case 0x04: case 0x8C: return "a dBASE 7 table";
    default: return nullptr;
    }
}

// A field type letter as the message shows it: quoted, with what it means to the
// programs that write it.
std::string describeFieldType(char type)
{
    const char* meaning = nullptr;
    switch (type) {
    case 'Y': meaning = "currency"; break;
    case 'T': meaning = "date-time"; break;
    case '@': meaning = "timestamp"; break;
    case '+': meaning = "autoincrement"; break;
    case 'I': meaning = "integer"; break;
    case 'B': meaning = "double or binary"; break;
    case 'O': meaning = "double"; break;
    case 'G': meaning = "OLE object"; break;
    case 'P': meaning = "picture"; break;
    case 'V': meaning = "varchar"; break;
    case 'Q': meaning = "varbinary"; break;
    case 'W': meaning = "blob"; break;
    case '0': meaning = "null flags"; break;
    default: break;
    }
    unsigned char c = static_cast<unsigned char>(type);
    std::string shown;
    if (c >= 0x21 && c < 0x7F) {
        shown = "\"" + std::string(1, type) + "\"";
    } else {
        static const char* digits = "0123456789ABCDEF";
        shown = std::string("byte 0x") + digits[c >> 4] + digits[c & 15];
    }
    return meaning ? shown + " (" + meaning + ")" : shown;
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

std::string checkStructure(const DbStruct& structure)
{
    if (structure.empty()) return "a table needs at least one field";
    if (structure.size() > 1000) return "a table can have at most 1000 fields";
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
    if (recLen > 65535) return "the record is too long";
    return {};
}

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
            dec = len >> 8;  // long character fields keep the high byte in the decimals
        }
        d[16] = static_cast<char>(len & 0xFF);
        d[17] = static_cast<char>(dec);
        if (f.type == 'M') memo = true;
        recLen += len;
        h += d;
    }
    h += '\x0D';
    h[0] = static_cast<char>(memo ? 0x83 : 0x03);
    stampHeader(h, recordCount);
    putLe16(h, 8, static_cast<uint16_t>(h.size()));
    putLe16(h, 10, static_cast<uint16_t>(recLen));
    h[29] = 0x03;  // language driver: Windows ANSI (1252)
    return h;
}

Table::~Table()
{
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
    // A replacement of this table and its memo file that a killed program left half done is
    // completed first, so the pair read below is one state.
    finishReplacements(folderOf(path));
    for (int attempt = 0;; ++attempt) {
        int fd = readOnly ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : fileops::openFile(path, O_RDWR);
        if (fd < 0) {
            int err = errno;
            if (err == ENOENT) return error("open", "The table " + displayName() + " does not exist.", err);
            return error("open", "The table " + displayName() + " cannot be opened: " + std::strerror(err) + ".", err);
        }
        faults::beforeLock();
        if (!lockFile(fd, !shared)) {
            ::close(fd);
            return error("open", "The table " + displayName() +
                                     (shared ? " is in exclusive use elsewhere and cannot be opened."
                                             : " is in use elsewhere and cannot be opened for exclusive use."),
                         EWOULDBLOCK);
        }
        // Between the open and the lock another program may have put a new file under the name
        // (a pack, a zap, a restore); the file opened is then a discarded one, and what was
        // written to it would be lost. Open the name again.
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            fd_ = fd;
            break;
        }
        ::close(fd);
        if (attempt == 50) {
            return error("open", "The table " + displayName() + " is being replaced elsewhere and cannot be opened.",
                         EAGAIN);
        }
    }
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
    for (;;) {
        if (at >= header_.size()) return fail("the field descriptors run past the header");
        if (header_[at] == '\x0D' || header_[at] == '\x0A') break;  // several GIS libraries end the list with a line feed
        if (at + 32 > header_.size()) return fail("the field descriptors run past the header");
        Field f;
        const char* d = header_.data() + at;
        size_t nameLen = strnlen(d, 11);
        f.name = Upper(std::string(d, nameLen));
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(d[11])));
        f.length = static_cast<unsigned char>(d[16]);
        f.decimals = static_cast<unsigned char>(d[17]);
        if (f.type == 'C') {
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
        f.offset = static_cast<int>(offset);
        offset += f.length;
        fields_.push_back(f);
        at += 32;
    }
    if (fields_.empty()) return fail("it has no fields");
    if (offset != recLen_) return fail("the record length disagrees with the fields");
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
    for (size_t i = 0; i < fields_.size(); ++i) byName_.emplace(fields_[i].name, static_cast<int>(i));
    garbageReported_.assign(fields_.size(), false);
    forgetFresh();

    hasMemo_ = std::any_of(fields_.begin(), fields_.end(), [](const Field& f) { return f.type == 'M'; });
    if (hasMemo_) {
        std::string memoPath = memoNameFor(path_);
        std::string why;
        memo_.setShared(shared);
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
    buf_.assign(static_cast<size_t>(recLen_), ' ');
    toEof();
    return true;
}

bool Table::close()
{
    if (fd_ < 0) return true;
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
    if (fd_ < 0) return false;
    if (readOnly_) return true;
    const bool abandoned = abandoned_;
    abandoned_ = false;
    bool ok = flushCurrent() && flushPending();
    if (ok && modified_) {
        ok = stampCount();
        if (ok) {
            if (::fsync(fd_) != 0) ok = error("COMMIT", "The table " + displayName() + " cannot be saved to disk.", errno);
            memo_.sync();
            modified_ = false;
        }
    }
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
    std::string key = Upper(Trim(name));
    auto it = byName_.find(key);
    if (it != byName_.end()) return it->second;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (!fields_[i].alias.empty() && Upper(fields_[i].alias) == key) return static_cast<int>(i);
    }
    return -1;
}

// ---------------------------------------------------------------- record I/O

bool Table::readRaw(long recno, std::string& out)
{
    out.resize(static_cast<size_t>(recLen_));
    if (recno > diskCount_) {
        size_t at = static_cast<size_t>(recno - diskCount_ - 1) * recLen_;
        if (at + recLen_ > pending_.size()) return false;
        std::memcpy(out.data(), pending_.data() + at, static_cast<size_t>(recLen_));
        return true;
    }
    if (recno < cacheFirst_ || recno >= cacheFirst_ + cacheCount_) {
        long n = std::max<long>(1, static_cast<long>(kCacheBytes / recLen_));
        n = std::min(n, diskCount_ - recno + 1);
        cache_.resize(static_cast<size_t>(n * recLen_));
        off_t at = static_cast<off_t>(header_.size()) + static_cast<off_t>(recno - 1) * recLen_;
        if (!readAt(fd_, cache_.data(), cache_.size(), at)) {
            cacheCount_ = 0;
            return false;
        }
        cacheFirst_ = recno;
        cacheCount_ = n;
    }
    std::memcpy(out.data(), cache_.data() + (recno - cacheFirst_) * recLen_, static_cast<size_t>(recLen_));
    return true;
}

bool Table::writeRaw(long recno, const std::string& record)
{
    modified_ = true;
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
    if (recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_) {
        std::memcpy(cache_.data() + (recno - cacheFirst_) * recLen_, record.data(), static_cast<size_t>(recLen_));
    }
    return true;
}

bool Table::flushCurrent()
{
    if (!dirty_) return true;
    dirty_ = false;
    if (recno_ <= diskCount_) syncMemo();  // the memo text is on disk before the record that points at it
    bool ok = writeRaw(recno_, buf_);
    forgetFresh();
    return ok;
}

void Table::syncMemo()
{
    if (!memoUnsynced_) return;
    memo_.sync();
    memoUnsynced_ = false;
}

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
    std::string head(8, '\0');
    struct stat st;
    if (!readAt(fd_, head.data(), head.size(), 0) || ::fstat(fd_, &st) != 0) return diskCount_;
    long long holds = (static_cast<long long>(st.st_size) - static_cast<long long>(header_.size())) / recLen_;
    return static_cast<long>(std::max<long long>(0, std::min<long long>(le32(head, 4), holds)));
}

void Table::catchUp()
{
    if (!shared_ || !pending_.empty()) return;
    cacheCount_ = 0;  // others may have changed records too
    long now = countOnDisk();
    if (now <= diskCount_) return;
    diskCount_ = now;
    for (Order& o : orders_) o.stale = true;
    slotValid_ = false;
    if (eof_) recno_ = count() + 1;
}

namespace {

// Shared holders change the record count one at a time: under a lock on a byte past any record,
// a holder reads the count on disk, writes after it and counts what it wrote. Unshared holders
// take no lock.
class AppendLock {
 public:
    AppendLock(int fd, bool shared) : fd_(shared ? fd : -1)
    {
        if (fd_ < 0) return;
        struct flock lock = region(F_WRLCK);
        while (::fcntl(fd_, F_SETLKW, &lock) != 0 && errno == EINTR) {
        }
    }
    ~AppendLock()
    {
        if (fd_ < 0) return;
        struct flock lock = region(F_UNLCK);
        ::fcntl(fd_, F_SETLK, &lock);
    }
    AppendLock(const AppendLock&) = delete;
    AppendLock& operator=(const AppendLock&) = delete;

 private:
    static struct flock region(short type)
    {
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0x7FFFFFFE;
        lock.l_len = 1;
        return lock;
    }
    int fd_;
};

}  // namespace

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
    AppendLock lock(fd_, shared_);
    adoptCountOnDisk();
    syncMemo();
    // The records (with the end-of-file mark) go first, the count in the header after them.
    std::string data = pending_ + '\x1A';
    off_t at = static_cast<off_t>(header_.size()) + static_cast<off_t>(diskCount_) * recLen_;
    if (!writeAt(fd_, data, at)) {
        int err = errno;
        long lost = static_cast<long>(pending_.size() / recLen_);
        pending_.clear();
        if (recno_ > diskCount_) toEof();
        return error("APPEND", std::to_string(lost) + " new record(s) could not be written to " + displayName() + ": " +
                                   std::strerror(err) + ".", err);
    }
    diskCount_ += static_cast<long>(pending_.size() / recLen_);
    pending_.clear();
    modified_ = true;
    return writeHeaderCount();
}

bool Table::stampCount()
{
    // Another holder may have appended since our last look: the count written never hides them.
    AppendLock lock(fd_, shared_);
    adoptCountOnDisk();
    return writeHeaderCount();
}

bool Table::writeHeaderCount()
{
    stampHeader(header_, static_cast<uint32_t>(diskCount_));
    if (!writeAt(fd_, header_.data() + 1, 7, 1)) {
        return error("write", "The header of " + displayName() + " cannot be written.", errno);
    }
    return true;
}

// ---------------------------------------------------------------- cursor

void Table::load(long recno)
{
    if (recno < 1 || recno > count() || !readRaw(recno, buf_)) {
        toEof();
        return;
    }
    recno_ = recno;
    eof_ = false;
    forgetFresh();
}

void Table::toEof()
{
    recno_ = count() + 1;
    eof_ = true;
    dirty_ = false;
    forgetFresh();
    buf_.assign(static_cast<size_t>(recLen_), ' ');
    slotValid_ = false;
}

bool Table::visible()
{
    if (eof_) return false;
    if (SetDeleted() && buf_[0] == '*') return false;
    if (owner_.filter_ && !owner_.filter_(owner_)) return false;
    return true;
}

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

std::string Table::resolveKey(Order& order) const
{
    ntx::KeyExpression key = ntx::parseKeyExpression(order.expression);
    if (!key.problem.empty()) return key.problem;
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
        if (key.terms.size() > 1 && f.type != 'C') {
            return "joins the field " + f.name + ", which does not hold characters, to other fields; only character fields can be joined";
        }
        order.fields.push_back(i);
        length += static_cast<size_t>(f.length);
    }
    const Field& first = fields_[order.fields.front()];
    order.keyType = first.type == 'F' ? 'N' : first.type;
    if (order.keyType == 'L') length = 1;
    order.keyDecimals = order.keyType == 'N' ? static_cast<uint16_t>(first.decimals) : 0;
    if (length > 250) return "makes keys of " + std::to_string(length) + " characters, more than the 250 an index key can hold";
    order.keyLength = static_cast<uint16_t>(length);
    return {};
}

bool Table::rebuild(Order& order)
{
    order.entries.clear();
    order.entries.reserve(static_cast<size_t>(count()));
    std::string rec;
    for (long r = 1; r <= count(); ++r) {
        if (r == recno_ && !eof_) {
            rec = buf_;
        } else if (!readRaw(r, rec)) {
            return error("index", "The table " + displayName() + " cannot be read.", errno);
        }
        order.entries.push_back({keyOf(order, rec), static_cast<uint32_t>(r)});
    }
    std::sort(order.entries.begin(), order.entries.end(),
              [&](const ntx::Entry& a, const ntx::Entry& b) { return ntx::entryBefore(a, b, order.descending); });
    if (order.unique) {
        auto last = std::unique(order.entries.begin(), order.entries.end(),
                                [](const ntx::Entry& a, const ntx::Entry& b) { return a.key == b.key; });
        order.entries.erase(last, order.entries.end());
    }
    order.stale = false;
    return true;
}

bool Table::ensureOrder()
{
    if (order_ == 0) return true;
    Order& o = orders_[order_ - 1];
    if (!o.stale) return true;
    slotValid_ = false;
    return rebuild(o);
}

long Table::slotCount() const
{
    return order_ ? static_cast<long>(orders_[order_ - 1].entries.size()) : count();
}

long Table::recOfSlot(long slot) const
{
    return order_ ? static_cast<long>(orders_[order_ - 1].entries[slot].recno) : slot + 1;
}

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

bool Table::skip(long n)
{
    abandoned_ = false;
    if (!flushCurrent() || !ensureOrder()) return false;
    bof_ = false;
    if (n == 0) {
        if (!eof_) load(recno_);
        return true;
    }
    int dir = n > 0 ? 1 : -1;
    for (long step = 0; step < std::labs(n); ++step) {
        bool exact = true;
        long s = currentSlot(exact);
        if (dir > 0) {
            if (eof_) return true;
            if (exact) ++s;
            long count = slotCount();
            while (s < count && !(moveSlot(s) && visible())) ++s;
            if (s >= count) {
                toEof();
                return true;
            }
        } else {
            --s;
            while (s >= 0 && !(moveSlot(s) && visible())) --s;
            if (s < 0) {
                goTop();
                bof_ = true;
                return true;
            }
        }
    }
    return true;
}

bool Table::goTo(long recno)
{
    abandoned_ = false;
    catchUp();
    if (!flushCurrent()) return false;
    bof_ = false;
    slotValid_ = false;
    load(recno);
    return true;
}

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
    return seekRaw(ntx::numericKey(key, o.keyLength, o.keyDecimals), softSeek);
}

bool Table::seekRaw(const std::string& raw, bool softSeek)
{
    if (!flushCurrent() || !ensureOrder()) return false;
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
        if (!matches && !softSeek) break;
        moveSlot(s);
        if (visible()) return matches;
    }
    toEof();
    return false;
}

// ---------------------------------------------------------------- values

void Table::reportGarbage(int index, std::string_view raw, const char* what)
{
    if (garbageReported_[index]) return;
    garbageReported_[index] = true;
    error("FIELDGET", displayName() + ": the field " + fields_[index].name + " of record " + std::to_string(recno_) +
                          " holds \"" + cp1252ToUtf8(Trim(raw)) + "\", which is not " + what + "; it is read as empty.");
}

bool Table::memoBlock(const std::string& record, const Field& f, uint32_t& block)
{
    std::string_view field = std::string_view(record).substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.length));
    block = 0;
    if (field.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos) return true;
    std::string raw = Trim(field);
    if (raw.size() > 10 || raw.find_first_not_of("0123456789") != std::string::npos) return false;
    unsigned long long b = std::stoull(raw);
    if (b > 0xFFFFFFFFull) return false;
    block = static_cast<uint32_t>(b);
    return true;
}

bool Table::readMemoRaw(const std::string& record, const Field& f, std::string& out)
{
    out.clear();
    uint32_t block = 0;
    std::string why;
    if (!memoBlock(record, f, block)) {
        why = "the memo reference of the field " + f.name + " is not a block number";
    } else if (memo_.read(block, out, why)) {
        return true;
    }
    if (!memoErrorReported_) {
        memoErrorReported_ = true;
        error("FIELDGET", displayName() + ", record " + std::to_string(recno_) + ": " + why +
                              "; the memo is read as empty.");
    }
    out.clear();
    return false;
}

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
        char c = raw.empty() ? ' ' : raw[0];
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return true;
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n' || c == ' ' || c == '?' || c == '\0') return false;
        if (!eof_) reportGarbage(index, raw, "a logical value");
        return false;
    }
    case 'D': {
        if (blankDate(raw)) return Date{};
        Date d = SToD(raw);
        if (d.isEmpty() && !eof_) reportGarbage(index, raw, "a date");
        return d;
    }
    case 'M': {
        if (eof_ || !memo_.isOpen()) return std::string();
        std::string text;
        readMemoRaw(buf_, f, text);
        return cp1252ToUtf8(text);
    }
    default: {
        std::string scratch;
        return cp1252ToUtf8(withoutNulPadding(raw, scratch));
    }
    }
}

void Table::abandonRecord(const char* operation, const std::string& text, int osCode)
{
    error(operation, text + " The record is left as it was.", osCode);
    // None of the record's unsaved changes may be saved later by a move or a close: the record
    // goes back to what is stored, and a new record that was never saved is dropped.
    dirty_ = false;
    forgetFresh();
    abandoned_ = true;
    if (recno_ > diskCount_ && static_cast<size_t>(recno_ - diskCount_) * recLen_ == pending_.size()) {
        pending_.resize(pending_.size() - static_cast<size_t>(recLen_));
        markOrders(-1);
        toEof();
        return;
    }
    if (!readRaw(recno_, buf_)) toEof();
}

void Table::forgetFresh()
{
    fresh_.assign(fields_.size(), FreshMemo{});
}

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
        if (!utf8ToCp1252(asString(value), raw, &bad) || (f.type == 'M' && raw.find('\x1A') != std::string::npos)) {
            error(op, "The text for the field " + f.name + " of " + displayName() + " holds the character \"" +
                          (bad.empty() ? std::string("\\x1A") : bad) + "\", which the table cannot store.");
            return {};
        }
        if (f.type == 'C') {
            raw.resize(static_cast<size_t>(f.length), ' ');
            stored = raw;
            break;
        }
        if (raw.empty()) {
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
        if (fresh.block != 0 && fresh.block == current && memo_.rewrite(fresh.block, fresh.capacity, raw, why)) {
            block = fresh.block;
        } else if (!why.empty() || !memo_.append(raw, block, why)) {
            int err = errno;
            abandonRecord(op, "The memo " + f.name + " of " + displayName() + " cannot be written: " + why + ".", err);
            return {};
        } else {
            fresh = {block, DbtFile::capacityFor(raw.size())};
        }
        memoUnsynced_ = true;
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
    if (buf_.compare(static_cast<size_t>(f.offset), static_cast<size_t>(f.length), stored) != 0) {
        buf_.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.length), stored);
        dirty_ = true;
        modified_ = true;
        markOrders(index);
    }
    return value;
}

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
    markOrders(-1);
    return true;
}

bool Table::setDeleted(bool deleted)
{
    if (readOnly_) return error(deleted ? "DELETE" : "RECALL", "The table " + displayName() + " is open read-only.");
    if (eof_) return false;
    char flag = deleted ? '*' : ' ';
    if (buf_[0] != flag) {
        buf_[0] = flag;
        dirty_ = true;
        modified_ = true;
    }
    return true;
}

bool Table::writeOrders(bool saved)
{
    bool ok = true;
    if (readOnly_) return ok;
    for (Order& o : orders_) {
        if (!o.changed) continue;
        if (o.stale && !rebuild(o)) {
            ok = false;
            continue;
        }
        std::string why;
        if (!ntx::writeIndex(o.path, indexInfo(o), o.entries, &why)) {
            // The index code says which file and why.
            if (saved && !why.empty()) {
                why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
                why = "The changes to " + displayName() + " were saved, but " + why +
                      " The index will be rebuilt when the table is next opened with it.";
            }
            ok = error("index", why);
            continue;
        }
        o.changed = false;
    }
    return ok;
}

// ---------------------------------------------------------------- whole-table rebuilds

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

bool Table::pack()
{
    const char* op = "PACK";
    if (readOnly_) return error(op, "The table " + displayName() + " is open read-only and cannot be packed.");
    if (!flushCurrent() || !flushPending()) return false;
    if (shared_ && !lockFile(fd_, true)) {
        lockFile(fd_, false);  // a refused upgrade drops the shared lock: take it again
        return error(op, "The table " + displayName() + " is in use elsewhere; packing needs it for exclusive use.");
    }
    long kept = 0;
    std::string header = header_;
    auto body = [&](int fd, off_t& at) {
        std::string rec, chunk;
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
        std::string h = header;
        stampHeader(h, static_cast<uint32_t>(kept));
        return writeAt(fd, h, 0);
    };
    int newFd = -1;
    std::string tmp;
    bool built = buildReplacement(header, body, newFd, tmp);
    if (!built || !lockFile(newFd, !shared_) || !fileops::renameOver(tmp, path_)) {
        int err = errno;
        if (newFd >= 0) {
            ::close(newFd);
            ::unlink(tmp.c_str());
        }
        if (shared_) lockFile(fd_, false);
        return error(op, "The table " + displayName() + " could not be packed (" + std::strerror(err) +
                             "); it is unchanged.", err);
    }
    fileops::syncFolderOf(path_);
    ::close(fd_);
    fd_ = newFd;
    readAt(fd_, header_.data(), header_.size(), 0);
    diskCount_ = kept;
    cacheCount_ = 0;
    modified_ = false;
    markOrders(-1);
    return goTop();
}

bool Table::zap()
{
    const char* op = "ZAP";
    if (readOnly_) return error(op, "The table " + displayName() + " is open read-only and cannot be emptied.");
    if (shared_ && !lockFile(fd_, true)) {
        lockFile(fd_, false);  // a refused upgrade drops the shared lock: take it again
        return error(op, "The table " + displayName() + " is in use elsewhere; emptying it needs exclusive use.");
    }
    dirty_ = false;
    pending_.clear();
    std::string header = header_;
    stampHeader(header, 0);
    int newFd = -1, memoFd = -1;
    std::string tmp, memoTmp;
    bool ok = buildReplacement(header, [](int, off_t&) { return true; }, newFd, tmp);
    if (ok && hasMemo_) {
        memoTmp = scratchNameBeside(memo_.path());
        memoFd = fileops::createNew(memoTmp);
        ok = memoFd >= 0 && DbtFile::writeEmpty(memoFd) && fileops::syncFile(memoFd);
    }
    ok = ok && lockFile(newFd, !shared_);
    // The empty table and its empty memo file take the old ones' places as one change.
    ReplaceResult replaced;
    if (ok) {
        std::vector<FileMove> moves;
        if (hasMemo_) moves.push_back({memoTmp, memo_.path()});
        moves.push_back({tmp, path_});
        replaced = replaceTogether(moves, /*lockTargets=*/false);  // we hold the table ourselves
        if (!replaced.ok && !replaced.unchanged) {
            finishReplacements(folderOf(path_));  // try the rest once more
            replaced.ok = !fileExists(tmp);
            if (!replaced.ok) {
                // Half done and stuck: the journal completes it when the table is next opened.
                ::close(newFd);
                ::close(memoFd);
                if (shared_) lockFile(fd_, false);
                return error(op, "The table " + displayName() +
                                     " could not be emptied completely; that is completed when it is next opened.",
                             replaced.osCode);
            }
        }
        ok = replaced.ok;
    }
    if (!ok) {
        int err = replaced.osCode ? replaced.osCode : errno;
        if (newFd >= 0) ::close(newFd);
        if (memoFd >= 0) ::close(memoFd);
        if (!tmp.empty()) ::unlink(tmp.c_str());
        if (!memoTmp.empty()) ::unlink(memoTmp.c_str());
        if (shared_) lockFile(fd_, false);
        return error(op, "The table " + displayName() + " could not be emptied (" + std::strerror(err) + "); it is unchanged.", err);
    }
    ::close(fd_);
    fd_ = newFd;
    header_ = header;
    diskCount_ = 0;
    cacheCount_ = 0;
    modified_ = false;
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

bool Table::copyTo(const std::string& target)
{
    const char* op = "COPY TO";
    if (!flushCurrent() || !flushPending()) return false;
    if (target == path_ || sameFile(target, path_)) {
        return error(op, "The table " + displayName() + " cannot be copied onto itself.");
    }
    // Refuse to replace a table that someone holds open.
    int holder = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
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
        if (rec[0] != '*') rec[0] = ' ';  // any other flag byte is a live record
        for (const Field& f : fields_) {
            if (f.type != 'M') continue;
            std::string text;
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
        chunk += '\x1A';
        ok = writeAt(fd, chunk, at) && writeAt(fd, h, 0) && fileops::syncFile(fd) && memoOut.sync();
    }
    int err = errno;
    ::close(fd);
    memoOut.close();
    // Back where we were.
    if (savedEof) {
        toEof();
    } else {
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
        if (!replaced.busy.empty()) {
            ::unlink(tmp.c_str());
            if (!memoTmp.empty()) ::unlink(memoTmp.c_str());
            return error(op, "The table " + baseName(replaced.busy) + " is in use and cannot be replaced.", EWOULDBLOCK);
        }
        ok = replaced.ok;
        err = replaced.osCode;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        if (!memoTmp.empty()) ::unlink(memoTmp.c_str());
        return error(op, "The table " + baseName(target) + " could not be written: " +
                             (why.empty() ? std::string(std::strerror(err)) : why) + ".", err);
    }
    return true;
}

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
        dirty_ = true;
        ok = source.skip(1);
    }
    if (!flushCurrent()) return false;
    markOrders(-1);
    return ok;
}

// ---------------------------------------------------------------- orders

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

} // namespace platform::detail
