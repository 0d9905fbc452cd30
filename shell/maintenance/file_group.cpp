#include "shell/maintenance/file_group.h"

#include <filesystem>
#include <system_error>

#include "platform/runtime/files.h"

namespace maintenance {

namespace fs = std::filesystem;

bool replaceByRename(const std::string& from, const std::string& to)
{
    const std::string src = platform::resolvePath(from);
    const std::string dst = platform::resolvePath(to);
    if (!platform::fileExists(src)) return false;
    std::error_code ec;
    fs::rename(src, dst, ec);
    return !ec;
}

bool copyTogether(const std::vector<std::pair<std::string, std::string>>& copies)
{
    struct Staged {
        std::string scratch, target, previous;
        bool hadTarget = false;
    };
    std::vector<Staged> staged;
    bool ok = true;
    for (const auto& [from, to] : copies) {
        const std::string target = platform::resolvePath(to);
        const fs::path t(target);
        const std::string scratch = (t.parent_path() / ("." + t.filename().string() + ".incoming")).string();
        const std::string previous = (t.parent_path() / ("." + t.filename().string() + ".previous")).string();
        if (!platform::copyFile(from, scratch)) {
            ok = false;
            break;
        }
        staged.push_back({scratch, target, previous, false});
    }
    // What each target held, kept under a second name until every rename has gone through, so
    // that a rename that fails can put back the targets already replaced.
    for (auto& s : staged) {
        if (!ok) break;
        std::error_code ec;
        if (!fs::is_regular_file(s.target, ec)) continue;
        fs::remove(s.previous, ec);
        fs::create_hard_link(s.target, s.previous, ec);
        if (ec && !platform::copyFile(s.target, s.previous)) ok = false;
        s.hadTarget = ok;
    }
    if (ok) {
        // Every file is whole beside its target; the renames replace the targets in one step
        // each, in reverse order, so the first one listed (the table) arrives last.
        std::vector<const Staged*> replaced;
        for (auto it = staged.rbegin(); it != staged.rend(); ++it) {
            std::error_code ec;
            fs::rename(it->scratch, it->target, ec);
            if (ec) {
                ok = false;
                break;
            }
            replaced.push_back(&*it);
        }
        if (!ok) {
            for (const Staged* s : replaced) {
                std::error_code ec;
                if (s->hadTarget) fs::rename(s->previous, s->target, ec);
                else fs::remove(s->target, ec);
            }
        }
    }
    for (const auto& s : staged) {
        std::error_code ec;
        fs::remove(s.scratch, ec);
        fs::remove(s.previous, ec);
    }
    return ok;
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

}  // namespace maintenance
