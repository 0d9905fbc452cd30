#include "shell/maintenance/unique_merge.h"

#include "platform/data/workarea.h"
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

// Keeps the target's files as ".olf"/".olt" and puts the result in place: the memo file and
// the table are replaced as a pair, so no failure leaves one state's table beside the other
// state's memo file.
bool replaceTarget(const MergeParams& p)
{
    const std::string table = p.target + ".dbf";
    const std::string memo = p.target + ".dbt";
    if (!platform::copyFile(table, p.target + ".olf")) return false;
    const bool hadMemo = p.memo && platform::fileExists(memo);
    if (hadMemo && !platform::copyFile(memo, p.target + ".olt")) return false;

    if (p.memo) {
        if (!replaceByRename(memoOf(kResult), memo)) return false;
        if (!replaceByRename(kResult, table)) {
            // Put the previous memo file back beside the previous table.
            if (hadMemo) platform::copyFile(p.target + ".olt", memo);
            else eraseIfPresent(memo);
            return false;
        }
    } else if (!replaceByRename(kResult, table)) {
        return false;
    }
    eraseIfPresent(p.incomingTable);
    if (p.memo) eraseIfPresent(memoOf(p.incomingTable));
    return true;
}

}  // namespace

bool uniqueKeyMerge(const MergeParams& params)
{
    // Rows marked deleted are never carried over, whoever runs the merge.
    const bool hidDeleted = platform::SetDeleted(true);
    bool ok = buildResult(params);
    platform::SetDeleted(hidDeleted);
    platform::DbCloseAll();
    if (ok) ok = replaceTarget(params);
    removeScratch();
    return ok;
}

}  // namespace maintenance
