/*
 * Finds the program's library folder from the running executable, loads the picture library with
 * dlopen and binds its entry points by name into one run-wide VistrelBinding. The loaded flag is
 * set only when every required entry point is found. It gates the three picture operations, which
 * otherwise return 0 or do nothing. The platform functions at the end forward to the run-wide
 * binding.
 */
#include "platform/imaging/vistrel.h"

#include <dlfcn.h>

#include <system_error>

#include "platform/runtime/files.h"

namespace platform::imaging {

std::filesystem::path programLibraryFolder() {
  std::error_code ec;
  // /proc/self/exe links to the running executable; on failure the empty path returned is refused
  // by load.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return (exe.parent_path() / ".." / "lib").lexically_normal();
}

namespace {

template <typename Fn>
Fn lookUp(void* module, const char* name) {
  return reinterpret_cast<Fn>(dlsym(module, name));
}

}  // namespace

bool VistrelBinding::load(const std::filesystem::path& folder) {
  // A later call returns at once, even with another folder.
  if (module_ != nullptr) return true;
  if (folder.empty()) return false;
  path_ = folder / kVistrelFileName;
  // RTLD_LOCAL keeps the library's own symbols (and its decoder's) out of the program's.
  module_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  // path_ keeps the attempted path even when loading fails.
  if (module_ == nullptr) return false;

  createFromFile_ = lookUp<PFN_DIBCreateFromFile>(module_, "DIBCreateFromFile");
  createFromPtr_ = lookUp<PFN_DIBCreateFromPTR>(module_, "DIBCreateFromPTR");
  delete_ = lookUp<PFN_DIBDelete>(module_, "DIBDelete");
  stretch_ = lookUp<PFN_DIBStretch>(module_, "DIBStretch");
  show_ = lookUp<PFN_DIBShow>(module_, "DIBShow");
  getInfo_ = lookUp<PFN_DIBGetInfo>(module_, "DIBGetInfo");
  saveAs_ = lookUp<PFN_DIBSaveAs>(module_, "DIBSaveAs");
  lastErrorMsg_ = lookUp<PFN_VistrelLastErrorMsg>(module_, "VistrelLastErrorMsg");
  lastError_ = lookUp<PFN_VistrelLastError>(module_, "VistrelLastError");
  showErrors_ = lookUp<PFN_VistrelShowErrors>(module_, "VistrelShowErrors");

  // "DIBCreateFromPTR" and "VistrelLastError" may be missing without clearing the flag.
  loaded_ = createFromFile_ && delete_ && stretch_ && show_ && getInfo_ && saveAs_ &&
            lastErrorMsg_ && showErrors_;
  return true;
}

DIBHANDLE VistrelBinding::createFromFile(const std::string& fileName) const {
  if (!loaded_) return 0;
  return createFromFile_(fileName.c_str());
}

const void* VistrelBinding::getInfo(DIBHANDLE picture) const {
  if (!loaded_) return nullptr;
  return getInfo_(picture);
}

void VistrelBinding::deletePicture(DIBHANDLE picture) const {
  if (!loaded_) return;
  delete_(picture);
}

VistrelBinding& vistrel() {
  // Built on first use and shared by every caller for the rest of the run.
  static VistrelBinding binding;
  return binding;
}

bool loadVistrel(const std::filesystem::path& folder) {
  // load's result is ignored; only whether all required entry points were bound is returned.
  vistrel().load(folder.empty() ? programLibraryFolder() : folder);
  return vistrel().loaded();
}

bool vistrelLoaded() { return vistrel().loaded(); }

}  // namespace platform::imaging

namespace platform {

DIBHANDLE DIBCreateFromFile(const std::string& fileName) {
  // Names follow the runtime's rules: "\" separators, letter case ignored.
  if (fileName.empty() || !imaging::vistrel().loaded()) return 0;
  return imaging::vistrel().createFromFile(resolvePath(fileName));
}

const BITMAPINFOHEADER* DIBGetInfo(DIBHANDLE picture) {
  return static_cast<const BITMAPINFOHEADER*>(imaging::vistrel().getInfo(picture));
}

void DIBDelete(DIBHANDLE picture) { imaging::vistrel().deletePicture(picture); }

}  // namespace platform
