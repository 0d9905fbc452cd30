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
    std::vector<std::pair<std::string, std::string>> staged;  // scratch file, target
    bool ok = true;
    for (const auto& [from, to] : copies) {
        const std::string target = platform::resolvePath(to);
        const fs::path t(target);
        const std::string scratch = (t.parent_path() / ("." + t.filename().string() + ".incoming")).string();
        if (!platform::copyFile(from, scratch)) {
            ok = false;
            break;
        }
        staged.emplace_back(scratch, target);
    }
    if (ok) {
        // Every file is whole beside its target; the renames replace the targets in one step
        // each, in reverse order, so the first one listed (the table) arrives last.
        for (auto it = staged.rbegin(); it != staged.rend(); ++it) {
            std::error_code ec;
            fs::rename(it->first, it->second, ec);
            if (ec) ok = false;
        }
    }
    for (const auto& s : staged) {
        std::error_code ec;
        fs::remove(s.first, ec);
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
