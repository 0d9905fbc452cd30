/*
 * Keeps a set of files held with an exclusive whole-file lock, each as an open descriptor stored
 * with the resolved name it was held under. hold() first checks the set by the file's current
 * device and inode, then asks SettledFolder whether the folder is settled, and only then opens and
 * locks the file through openLocked. find(), descriptor() and holds(path) look a name up by the
 * file it names now, while release() goes by the name it was held under.
 */
#include "platform/runtime/held_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/runtime/file_ops.h"
#include "platform/runtime/files.h"

namespace platform {

HeldFiles::Hold HeldFiles::hold(const std::string& name)
{
    // Cleared first, so refusal() reports only this call's reason.
    refusal_ = {};
    const std::string path = resolvePath(name);
    struct stat st;
    // A held file is not locked a second time, because flock locks belong to each open, so a
    // second exclusive lock would clash with the set's own.
    if (::stat(path.c_str(), &st) == 0 && holds(st.st_dev, st.st_ino)) return Hold::Held;
    // Held only once no replacement is under way in its folder, so the file held is one state of
    // the files it goes with.
    SettledFolder folder(fileops::folderOf(path));
    if (!folder.settled()) {
        refusal_ = folder.refusal();
        return Hold::Refused;
    }
    int lockError = 0;
    // errno is recorded only for Failed, so a lock refused as Busy by another holder stays apart
    // from a lock that could not be asked for at all.
    LockedOpen opened = openLocked(path, O_RDONLY, [&lockError](int fd) {
        const LockTry got = lockWhole(fd, LOCK_EX);
        if (got == LockTry::Failed) lockError = errno;
        return got == LockTry::Taken;
    });
    if (opened.refused && lockError != 0) {
        refusal_ = {"The file " + path + " cannot be locked: " + std::strerror(lockError) + ".", lockError};
        return Hold::Refused;
    }
    // A refusal with no error means Busy, and replacing means the name changed on every retry;
    // both are reported as Busy.
    if (opened.refused || opened.replacing) return Hold::Busy;
    // A failed open, ENOENT included, leaves nothing known, and the fstat turns away folders and
    // devices that open read-only.
    if (!opened.file.known() || ::fstat(opened.file.descriptor(), &st) != 0 || !S_ISREG(st.st_mode))
        return Hold::Missing;
    files_.push_back({path, std::move(opened.file)});
    return Hold::Held;
}

const HeldFiles::Entry* HeldFiles::find(const std::string& path) const
{
    struct stat st;
    // Matching by device and inode finds the held file under another spelling or a hard link, but
    // not a file renamed over it.
    if (::stat(resolvePath(path).c_str(), &st) != 0) return nullptr;
    for (const Entry& e : files_)
        if (e.file.is(st.st_dev, st.st_ino)) return &e;
    return nullptr;
}

bool HeldFiles::holds(const std::string& path) const { return find(path) != nullptr; }

bool HeldFiles::holds(dev_t device, ino_t inode) const
{
    return std::any_of(files_.begin(), files_.end(), [&](const Entry& e) { return e.file.is(device, inode); });
}

int HeldFiles::descriptor(const std::string& path) const
{
    const Entry* e = find(path);
    return e ? e->file.descriptor() : -1;
}

void HeldFiles::release(const std::string& path)
{
    const std::string resolved = resolvePath(path);
    // Matches the stored resolved name, not the current inode, so a held file that has since been
    // replaced is still let go. Erasing the Entry destroys its KnownFile, which closes the
    // descriptor and so drops the lock.
    files_.erase(std::remove_if(files_.begin(), files_.end(), [&](const Entry& e) { return e.path == resolved; }),
                 files_.end());
}

}  // namespace platform
