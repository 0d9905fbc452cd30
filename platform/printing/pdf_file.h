#pragma once
// The file a PDF run writes: a scratch file beside the target, written through the file layer
// (platform/runtime/file_ops.h) in large blocks, and put in the target's place in one step only
// when the run ends cleanly. Until then the target, when it exists, stays as it was; a run that
// fails or keeps nothing removes the scratch file and leaves no partial file behind.
//
// A write that fails (a full disk) is remembered, not passed to the PDF writer, which does not
// look at what its device answers: the run asks failed() at each page and stops.
//
// The target is looked at before the run without being opened: a symbolic link is followed (the
// file it names is replaced, beside which the scratch file is made, and the link stays), and
// anything but a regular file or nothing (a folder, a named pipe, a device, a socket) is refused,
// as is a read-only file. The new file keeps the permission bits of the file it replaces. Before
// it takes the target's place, the scratch name must still name the file the run wrote.
// Scratch files of the same target left by runs whose process is gone are removed first.

#include <QIODevice>
#include <sys/types.h>

#include <optional>
#include <string>

namespace platform::printing {

class PdfFile : public QIODevice {
 public:
  explicit PdfFile(std::string target);
  ~PdfFile() override;

  // Creates the scratch file and opens the device for writing; FALSE when the target is refused
  // or the file cannot be made (error() says why).
  bool create();
  // A write failed: what was written is not a whole file.
  bool failed() const { return errorNumber_ != 0; }
  // Writes what is buffered, makes it durable and puts the file in the target's place; FALSE
  // (with the scratch file removed) when any of it failed.
  bool commit();
  // Removes the scratch file; the target stays as it was.
  void discard();
  // What has been written so far, read back; nothing when it cannot be read whole.
  std::optional<std::string> contents();
  // Adds to the end of the file, also once the device is closed (an update appended to the
  // complete file).
  void append(const std::string& data);

  const std::string& target() const { return target_; }
  // Why the file could not be written, naming it ("" when nothing failed).
  std::string error() const;

  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 length) override;

 private:
  bool flushBuffer();
  void fail(int error);
  void fail(const std::string& why);
  // The scratch file is still the run's and the target may still be replaced; FALSE (the run
  // failed) otherwise.
  bool readyToReplace();
  void closeFd();

  std::string target_;
  std::string file_;  // the file replaced: the target, its symbolic links followed
  std::string scratch_;
  dev_t device_ = 0;  // the scratch file the run writes
  ino_t inode_ = 0;
  int fd_ = -1;
  long long written_ = 0;
  std::string buffer_;
  int errorNumber_ = 0;
  std::string why_;  // why it failed, when no errno says it
};

}  // namespace platform::printing
