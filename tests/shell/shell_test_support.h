// Shared pieces of the shell and start-up tests: a Qt application for the whole test program,
// a temporary default folder per test, and small tables written with our engine.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/data/dbserver.h"
#include "platform/runtime/value.h"

namespace shelltest {

// Makes sure a QApplication exists, the test seam is on and the program's classes are
// registered.
void ensureApplication();

// A fresh temporary folder that is the process's current (default) folder while the test runs.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path path(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  QTemporaryDir dir_;
  std::filesystem::path previous_;
};

// Writes a table with the structure and the records (one value per field, in order).
void makeTable(const std::string& file, const platform::DbStruct& structure,
               const std::vector<std::vector<platform::Value>>& records);

// Reads a table back with our engine: the structure and every record's values by field name.
struct TableContents {
  platform::DbStruct structure;
  std::vector<std::vector<platform::Value>> records;
};
TableContents readTable(const std::string& file);

// The output of /usr/bin/python3 running the script with the argument; "" when it failed.
std::string runPython(const std::string& script, const std::string& argument);

std::string fileBytes(const std::filesystem::path& path);

}  // namespace shelltest
