#pragma once
// Files that must change together (a table and its memo file, a backup set):
// whole new files are written beside their targets first, then a small journal
// listing the renames is put in the folder, then the renames run. A process
// killed among the renames leaves the journal, and whoever next opens a table in
// that folder (or starts the program there) completes the renames first, so the
// files are always all the old ones or all the new ones.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// `from` takes the name `to`; both name files in one folder.
struct FileMove {
    std::string from;
    std::string to;
};

struct ReplaceResult {
    bool ok = false;
    std::string busy;  // a target that another holder has open (nothing was changed)
    int osCode = 0;    // errno of the failure
    // false when the renames had begun: they are completed at the next open or start.
    bool unchanged = true;
};

// Renames every `from` onto its `to` as one change. The `from` files must be
// complete and synced. With `lockTargets`, every existing target is locked for
// exclusive use while it is replaced, so that nobody opens a half-replaced pair;
// a target held elsewhere refuses the whole change. The moves are done in the
// order given.
ReplaceResult replaceTogether(const std::vector<FileMove>& moves, bool lockTargets = true);

// Completes a replacement that a killed process left half done in `folder`.
// Cheap when there is none (one stat). Quietly does nothing in a folder it cannot write.
void finishReplacements(std::string_view folder);

// TRUE when another holder (this process's other opens included) has `path` open
// with a lock, so that it cannot be replaced now.
bool heldElsewhere(const std::string& path);

// Removes the scratch files of runs that ended without cleaning up: names made by
// fileops::scratchNameBeside() on this machine whose process is gone (and that no unfinished
// journal still needs), and the files listed in `fixedNames` that nobody holds. Returns the
// names removed.
std::vector<std::string> removeStaleScratch(std::string_view folder, const std::vector<std::string>& fixedNames);

// Removes the scratch files of `path` (its names made by fileops::scratchNameBeside()) that runs
// whose process is gone left beside it; with `startsWith`, only those that are empty or begin
// with those bytes. Returns the names removed.
std::vector<std::string> removeStaleScratchOf(const std::string& path, std::string_view startsWith = {});

}  // namespace platform
