#include "platform/data/dbf_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <time.h>

#include "platform/runtime/file_ops.h"
#include "platform/runtime/known_file.h"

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
    return lockWhole(fd, exclusive ? LOCK_EX : LOCK_SH) == LockTry::Taken || refused();
}

namespace {

int gFailByteLocks = 0;

bool setHoldersByte(int fd, short type)
{
    struct flock lock = byteLock(type, kHoldersByte);
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

bool lockHolders(int fd, Holders kind)
{
    if (kind == Holders::Shared) {
        // An exclusive flock() becomes the shared one, which no holder can be in the way of.
        lockWhole(fd, LOCK_SH);
        return setHoldersByte(fd, F_RDLCK) || refused();
    }
    if (!setHoldersByte(fd, F_WRLCK)) return refused();
    if (lockWhole(fd, LOCK_EX) == LockTry::Taken) return true;
    // A holder with flock()'s shared lock alone is there. The refused change let go of our
    // shared lock: it is taken back now, while the write lock keeps this program's holders
    // out. Only a program that takes the exclusive flock() alone, and in this very moment, can be
    // in its way, and then only for as long as it holds the table: tried again for a while.
    for (int tries = 0; tries < 200 && lockWhole(fd, LOCK_SH) != LockTry::Taken; ++tries) {
        struct timespec pause {0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
    setHoldersByte(fd, F_RDLCK);
    return refused();
}

bool lockAsHolder(int fd, bool shared)
{
    return lockFile(fd, !shared) && (setHoldersByte(fd, F_RDLCK) || refused());
}

int waitForLock(int fd, int command, struct flock& lock)
{
    if (gFailByteLocks != 0) return gFailByteLocks;
    const int tryCommand = command == F_OFD_SETLKW ? F_OFD_SETLK : F_SETLK;
    bool waiting = false;
    for (;;) {
        if (::fcntl(fd, waiting ? command : tryCommand, &lock) == 0) return 0;
        const int err = errno;
        if (err == EINTR) continue;
        if (waiting || (err != EAGAIN && err != EACCES)) return err;
        // Another holder has it: the testing seam's moment, then the wait.
        waiting = true;
        refused();
    }
}

ChangeLock::ChangeLock(int fd, bool shared) : fd_(shared ? fd : -1)
{
    if (fd_ < 0) return;
    const int mode = ::fcntl(fd_, F_GETFL);
    struct flock lock = byteLock(mode >= 0 && (mode & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK, kChangeByte);
    error_ = waitForLock(fd_, F_OFD_SETLKW, lock);
    if (error_ != 0) fd_ = -1;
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

void failByteLocksWith(int error)
{
    gFailByteLocks = error;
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
