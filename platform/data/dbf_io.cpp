#include "platform/data/dbf_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/runtime/file_ops.h"

namespace platform::detail {

bool readAt(int fd, void* data, size_t size, off_t offset)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::pread(fd, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool writeAt(int fd, const void* data, size_t size, off_t offset)
{
    return fileops::writeAt(fd, data, size, offset);
}

bool writeAt(int fd, std::string_view data, off_t offset)
{
    return fileops::writeAt(fd, data, offset);
}

namespace {

std::function<void()>& refusedHook()
{
    static std::function<void()> hook;
    return hook;
}

bool refused()
{
    if (refusedHook()) refusedHook()();
    return false;
}

// The bytes of the table file that shared holders lock (the locks are advisory: reads and
// writes of whatever lies there go on).
constexpr off_t kHoldersByte = 0x7FFFFFFD;
constexpr off_t kChangeByte = 0x7FFFFFFE;

struct flock byteLock(short type, off_t at)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    return lock;
}

}  // namespace

bool lockFile(int fd, bool exclusive)
{
    for (;;) {
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return true;
        if (errno != EINTR) return refused();
    }
}

bool lockHolders(int fd, Holders kind)
{
    struct flock lock = byteLock(kind == Holders::Sole ? F_WRLCK : F_RDLCK, kHoldersByte);
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
        if (errno != EINTR) return refused();
    }
}

bool lockAsHolder(int fd, bool shared)
{
    return lockFile(fd, !shared) && (!shared || lockHolders(fd, Holders::Shared));
}

ChangeLock::ChangeLock(int fd, bool shared) : fd_(shared ? fd : -1)
{
    if (fd_ < 0) return;
    struct flock lock = byteLock(F_WRLCK, kChangeByte);
    while (::fcntl(fd_, F_OFD_SETLKW, &lock) != 0 && errno == EINTR) {
    }
}

ChangeLock::~ChangeLock()
{
    if (fd_ < 0) return;
    struct flock lock = byteLock(F_UNLCK, kChangeByte);
    ::fcntl(fd_, F_OFD_SETLK, &lock);
}

void onLockRefused(std::function<void()> hook)
{
    refusedHook() = std::move(hook);
}

void failWritesAfter(long long bytes)
{
    faults::failWritesAfter(bytes);
}

std::string scratchNameBeside(const std::string& path)
{
    return fileops::scratchNameBeside(path);
}

void headerDate(unsigned char out[3])
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    out[0] = static_cast<unsigned char>(tm.tm_year % 256);
    out[1] = static_cast<unsigned char>(tm.tm_mon + 1);
    out[2] = static_cast<unsigned char>(tm.tm_mday);
}

} // namespace platform::detail
