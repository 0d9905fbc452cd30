#include "platform/printing/pdf_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/runtime/file_ops.h"

namespace platform::printing {
namespace {

// Written to the disk in blocks of this size.
constexpr size_t kBlock = 256 * 1024;

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

PdfFile::PdfFile(std::string target) : target_(std::move(target)) {}

PdfFile::~PdfFile() {
  if (fd_ >= 0 || !scratch_.empty()) discard();
}

bool PdfFile::create() {
  scratch_ = fileops::scratchNameBeside(target_);
  fd_ = fileops::createNew(scratch_);
  if (fd_ < 0) {
    const int error = errno;
    scratch_.clear();
    fail(error != 0 ? error : EIO);
    return false;
  }
  buffer_.reserve(kBlock);
  return open(QIODevice::WriteOnly);
}

void PdfFile::fail(int error) {
  if (errorNumber_ == 0) errorNumber_ = error != 0 ? error : EIO;
}

qint64 PdfFile::writeData(const char* data, qint64 length) {
  if (failed() || fd_ < 0) return length;  // already broken: the run stops at its next page
  buffer_.append(data, static_cast<size_t>(length));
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
  if (ok && !fileops::syncFile(fd_)) {
    fail(errno);
    ok = false;
  }
  closeFd();
  if (ok && !fileops::renameOver(scratch_, target_)) {
    fail(errno);
    ok = false;
  }
  if (!ok) {
    discard();
    return false;
  }
  scratch_.clear();
  fileops::syncFolderOf(target_);
  return true;
}

std::optional<std::string> PdfFile::contents() {
  if (fd_ < 0 || !flushBuffer()) return std::nullopt;
  std::string data(static_cast<std::size_t>(written_), '\0');
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t got = ::pread(fd_, data.data() + done, data.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    done += static_cast<std::size_t>(got);
  }
  return data;
}

void PdfFile::append(const std::string& data) {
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
  std::string why;
  switch (errorNumber_) {
    case ENOSPC:
    case EDQUOT: why = "the disk is full"; break;
    case ENOENT:
    case ENOTDIR: why = "the folder " + folderOf(target_) + " does not exist"; break;
    case EACCES:
    case EPERM:
    case EROFS: why = "the folder " + folderOf(target_) + " cannot be written to"; break;
    default: why = std::strerror(errorNumber_); break;
  }
  return "The PDF file " + target_ + " could not be written: " + why + ".";
}

}  // namespace platform::printing
