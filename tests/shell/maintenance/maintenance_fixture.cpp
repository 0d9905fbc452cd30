/*
 * Test helpers for the maintenance tests: table structures for compositions, formats and seating,
 * writing and reading dBase tables as rows of field names to text, raw file bytes, and a fixture
 * with a fresh temporary data folder. writeTable and readTable go through DBSERVER relative to the
 * default folder, which TempFolderTest::SetUp points at a data folder under a unique root.
 * readWithDbfread reads the same file through an outside Python script to cross-check the format.
 * TearDown closes every open table before removing the root, and sibling makes folders beside the
 * data folder under that root.
 */
#include "maintenance_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/data/workarea.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"

namespace maintenance_test {

namespace fs = std::filesystem;

platform::DbStruct layoutsStructure()
{
    return {{"LODE", 'C', 40, 0}, {"FOID", 'C', 4, 0}, {"XTRA", 'C', 1, 0},
            {"TO1", 'C', 72, 0},  {"TT1", 'M', 10, 0}, {"DT1", 'M', 10, 0}};
}

// FVER is appended only when asked, as the shipped xformats table has it and the user's and old
// tformats tables do not.
platform::DbStruct formatsStructure(bool withFver)
{
    platform::DbStruct s{{"FOID", 'C', 4, 0}, {"FODE", 'C', 45, 0}, {"NSUB", 'N', 2, 0}, {"SHIG", 'N', 5, 0}, {"SWID", 'N', 5, 0}};
    if (withFver) s.push_back({"FVER", 'C', 4, 0});
    return s;
}

platform::DbStruct seatingStructure()
{
    return {{"THEATER", 'C', 25, 0},  {"SECTION", 'C', 25, 0}, {"FIRSTROW", 'C', 3, 0},
            {"LASTROW", 'C', 3, 0},   {"FIRSTSEAT", 'N', 4, 0}, {"LASTSEAT", 'N', 4, 0}};
}

// Each row is appended and only the named fields are filled; fields left out stay as APPEND leaves
// them. A name absent from the structure fails the FIELDPUT assertion.
void writeTable(const std::string& file, const platform::DbStruct& structure, const std::vector<Row>& rows)
{
    ASSERT_TRUE(platform::DBCREATE(file, structure)) << file;
    platform::DBSERVER server(platform::FILESPEC(file), false, false);
    ASSERT_TRUE(server.isOpen()) << file;
    for (const Row& row : rows) {
        ASSERT_TRUE(server.APPEND());
        for (const auto& [name, text] : row) {
            platform::Value v = text;
            for (const auto& f : structure) {
                if (f.name != name) continue;
                // Text is converted by field type: N fields through Val, and L fields are true
                // only for exactly "T". Every other type keeps the text.
                if (f.type == 'N') v = platform::Val(text);
                if (f.type == 'L') v = text == "T";
            }
            ASSERT_FALSE(platform::isNil(server.FIELDPUT(name, v))) << name;
        }
    }
    ASSERT_TRUE(server.CLOSE());
}

std::vector<Row> readTable(const std::string& file)
{
    std::vector<Row> rows;
    platform::DBSERVER server(platform::FILESPEC(file), true, true);
    EXPECT_TRUE(server.isOpen()) << file;
    // A table that cannot be opened fails the expectation above and yields no rows.
    if (!server.isOpen()) return rows;
    const platform::DbStruct s = server.DBSTRUCT();
    for (server.GOTOP(); !server.Eof(); server.SKIP()) {
        Row row;
        for (const auto& f : s) {
            const platform::Value v = server.FIELDGET(f.name);
            // Numbers are formatted at the field's width and decimals, then trimmed, so 5 in an
            // N(5,0) field becomes "5". Logicals become T or F, and any other field is
            // right-trimmed.
            if (f.type == 'N') row[f.name] = platform::Trim(platform::Str(platform::asNumber(v), f.length, f.decimals));
            else if (f.type == 'L') row[f.name] = platform::asLogical(v) ? "T" : "F";
            else row[f.name] = platform::RTrim(platform::asString(v));
        }
        rows.push_back(row);
    }
    server.CLOSE();
    return rows;
}

std::vector<std::string> fieldNames(const std::string& file)
{
    std::vector<std::string> names;
    platform::DBSERVER server(platform::FILESPEC(file), true, true);
    for (const auto& f : server.DBSTRUCT()) names.push_back(f.name);
    return names;
}

std::vector<Row> readWithDbfread(const std::string& file)
{
    std::vector<Row> rows;
    const std::string command = "/usr/bin/python3 '" + std::string(ADMITRON_SOURCE_DIR) + "/tests/resources/dump_dbf.py' '" +
                                platform::resolvePath(file) + "'";
    // A failed popen returns no rows without reporting a failure.
    FILE* p = popen(command.c_str(), "r");
    if (!p) return rows;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << "dbfread could not read " << file;
    std::istringstream in(out);
    std::string line;
    // The script prints "R" to start a row and "V<tab>name<tab>kind<tab>text" for each value.
    // Other lines, and V lines before any R, are ignored.
    while (std::getline(in, line)) {
        if (line == "R") rows.emplace_back();
        if (line.rfind("V\t", 0) != 0 || rows.empty()) continue;
        std::istringstream ls(line);
        std::string tag, name, kind, text;
        std::getline(ls, tag, '\t');
        std::getline(ls, name, '\t');
        std::getline(ls, kind, '\t');
        std::getline(ls, text);
        std::string plain;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size()) {
                const char c = text[++i];
                plain += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
            } else {
                plain += text[i];
            }
        }
        rows.back()[name] = plain;
    }
    return rows;
}

std::string fileBytes(const std::string& path)
{
    // A file that cannot be opened yields an empty string.
    std::ifstream in(platform::resolvePath(path), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    // Creates the file or truncates an existing one before writing.
    std::ofstream out(platform::resolvePath(path), std::ios::binary);
    out << bytes;
}

bool exists(const std::string& path) { return platform::fileExists(path); }

void TempFolderTest::SetUp()
{
    // Remembered so TearDown can restore the default folder the test found.
    previous_ = platform::defaultFolder();
    char pattern[] = "/tmp/admitron-maint-XXXXXX";
    // mkdtemp replaces the X's in place, giving each test its own root.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    folder_ = root_ + "/data";
    fs::create_directories(folder_);
    ASSERT_TRUE(platform::setDefaultFolder(folder_));
}

void TempFolderTest::TearDown()
{
    // Tables still open would keep files in use while the folder is removed, so they are closed
    // first.
    platform::DbCloseAll();
    platform::setDefaultFolder(previous_);
    std::error_code ec;
    // Passing an error code keeps a failed removal from throwing out of TearDown.
    fs::remove_all(root_, ec);
}

// Creates the folder if it is absent and returns its path; an existing folder is reused.
std::string TempFolderTest::sibling(const std::string& name)
{
    const std::string path = root_ + "/" + name;
    fs::create_directories(path);
    return path;
}

}  // namespace maintenance_test
