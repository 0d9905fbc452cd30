// The unique-key merge: folds one table into another of the same kind so that each key occurs
// once, the row of the table appended first winning. A scratch table receives both tables'
// rows, a unique index picks one row per key, and the picked rows, in key order, replace the
// target, whose previous files stay behind as ".olf" (table) and ".olt" (memo) copies.
#pragma once

#include <string>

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

// Runs the merge in the default folder. TRUE when the target holds the merged rows. On FALSE
// the target is whole: its table and memo file are both the previous ones, and the incoming
// table is still there; `busy` names the target file when another program held it. The target
// is held for this program's exclusive use from before its rows are read until the merged rows
// have replaced it (HeldFile; a caller may hold it already): another program that would save
// into it or replace it meanwhile is refused, so nothing it saved is lost under the merged rows.
// The merge's scratch files have names of its own. Ends with all work areas closed and the
// scratch files gone. A program killed at any point leaves the previous pair or the merged one
// (the next start completes a replacement left half done, and removes the scratch files).
bool uniqueKeyMerge(const MergeParams& params, std::string* busy = nullptr);

}  // namespace maintenance
