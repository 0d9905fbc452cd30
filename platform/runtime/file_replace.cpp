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
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/runtime/file_ops.h"
#include "platform/runtime/files.h"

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

// An exclusive lock on the folder, held while a journal is written, carried out or read,
// so that two processes never work on the same folder's journal at once.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
    {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        // Holders keep it only for a few renames; give up after a while rather than hang.
        for (int tries = 0; tries < 2000; ++tries) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                locked_ = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~FolderLock()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool locked() const { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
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

// Carries out the journal of `folder`, if there is one; the caller holds the folder lock.
void rollForward(const std::string& folder)
{
    const std::string journal = folder + "/" + kJournal;
    if (!present(journal)) return;
    std::vector<FileMove> moves;
    bool whole = readJournal(journal, moves);
    bool done = true;
    if (whole) {
        for (const FileMove& m : moves) {
            const std::string from = folder + "/" + m.from;
            if (present(from) && !fileops::renameOver(from, folder + "/" + m.to)) done = false;
        }
        fileops::syncFolderOf(journal);
    }
    // A journal that is not whole was never acted on (it is renamed into place only once
    // written): nothing to complete.
    if (done) fileops::removeFile(journal);
}

// The files this process holds (HeldFile): one locked descriptor each, however many holds share it.
struct Holding {
    int fd = -1;
    int holds = 0;
};
std::mutex gHoldingMutex;
std::map<std::pair<dev_t, ino_t>, Holding>& holdings()
{
    static std::map<std::pair<dev_t, ino_t>, Holding> files;
    return files;
}

bool heldHere(dev_t device, ino_t inode)
{
    std::lock_guard<std::mutex> hold(gHoldingMutex);
    return holdings().count({device, inode}) != 0;
}

}  // namespace

HeldFile::HeldFile(const std::string& path) : path_(resolvePath(path))
{
    // Between the open and the lock another program may put a new file under the name (as the
    // table engine's open does, the name is opened again then).
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat opened;
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return;
        }
        {
            std::lock_guard<std::mutex> hold(gHoldingMutex);
            auto found = holdings().find({opened.st_dev, opened.st_ino});
            if (found != holdings().end()) {
                ++found->second.holds;
                ::close(fd);
                device_ = opened.st_dev;
                inode_ = opened.st_ino;
                held_ = true;
                return;
            }
        }
        int rc;
        while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            ::close(fd);
            busy_ = errno == EWOULDBLOCK;
            return;
        }
        struct stat named;
        if (::stat(path_.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            std::lock_guard<std::mutex> hold(gHoldingMutex);
            holdings()[{opened.st_dev, opened.st_ino}] = Holding{fd, 1};
            device_ = opened.st_dev;
            inode_ = opened.st_ino;
            held_ = true;
            return;
        }
        ::close(fd);
    }
    busy_ = true;  // replaced again and again meanwhile
}

HeldFile::~HeldFile() { release(); }

HeldFile::HeldFile(HeldFile&& other) noexcept
    : path_(std::move(other.path_)),
      device_(other.device_),
      inode_(other.inode_),
      held_(std::exchange(other.held_, false)),
      busy_(other.busy_)
{
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept
{
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        device_ = other.device_;
        inode_ = other.inode_;
        held_ = std::exchange(other.held_, false);
        busy_ = other.busy_;
    }
    return *this;
}

void HeldFile::release()
{
    if (!held_) return;
    held_ = false;
    std::lock_guard<std::mutex> hold(gHoldingMutex);
    auto found = holdings().find({device_, inode_});
    if (found == holdings().end()) return;
    if (--found->second.holds > 0) return;
    ::close(found->second.fd);
    holdings().erase(found);
}

void finishReplacements(std::string_view folderName)
{
    std::string folder = folderName.empty() ? std::string(".") : resolvePath(folderName);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!present(folder + "/" + kJournal)) return;
    if (::access(folder.c_str(), W_OK) != 0) return;
    FolderLock lock(folder);
    if (!lock.locked()) return;
    rollForward(folder);
}

bool heldElsewhere(const std::string& path)
{
    int fd = ::open(resolvePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = false;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        held = errno == EWOULDBLOCK;
        break;
    }
    ::close(fd);
    return held;
}

ReplaceResult replaceTogether(const std::vector<FileMove>& moves, bool lockTargets)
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
        result.osCode = EWOULDBLOCK;
        return result;
    }
    rollForward(folder);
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
            // A file this process holds is held already: nobody else has it.
            struct stat st;
            if (::fstat(fd, &st) == 0 && heldHere(st.st_dev, st.st_ino)) {
                ::close(fd);
                continue;
            }
            held.push_back(fd);
            int rc;
            while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
            }
            if (rc != 0) {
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
        if (fileops::renameOver(moves[i].from, moves[i].to)) continue;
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

std::vector<std::string> removeStaleScratch(std::string_view folderName, const std::vector<std::string>& fixedNames)
{
    std::vector<std::string> removed;
    std::string folder = folderName.empty() ? std::string(".") : resolvePath(folderName);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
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
