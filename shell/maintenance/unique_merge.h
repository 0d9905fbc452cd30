// The unique-key merge: folds one table into another of the same kind so that each key occurs
// once, the row of the table appended first winning. A scratch table receives both tables'
// rows, a unique index picks one row per key, and the picked rows, in key order, replace the
// target, whose previous files stay behind as ".olf" (table) and ".olt" (memo) copies.
#pragma once

#include <string>

namespace platform {
class HeldFiles;
}

namespace maintenance {

struct MergeParams {
    std::string structureSource;  // table whose structure (and memo file) the result takes
    std::string alias;            // alias of the structure source: the target's base name
    std::string firstTable;       // appended first; its rows win their keys
    std::string secondTable;      // appended second
    std::string keyExpression;    // fields joined by "+", as stored
    std::string target;           // base name of the target, without extension
    bool memo = false;            // the target has a memo file
    std::string incomingTable;    // erased (with its memo file) once the target is replaced
};

// The five uses: the first start's three merges of the shipped tables and the two imports.
extern const MergeParams kMergeShippedLayouts;
extern const MergeParams kMergeShippedFormats;
extern const MergeParams kMergeShippedSeating;
extern const MergeParams kMergeImportedLayouts;
extern const MergeParams kMergeImportedSeating;

// Why a merge was refused without changing anything.
struct MergeRefusal {
    std::string busy;     // the target file, when another program held it
    std::string refused;  // words for the user, when another copy of the program was changing the folder
};

// Runs the merge in the default folder. TRUE when the target holds the merged rows. On FALSE
// the target is whole: its table and memo file are both the previous ones, and the incoming
// table is still there, or a replacement left half done completes the merged pair when the folder
// is next opened; `refusal` says when another program was in the way. The target is held in
// `held` for this program's exclusive use from before its rows are read until the merged rows
// have replaced it (a caller may hold it there already, and the set keeps it until the caller lets
// it go): another program that would save into it or replace it meanwhile is refused, so nothing
// it saved is lost under the merged rows. Its rows are read from the copy of it that is kept as
// the previous files. The merge's scratch files have names of its own. Ends with all work areas
// closed and the scratch files gone, but those a replacement left half done still needs. A
// program killed at any point leaves the previous pair or the merged one (the next start completes
// a replacement left half done, and removes the scratch files).
bool uniqueKeyMerge(const MergeParams& params, platform::HeldFiles& held, MergeRefusal* refusal = nullptr);
// The same, holding the target only for the merge.
bool uniqueKeyMerge(const MergeParams& params, MergeRefusal* refusal = nullptr);

}  // namespace maintenance
