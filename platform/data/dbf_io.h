#pragma once
// Low-level file access shared by the table, memo and copy code: whole reads and
// writes at an offset and advisory locks. Writes go through the runtime's file
// calls (platform/runtime/file_ops.h), where the fault seam of the tests sits.

#include <fcntl.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace platform::detail {

bool readAt(int fd, void* data, size_t size, off_t offset);   // false on a short read
bool writeAt(int fd, const void* data, size_t size, off_t offset);
bool writeAt(int fd, std::string_view data, off_t offset);

// flock() without waiting; false when another holder is in the way.
bool lockFile(int fd, bool exclusive);

// Holders of a table hold, besides their flock() (shared, or exclusive for exclusive use), a read
// lock on one byte of the table file (an fcntl lock of the open file, F_OFD_SETLK). A shared
// holder that needs the table to itself (PACK, ZAP) turns its read lock into a write lock, which
// is refused while any other holder has one; unlike flock()'s, that change is atomic, so a refusal
// leaves the read lock held. It then turns its shared flock() into the exclusive one, which is
// refused while another program holds the table with flock()'s shared lock alone (as this
// program's shared holders once did, and other programs on these files may). flock() lets go of
// the shared lock to try; a refused holder takes it back at once, while its write lock keeps this
// program's holders of either kind from taking the table in that moment. Back to Shared gives the
// table to the others again. Never waits, but for that moment.
enum class Holders { Shared, Sole };
bool lockHolders(int fd, Holders kind);
// The locks a holder of the kind takes on a table file it opens: flock() (exclusive unless
// shared) and its share of the holders' lock.
bool lockAsHolder(int fd, bool shared);

// The lock shared holders take around each change of a table that depends on the table as it is
// on disk (a record written over, new records after the others', the record count, an index
// file): a lock on another byte of the table file, waited for. A write lock, or a read lock on a
// descriptor open for reading only (all it allows, and enough to wait for another holder's
// change). A table open for exclusive use takes none.
class ChangeLock {
public:
    ChangeLock(int fd, bool shared);
    ~ChangeLock();
    ChangeLock(const ChangeLock&) = delete;
    ChangeLock& operator=(const ChangeLock&) = delete;
    // False when the system cannot give the lock (no locks left, a descriptor that allows none):
    // the change must not be made.
    bool held() const { return error_ == 0; }
    int error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
};

// Takes the fcntl() lock `lock` on `fd` (`command`: F_SETLKW or F_OFD_SETLKW), waiting while
// another holder has one in its way; 0, or the system's error code when it cannot be had.
int waitForLock(int fd, int command, struct flock& lock);

// Testing seam: `hook` runs each time the engine is refused a lock it asked for (an open, or
// the exclusive use that PACK and ZAP need), before the engine does anything else, and each time
// it must wait for one (waitForLock(), before it waits); empty: none.
void onLockRefused(std::function<void()> hook);

// Testing seam: every waitForLock() fails with `error` (ENOLCK: the system has no lock left), as
// though the system refused it; 0: none.
void failByteLocksWith(int error);

// Testing seam: after `bytes` more bytes have been written, every further write
// fails (as on a full disk). Negative: never fail.
void failWritesAfter(long long bytes);

// A file name beside `path` for building a replacement (fileops::scratchNameBeside()).
std::string scratchNameBeside(const std::string& path);

// Today's date as the three header bytes (year - 1900, month, day).
void headerDate(unsigned char out[3]);

} // namespace platform::detail
