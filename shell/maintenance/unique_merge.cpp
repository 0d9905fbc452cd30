#include "shell/maintenance/unique_merge.h"

#include <unistd.h>

#include "platform/data/workarea.h"
#include "platform/runtime/file_ops.h"
#include "platform/runtime/file_replace.h"
#include "platform/runtime/files.h"
#include "shell/maintenance/file_group.h"

namespace maintenance {

const MergeParams kMergeShippedLayouts{"xlayouts.dbf", "tlayouts", "tlayouts.dbf", "xlayouts.dbf",
                                       "LODE+FOID",    "tlayouts", true,           "xlayouts.dbf"};
const MergeParams kMergeShippedFormats{"xformats.dbf", "tformats", "xformats.dbf", "tformats.dbf",
                                       "FOID",         "tformats", false,          "xformats.dbf"};
const MergeParams kMergeShippedSeating{"xseating.dbf",    "seating", "seating.dbf", "xseating.dbf",
                                       "THEATER+SECTION", "seating", false,         "xseating.dbf"};
const MergeParams kMergeImportedLayouts{"tlayouts.dbf", "tlayouts", "tlayouts.dbf", "t_layout.dbf",
                                        "LODE+FOID",    "tlayouts", true,           "t_layout.dbf"};
const MergeParams kMergeImportedSeating{"seating.dbf",     "seating", "seating.dbf", "seating.dxf",
                                        "THEATER+SECTION", "seating", false,         "seating.dxf"};

namespace {

// The files of one merge beside the target, under names of this run's own, so that two copies of
// the program merging in one folder (an import of compositions and one of theater data) never
// work on each other's files: the scratch table that takes both tables' rows (with its memo
// file), its unique index, the result (with its memo file), and the copy of the target read in
// its place.
struct MergeFiles {
    std::string scratch = platform::fileops::scratchNameKeepingExtension(platform::resolvePath("nustru.dbf"));
    std::string index = platform::fileops::scratchNameKeepingExtension(platform::resolvePath("lname.ntx"));
    std::string result = platform::fileops::scratchNameKeepingExtension(platform::resolvePath("temp.dbf"));
    std::string targetCopy;  // "" when the target is not read (it does not exist)
};

void removeScratch(const MergeFiles& files)
{
    platform::DbCloseAll();
    for (const std::string& table : {files.scratch, files.result, files.targetCopy}) {
        if (table.empty()) continue;
        eraseIfPresent(table);
        eraseIfPresent(memoOf(table));
    }
    eraseIfPresent(files.index);
}

// Collects the merged rows, one per key in key order, in the result table (with its memo file).
bool buildResult(const MergeParams& p, const MergeFiles& files)
{
    if (!platform::DbUseArea(true, "DBFNTX", p.structureSource, p.alias, false)) return false;
    if (!platform::DbCopy(files.scratch)) return false;
    platform::DbCloseAll();
    if (!platform::DbUseArea(true, "DBFNTX", files.scratch, "nustru", false)) return false;
    // A table whose rows cannot be appended would drop all its rows from the result: the
    // merge stops there instead and leaves the target as it is.
    if (!platform::DbZap()) return false;
    if (!platform::DbApp(p.firstTable)) return false;
    if (!platform::DbApp(p.secondTable)) return false;
    if (!platform::DbCreateIndex(files.index, p.keyExpression, true)) return false;
    if (!platform::DbSetOrder(1)) return false;
    if (!platform::DbCopy(files.result)) return false;
    platform::DbCloseAll();
    eraseIfPresent(files.scratch);
    eraseIfPresent(memoOf(files.scratch));
    return true;
}

// Keeps the target's files as ".olf"/".olt" and puts the result in place. The kept copies, the
// table and its memo file all change as one: whatever stops the merge, the target is the
// previous pair or the merged pair, and the kept copies belong to the previous one.
bool replaceTarget(const MergeParams& p, const MergeFiles& files, std::string* busy)
{
    const std::string table = p.target + ".dbf";
    const std::string memo = p.target + ".dbt";
    std::vector<std::pair<std::string, std::string>> renames;
    std::vector<std::string> scratch;
    auto keep = [&](const std::string& file, const std::string& copy) {
        const std::string staged = platform::fileops::scratchNameBeside(platform::resolvePath(copy));
        scratch.push_back(staged);
        renames.push_back({staged, copy});
        return platform::copyFile(file, staged);
    };
    bool ok = keep(table, p.target + ".olf");
    if (ok && p.memo && platform::fileExists(memo)) ok = keep(memo, p.target + ".olt");
    if (p.memo) renames.push_back({memoOf(files.result), memo});
    renames.push_back({files.result, table});
    GroupResult r;
    if (ok) r = renameTogether(renames);
    if (!r.ok) {
        if (busy) *busy = r.busy;
        if (r.unchanged)
            for (const auto& f : scratch) ::unlink(f.c_str());
        return false;
    }
    // The incoming memo file goes only after its table: a table left without its memo file
    // could not be read, and the next first start would ask about it and fail every time.
    if (eraseIfPresent(p.incomingTable) && p.memo) eraseIfPresent(memoOf(p.incomingTable));
    return true;
}

// The table file `name` is the held target's.
bool isTarget(const std::string& name, const platform::HeldFile& target)
{
    return target.held() && platform::resolvePath(name) == target.path();
}

}  // namespace

bool uniqueKeyMerge(const MergeParams& params, std::string* busy)
{
    // The target is held for this program's exclusive use from before its rows are read until the
    // merged rows have taken its place: another copy of the program can neither save into it
    // meanwhile (that save would be lost under the merged table) nor replace it. Its rows are
    // read from a copy of it, since a held table cannot be opened as a table again.
    const std::string table = params.target + ".dbf";
    platform::HeldFile target;
    if (platform::fileExists(table)) {
        target = platform::HeldFile(table);
        if (!target.held()) {
            if (busy && target.busy()) *busy = target.path();
            return false;
        }
    }
    MergeFiles files;
    MergeParams p = params;
    bool ok = true;
    if (target.held()) {
        files.targetCopy = platform::fileops::scratchNameKeepingExtension(target.path());
        ok = platform::copyFile(table, files.targetCopy);
        const std::string memo = params.target + ".dbt";
        if (ok && platform::fileExists(memo)) ok = platform::copyFile(memo, memoOf(files.targetCopy));
        for (std::string* name : {&p.structureSource, &p.firstTable, &p.secondTable})
            if (isTarget(*name, target)) *name = files.targetCopy;
    }
    // Rows marked deleted are never carried over, whoever runs the merge.
    if (ok) {
        const bool hidDeleted = platform::SetDeleted(true);
        ok = buildResult(p, files);
        platform::SetDeleted(hidDeleted);
    }
    platform::DbCloseAll();
    platform::faults::step("merged");
    if (ok) ok = replaceTarget(params, files, busy);
    removeScratch(files);
    return ok;
}

}  // namespace maintenance
