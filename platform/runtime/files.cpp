/*
 * Gives path and file services over POSIX calls. nativePath turns names written in another style
 * (drive letter, backslashes) into native paths. resolvePath then matches each component that is
 * missing as spelled against the folder's entries without regard to case, and most entry points
 * resolve a name this way before they stat, open, rename or list it. A copy is written to a
 * scratch file beside its destination, given the source's modification time, synced, renamed over
 * the destination, and then the folder is synced. FileIdentity records device, inode, size and
 * times, so a later look can tell whether a file changed.
 */
#include "platform/runtime/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <functional>

#include "platform/runtime/file_ops.h"
#include "platform/runtime/strings.h"

namespace platform {

namespace {

bool statOf(const std::string& path, struct stat& st)
{
    return ::stat(path.c_str(), &st) == 0;
}

// '*' matches any run and '?' matches one character. On a mismatch the last star takes one more
// character and matching resumes after it: "*.TXT" against "A.TXT" first fails at 'A', then the
// star takes 'A' and the rest matches.
bool wildMatch(std::string_view pattern, std::string_view name)
{
    // Iterative glob with backtracking on the last '*'.
    size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

} // namespace

std::string defaultFolder()
{
    char buf[PATH_MAX];
    // When getcwd fails, for a path longer than PATH_MAX or a folder that was removed, "." stands
    // for the current folder.
    if (!::getcwd(buf, sizeof buf)) return ".";
    return buf;
}

bool setDefaultFolder(std::string_view folder)
{
    std::string path = resolvePath(folder);
    return ::chdir(path.c_str()) == 0;
}

std::string CurDrive()
{
    return {};
}

std::string CurDir()
{
    // The leading slashes are dropped, so "/home/x" gives "home/x".
    std::string f = defaultFolder();
    while (!f.empty() && f.front() == '/') f.erase(f.begin());
    return f;
}

std::string nativePath(std::string_view name)
{
    std::string s(name);
    // A letter followed by a colon is dropped; then backslashes become slashes and runs of slashes
    // collapse, so "C:\DATA\\T.DBF" becomes "/DATA/T.DBF".
    if (s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'))) {
        s.erase(0, 2);
    }
    std::replace(s.begin(), s.end(), '\\', '/');
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    return out;
}

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && Upper(a) == Upper(b);
}

std::string resolvePath(std::string_view name)
{
    std::string path = nativePath(name);
    if (path.empty()) return path;
    struct stat st;
    // A path that exists as written is returned unchanged, so the folder is searched only for
    // names that miss.
    if (statOf(path, st)) return path;

    std::string out = path.front() == '/' ? "/" : "";
    size_t i = path.front() == '/' ? 1 : 0;
    bool exists = true;  // whether `out` so far names an existing folder
    while (i <= path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(i, slash - i);
        i = slash + 1;
        if (part.empty()) continue;
        std::string candidate = out + part;
        // A component that is missing as spelled takes the spelling of the first entry that
        // matches it without regard to case. "." and ".." are never searched. Once a component is
        // missing even after the search, the rest is appended as given: "Data/T.dbf", in a folder
        // holding "data/t.DBF", gives "data/t.DBF".
        if (exists && part != "." && part != ".." && !statOf(candidate, st)) {
            std::string folder = out.empty() ? "." : out;
            if (DIR* dir = ::opendir(folder.c_str())) {
                while (dirent* e = ::readdir(dir)) {
                    if (sameName(e->d_name, part)) {
                        candidate = out + e->d_name;
                        break;
                    }
                }
                ::closedir(dir);
            }
        }
        exists = exists && statOf(candidate, st);
        out = candidate;
        // A slash is added only where one followed the component, so a trailing slash in the input
        // survives.
        if (slash < path.size()) out += '/';
    }
    return out;
}

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string f = nativePath(folder);
    if (f.empty()) return nativePath(name);
    if (f.back() != '/') f += '/';
    // nativePath collapses the slash doubled by the join: "a/" with "/b" gives "a/b".
    return nativePath(f + std::string(name));
}

bool FileIdentity::operator==(const FileIdentity& o) const
{
    // The change time is compared as well, so a rewrite that keeps the size and modification time
    // still counts as a different file.
    return path == o.path && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
}

std::uint64_t FileIdentity::number() const
{
    std::uint64_t h = std::hash<std::string>{}(path);
    for (const std::uint64_t v :
         {static_cast<std::uint64_t>(device), static_cast<std::uint64_t>(inode), static_cast<std::uint64_t>(size),
          static_cast<std::uint64_t>(modified.tv_sec), static_cast<std::uint64_t>(modified.tv_nsec),
          static_cast<std::uint64_t>(changed.tv_sec), static_cast<std::uint64_t>(changed.tv_nsec)}) {
        // Each field is mixed into the hash of the path in turn, and a result of 0 becomes 1, so
        // the number is never 0.
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    }
    return h == 0 ? 1 : h;
}

std::optional<FileIdentity> fileIdentityOf(std::string_view name)
{
    FileIdentity id;
    id.path = resolvePath(name);
    struct stat st {};
    // stat follows links, so the identity is that of the file a link names. A name that cannot be
    // reached gives nothing.
    if (::stat(id.path.c_str(), &st) != 0) return std::nullopt;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    id.changed = st.st_ctim;
    return id;
}

bool fileExists(std::string_view name)
{
    struct stat st;
    // Only regular files count; a folder of that name gives false.
    return statOf(resolvePath(name), st) && S_ISREG(st.st_mode);
}

bool copyFile(std::string_view from, std::string_view to)
{
    const int in = ::open(resolvePath(from).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const bool ok = copyOpenFile(in, to);
    ::close(in);
    return ok;
}

bool copyOpenFile(int in, std::string_view to)
{
    const std::string dst = resolvePath(to);
    // The scratch file sits beside the destination, so the rename stays within one folder.
    // copyIntoNewFile removes the scratch file itself when the copy fails.
    const std::string tmp = fileops::scratchNameBeside(dst);
    if (!copyIntoNewFile(in, tmp)) return false;
    if (!fileops::renameOver(tmp, dst)) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The folder is synced so that the rename itself survives a crash.
    fileops::syncFolderOf(dst);
    return true;
}

bool copyIntoNewFile(int in, const std::string& path)
{
    struct stat st;
    // Only a regular source is copied. pread reads from offset 0 onward and leaves the caller's
    // file position untouched.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    int out = fileops::createNew(path);
    if (out < 0) return false;
    bool ok = true;
    char buf[65536];
    off_t at = 0;
    for (;;) {
        ssize_t n = ::pread(in, buf, sizeof buf, at);
        // A read cut short by a signal is retried at the same offset.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        if (!fileops::writeAt(out, buf, static_cast<size_t>(n), at)) {
            ok = false;
            break;
        }
        at += n;
    }
    // The copy carries the source's last-change time, set before it takes the target's name,
    // so the target is never the new contents under a date of its own.
    if (ok && !fileops::setModified(out, st.st_mtim)) ok = false;
    if (ok && !fileops::syncFile(out)) ok = false;
    if (::close(out) != 0) ok = false;
    if (!ok) ::unlink(path.c_str());
    return ok;
}

bool renameFile(std::string_view from, std::string_view to)
{
    std::string src = resolvePath(from);
    std::string dst = resolvePath(to);
    struct stat a, b;
    if (!statOf(src, a)) return false;
    // The rename is refused when the destination already exists as a different file; it goes ahead
    // only when both names lead to the same device and inode.
    if (statOf(dst, b) && !(a.st_dev == b.st_dev && a.st_ino == b.st_ino)) return false;
    if (!fileops::renameOver(src, dst)) return false;
    fileops::syncFolderOf(dst);
    return true;
}

bool eraseFile(std::string_view name)
{
    std::string path = resolvePath(name);
    struct stat st;
    // A missing name or a folder gives false.
    if (!statOf(path, st) || S_ISDIR(st.st_mode)) return false;
    return fileops::removeFile(path);
}

bool makeFolder(std::string_view name)
{
    std::string path = resolvePath(name);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return fileops::makeDir(path, 0755);
}

std::optional<FileTime> fileDateTime(std::string_view name)
{
    struct stat st;
    if (!statOf(resolvePath(name), st)) return std::nullopt;
    std::tm tm{};
    std::time_t t = st.st_mtime;
    // The time is local time, to the second, as "HH:MM:SS". The year and month are made calendar
    // values: 125 becomes 2025 and month 0 becomes 1.
    localtime_r(&t, &tm);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return FileTime{Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, buf};
}

std::optional<long long> fileSize(std::string_view name)
{
    struct stat st;
    if (!statOf(resolvePath(name), st)) return std::nullopt;
    return static_cast<long long>(st.st_size);
}

std::vector<std::string> listFiles(std::string_view pattern)
{
    // The pattern is split at its last slash, and the folder part is resolved without regard to
    // case. A pattern ending in a slash lists everything, as "*".
    std::string path = nativePath(pattern);
    std::string folder, mask;
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        mask = path;
    } else {
        folder = resolvePath(path.substr(0, slash + 1));
        if (folder.empty()) folder = "/";
        mask = path.substr(slash + 1);
    }
    if (mask.empty()) mask = "*";
    std::string upperMask = Upper(mask);
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            struct stat st;
            // stat follows links, so a link to a regular file is listed, while folders and other
            // kinds are skipped.
            if (!statOf(folder + "/" + n, st) || !S_ISREG(st.st_mode)) continue;
            // Mask and name are both uppercased, so matching ignores case, but the name is
            // returned with its own spelling.
            if (wildMatch(upperMask, Upper(n))) names.push_back(n);
        }
        ::closedir(dir);
    }
    // The names are sorted byte by byte.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace platform
