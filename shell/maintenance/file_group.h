// Whole-file steps of data maintenance that keep the user's files whole: a copy or a rename
// that fails never leaves a partly written file in place of the one that was there, and files
// that belong together (a table and its memo file) arrive together or not at all.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace maintenance {

// Moves `from` onto `to`, replacing a file of that name in one step. Names are resolved the
// way the runtime resolves them (default folder, letter case ignored).
bool replaceByRename(const std::string& from, const std::string& to);

// Copies every (source, target) pair; each target is written beside itself under a scratch
// name first and renamed into place only when every copy succeeded. When a copy or a rename
// fails the scratch files are removed and every target keeps what it held.
bool copyTogether(const std::vector<std::pair<std::string, std::string>>& copies);

// Erases the file when it exists; TRUE when it is gone afterwards.
bool eraseIfPresent(const std::string& name);

// The table's memo file: the same name with the extension ".dbt".
std::string memoOf(const std::string& table);

}  // namespace maintenance
