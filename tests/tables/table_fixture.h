#pragma once
// Each test runs in a fresh temporary default folder, with the error handler's messages
// collected instead of shown, and can read back what our engine wrote with dbfread.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/data/dbserver.h"
#include "platform/data/workarea.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"

class TableTest : public ::testing::Test {
protected:
  void SetUp() override {
    previousFolder_ = std::filesystem::current_path();
    char pattern[] = "/tmp/admitron-tables-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    ASSERT_TRUE(platform::setDefaultFolder(folder_.string()));
    previousHook_ = platform::setErrorHook([this](const platform::ErrorInfo& e) { errors.push_back(e); });
    previousExclusive_ = platform::SetExclusive(true);
    previousDeleted_ = platform::SetDeleted(true);  // as the shell runs
  }

  void TearDown() override {
    platform::DbCloseAll();
    platform::SetDeleted(previousDeleted_);
    platform::SetExclusive(previousExclusive_);
    platform::setErrorHook(previousHook_);
    std::filesystem::current_path(previousFolder_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  // Runs python code with the table's path as sys.argv[1] under the Debian interpreter that has
  // dbfread, and returns what it prints.
  static std::string python(const std::string& code, const std::string& file) {
    const std::string script = std::filesystem::temp_directory_path() / ("admitron-dbfread-" + std::to_string(::getpid()) + ".py");
    if (FILE* f = std::fopen(script.c_str(), "w")) {
      std::fputs(code.c_str(), f);
      std::fclose(f);
    }
    std::string out;
    const std::string command = "/usr/bin/python3 '" + script + "' '" + file + "' 2>&1";
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
      ::pclose(p);
    }
    std::remove(script.c_str());
    return out;
  }

  // The table's fields as dbfread sees them: "NAME T length decimals" joined by ";".
  static std::string dbfreadStructure(const std::string& file) {
    return python(
        "import sys, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')\n"
        "print(';'.join('%s %s %d %d' % (f.name, f.type, f.length, f.decimal_count) for f in t.fields), end='')\n",
        file);
  }

  // The given fields of every record as dbfread reads them (text without trailing blanks, blank
  // numbers and empty memos as None), fields joined by "|", one line per record.
  static std::string dbfreadRecords(const std::string& file, const std::string& fieldsCommaSeparated) {
    return python(
        "import sys, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')\n"
        "fields = '" + fieldsCommaSeparated + "'.split(',')\n"
        "for r in t:\n"
        "    print('|'.join(str(r[f]) for f in fields))\n",
        file);
  }

  std::filesystem::path folder_;
  std::vector<platform::ErrorInfo> errors;

private:
  std::filesystem::path previousFolder_;
  platform::ErrorHook previousHook_;
  bool previousExclusive_ = true;
  bool previousDeleted_ = false;
};

// The structure of a table from its field list macro: X(name, type, width, decimals).
#define ADMITRON_STRUCT_ROW(NAME, TYPE, WIDTH, DEC) platform::DbFieldInfo{#NAME, (#TYPE)[0], WIDTH, DEC},
