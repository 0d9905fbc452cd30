// Whole-file steps of data maintenance that keep the user's files whole: files that belong
// together (a table and its memo file, a backup set) are written beside their targets first
// and then take their places as one change (platform/runtime/file_replace.h), so that a copy
// that fails, a full disk or a program killed half way leaves all the old files or all the
// new ones.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {
class HeldFiles;
}

namespace maintenance {

struct GroupResult {
    bool ok = false;
    std::string busy;       // a target another program has open: nothing was changed
    // Words for the user when another copy of the program was changing the target folder for
    // longer than the wait: nothing was changed.
    std::string refused;
    bool unchanged = true;  // on failure: nothing was changed (else the rest comes at the next start)
};

// Copies every (source, target) pair as one change. Names are resolved the way the runtime
// resolves them (default folder, letter case ignored); the targets lie in one folder. A source
// that `held` holds is read through the set (the very file held); every other target is locked
// while it is replaced, those the set holds are held already. A source that is no longer the file
// it was when its copy began (another program changed or replaced it meanwhile: its identity,
// size and change times differ) fails the change before anything is replaced. The caller holds
// the sources that must not change meanwhile (a table and its memo file).
GroupResult copyTogether(const std::vector<std::pair<std::string, std::string>>& copies);
GroupResult copyTogether(const std::vector<std::pair<std::string, std::string>>& copies,
                         const platform::HeldFiles& held);

// Renames every (from, to) pair in the default folder as one change, replacing what the
// targets held; the targets `held` holds are held already.
GroupResult renameTogether(const std::vector<std::pair<std::string, std::string>>& renames);
GroupResult renameTogether(const std::vector<std::pair<std::string, std::string>>& renames,
                           const platform::HeldFiles& held);

// Erases the file when it exists; TRUE when it is gone afterwards.
bool eraseIfPresent(const std::string& name);

// The table's memo file: the same name with the extension ".dbt".
std::string memoOf(const std::string& table);

}  // namespace maintenance
