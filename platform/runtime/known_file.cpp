/*
 * Implements the non-blocking whole-file lock, KnownFile, and openLocked. KnownFile owns one
 * descriptor together with the device and inode that fstat gave when it took the descriptor over.
 * openLocked opens a name, locks it through the caller's callback, and then checks that the name
 * still names the locked file, retrying while it does not.
 */
#include "platform/runtime/known_file.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/runtime/file_ops.h"

namespace platform {

LockTry lockWhole(int fd, int how)
{
    // LOCK_NB is added only to shared and exclusive requests; an unlock is passed on as it is.
    const int op = how == LOCK_UN ? LOCK_UN : how | LOCK_NB;
    for (;;) {
        if (::flock(fd, op) == 0) return LockTry::Taken;
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? LockTry::Busy : LockTry::Failed;
    }
}

KnownFile& KnownFile::operator=(KnownFile&& other) noexcept
{
    if (this != &other) {
        // The old descriptor is closed first. Device and inode are copied without being cleared in
        // the source, because is() and isAt() ignore them once fd_ is -1.
        reset();
        fd_ = std::exchange(other.fd_, -1);
        device_ = other.device_;
        inode_ = other.inode_;
    }
    return *this;
}

bool KnownFile::hold(int fd)
{
    reset();
    struct stat st;
    // A descriptor that cannot be looked at is closed here, so hold() takes ownership of fd even
    // when it fails.
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    fd_ = fd;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return true;
}

void KnownFile::reset()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool KnownFile::isAt(const std::string& path) const
{
    struct stat st;
    return fd_ >= 0 && ::stat(path.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

LockedOpen openLocked(const std::string& path, int flags, const std::function<bool(int fd)>& lock)
{
    LockedOpen result;
    // attempt runs from 0 to 50, which gives 51 opens before giving up as replacing.
    for (int attempt = 0; attempt <= 50; ++attempt) {
        const int fd = fileops::openFile(path, flags);
        if (fd < 0) {
            result.error = errno;
            return result;
        }
        faults::beforeLock();
        // The descriptor was never handed to result.file, so a refused lock must close it here.
        if (!lock(fd)) {
            ::close(fd);
            result.refused = true;
            return result;
        }
        if (!result.file.hold(fd)) {
            result.error = errno;
            return result;
        }
        // With the lock held, matching device and inode prove that no replacement slipped in
        // between the open and the lock.
        if (result.file.isAt(path)) return result;
        // Closing the stale file drops its lock before the name is opened again.
        result.file.reset();
    }
    result.replacing = true;
    return result;
}

}  // namespace platform
