#include "shell/maintenance/file_group.h"

#include <unistd.h>

#include "platform/runtime/file_ops.h"
#include "platform/runtime/file_replace.h"
#include "platform/runtime/files.h"

namespace maintenance {

namespace {

using platform::fileops::folderOf;

// Carries out the moves; a change left half done (a rename refused part way) is completed now
// or at the next start, and counts as made once it is complete.
GroupResult replace(const std::vector<platform::FileMove>& moves)
{
    GroupResult result;
    const platform::ReplaceResult r = platform::replaceTogether(moves);
    result.busy = r.busy;
    result.ok = r.ok;
    result.unchanged = r.unchanged;
    if (!r.ok && !r.unchanged) {
        platform::finishReplacements(folderOf(moves.front().to));
        result.ok = true;
        for (const auto& m : moves) result.ok = result.ok && !platform::fileExists(m.from);
    }
    return result;
}

}  // namespace

GroupResult copyTogether(const std::vector<std::pair<std::string, std::string>>& copies)
{
    std::vector<platform::FileMove> moves;
    bool copied = true;
    for (const auto& [from, to] : copies) {
        const std::string target = platform::resolvePath(to);
        const std::string scratch = platform::fileops::scratchNameBeside(target);
        moves.push_back({scratch, target});
        if (!platform::copyFile(from, scratch)) {
            copied = false;
            break;
        }
    }
    GroupResult result;
    result.ok = copied && moves.empty();
    if (copied && !moves.empty()) result = replace(moves);
    if (!result.ok && result.unchanged) {
        for (const auto& m : moves) ::unlink(m.from.c_str());
    }
    return result;
}

GroupResult renameTogether(const std::vector<std::pair<std::string, std::string>>& renames)
{
    std::vector<platform::FileMove> moves;
    for (const auto& [from, to] : renames) moves.push_back({platform::resolvePath(from), platform::resolvePath(to)});
    return replace(moves);
}

bool eraseIfPresent(const std::string& name)
{
    if (!platform::fileExists(name)) return true;
    return platform::eraseFile(name);
}

std::string memoOf(const std::string& table)
{
    const auto dot = table.find_last_of('.');
    const auto slash = table.find_last_of("/\\");
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExt ? table.substr(0, dot) : table) + ".dbt";
}

std::string firstHeld(const std::vector<std::string>& tables)
{
    for (const auto& t : tables)
        if (platform::fileExists(t) && platform::heldElsewhere(t)) return t;
    return {};
}

}  // namespace maintenance
