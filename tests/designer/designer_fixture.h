// Shared set-up of the designer tests: one application for the process with fixed metrics and
// the test seam on, the program's classes registered, and a temporary default folder holding
// the shipped formats and an empty composition table.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>

namespace designertest {

void ensureApplication();
// Runs the posted deletions and events.
void flushEvents();

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path path(const std::string& name) const;

 private:
  QTemporaryDir dir_;
  std::filesystem::path previous_;
};

}  // namespace designertest
