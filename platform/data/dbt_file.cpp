#include "platform/data/dbt_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/data/dbf_io.h"
#include "platform/runtime/file_ops.h"

namespace platform::detail {

namespace {
void putLe32(unsigned char* p, uint32_t v)
{
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
    p[2] = (v >> 16) & 0xFF;
    p[3] = (v >> 24) & 0xFF;
}
} // namespace

DbtFile::~DbtFile()
{
    close();
}

bool DbtFile::open(const std::string& path, bool readOnly, std::string& why)
{
    close();
    int fd = readOnly ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : fileops::openFile(path, O_RDWR);
    if (fd < 0) {
        why = std::string("cannot open the memo file: ") + std::strerror(errno);
        return false;
    }
    return adopt(fd, path, why);
}

bool DbtFile::adopt(int fd, const std::string& path, std::string& why)
{
    close();
    fd_ = fd;
    path_ = path;
    if (!loadHeader(why)) {
        close();
        return false;
    }
    return true;
}

bool DbtFile::loadHeader(std::string& why)
{
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
        why = "cannot read the memo file";
        return false;
    }
    size_ = static_cast<uint64_t>(st.st_size);
    if (size_ < 4) {
        why = "the memo file has no header";
        return false;
    }
    return true;
}

bool DbtFile::checkHeader(std::string& why)
{
    // The header before the size: another holder adding a memo writes its blocks first.
    struct stat st;
    unsigned char head[4] = {};
    if (!readAt(fd_, head, sizeof head, 0) || ::fstat(fd_, &st) != 0) {
        why = "it cannot be read";
        return false;
    }
    size_ = static_cast<uint64_t>(st.st_size);
    if (size_ < kBlock) {
        why = "its header block holds " + std::to_string(size_) + " of " + std::to_string(kBlock) + " bytes";
        return false;
    }
    const uint32_t next = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<uint32_t>(head[3]) << 24);
    const uint64_t blocks = (size_ + kBlock - 1) / kBlock;
    if (next == 0 || next > blocks) {
        why = "its header gives block " + std::to_string(next) + " as the next free one, but the file has " +
              std::to_string(blocks) + " blocks";
        return false;
    }
    return true;
}

bool DbtFile::writeEmpty(int fd)
{
    unsigned char block[kBlock] = {};
    putLe32(block, 1);
    block[16] = 0x03;
    return writeAt(fd, block, sizeof block, 0);
}

void DbtFile::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
    endsWithMarker_ = false;
}

uint64_t DbtFile::memoLimit(uint64_t start) const
{
    return std::min<uint64_t>(size_, start + kMaxMemo + 1);
}

bool DbtFile::read(uint32_t block, std::string& out, std::string& why)
{
    out.clear();
    why.clear();
    if (block == 0) return true;
    if (shared_) {
        struct stat st;
        if (::fstat(fd_, &st) == 0) size_ = static_cast<uint64_t>(st.st_size);
    }
    const uint64_t start = static_cast<uint64_t>(block) * kBlock;
    if (start >= size_) {
        why = "memo block " + std::to_string(block) + " lies past the end of the memo file";
        return false;
    }
    const uint64_t limit = memoLimit(start);
    // Almost every memo ends in its first block: read that one (into no string yet), then ever
    // longer runs until the end marker shows.
    char first[kBlock];
    uint64_t offset = start;
    size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, limit - offset));
    if (!readAt(fd_, first, n, static_cast<off_t>(offset))) {
        why = "the memo file cannot be read";
        return false;
    }
    if (const void* end = std::memchr(first, 0x1A, n)) {
        out.assign(first, static_cast<const char*>(end) - first);
        return true;
    }
    out.assign(first, n);
    offset += n;
    for (size_t run = 8 * kBlock; offset < limit; offset += n, run = std::min<size_t>(run * 2, size_t(1) << 20)) {
        n = static_cast<size_t>(std::min<uint64_t>(run, limit - offset));
        const size_t had = out.size();
        out.resize(had + n);
        if (!readAt(fd_, out.data() + had, n, static_cast<off_t>(offset))) {
            why = "the memo file cannot be read";
            out.clear();
            return false;
        }
        if (const void* end = std::memchr(out.data() + had, 0x1A, n)) {
            out.resize(static_cast<size_t>(static_cast<const char*>(end) - out.data()));
            return true;
        }
    }
    if (out.size() > kMaxMemo) {
        why = "memo block " + std::to_string(block) + " is " + kTooLong;
        out.clear();
        return false;
    }
    // Every memo written ends with its marker before the end of the file: this one lost its end.
    // What is there is kept, so that nothing more of it is lost when it is saved again.
    why = "memo block " + std::to_string(block) + " has no end marker before the end of the memo file";
    return true;
}

DbtFile::MemoEnd DbtFile::endOf(uint32_t block) const
{
    const uint64_t start = static_cast<uint64_t>(block) * kBlock;
    const uint64_t limit = memoLimit(start);
    char buf[64 * kBlock];
    for (uint64_t offset = start; offset < limit;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof buf, limit - offset));
        if (!readAt(fd_, buf, n, static_cast<off_t>(offset))) return MemoEnd::Unreadable;
        if (std::memchr(buf, 0x1A, n)) return MemoEnd::Inside;
        offset += n;
    }
    return limit - start > kMaxMemo ? MemoEnd::TooLong : MemoEnd::Missing;
}

bool DbtFile::endsWithMarker(std::string& why)
{
    why.clear();
    if (endsWithMarker_ && !shared_) return true;
    if (size_ <= kBlock) return endsWithMarker_ = true;
    const uint64_t lastStart = (size_ - 1) / kBlock * kBlock;
    char tail[kBlock];
    const size_t n = static_cast<size_t>(size_ - lastStart);
    if (!readAt(fd_, tail, n, static_cast<off_t>(lastStart))) {
        why = std::string("cannot read the memo file: ") + std::strerror(errno);
        return false;
    }
    endsWithMarker_ = std::string_view(tail, n).find("\x1A\x1A", 0, 2) != std::string_view::npos;
    return true;
}

bool DbtFile::append(std::string_view text, uint32_t& newBlock, std::string& why)
{
    // Shared: under a lock on a byte far past any memo, the file's real end is the
    // place for the new blocks (another holder may have added some since we looked).
    struct flock lock {};
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(1) << 40;
    lock.l_len = 1;
    if (shared_) {
        lock.l_type = F_WRLCK;
        if (const int err = waitForLock(fd_, F_SETLKW, lock); err != 0) {
            why = std::string("the memo file cannot be locked (") + std::strerror(err) + ")";
            errno = err;
            return false;
        }
        struct stat st;
        if (::fstat(fd_, &st) == 0) size_ = static_cast<uint64_t>(st.st_size);
    }
    auto unlock = [&] {
        if (!shared_) return;
        lock.l_type = F_UNLCK;
        ::fcntl(fd_, F_SETLK, &lock);
    };
    // A memo that runs into the end of the file (its end marker lost) would run on into the
    // new blocks: it is ended first, right where it is read to. A memo can only start at a block,
    // so one runs into the end exactly when the file's last block holds no end marker. Readers
    // that end a memo only at 0x1A 0x1A count a single 0x1A as text, so the last block must hold
    // the pair: a lone 0x1A at the end (a write cut short, another program's file) is made one.
    if (!endsWithMarker(why)) {
        unlock();
        return false;
    }
    const std::string_view endIt = endsWithMarker_ ? std::string_view() : std::string_view("\x1A\x1A", 2);
    const uint64_t from = size_;
    // New memos go after the last block of the file. The header's next-free
    // number is not trusted for this: a damaged one could point far past the end.
    uint64_t block = std::max<uint64_t>((from + endIt.size() + kBlock - 1) / kBlock, 1);
    uint64_t blocks = capacityFor(text.size()) / kBlock;
    if (block + blocks > 0xFFFFFFFFull) {
        unlock();
        why = "the memo file is full";
        return false;
    }
    // One write from the end of the file: the end marker it lacks, if any, the gap up to the new
    // blocks, and the memo with its own marker.
    const uint64_t writeAtOffset = endIt.empty() ? block * kBlock : from;
    std::string data(endIt);
    data.resize(static_cast<size_t>(block * kBlock - writeAtOffset), '\0');
    data += text;
    data += "\x1A\x1A";
    data.resize(static_cast<size_t>((block + blocks) * kBlock - writeAtOffset), '\0');
    if (!writeAt(fd_, data, static_cast<off_t>(writeAtOffset))) {
        why = std::string("cannot write the memo file: ") + std::strerror(errno);
        unlock();
        return false;
    }
    size_ = std::max<uint64_t>(size_, (block + blocks) * kBlock);
    // The new memo's marker lies whole in its last block unless it starts on that block's last byte.
    endsWithMarker_ = text.size() % kBlock != kBlock - 1;
    unsigned char head[4];
    putLe32(head, static_cast<uint32_t>(block + blocks));
    if (!writeAt(fd_, head, 4, 0)) {
        why = std::string("cannot write the memo file: ") + std::strerror(errno);
        unlock();
        return false;
    }
    unlock();
    newBlock = static_cast<uint32_t>(block);
    return true;
}

bool DbtFile::rewrite(uint32_t block, uint64_t capacity, std::string_view text, std::string& why)
{
    why.clear();
    if (block == 0 || text.size() + 2 > capacity) return false;
    std::string data(text);
    data += "\x1A\x1A";
    if (!writeAt(fd_, data, static_cast<off_t>(static_cast<uint64_t>(block) * kBlock))) {
        why = std::string("cannot write the memo file: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool DbtFile::sync()
{
    return fd_ < 0 || ::fsync(fd_) == 0;
}

} // namespace platform::detail
