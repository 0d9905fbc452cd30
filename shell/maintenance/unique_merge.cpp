#include "shell/maintenance/unique_merge.h"

#include <unistd.h>

#include "platform/data/workarea.h"
#include "platform/runtime/file_ops.h"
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

const char* const kScratch = "nustru.dbf";
const char* const kResult = "temp.dbf";
const char* const kIndex = "lname.ntx";

void removeScratch()
{
    platform::DbCloseAll();
    eraseIfPresent(kScratch);
    eraseIfPresent(memoOf(kScratch));
    eraseIfPresent(kResult);
    eraseIfPresent(memoOf(kResult));
    eraseIfPresent(kIndex);
}

// Collects the merged rows, one per key in key order, in "temp.dbf" (with "temp.dbt").
bool buildResult(const MergeParams& p)
{
    if (!platform::DbUseArea(true, "DBFNTX", p.structureSource, p.alias, false)) return false;
    if (!platform::DbCopy(kScratch)) return false;
    platform::DbCloseAll();
    if (!platform::DbUseArea(true, "DBFNTX", kScratch, "nustru", false)) return false;
    // A table whose rows cannot be appended would drop all its rows from the result: the
    // merge stops there instead and leaves the target as it is.
    if (!platform::DbZap()) return false;
    if (!platform::DbApp(p.firstTable)) return false;
    if (!platform::DbApp(p.secondTable)) return false;
    if (!platform::DbCreateIndex(kIndex, p.keyExpression, true)) return false;
    if (!platform::DbSetOrder(1)) return false;
    if (!platform::DbCopy(kResult)) return false;
    platform::DbCloseAll();
    eraseIfPresent(kScratch);
    eraseIfPresent(memoOf(kScratch));
    return true;
}

// Keeps the target's files as ".olf"/".olt" and puts the result in place. The kept copies, the
// table and its memo file all change as one: whatever stops the merge, the target is the
// previous pair or the merged pair, and the kept copies belong to the previous one.
bool replaceTarget(const MergeParams& p, std::string* busy)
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
    if (p.memo) renames.push_back({memoOf(kResult), memo});
    renames.push_back({kResult, table});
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

}  // namespace

bool uniqueKeyMerge(const MergeParams& params, std::string* busy)
{
    // Rows marked deleted are never carried over, whoever runs the merge.
    const bool hidDeleted = platform::SetDeleted(true);
    bool ok = buildResult(params);
    platform::SetDeleted(hidDeleted);
    platform::DbCloseAll();
    if (ok) ok = replaceTarget(params, busy);
    removeScratch();
    return ok;
}

}  // namespace maintenance
