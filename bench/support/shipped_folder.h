#pragma once
// A scratch data folder for a benchmark: a fresh folder under /tmp holding the shipped formats
// and compositions (and any shipped pictures asked for), made the working and default folder.
// The destructor closes every table, goes back to the folder the program started in and removes
// the scratch folder.

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/data/workarea.h"
#include "platform/runtime/files.h"

class ShippedFolder {
 public:
  explicit ShippedFolder(std::initializer_list<const char*> pictures = {}) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/admitron-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    path_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(path_);
    platform::setDefaultFolder(path_.string());
    const fs::path shipped = ADMITRON_SHIPPED;
    fs::copy_file(shipped / "xformats.dbf", path_ / "TFORMATS.DBF");
    fs::copy_file(shipped / "xlayouts.dbf", path_ / "TLAYOUTS.DBF");
    fs::copy_file(shipped / "xlayouts.dbt", path_ / "TLAYOUTS.DBT");
    for (const char* picture : pictures) fs::copy_file(shipped / picture, path_ / picture);
  }
  ~ShippedFolder() {
    platform::DbCloseAll();
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ShippedFolder(const ShippedFolder&) = delete;
  ShippedFolder& operator=(const ShippedFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_, previous_;
};
