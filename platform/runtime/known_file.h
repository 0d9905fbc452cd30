#pragma once
// A file known by what it is rather than by its name: kept open, so that a file put under its
// name since (another program's replacement) is told apart by its device and inode, which no new
// file can take while this one is open. And the two steps every holder of a file takes: the
// whole-file lock, asked for without waiting, and the open of a name that ends with the very file
// the name names once the lock is held.

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>

namespace platform {

// What a whole-file lock (flock(2)) asked for without waiting came to.
enum class LockTry { Taken, Busy, Failed };
// Asks for a whole-file lock (`how`: LOCK_SH, LOCK_EX, or LOCK_UN) without waiting; a call a
// signal interrupts is asked again. Failed leaves errno set.
LockTry lockWhole(int fd, int how);

class KnownFile {
public:
    KnownFile() = default;
    ~KnownFile() { reset(); }
    KnownFile(KnownFile&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)), device_(other.device_), inode_(other.inode_)
    {
    }
    KnownFile& operator=(KnownFile&& other) noexcept;
    KnownFile(const KnownFile&) = delete;
    KnownFile& operator=(const KnownFile&) = delete;

    // Takes over `fd` (closing what was known before); false, knowing nothing, when it cannot be
    // looked at.
    bool hold(int fd);
    // Closes the file (and so lets go of its locks).
    void reset();
    // Gives the descriptor (and its locks) to the caller, knowing nothing any more.
    int take() { return std::exchange(fd_, -1); }
    bool known() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    dev_t device() const { return device_; }
    ino_t inode() const { return inode_; }
    bool is(dev_t device, ino_t inode) const { return fd_ >= 0 && device == device_ && inode == inode_; }
    // `path` names the file known; false when nothing is known.
    bool isAt(const std::string& path) const;

private:
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// The open of a name that holds a lock of the file the name names.
struct LockedOpen {
    KnownFile file;        // the file, locked; nothing known when the open failed
    int error = 0;         // errno of a failed open (ENOENT: missing)
    bool refused = false;  // `lock` was refused
    bool replacing = false;  // another program put new files under the name again and again meanwhile
};

// Opens `path` (fileops::openFile, `flags`) and takes `lock` on the file (false: refused). Between
// the open and the lock another program may put a new file under the name (a pack, a restore);
// the file opened is then a discarded one, and what was written to it would be lost: the name is
// opened again. The fault seam's delay before a lock sits between the two.
LockedOpen openLocked(const std::string& path, int flags, const std::function<bool(int fd)>& lock);

}  // namespace platform
