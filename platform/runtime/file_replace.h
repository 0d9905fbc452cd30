#pragma once
// Files that must change together (a table and its memo file, a backup set):
// whole new files are written beside their targets first, then a small journal
// listing the renames is put in the folder, then the renames run. A process
// killed among the renames leaves the journal, and whoever next opens a table in
// that folder (or starts the program there) completes the renames first, so the
// files are always all the old ones or all the new ones.

#include <sys/types.h>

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
// a target held elsewhere refuses the whole change, and one this process holds
// (HeldFile) stays held and is replaced. The moves are done in the order given.
ReplaceResult replaceTogether(const std::vector<FileMove>& moves, bool lockTargets = true);

// Completes a replacement that a killed process left half done in `folder`.
// Cheap when there is none (one stat). Quietly does nothing in a folder it cannot write.
void finishReplacements(std::string_view folder);

// TRUE when another holder (this process's other opens included) has `path` open
// with a lock, so that it cannot be replaced now.
bool heldElsewhere(const std::string& path);

// A file held for this process's exclusive use with the lock a table's exclusive open takes, from
// construction to destruction: meanwhile no other program opens it as a table, saves into it or
// replaces it, and whoever tries is refused as for any table in use. An operation over several
// files holds what it reads and writes this way from its first read to its last write. The
// process's own replaceTogether() puts new files in place of a held one (the old file stays held
// until the hold ends), and a second hold of the same file in this process shares the first. The
// table engine's own opens of a held file are refused, in this process too: what the operation
// reads of it, it reads through the file's bytes.
class HeldFile {
public:
    HeldFile() = default;
    // Holds the file that `path` names now (resolved in the default folder), unless it is missing
    // or another holder has it.
    explicit HeldFile(const std::string& path);
    ~HeldFile();
    HeldFile(HeldFile&& other) noexcept;
    HeldFile& operator=(HeldFile&& other) noexcept;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool held() const { return held_; }
    // Another holder had the file when the hold was tried.
    bool busy() const { return busy_; }
    const std::string& path() const { return path_; }
    void release();

private:
    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool held_ = false;
    bool busy_ = false;
};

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
