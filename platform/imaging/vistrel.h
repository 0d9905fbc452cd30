#pragma once
// The program's binding of the picture library: the library is loaded at run time by file name
// from the program's own library folder, its entry points are looked up by name, and the three
// picture operations the program uses yield nothing while it is not loaded.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/imaging/packed_dib.h"
#include "platform/imaging/vistrel_api.h"

namespace platform {

using DIBHANDLE = VISTREL_HDIB;

namespace imaging {

// The library's file name, looked for in the program's library folder.
inline constexpr const char* kVistrelFileName = "libvistrel.so";

// The program's library folder: "../lib" beside the folder of the running executable.
std::filesystem::path programLibraryFolder();

class VistrelBinding {
 public:
  // Loads the library file from `folder` and binds its ten entry points. Returns whether the
  // file loaded; loaded() tells whether all the entry points the program needs were found.
  bool load(const std::filesystem::path& folder);

  bool fileLoaded() const { return module_ != nullptr; }
  bool loaded() const { return loaded_; }
  std::filesystem::path path() const { return path_; }

  // The picture operations: each yields 0 and does nothing while loaded() is false.
  DIBHANDLE createFromFile(const std::string& fileName) const;
  const void* getInfo(DIBHANDLE picture) const;
  void deletePicture(DIBHANDLE picture) const;

  // The entry points the program does not call; null when absent.
  PFN_DIBCreateFromPTR createFromPtr() const { return createFromPtr_; }
  PFN_DIBStretch stretch() const { return stretch_; }
  PFN_DIBShow show() const { return show_; }
  PFN_DIBSaveAs saveAs() const { return saveAs_; }
  PFN_VistrelLastErrorMsg lastErrorMsg() const { return lastErrorMsg_; }
  PFN_VistrelLastError lastError() const { return lastError_; }
  PFN_VistrelShowErrors showErrors() const { return showErrors_; }

 private:
  void* module_ = nullptr;
  bool loaded_ = false;
  std::filesystem::path path_;
  PFN_DIBCreateFromFile createFromFile_ = nullptr;
  PFN_DIBCreateFromPTR createFromPtr_ = nullptr;
  PFN_DIBDelete delete_ = nullptr;
  PFN_DIBStretch stretch_ = nullptr;
  PFN_DIBShow show_ = nullptr;
  PFN_DIBGetInfo getInfo_ = nullptr;
  PFN_DIBSaveAs saveAs_ = nullptr;
  PFN_VistrelLastErrorMsg lastErrorMsg_ = nullptr;
  PFN_VistrelLastError lastError_ = nullptr;
  PFN_VistrelShowErrors showErrors_ = nullptr;
};

// The run-wide binding the picture operations below use.
VistrelBinding& vistrel();

// Loads the run-wide binding from `folder` (the program's library folder when empty) and
// returns the loaded flag. For the start-up procedure; a second call does nothing more.
bool loadVistrel(const std::filesystem::path& folder = {});

// The loaded flag of the run-wide binding.
bool vistrelLoaded();

}  // namespace imaging

// The picture operations of the run-wide binding: a picture from a file, its packed bitmap
// (null when none), freeing it. All yield 0 and do nothing while the library is not loaded.
DIBHANDLE DIBCreateFromFile(const std::string& fileName);
const BITMAPINFOHEADER* DIBGetInfo(DIBHANDLE picture);
void DIBDelete(DIBHANDLE picture);

}  // namespace platform
