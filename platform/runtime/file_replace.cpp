#include "platform/runtime/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#include "platform/runtime/file_ops.h"
#include "platform/runtime/file_target.h"
#include "platform/runtime/files.h"
#include "platform/runtime/held_files.h"
#include "platform/runtime/known_file.h"

namespace platform {

namespace {

constexpr const char* kJournal = ".admitron-replace";
constexpr const char* kJournalHead = "ADMITRON REPLACE 1";
constexpr const char* kJournalEnd = "END";

using fileops::folderOf;

std::string baseOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool plainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\t') == std::string::npos && name.find('\n') == std::string::npos;
}

bool present(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// How long a lock on a folder is waited for. Its holders keep it for a few renames (a replacement)
// or for an open (a table and its memo file); one that keeps it longer has stopped, and the folder
// is refused rather than waited for without end.
constexpr auto kFolderPatience = std::chrono::seconds(2);

// Takes the lock `how` (LOCK_SH or LOCK_EX) on the folder open at `fd`, waiting while another
// holder is in the way, up to `deadline`.
LockTry lockFolder(int fd, int how, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const LockTry got = lockWhole(fd, how);
        if (got != LockTry::Busy || std::chrono::steady_clock::now() >= deadline) return got;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The folder as the user knows it: absolute, without a trailing separator.
std::string shownFolder(const std::string& folder)
{
    if (!folder.empty() && folder.front() == '/') return folder;
    if (char* real = ::realpath(folder.c_str(), nullptr)) {
        std::string shown = real;
        std::free(real);
        return shown;
    }
    return folder == "." ? defaultFolder() : defaultFolder() + "/" + folder;
}

FolderRefusal changing(const std::string& folder)
{
    return {"Another copy of the program is changing the files in the folder " + shownFolder(folder) +
                ". Try again once it has finished.",
            kFolderChanging};
}

FolderRefusal unfinished(const std::string& folder, int error)
{
    const std::string shown = shownFolder(folder);
    return {"A change of the files in the folder " + shown +
                " that a program left half done cannot be completed: " +
                fileops::writeFailure(error, shown + "/" + kJournal) + ".",
            error};
}

// The folder (resolved, without a trailing separator) that `name` names.
std::string folderNamed(std::string_view name)
{
    std::string folder = name.empty() ? std::string(".") : resolvePath(name);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// An exclusive lock on the folder, held while a journal is written, carried out or read, so that
// two processes never work on the same folder's journal at once, and nobody opens a table there
// meanwhile (SettledFolder holds it shared).
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
    {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        const LockTry got = lockFolder(fd_, LOCK_EX, std::chrono::steady_clock::now() + kFolderPatience);
        locked_ = got == LockTry::Taken;
        busy_ = got == LockTry::Busy;
        if (got == LockTry::Failed) error_ = errno;
    }
    ~FolderLock()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool locked() const { return locked_; }
    // Another holder kept it for longer than the wait.
    bool busy() const { return busy_; }
    // Why it could not be taken otherwise.
    int error() const { return error_; }

private:
    int fd_ = -1;
    bool locked_ = false;
    bool busy_ = false;
    int error_ = 0;
};

// The names of a folder's entries ("." and ".." included); none when it cannot be read.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
        ::closedir(dir);
    }
    return names;
}

// A scratch file (fileops::scratchNameBeside; `scratch`, what its name says) of a run that
// ended without cleaning up: a name made on this machine in this process-id namespace by a
// process that no longer runs, on a regular file of this user. With `startsWith`, the file must
// also be empty or begin with those bytes. Never a file of this process or of another that still
// runs; and any name that only looks like ours stays.
bool staleScratch(const std::string& folder, const std::string& name, const std::optional<fileops::ScratchName>& scratch,
                  std::string_view startsWith = {})
{
    if (!scratch || scratch->pid == ::getpid()) return false;
    if (::kill(static_cast<pid_t>(scratch->pid), 0) == 0 || errno != ESRCH) return false;  // its process still runs
    const std::string path = folder + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
    if (startsWith.empty() || st.st_size == 0) return true;
    std::string head(startsWith.size(), '\0');
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const ssize_t n = ::pread(fd, head.data(), head.size(), 0);
    ::close(fd);
    return n == static_cast<ssize_t>(head.size()) && head == startsWith;
}

// Reads the journal: the moves, as plain names in `folder`; false when it is not a whole journal.
bool readJournal(const std::string& path, std::vector<FileMove>& moves)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < (1u << 20)) text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) return false;
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    if (lines.size() < 2 || lines.front() != kJournalHead || lines.back() != kJournalEnd) return false;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        size_t tab = lines[i].find('\t');
        if (tab == std::string::npos) return false;
        FileMove m{lines[i].substr(0, tab), lines[i].substr(tab + 1)};
        if (!plainName(m.from) || !plainName(m.to)) return false;
        moves.push_back(std::move(m));
    }
    return true;
}

// Carries out the journal of `folder`, if there is one; the caller holds the folder lock. 0 when
// no journal is left, else the errno of the rename that failed (the journal stays).
int rollForward(const std::string& folder)
{
    const std::string journal = folder + "/" + kJournal;
    if (!present(journal)) return 0;
    std::vector<FileMove> moves;
    bool whole = readJournal(journal, moves);
    int failed = 0;
    if (whole) {
        for (const FileMove& m : moves) {
            const std::string from = folder + "/" + m.from;
            if (present(from) && !fileops::renameOver(from, folder + "/" + m.to) && failed == 0)
                failed = errno ? errno : EIO;
        }
        fileops::syncFolderOf(journal);
    }
    // A journal that is not whole was never acted on (it is renamed into place only once
    // written): nothing to complete.
    if (failed == 0 && !fileops::removeFile(journal)) failed = errno ? errno : EIO;
    return failed;
}

}  // namespace

SettledFolder::SettledFolder(std::string_view name)
{
    const std::string folder = folderNamed(name);
    const std::string journal = folder + "/" + kJournal;
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        // A folder that cannot be looked at as a whole can be neither locked nor completed.
        const int error = errno;
        if (present(journal)) refusal_ = unfinished(folder, error);
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kFolderPatience;
    for (int round = 0;; ++round) {
        const LockTry shared = lockFolder(fd_, LOCK_SH, deadline);
        if (shared == LockTry::Busy) {
            refusal_ = changing(folder);
            return;
        }
        // A folder that takes no locks (some network folders) is read as before: its journal, if
        // any, is carried out below all the same.
        if (!present(journal)) return;
        // Journals that keep coming back are another program's replacements under way.
        if (round == 8) {
            refusal_ = changing(folder);
            return;
        }
        // A replacement that a killed program left half done: completed under the exclusive lock,
        // then the folder is looked at again.
        if (::access(folder.c_str(), W_OK) != 0) {
            refusal_ = unfinished(folder, errno);
            return;
        }
        const LockTry exclusive = lockFolder(fd_, LOCK_EX, deadline);
        if (exclusive == LockTry::Busy) {
            refusal_ = changing(folder);
            return;
        }
        if (const int error = rollForward(folder); error != 0) {
            refusal_ = unfinished(folder, error);
            return;
        }
        if (exclusive == LockTry::Failed || shared == LockTry::Failed) return;
    }
}

SettledFolder::~SettledFolder()
{
    if (fd_ >= 0) ::close(fd_);
}

FolderRefusal finishReplacements(std::string_view folderName)
{
    const std::string folder = folderNamed(folderName);
    if (!present(folder + "/" + kJournal)) return {};
    SettledFolder settled(folder);
    return settled.refusal();
}

bool heldElsewhere(const std::string& path)
{
    int fd = ::open(resolvePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = lockWhole(fd, LOCK_EX) == LockTry::Busy;
    ::close(fd);
    return held;
}

namespace {

ReplaceResult replace(const std::vector<FileMove>& moves, bool lockTargets, const HeldFiles* heldFiles)
{
    ReplaceResult result;
    if (moves.empty()) {
        result.ok = true;
        return result;
    }
    const std::string folder = folderOf(moves.front().to);
    for (const FileMove& m : moves) {
        if (folderOf(m.from) != folder || folderOf(m.to) != folder || !plainName(baseOf(m.from)) ||
            !plainName(baseOf(m.to))) {
            result.osCode = EXDEV;
            return result;
        }
        // A name both moved away and moved onto would make completing the journal ambiguous.
        for (const FileMove& other : moves) {
            if (baseOf(m.from) == baseOf(other.to)) {
                result.osCode = EINVAL;
                return result;
            }
        }
    }
    FolderLock folderLock(folder);
    if (!folderLock.locked()) {
        if (folderLock.busy()) result.refused = changing(folder);
        result.osCode = folderLock.busy() ? kFolderChanging : folderLock.error();
        return result;
    }
    // A replacement left half done that cannot be completed keeps its journal, which a new one
    // would take the place of.
    if (const int error = rollForward(folder); error != 0) {
        result.osCode = error;
        return result;
    }
    // A rename onto a folder in the way would fail half way.
    for (const FileMove& m : moves) {
        struct stat st;
        if (::lstat(m.to.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            result.osCode = EISDIR;
            return result;
        }
    }

    // Targets in use elsewhere refuse the change; the ones we lock stay locked until the
    // renames are done, so no other process opens one half way.
    std::vector<int> held;
    auto release = [&] {
        for (int fd : held) ::close(fd);
        held.clear();
    };
    if (lockTargets) {
        for (const FileMove& m : moves) {
            int fd = ::open(m.to.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            // A file the operation holds is held already: nobody else has it.
            struct stat st;
            if (heldFiles && ::fstat(fd, &st) == 0 && heldFiles->holds(st.st_dev, st.st_ino)) {
                ::close(fd);
                continue;
            }
            held.push_back(fd);
            if (lockWhole(fd, LOCK_EX) != LockTry::Taken) {
                result.busy = m.to;
                result.osCode = EWOULDBLOCK;
                release();
                return result;
            }
        }
    }

    if (moves.size() == 1) {
        result.ok = fileops::renameOver(moves[0].from, moves[0].to);
        result.osCode = result.ok ? 0 : errno;
        if (result.ok) {
            result.unchanged = false;
            fileops::syncFolderOf(moves[0].to);
        }
        release();
        return result;
    }

    const std::string journal = folder + "/" + kJournal;
    std::string text = std::string(kJournalHead) + "\n";
    for (const FileMove& m : moves) text += baseOf(m.from) + "\t" + baseOf(m.to) + "\n";
    text += std::string(kJournalEnd) + "\n";
    const std::string scratch = fileops::scratchNameBeside(journal);
    int fd = fileops::createNew(scratch);
    bool written = fd >= 0 && fileops::writeAt(fd, text, 0) && fileops::syncFile(fd);
    int err = errno;
    if (fd >= 0) ::close(fd);
    if (!written || !fileops::renameOver(scratch, journal)) {
        if (written) err = errno;
        ::unlink(scratch.c_str());
        result.osCode = err;
        release();
        return result;
    }
    fileops::syncFolderOf(journal);

    for (size_t i = 0; i < moves.size(); ++i) {
        if (fileops::renameOver(moves[i].from, moves[i].to)) {
            faults::step("renamed " + baseOf(moves[i].to));
            continue;
        }
        result.osCode = errno;
        if (i == 0) {
            // Nothing has moved: the change is simply not made.
            fileops::removeFile(journal);
        } else {
            // Part has moved: the journal stays and the rest is completed at the next open.
            result.unchanged = false;
        }
        release();
        return result;
    }
    fileops::syncFolderOf(journal);
    fileops::removeFile(journal);
    result.ok = true;
    result.unchanged = false;
    release();
    return result;
}

}  // namespace

ReplaceResult replaceTogether(const std::vector<FileMove>& moves, bool lockTargets)
{
    return replace(moves, lockTargets, nullptr);
}

ReplaceResult replaceTogether(const std::vector<FileMove>& moves, const HeldFiles& held)
{
    return replace(moves, true, &held);
}

std::vector<std::string> removeStaleScratch(std::string_view folderName, const std::vector<std::string>& fixedNames)
{
    std::vector<std::string> removed;
    const std::string folder = folderNamed(folderName);
    if (::access(folder.c_str(), W_OK) != 0) return removed;
    finishReplacements(folder);
    FolderLock lock(folder);  // no replacement of another process runs meanwhile
    if (!lock.locked()) return removed;
    // A journal that could not be completed still needs the files it moves.
    std::vector<FileMove> pending;
    if (present(folder + "/" + kJournal)) readJournal(folder + "/" + kJournal, pending);
    const auto journalNeeds = [&pending](const std::string& name) {
        return std::any_of(pending.begin(), pending.end(), [&name](const FileMove& m) { return m.from == name; });
    };
    const std::vector<std::string> names = namesIn(folder);
    for (const std::string& name : names) {
        if (staleScratch(folder, name, fileops::ownScratchName(name)) && !journalNeeds(name) &&
            fileops::removeFile(folder + "/" + name))
            removed.push_back(name);
    }
    for (const std::string& fixed : fixedNames) {
        for (const std::string& name : names) {
            if (!sameName(name, fixed)) continue;
            const std::string path = folder + "/" + name;
            struct stat st;
            if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || heldElsewhere(path)) continue;
            if (fileops::removeFile(path)) removed.push_back(name);
        }
    }
    return removed;
}

std::vector<std::string> removeStaleScratchOf(const std::string& path, std::string_view startsWith)
{
    std::vector<std::string> removed;
    const std::string folder = folderOf(path);
    const std::string stem = fileops::scratchStemOf(baseOf(path), folder);
    for (const std::string& name : namesIn(folder)) {
        // Only the scratch names of this file, not those of another file's scratch file.
        const std::optional<fileops::ScratchName> scratch = fileops::ownScratchName(name);
        if (!scratch || scratch->stem != stem) continue;
        if (staleScratch(folder, name, scratch, startsWith) && fileops::removeFile(folder + "/" + name))
            removed.push_back(name);
    }
    return removed;
}

}  // namespace platform
