#pragma once
// The calls that change files. Every write to a table, memo, index, settings or
// scratch file goes through these (open for writing, write, rename, remove,
// truncate, make a folder, set a file's date), so that the fault seam below can
// fail any one of them or stop the process just before it, and a test can prove
// that no such point leaves a half-done change behind.

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::fileops {

// open(2); counted when it can change the file (O_WRONLY, O_RDWR, O_CREAT or O_TRUNC).
int openFile(const std::string& path, int flags, mode_t mode = 0644);
// A new file that did not exist (O_CREAT | O_EXCL), open for reading and writing.
int createNew(const std::string& path);
// Whole positioned write; false on an error (errno set) or a short write.
bool writeAt(int fd, const void* data, size_t size, off_t offset);
bool writeAt(int fd, std::string_view data, off_t offset);
// rename(2): replaces `to` in one step when it exists.
bool renameOver(const std::string& from, const std::string& to);
bool removeFile(const std::string& path);
bool makeDir(const std::string& path, mode_t mode = 0755);
// futimens(2): gives an open file the last-change time `modified` (its access time stays).
bool setModified(int fd, const struct timespec& modified);

// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string folderOf(const std::string& path);

// fsync(2) of a file, and of the folder that holds `path` (so that a rename survives a crash).
bool syncFile(int fd);
void syncFolderOf(const std::string& path);
// fchmod(2): the permission bits of an open file.
bool setMode(int fd, mode_t mode);
// lstat(2): what is at `path`, its symbolic link not followed; false (errno set) when nothing
// can be looked at there. The fault seam can make a file look like one of another type.
bool lookAt(const std::string& path, struct stat* st);

// A file name beside `path` for building a replacement:
// "x.dbf" -> "x.dbf.admitron-<writer>-<pid>-<n>". <writer> stands for this boot of this machine
// and the process-id namespace the process runs in, so that a clean-up can tell its own
// machine's files from those of another computer or container sharing the folder, where a
// process id means nothing. A name that would be too long for the folder keeps only the start
// of the file's name.
std::string scratchNameBeside(const std::string& path);
// The scratch name that process `pid` would give its `serial`-th file beside `path` on this
// machine (for tests).
std::string scratchNameFor(const std::string& path, long pid, unsigned long serial);
// A scratch name beside `path` that keeps its extension:
// "x.dbf" -> "x.admitron-<writer>-<pid>-<n>.dbf". A table of such a name pairs with its memo file
// the way every table does ("x.admitron-...-<n>.dbt"), so that a program can work on a table of
// its own beside the one it stands for. A name without an extension (of one to three letters or
// digits) is made as scratchNameBeside() makes it.
std::string scratchNameKeepingExtension(const std::string& path);

// What a scratch name says: the start of the name of the file it was made for, and the process
// that made it. Only for names made in this boot of this machine, in this process's process-id
// namespace, written exactly as scratchNameBeside() or scratchNameKeepingExtension() write them
// (no leading zeros, a process id the system can give, an extension of one to three letters or
// digits); nullopt for any other name, however like one it looks.
struct ScratchName {
    std::string stem;
    long pid = 0;
};
std::optional<ScratchName> ownScratchName(std::string_view name);
// The start of `base` (a bare file name) that its scratch names begin with in `folder`.
std::string scratchStemOf(std::string_view base, const std::string& folder);

}  // namespace platform::fileops

// Testing seam: counts the file-changing calls above and can, at the n-th call
// from when it is armed (1-based), stop the process with SIGKILL before the call,
// fail that one call, or fail every writing call from then on as a full disk does.
namespace platform::faults {

void stopAt(long n);
void failAt(long n, int error);
void failFrom(long n, int error);  // every call from the n-th on (EROFS: a read-only folder)
// Every rename from the n-th call on fails (a folder whose entries cannot be moved): a
// replacement refused there stays refused when it is tried again.
void failRenamesFrom(long n, int error);
void diskFullFrom(long n);
// After `bytes` more bytes have been written, every further write fails with
// ENOSPC; negative: no limit.
void failWritesAfter(long long bytes);
void clear();           // disarms everything and restarts the count
// Widens the moment between a table's open and its lock by `microseconds` (0: none), so a test
// can make another program's replacement of the file land in it.
void delayBeforeLock(long microseconds);
void beforeLock();      // the table engine calls it there
// Named points between two file steps of an operation over several files or a whole run (a copy
// of a table and its memo file, a merge and the replacement of its target). A test may have a
// hook run at each, so that another program acts right there; without one they do nothing.
void onStep(std::function<void(std::string_view step)> hook);
void step(std::string_view name);
// Makes lookAt() report the file at `path` as of `type` (S_IFCHR: a device), so that a test can
// offer what it cannot make itself; "" forgets it. clear() forgets it too.
void seeAs(const std::string& path, mode_t type);
long calls();           // file-changing calls since the last clear() or arming

}  // namespace platform::faults
