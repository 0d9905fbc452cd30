#pragma once
// Files that must change together (a table and its memo file, a backup set):
// whole new files are written beside their targets first, then a small journal
// listing the renames is put in the folder, then the renames run. A process
// killed among the renames leaves the journal, and whoever next opens a table in
// that folder (or starts the program there) completes the renames first, so the
// files are always all the old ones or all the new ones.

#include <sys/types.h>

#include <cerrno>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// `from` takes the name `to`; both name files in one folder.
struct FileMove {
    std::string from;
    std::string to;
};

// The errno that stands for "another program is changing the folder's files".
constexpr int kFolderChanging = EBUSY;

// Why the files of a folder cannot be taken as one state now; nothing when they can.
struct FolderRefusal {
    std::string text;  // for the user: names the folder and says why
    // kFolderChanging: another program is changing the folder; else what stops the completion
    // of a replacement left half done there.
    int osCode = 0;
    explicit operator bool() const { return !text.empty(); }
};

// While it lives, no replacement of files is under way in `folder` nor left half done there, and
// none starts: a table and its memo file opened meanwhile are one state of the pair. A replacement
// that a killed program left half done is completed first. One that another program is carrying
// out is waited for a while (it takes that program a few renames), and then the folder is refused:
// nothing there is read before the replacement is done. Refused as well: a folder whose
// unfinished replacement cannot be completed (it cannot be written to).
class SettledFolder {
public:
    explicit SettledFolder(std::string_view folder);
    ~SettledFolder();
    SettledFolder(const SettledFolder&) = delete;
    SettledFolder& operator=(const SettledFolder&) = delete;

    bool settled() const { return !refusal_; }
    const FolderRefusal& refusal() const { return refusal_; }

private:
    int fd_ = -1;
    FolderRefusal refusal_;
};

struct ReplaceResult {
    bool ok = false;
    std::string busy;  // a target that another holder has open (nothing was changed)
    // Another program was changing the folder for longer than the wait (nothing was changed).
    FolderRefusal refused;
    int osCode = 0;    // errno of the failure
    // false when the renames had begun: they are completed at the next open or start.
    bool unchanged = true;
};

class HeldFiles;

// Renames every `from` onto its `to` as one change. The `from` files must be complete and synced.
// With `lockTargets`, every existing target is locked for exclusive use while it is replaced, so
// that nobody opens a half-replaced pair, and a target held elsewhere refuses the whole change;
// without, the caller holds the targets itself. The moves are done in the order given.
ReplaceResult replaceTogether(const std::vector<FileMove>& moves, bool lockTargets = true);
// The same, every existing target locked but those that `held` holds: the operation holds them
// already (the old files stay held until it lets them go).
ReplaceResult replaceTogether(const std::vector<FileMove>& moves, const HeldFiles& held);

// Completes a replacement that a killed process left half done in `folder`. Cheap when there is
// none (one stat). What stood in the way when it could not be completed (another program is
// carrying one out there, or the folder cannot be written to).
FolderRefusal finishReplacements(std::string_view folder);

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
