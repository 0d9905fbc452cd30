/*
 * A PDF is written into a scratch file beside the target and renamed over it only on commit.
 * create follows the target, refuses what cannot be written, copies its permission bits and
 * records the scratch file's device and inode. writeData gathers bytes into blocks written at the
 * running offset. commit flushes, syncs, checks that the scratch file is still the one written and
 * the target unchanged, then renames. Only the first failure is kept, and any failure in commit
 * removes the scratch file.
 */
#include "platform/printing/pdf_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/runtime/file_ops.h"
#include "platform/runtime/file_replace.h"
#include "platform/runtime/file_target.h"

namespace platform::printing {
namespace {

// Written to the disk in blocks of this size.
constexpr size_t kBlock = 256 * 1024;

// Tells a file removed in its folder apart from a folder that is gone.
bool folderThere(const std::string& path) {
  struct stat st;
  return ::stat(fileops::folderOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

PdfFile::PdfFile(std::string target) : target_(std::move(target)), file_(target_) {}

PdfFile::~PdfFile() {
  if (fd_ >= 0 || !scratch_.empty()) discard();
}

bool PdfFile::create() {
  const fileops::FileTarget target = fileops::examineTarget(target_);
  // Set before the check, so error() names the file that was actually examined.
  file_ = target.path;
  if (const std::string why = fileops::whyNotWritable(target); !why.empty()) {
    fail(why);
    return false;
  }
  // What a run killed while printing to this file left: nothing yet, or the start of a PDF.
  removeStaleScratchOf(file_, "%PDF-");
  scratch_ = fileops::scratchNameBeside(file_);
  fd_ = fileops::createNew(scratch_);
  if (fd_ < 0) {
    // Saved at once, before other calls can change errno.
    const int error = errno;
    scratch_.clear();
    fail(error != 0 ? error : EIO);
    return false;
  }
  struct stat st;
  if (::fstat(fd_, &st) != 0 ||
      (target.kind == fileops::TargetKind::File && !fileops::setMode(fd_, target.mode & 0777))) {
    fail(errno);
    discard();
    return false;
  }
  // Kept so that readyToReplace can tell whether the scratch name still names this file.
  device_ = st.st_dev;
  inode_ = st.st_ino;
  buffer_.reserve(kBlock);
  return open(QIODevice::WriteOnly);
}

void PdfFile::fail(int error) {
  // The first error wins, and a zero errno becomes EIO.
  if (errorNumber_ == 0) errorNumber_ = error != 0 ? error : EIO;
}

void PdfFile::fail(const std::string& why) {
  if (errorNumber_ != 0) return;
  errorNumber_ = EIO;
  why_ = why;
}

bool PdfFile::readyToReplace() {
  struct stat st;
  if (!fileops::lookAt(scratch_, &st)) {
    if (errno == ENOENT && folderThere(file_)) {
      fail(std::string("the file was removed while printing"));
    } else {
      fail(errno);
    }
    scratch_.clear();
    return false;
  }
  if (st.st_dev != device_ || st.st_ino != inode_) {
    fail(std::string("another program replaced the file while printing"));
    // The same applies to the identity check below.
    scratch_.clear();  // not this run's file: it stays
    return false;
  }
  // What was chosen may have changed into something else while the run printed.
  const fileops::FileTarget target = fileops::examineTarget(file_);
  // A changed path means a symbolic link on the way to the file now points elsewhere.
  if (target.path != file_) {
    fail(std::string("another program replaced the file while printing"));
    return false;
  }
  if (target.kind != fileops::TargetKind::None && target.kind != fileops::TargetKind::File) {
    fail(fileops::whyNotWritable(target));
    return false;
  }
  return true;
}

qint64 PdfFile::writeData(const char* data, qint64 length) {
  // The length is returned as if written, so the writer goes on; the run sees failed() instead.
  if (failed() || fd_ < 0) return length;  // already broken: the run stops at its next page
  buffer_.append(data, static_cast<size_t>(length));
  // The block is a threshold: with 200 KiB held, a 100 KiB write flushes all 300 KiB as one write.
  if (buffer_.size() >= kBlock) flushBuffer();
  return length;
}

bool PdfFile::flushBuffer() {
  if (failed()) return false;
  if (buffer_.empty()) return true;
  if (!fileops::writeAt(fd_, buffer_, static_cast<off_t>(written_))) {
    fail(errno);
    buffer_.clear();
    return false;
  }
  written_ += static_cast<long long>(buffer_.size());
  buffer_.clear();
  return true;
}

void PdfFile::closeFd() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool PdfFile::commit() {
  if (isOpen()) close();
  bool ok = fd_ >= 0 && flushBuffer();
  // The data is made durable before the rename makes it the target.
  if (ok && !fileops::syncFile(fd_)) {
    fail(errno);
    ok = false;
  }
  closeFd();
  if (ok) ok = readyToReplace();
  if (ok && !fileops::renameOver(scratch_, file_)) {
    const int error = errno;
    // The folder is writable, so the refusal comes from the file itself or the folder's rules.
    if ((error == EPERM || error == EACCES) && ::access(fileops::folderOf(file_).c_str(), W_OK) == 0) {
      fail(std::string("the file cannot be replaced"));  // marked immutable, or a folder's sticky bit
    } else if (error == ENOENT && folderThere(file_)) {
      fail(std::string("the file was removed while printing"));
    } else {
      fail(error);
    }
    ok = false;
  }
  if (!ok) {
    discard();
    return false;
  }
  scratch_.clear();
  // Syncing the folder makes the rename itself durable.
  fileops::syncFolderOf(file_);
  return true;
}

std::optional<std::string> PdfFile::contents() {
  // This works after the device is closed, because fd_ stays open until commit or discard.
  if (fd_ < 0 || !flushBuffer()) return std::nullopt;
  std::string data(static_cast<std::size_t>(written_), '\0');
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t got = ::pread(fd_, data.data() + done, data.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    // An end of file before written_ bytes means the file is shorter than written, so nothing is
    // returned.
    if (got <= 0) return std::nullopt;
    done += static_cast<std::size_t>(got);
  }
  return data;
}

void PdfFile::append(const std::string& data) {
  // Checks fd_ rather than isOpen, so the update can be appended after the painter has closed the
  // device.
  if (failed() || fd_ < 0) return;
  buffer_ += data;
  if (buffer_.size() >= kBlock) flushBuffer();
}

void PdfFile::discard() {
  if (isOpen()) close();
  closeFd();
  if (!scratch_.empty()) fileops::removeFile(scratch_);
  scratch_.clear();
  buffer_.clear();
}

std::string PdfFile::error() const {
  if (errorNumber_ == 0) return {};
  // A stated reason is preferred over the errno text.
  const std::string why = !why_.empty() ? why_ : fileops::writeFailure(errorNumber_, file_);
  return "The PDF file " + target_ + " could not be written: " + why + ".";
}

}  // namespace platform::printing
