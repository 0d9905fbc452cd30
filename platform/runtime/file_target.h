#pragma once
// What stands where a program is about to put a whole new file (a printed PDF file), looked at
// without opening it: opening a named pipe waits for a reader, and opening a device acts on it.
// Symbolic links are followed, so that the new file takes the place of the file a link names
// and the link stays. Only a regular file, or nothing, may be replaced.

#include <sys/types.h>

#include <string>

namespace platform::fileops {

enum class TargetKind { None, File, Folder, Pipe, Device, Socket, Other };

struct FileTarget {
  std::string path;                    // the path given, its symbolic links followed
  TargetKind kind = TargetKind::None;  // None: nothing is there yet
  mode_t mode = 0;                     // the permission bits of what is there
  int error = 0;                       // errno when the path cannot be reached (a folder on the way is missing)
};

FileTarget examineTarget(const std::string& path);

// Why no new file can be put at the target, as the end of a sentence ("it is a named pipe, not a
// file"); "" when one can. A file without any write permission bit counts as read-only also for
// the superuser, whom the bits do not stop: its owner marked it so.
std::string whyNotWritable(const FileTarget& target);

// Why a file at `path` could not be written, for the errno of a failed call, as the end of a
// sentence ("the disk is full", "the folder /x does not exist").
std::string writeFailure(int error, const std::string& path);

}  // namespace platform::fileops
