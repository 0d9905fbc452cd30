// Shared pieces of the data maintenance tests: a temporary default folder per test, and small
// tables written and read back with our own engine.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/data/dbserver.h"

namespace maintenance_test {

using Row = std::map<std::string, std::string>;  // field -> value as text ("T"/"F" for logicals)

// Structures of the tables the tests use (a subset of the real fields is enough for the merge,
// which matches fields by name).
platform::DbStruct layoutsStructure();   // LODE, FOID, XTRA, TO1, TT1 (memo), DT1 (memo)
platform::DbStruct formatsStructure(bool withFver);  // FOID, FODE, NSUB, SHIG, SWID [, FVER]
platform::DbStruct seatingStructure();   // THEATER, SECTION, FIRSTROW, LASTROW, FIRSTSEAT, LASTSEAT

// Writes a table (and its memo file when the structure has memo fields).
void writeTable(const std::string& file, const platform::DbStruct& structure, const std::vector<Row>& rows);
// Reads every record (deleted ones hidden) with every field as text, trailing blanks removed.
std::vector<Row> readTable(const std::string& file);
std::vector<std::string> fieldNames(const std::string& file);
// The same read by an independent reader (python3-dbfread): text fields and memos as text.
std::vector<Row> readWithDbfread(const std::string& file);

std::string fileBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);
bool exists(const std::string& path);

// Each test runs in a fresh temporary folder that is the default folder.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A further folder beside the default folder (created).
    std::string sibling(const std::string& name);
    std::string folder_;
    std::string root_;

private:
    std::string previous_;
};

}  // namespace maintenance_test
