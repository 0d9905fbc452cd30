#include "shell/maintenance/file_group.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/runtime/file_ops.h"
#include "platform/runtime/file_replace.h"
#include "platform/runtime/files.h"
#include "platform/runtime/held_files.h"

namespace maintenance {

namespace {

using platform::fileops::folderOf;

std::string baseOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A source as its copy began: the descriptor it is read through and what it was then.
struct Source {
    std::string path;  // resolved
    int fd = -1;
    bool own = false;  // opened here (closed at the end), not the held set's
    struct stat at {};
};

// The file at `fd` is still what it was, and `path` still names it.
bool unchanged(const Source& s)
{
    struct stat now, named;
    return ::fstat(s.fd, &now) == 0 && ::stat(s.path.c_str(), &named) == 0 && named.st_dev == now.st_dev &&
           named.st_ino == now.st_ino && now.st_dev == s.at.st_dev && now.st_ino == s.at.st_ino &&
           now.st_size == s.at.st_size && now.st_mtim.tv_sec == s.at.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == s.at.st_mtim.tv_nsec && now.st_ctim.tv_sec == s.at.st_ctim.tv_sec &&
           now.st_ctim.tv_nsec == s.at.st_ctim.tv_nsec;
}

// Carries out the moves; a change left half done (a rename refused part way) is completed now
// or at the next start, and counts as made once it is complete.
GroupResult replace(const std::vector<platform::FileMove>& moves, const platform::HeldFiles& held)
{
    GroupResult result;
    const platform::ReplaceResult r = platform::replaceTogether(moves, held);
    result.busy = r.busy;
    result.refused = r.refused.text;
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
    return copyTogether(copies, platform::HeldFiles());
}

GroupResult copyTogether(const std::vector<std::pair<std::string, std::string>>& copies,
                         const platform::HeldFiles& held)
{
    std::vector<platform::FileMove> moves;
    std::vector<Source> sources;
    bool copied = true;
    for (const auto& [from, to] : copies) {
        const std::string target = platform::resolvePath(to);
        const std::string scratch = platform::fileops::scratchNameBeside(target);
        Source source{platform::resolvePath(from)};
        source.fd = held.descriptor(source.path);
        if (source.fd < 0) {
            source.fd = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
            source.own = source.fd >= 0;
        }
        if (source.fd < 0 || ::fstat(source.fd, &source.at) != 0) {
            if (source.own) ::close(source.fd);
            copied = false;
            break;
        }
        sources.push_back(source);
        moves.push_back({scratch, target});
        if (!platform::copyIntoNewFile(source.fd, scratch)) {
            copied = false;
            break;
        }
        platform::faults::step("copied " + baseOf(from));
    }
    // What was copied is what the sources still hold: none of them changed since its copy began.
    for (size_t i = 0; copied && i < sources.size(); ++i) copied = unchanged(sources[i]);
    for (const Source& s : sources)
        if (s.own) ::close(s.fd);
    GroupResult result;
    result.ok = copied && moves.empty();
    if (copied && !moves.empty()) result = replace(moves, held);
    if (!result.ok && result.unchanged) {
        for (const auto& m : moves) ::unlink(m.from.c_str());
    }
    return result;
}

GroupResult renameTogether(const std::vector<std::pair<std::string, std::string>>& renames)
{
    return renameTogether(renames, platform::HeldFiles());
}

GroupResult renameTogether(const std::vector<std::pair<std::string, std::string>>& renames,
                           const platform::HeldFiles& held)
{
    std::vector<platform::FileMove> moves;
    for (const auto& [from, to] : renames) moves.push_back({platform::resolvePath(from), platform::resolvePath(to)});
    return replace(moves, held);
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
