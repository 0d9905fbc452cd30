/*
 * Looks at what stands at a path where a whole new file is to go, without opening it.
 * examineTarget follows symbolic links itself, one step per pass, and records the kind and
 * permission bits of what it reaches, or the errno that stopped it. whyNotWritable turns that
 * record into the end of a sentence and leans on writeFailure for errno texts. An empty answer
 * means a new file can be made in the target's folder and renamed over it.
 */
#include "platform/runtime/file_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/runtime/file_ops.h"

namespace platform::fileops {
namespace {

// Links followed before a path counts as a loop, as the kernel counts them.
constexpr int kMostLinks = 40;

TargetKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return TargetKind::File;
  if (S_ISDIR(mode)) return TargetKind::Folder;
  if (S_ISFIFO(mode)) return TargetKind::Pipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return TargetKind::Device;
  if (S_ISSOCK(mode)) return TargetKind::Socket;
  return TargetKind::Other;
}

bool writableByUs(const std::string& path) { return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

}  // namespace

FileTarget examineTarget(const std::string& path) {
  FileTarget target;
  target.path = path;
  // Each pass looks at one link of the chain. With kMostLinks at 40, forty links are followed and
  // the forty-first one met gives ELOOP.
  for (int links = 0;; ++links) {
    struct stat st;
    if (!lookAt(target.path, &st)) {
      // A missing target is not a failure: it stays kind None, as long as the folder that would
      // hold it exists. Any other errno is kept as it is.
      if (errno != ENOENT) {
        target.error = errno;
        return target;
      }
      // Nothing there yet: the folder that is to hold it must be there.
      struct stat folder;
      if (::stat(folderOf(target.path).c_str(), &folder) != 0) {
        target.error = errno;
      } else if (!S_ISDIR(folder.st_mode)) {
        // A plain file standing where the folder should be gives ENOTDIR, so writeFailure reports
        // that the folder does not exist.
        target.error = ENOTDIR;
      }
      return target;
    }
    if (!S_ISLNK(st.st_mode)) {
      target.kind = kindOf(st.st_mode);
      target.mode = st.st_mode & 07777;
      return target;
    }
    if (links == kMostLinks) {
      target.error = ELOOP;
      return target;
    }
    std::error_code failed;
    const std::filesystem::path named = std::filesystem::read_symlink(target.path, failed);
    if (failed) {
      target.error = failed.value();
      return target;
    }
    // A relative link is read against the folder of the link, not the working folder: /a/b naming
    // "c/d" becomes /a/c/d.
    target.path = named.is_absolute() ? named.string() : folderOf(target.path) + "/" + named.string();
  }
}

std::string whyNotWritable(const FileTarget& target) {
  if (target.error != 0) return writeFailure(target.error, target.path);
  switch (target.kind) {
    case TargetKind::Folder: return "it is a folder, not a file";
    case TargetKind::Pipe: return "it is a named pipe, not a file";
    case TargetKind::Device: return "it is a device, not a file";
    case TargetKind::Socket: return "it is a socket, not a file";
    case TargetKind::Other: return "it is not a file";
    case TargetKind::File:
      // The bits are checked before faccessat, so a superuser caller still gets "read-only" for a
      // file with mode 0444.
      if ((target.mode & 0222) == 0) return "the file is read-only";
      if (!writableByUs(target.path)) {
        if (errno == EPERM) return "the file cannot be replaced";
        if (errno == EROFS) return writeFailure(errno, target.path);
        return "the file is read-only";
      }
      break;
    case TargetKind::None: break;
  }
  // The new file is made in the folder and renamed there.
  const std::string folder = folderOf(target.path);
  // Write and search permission on the folder are both needed, because the new file is created
  // there and then renamed. This check also runs when nothing is at the target yet.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return writeFailure(errno, target.path);
  return {};
}

std::string writeFailure(int error, const std::string& path) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case ENOENT:
    case ENOTDIR: return "the folder " + folderOf(path) + " does not exist";
    case EACCES:
    case EPERM:
    case EROFS: return "the folder " + folderOf(path) + " cannot be written to";
    // Any errno not listed falls back to the system's own text.
    default: return std::strerror(error);
  }
}

}  // namespace platform::fileops
