#pragma once
// Files named the old way: relative names are in the default folder (the
// process's current folder), "\" separates folders, and names are matched
// against the folder's entries without regard to letter case.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace platform {

// The default folder is the process's current folder.
std::string defaultFolder();                       // absolute, without trailing "/"
bool setDefaultFolder(std::string_view folder);
std::string CurDrive();                            // always "" on this system
// The current folder without its leading separator, so that "\" + CurDir()
// (the way drive-relative names are built) names it.
std::string CurDir();

// "\" to "/", a leading drive ("C:") dropped, doubled separators collapsed.
std::string nativePath(std::string_view name);
// nativePath(), then every component matched case-insensitively against the
// existing entries; components that do not exist keep the spelling given, so
// a new file gets the name given.
std::string resolvePath(std::string_view name);
std::string joinPath(std::string_view folder, std::string_view name);
bool sameName(std::string_view a, std::string_view b);  // case-insensitive

bool fileExists(std::string_view name);           // a regular file
// Whole-file copy that overwrites the target: written to a temporary file
// beside the target and renamed into place, so a failed copy leaves the old target.
// The copy keeps the source's last-change date and time.
bool copyFile(std::string_view from, std::string_view to);
// The same copy of the file open at `fd` (read from its start, its position left alone): of the
// very file a holder holds, whatever its name names now.
bool copyOpenFile(int fd, std::string_view to);
// The copy of the file open at `fd` written into a new file `path` that must not exist yet (a
// scratch name of the caller's, put in place later as one change with others): synced, with the
// source's last-change time; removed again when the copy fails.
bool copyIntoNewFile(int fd, const std::string& path);
bool renameFile(std::string_view from, std::string_view to);  // fails when `to` exists
bool eraseFile(std::string_view name);
bool makeFolder(std::string_view name);

struct FileTime {
    Date date;
    std::string time;  // "HH:MM:SS"
};
std::optional<FileTime> fileDateTime(std::string_view name);
std::optional<long long> fileSize(std::string_view name);

// What tells one content of a file from another without reading it: the file itself (device and
// inode), its size, and its modification and change times to the nanosecond. A file replaced by
// another of the same size and modification time (a restore, "cp -p", "touch -r") still gets a
// new change time, and a file put in its place by a rename another inode.
struct FileIdentity {
    std::string path;  // resolved
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileIdentity& other) const;
    // The identity as one number, never 0.
    std::uint64_t number() const;
};
// The identity of the file as it is now; nothing when it cannot be read.
std::optional<FileIdentity> fileIdentityOf(std::string_view name);

// Names (without folder) of the files matching a pattern such as "*.bmp" or
// "pics\*.JPG"; "*" and "?" wildcards, letter case ignored; sorted.
std::vector<std::string> listFiles(std::string_view pattern);

} // namespace platform
