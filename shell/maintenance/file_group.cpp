#include "shell/maintenance/file_group.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/runtime/file_ops.h"
#include "platform/runtime/file_replace.h"
#include "platform/runtime/files.h"

namespace maintenance {

namespace {

using platform::fileops::folderOf;

std::string baseOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// TRUE when both files hold the same bytes.
bool sameBytes(const std::string& first, const std::string& second)
{
    const int a = ::open(platform::resolvePath(first).c_str(), O_RDONLY | O_CLOEXEC);
    const int b = ::open(platform::resolvePath(second).c_str(), O_RDONLY | O_CLOEXEC);
    bool same = a >= 0 && b >= 0;
    std::vector<char> one(65536), other(65536);
    while (same) {
        const ssize_t n = ::read(a, one.data(), one.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            same = false;
            break;
        }
        ssize_t got = 0;
        while (got < n) {
            const ssize_t m = ::read(b, other.data() + got, static_cast<size_t>(n - got));
            if (m < 0 && errno == EINTR) continue;
            if (m <= 0) break;
            got += m;
        }
        if (got != n || std::memcmp(one.data(), other.data(), static_cast<size_t>(n)) != 0) {
            same = false;
            break;
        }
        if (n == 0) {
            // The first ended: so must the second.
            char extra;
            ssize_t m;
            while ((m = ::read(b, &extra, 1)) < 0 && errno == EINTR) {
            }
            same = m == 0;
            break;
        }
    }
    if (a >= 0) ::close(a);
    if (b >= 0) ::close(b);
    return same;
}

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
        platform::faults::step("copied " + baseOf(from));
    }
    // What was copied is checked, not only what was there to copy.
    for (size_t i = 0; copied && i < moves.size(); ++i) copied = sameBytes(copies[i].first, moves[i].from);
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

}  // namespace maintenance
