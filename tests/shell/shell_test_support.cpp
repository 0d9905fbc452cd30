/*
 * Sets up the shared Qt application and a temporary working folder for each shell test, and offers
 * helpers to write and read tables through the platform engine, run a python3 script and read file
 * bytes. SetUp creates the application once per process, resets the GUI test seam and points both
 * the process working directory and the platform default folder at the fixture's directory.
 * TearDown closes every open table before restoring both. makeTable and readTable open tables by
 * bare file name, so they depend on SetUp having run.
 */
#include "shell_test_support.h"

#include <QApplication>
#include <QProcess>

#include <fstream>
#include <sstream>

#include "platform/data/workarea.h"
#include "platform/gui/application.h"
#include "platform/gui/test_seam.h"
#include "platform/runtime/files.h"
#include "shell/app.h"

namespace shelltest {

void ensureApplication() {
  // Set before the setup work, so every later call returns at once and class registration happens
  // only once per process.
  static bool done = false;
  if (done) return;
  done = true;
  // Static because QApplication holds on to argc and argv for its whole lifetime.
  static int argc = 1;
  static char name[] = "admitron_test";
  static char* argv[] = {name, nullptr};
  // An application that already exists is reused. One created here is never deleted and lasts
  // until the process exits.
  if (!QApplication::instance()) new QApplication(argc, argv);
  platform::gui::applyFixedMetrics();
  platform::gui::test::setTestMode(true);
  REGISTERCLASSES();
}

void TempFolderTest::SetUp() {
  ensureApplication();
  platform::gui::test::reset();
  ASSERT_TRUE(dir_.isValid());
  // Kept so TearDown can restore the working directory and default folder.
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path().toStdString());
  platform::setDefaultFolder(dir_.path().toStdString());
}

void TempFolderTest::TearDown() {
  platform::DbCloseAll();
  std::filesystem::current_path(previous_);
  platform::setDefaultFolder(previous_.string());
}

std::filesystem::path TempFolderTest::path(const std::string& name) const {
  return std::filesystem::path(dir_.path().toStdString()) / name;
}

bool TempFolderTest::exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

void makeTable(const std::string& file, const platform::DbStruct& structure,
               const std::vector<std::vector<platform::Value>>& records) {
  ASSERT_TRUE(platform::DBCREATE(file, structure));
  platform::DBSERVER table(platform::FILESPEC(file), false, false);
  ASSERT_TRUE(table.isOpen());
  for (const auto& record : records) {
    ASSERT_TRUE(table.APPEND());
    // Values are placed by position, so record[i] goes into structure[i]; a shorter record leaves
    // the remaining fields as APPEND left them.
    for (std::size_t i = 0; i < record.size(); ++i) table.FIELDPUT(structure[i].name, record[i]);
  }
  table.CLOSE();
}

TableContents readTable(const std::string& file) {
  TableContents contents;
  platform::DBSERVER table(platform::FILESPEC(file), true, true);
  // A table that cannot be opened gives empty contents: no structure and no records.
  if (!table.isOpen()) return contents;
  contents.structure = table.DBSTRUCT();
  for (table.GOTOP(); !table.Eof(); table.SKIP()) {
    std::vector<platform::Value> row;
    for (const auto& f : contents.structure) row.push_back(table.FIELDGET(f.name));
    contents.records.push_back(row);
  }
  table.CLOSE();
  return contents;
}

std::string runPython(const std::string& script, const std::string& argument) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral("-c"), QString::fromStdString(script), QString::fromStdString(argument)});
  // Waits at most 30 seconds. A timeout or a nonzero exit adds a non-fatal failure with the
  // script's error output and returns an empty string, so the caller's comparison fails as well.
  if (!p.waitForFinished(30000) || p.exitCode() != 0) {
    ADD_FAILURE() << p.readAllStandardError().toStdString();
    return {};
  }
  return p.readAllStandardOutput().toStdString();
}

std::string fileBytes(const std::filesystem::path& path) {
  // A file that cannot be opened yields an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace shelltest
