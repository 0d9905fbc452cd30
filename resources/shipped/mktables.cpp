// admitron_mktables: writes the shipped tables from their readable sources with our own
// dBASE engine.
//
//   admitron_mktables -o <folder> <source.txt>...
//
// Each source names its table (and memo file); the table is written into <folder>. A source
// that does not parse, or a value the engine refuses, stops the run with a message and a
// non-zero exit, and no half-written table is left behind.

#include "platform/data/dbserver.h"
#include "platform/data/workarea.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "resources/shipped/table_source.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

platform::Value valueOf(const shipped::FieldDecl& f, const std::string& text)
{
    switch (f.type) {
    case 'N': return platform::Val(text);
    case 'L': return text == "T";
    case 'D': {
        platform::Date d;
        d.year = std::stoi(text.substr(0, 4));
        d.month = std::stoi(text.substr(4, 2));
        d.day = std::stoi(text.substr(6, 2));
        return d;
    }
    default: return text;
    }
}

// Writes one table (and its memo file) under temporary names in `folder`, then renames them
// into place. Returns an empty string, or what went wrong.
std::string writeTable(const shipped::TableSource& src, const fs::path& folder)
{
    const fs::path table = folder / src.table;
    const std::string base = table.stem().string();
    if (!src.memo.empty() && lower(fs::path(src.memo).stem().string()) != lower(base))
        return src.table + ": the memo file must share the table's base name";

    // Work under a scratch name that keeps the table's base name free until the end.
    const fs::path scratchDir = folder / (".mktables-" + base);
    std::error_code ec;
    fs::remove_all(scratchDir, ec);
    fs::create_directories(scratchDir, ec);
    if (ec) return "cannot create " + scratchDir.string();
    const fs::path scratch = scratchDir / src.table;

    platform::DbStruct structure;
    for (const auto& f : src.fields) structure.push_back({f.name, f.type, f.width, f.decimals});
    if (!platform::DBCREATE(scratch.string(), structure)) return src.table + ": the engine could not create the table";

    std::string problem;
    {
        platform::DBSERVER server(platform::FILESPEC(scratch.string()), false, false);
        if (!server.isOpen()) return src.table + ": the new table does not open";
        for (const auto& rec : src.records) {
            if (!server.APPEND()) {
                problem = src.table + ": append failed at line " + std::to_string(rec.line);
                break;
            }
            for (const auto& [name, text] : rec.values) {
                const shipped::FieldDecl* f = src.field(name);
                if (platform::isNil(server.FIELDPUT(name, valueOf(*f, text)))) {
                    problem = src.table + ": line " + std::to_string(rec.line) + ": the engine refused " + name + " = " + text;
                    break;
                }
            }
            if (!problem.empty()) break;
        }
        if (problem.empty() && !server.CLOSE()) problem = src.table + ": closing the table failed";
    }
    if (problem.empty()) {
        // Move the finished files into place.
        for (const auto& entry : fs::directory_iterator(scratchDir)) {
            const fs::path target = folder / entry.path().filename();
            fs::rename(entry.path(), target, ec);
            if (ec) {
                problem = "cannot move " + entry.path().string() + " to " + target.string();
                break;
            }
        }
    }
    fs::remove_all(scratchDir, ec);
    return problem;
}

} // namespace

int main(int argc, char** argv)
{
    std::string outDir;
    std::vector<std::string> sources;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-o" && i + 1 < argc) outDir = argv[++i];
        else sources.push_back(a);
    }
    if (outDir.empty() || sources.empty()) {
        std::fprintf(stderr, "usage: admitron_mktables -o <folder> <source.txt>...\n");
        return 2;
    }
    std::error_code ec;
    fs::create_directories(outDir, ec);
    const fs::path folder = fs::absolute(outDir);

    for (const auto& path : sources) {
        std::string error;
        auto src = shipped::readTableSource(path, error);
        if (!src) {
            std::fprintf(stderr, "admitron_mktables: %s\n", error.c_str());
            return 1;
        }
        const std::string problem = writeTable(*src, folder);
        if (!problem.empty()) {
            std::fprintf(stderr, "admitron_mktables: %s\n", problem.c_str());
            return 1;
        }
    }
    return 0;
}
