#include "platform/runtime/file_ops.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <mutex>

namespace platform::faults {
namespace {

enum class Mode { None, Stop, Fail, FailFrom, Full };

std::atomic<Mode> gMode{Mode::None};
std::atomic<long> gAt{0};
std::atomic<int> gError{0};
std::atomic<long> gCalls{0};
std::atomic<long long> gBudget{-1};
std::atomic<long> gLockDelay{0};
std::mutex gSeenMutex;
std::string gSeenPath;
mode_t gSeenType = 0;

void arm(Mode mode, long n, int error)
{
    gCalls = 0;
    gAt = n;
    gError = error;
    gMode = mode;
}

}  // namespace

void stopAt(long n) { arm(Mode::Stop, n, 0); }
void failAt(long n, int error) { arm(Mode::Fail, n, error); }
void failFrom(long n, int error) { arm(Mode::FailFrom, n, error); }
void diskFullFrom(long n) { arm(Mode::Full, n, ENOSPC); }
void failWritesAfter(long long bytes) { gBudget = bytes; }
void seeAs(const std::string& path, mode_t type)
{
    std::lock_guard<std::mutex> hold(gSeenMutex);
    gSeenPath = path;
    gSeenType = type & S_IFMT;
}
void clear()
{
    arm(Mode::None, 0, 0);
    gBudget = -1;
    seeAs({}, 0);
}
long calls() { return gCalls.load(); }
void delayBeforeLock(long microseconds) { gLockDelay = microseconds; }
void beforeLock()
{
    if (const long us = gLockDelay.load(); us > 0) ::usleep(static_cast<useconds_t>(us));
}

// Called before every file-changing call; false (errno set) when the call must fail. `grows`:
// the call needs new space on the disk (a write past the end of the file, a new file or
// folder); a full disk still lets a file be overwritten within its size, renamed or removed.
bool allow(bool grows, size_t bytes = 0)
{
    const long n = ++gCalls;
    switch (gMode.load()) {
    case Mode::Stop:
        if (n == gAt) ::kill(::getpid(), SIGKILL);
        break;
    case Mode::Fail:
        if (n == gAt) {
            errno = gError;
            return false;
        }
        break;
    case Mode::FailFrom:
        if (n >= gAt) {
            errno = gError;
            return false;
        }
        break;
    case Mode::Full:
        if (grows && n >= gAt) {
            errno = ENOSPC;
            return false;
        }
        break;
    case Mode::None:
        break;
    }
    if (grows && bytes > 0) {
        long long budget = gBudget.load();
        if (budget >= 0) {
            if (static_cast<long long>(bytes) > budget) {
                gBudget = 0;
                errno = ENOSPC;
                return false;
            }
            gBudget = budget - static_cast<long long>(bytes);
        }
    }
    return true;
}

// The type lookAt() reports for `path` instead of its own; 0 for its own.
mode_t seenType(const std::string& path)
{
    std::lock_guard<std::mutex> hold(gSeenMutex);
    return !gSeenPath.empty() && gSeenPath == path ? gSeenType : 0;
}

}  // namespace platform::faults

namespace platform::fileops {

using faults::allow;

int openFile(const std::string& path, int flags, mode_t mode)
{
    const bool changes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
    if (changes && !allow((flags & (O_CREAT | O_TRUNC)) != 0)) return -1;
    for (;;) {
        int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

int createNew(const std::string& path)
{
    return openFile(path, O_RDWR | O_CREAT | O_EXCL, 0644);
}

bool writeAt(int fd, const void* data, size_t size, off_t offset)
{
    struct stat st;
    const bool grows = ::fstat(fd, &st) != 0 || offset + static_cast<off_t>(size) > st.st_size;
    if (!allow(grows, size)) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::pwrite(fd, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool writeAt(int fd, std::string_view data, off_t offset)
{
    return writeAt(fd, data.data(), data.size(), offset);
}

bool renameOver(const std::string& from, const std::string& to)
{
    if (!allow(false)) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool removeFile(const std::string& path)
{
    if (!allow(false)) return false;
    return ::unlink(path.c_str()) == 0;
}

bool makeDir(const std::string& path, mode_t mode)
{
    if (!allow(true)) return false;
    return ::mkdir(path.c_str(), mode) == 0;
}

bool setModified(int fd, const struct timespec& modified)
{
    if (!allow(false)) return false;
    const struct timespec times[2] = {{0, UTIME_OMIT}, modified};
    return ::futimens(fd, times) == 0;
}

bool syncFile(int fd)
{
    return ::fsync(fd) == 0;
}

bool setMode(int fd, mode_t mode)
{
    return ::fchmod(fd, mode) == 0;
}

bool lookAt(const std::string& path, struct stat* st)
{
    if (::lstat(path.c_str(), st) != 0) return false;
    if (const mode_t type = faults::seenType(path)) st->st_mode = type | (st->st_mode & ~S_IFMT);
    return true;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

void syncFolderOf(const std::string& path)
{
    int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string scratchNameBeside(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    return path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

long scratchOwner(std::string_view name)
{
    size_t at = name.rfind(".new-");
    if (at == std::string_view::npos || at == 0) return 0;
    std::string_view rest = name.substr(at + 5);
    size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) return 0;
    long pid = 0;
    unsigned long serial = 0;
    auto [p1, e1] = std::from_chars(rest.data(), rest.data() + dash, pid);
    auto [p2, e2] = std::from_chars(rest.data() + dash + 1, rest.data() + rest.size(), serial);
    if (e1 != std::errc() || p1 != rest.data() + dash || e2 != std::errc() || p2 != rest.data() + rest.size()) return 0;
    return pid > 0 ? pid : 0;
}

}  // namespace platform::fileops
