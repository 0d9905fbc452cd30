#include "shell/maintenance/unique_merge.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "platform/data/workarea.h"
#include "platform/runtime/file_ops.h"
#include "platform/runtime/held_files.h"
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
// file), its unique index, the result (with its memo file), and the copy of the target (with its
// memo file) that is read in its place and then kept as its previous files.
struct MergeFiles {
    std::string scratch = platform::fileops::scratchNameKeepingExtension(platform::resolvePath("nustru.dbf"));
    std::string index = platform::fileops::scratchNameKeepingExtension(platform::resolvePath("lname.ntx"));
    std::string result = platform::fileops::scratchNameKeepingExtension(platform::resolvePath("temp.dbf"));
    std::string targetCopy;
};

// How the replacement of the target went.
enum class Replaced { Done, Unchanged, HalfDone };

// Erases the merge's scratch files. A replacement left half done puts the result and the copy of
// the target in place when the folder is next opened: those stay for it.
void removeScratch(const MergeFiles& files, Replaced replaced)
{
    platform::DbCloseAll();
    std::vector<std::string> tables = {files.scratch};
    if (replaced != Replaced::HalfDone) tables.insert(tables.end(), {files.result, files.targetCopy});
    for (const std::string& table : tables) {
        if (table.empty()) continue;
        eraseIfPresent(table);
        eraseIfPresent(memoOf(table));
    }
    eraseIfPresent(files.index);
}

// Collects the merged rows, one per key in key order, in the result table (with its memo file).
bool buildResult(const MergeParams& p, const MergeFiles& files)
{
    if (!platform::DbUseArea(true, "DBFNTX", p.structureSource, p.alias, false, /*readOnly=*/true)) return false;
    if (!platform::DbCopy(files.scratch)) return false;
    platform::DbCloseAll();
    if (!platform::DbUseArea(true, "DBFNTX", files.scratch, "nustru", false)) return false;
    // Erased once the result is written: no wait for the disk to hold its rows.
    platform::DbMarkScratch();
    // A table whose rows cannot be appended would drop all its rows from the result: the
    // merge stops there instead and leaves the target as it is.
    if (!platform::DbZap()) return false;
    // The copy of the target is the merge's own: read for its exclusive use, through the cache.
    // The incoming table is read shared, as another program may have it open.
    if (!platform::DbApp(p.firstTable, p.firstTable != files.targetCopy)) return false;
    if (!platform::DbApp(p.secondTable, p.secondTable != files.targetCopy)) return false;
    if (!platform::DbCreateIndex(files.index, p.keyExpression, true)) return false;
    if (!platform::DbSetOrder(1)) return false;
    if (!platform::DbCopy(files.result)) return false;
    platform::DbCloseAll();
    eraseIfPresent(files.scratch);
    eraseIfPresent(memoOf(files.scratch));
    return true;
}

// Keeps the target's previous files (the copy its rows were read from) as ".olf"/".olt" and puts
// the result in place. The kept copies, the table and its memo file all change as one: whatever
// stops the merge, the target is the previous pair or the merged pair, and the kept copies belong
// to the previous one.
Replaced replaceTarget(const MergeParams& p, const MergeFiles& files, const platform::HeldFiles& held,
                       MergeRefusal* refusal)
{
    std::vector<std::pair<std::string, std::string>> renames = {{files.targetCopy, p.target + ".olf"}};
    if (p.memo && platform::fileExists(memoOf(files.targetCopy)))
        renames.push_back({memoOf(files.targetCopy), p.target + ".olt"});
    if (p.memo) renames.push_back({memoOf(files.result), p.target + ".dbt"});
    renames.push_back({files.result, p.target + ".dbf"});
    const GroupResult r = renameTogether(renames, held);
    if (!r.ok) {
        if (refusal) {
            refusal->busy = r.busy;
            refusal->refused = r.refused;
        }
        return r.unchanged ? Replaced::Unchanged : Replaced::HalfDone;
    }
    // The incoming memo file goes only after its table: a table left without its memo file
    // could not be read, and the next first start would ask about it and fail every time.
    if (eraseIfPresent(p.incomingTable) && p.memo) eraseIfPresent(memoOf(p.incomingTable));
    return Replaced::Done;
}

}  // namespace

bool uniqueKeyMerge(const MergeParams& params, MergeRefusal* refusal)
{
    platform::HeldFiles held;
    return uniqueKeyMerge(params, held, refusal);
}

bool uniqueKeyMerge(const MergeParams& params, platform::HeldFiles& held, MergeRefusal* refusal)
{
    // The target is held for this program's exclusive use from before its rows are read until the
    // merged rows have taken its place: another copy of the program can neither save into it
    // meanwhile (that save would be lost under the merged table) nor replace it.
    const std::string table = params.target + ".dbf";
    switch (held.hold(table)) {
    case platform::HeldFiles::Hold::Held:
        break;
    case platform::HeldFiles::Hold::Busy:
        if (refusal) refusal->busy = platform::resolvePath(table);
        return false;
    case platform::HeldFiles::Hold::Refused:
        if (refusal) refusal->refused = held.refusal().text;
        return false;
    case platform::HeldFiles::Hold::Missing:
        return false;  // nothing to merge into
    }
    // Its rows are read from a copy of it, since a held table cannot be opened as a table again;
    // that copy is the one kept as its previous files, so the target is copied once.
    MergeFiles files;
    files.targetCopy = platform::fileops::scratchNameKeepingExtension(platform::resolvePath(table));
    bool ok = platform::copyIntoNewFile(held.descriptor(table), files.targetCopy);
    const std::string memo = platform::resolvePath(params.target + ".dbt");
    if (ok && platform::fileExists(memo)) {
        const int fd = ::open(memo.c_str(), O_RDONLY | O_CLOEXEC);
        ok = fd >= 0 && platform::copyIntoNewFile(fd, memoOf(files.targetCopy));
        if (fd >= 0) ::close(fd);
    }
    MergeParams p = params;
    for (std::string* name : {&p.structureSource, &p.firstTable, &p.secondTable})
        if (platform::resolvePath(*name) == platform::resolvePath(table)) *name = files.targetCopy;
    // Rows marked deleted are never carried over, whoever runs the merge.
    if (ok) {
        const bool hidDeleted = platform::SetDeleted(true);
        ok = buildResult(p, files);
        platform::SetDeleted(hidDeleted);
    }
    platform::DbCloseAll();
    platform::faults::step("merged");
    const Replaced replaced = ok ? replaceTarget(params, files, held, refusal) : Replaced::Unchanged;
    removeScratch(files, replaced);
    return replaced == Replaced::Done;
}

}  // namespace maintenance
