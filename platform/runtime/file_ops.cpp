/*
 * Wraps the system calls that change files with a counting fault seam, and builds and parses
 * scratch file names. Each counted wrapper first calls faults::allow, which numbers the call and,
 * by the armed mode and the write budget, kills the process, fails the call with errno set, or
 * lets it through. Tests arm the seam from any thread through atomics and mutex-guarded values,
 * and arming restarts the count. Scratch names join a file's name with a writer token, the process
 * id and a serial, and ownScratchName accepts only the exact form the builders write.
 */
#include "platform/runtime/file_ops.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <mutex>

namespace platform::faults {
namespace {

enum class Mode { None, Stop, Fail, FailFrom, RenamesFrom, Full };

std::atomic<Mode> gMode{Mode::None};
std::atomic<long> gAt{0};
std::atomic<int> gError{0};
std::atomic<long> gCalls{0};
std::atomic<long long> gBudget{-1};
std::atomic<long> gLockDelay{0};
std::mutex gSeenMutex;
std::string gSeenPath;
mode_t gSeenType = 0;
std::mutex gStepMutex;
std::function<void(std::string_view)> gStepHook;

void arm(Mode mode, long n, int error)
{
    gCalls = 0;
    gAt = n;
    gError = error;
    // The mode is stored last, after the count, target and errno, so a concurrent allow() that
    // sees the new mode also sees its settings.
    gMode = mode;
}

}  // namespace

void stopAt(long n) { arm(Mode::Stop, n, 0); }
void failAt(long n, int error) { arm(Mode::Fail, n, error); }
void failFrom(long n, int error) { arm(Mode::FailFrom, n, error); }
void failRenamesFrom(long n, int error) { arm(Mode::RenamesFrom, n, error); }
void diskFullFrom(long n) { arm(Mode::Full, n, ENOSPC); }
void failWritesAfter(long long bytes) { gBudget = bytes; }
void seeAs(const std::string& path, mode_t type)
{
    std::lock_guard<std::mutex> hold(gSeenMutex);
    gSeenPath = path;
    // Only the file-type bits are kept, so lookAt() can swap the type while the file's own
    // permission bits stay.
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
void onStep(std::function<void(std::string_view)> hook)
{
    std::lock_guard<std::mutex> hold(gStepMutex);
    gStepHook = std::move(hook);
}
void step(std::string_view name)
{
    // The hook is copied and called outside the lock, so it may call onStep itself.
    std::function<void(std::string_view)> hook;
    {
        std::lock_guard<std::mutex> hold(gStepMutex);
        hook = gStepHook;
    }
    if (hook) hook(name);
}

// Called before every file-changing call; false (errno set) when the call must fail. `grows`:
// the call needs new space on the disk (a write past the end of the file, a new file or
// folder); a full disk still lets a file be overwritten within its size, renamed or removed.
// `rename`: the call is a rename.
bool allow(bool grows, size_t bytes = 0, bool rename = false)
{
    // The count is 1-based and grows on every call, including calls that then fail: after
    // failAt(3, EIO), calls 1 and 2 pass and call 3 fails.
    const long n = ++gCalls;
    switch (gMode.load()) {
    case Mode::Stop:
        // SIGKILL cannot be caught, so the process ends before the call without any cleanup.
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
    case Mode::RenamesFrom:
        if (rename && n >= gAt) {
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
    // Example: after failWritesAfter(100), a growing 60-byte write leaves 40; a following 50-byte
    // write fails and sets the budget to 0, so every later growing write with bytes fails. Writes
    // within the file's size spend nothing.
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
        // O_CLOEXEC keeps the descriptor out of child processes; an open interrupted by a signal
        // is retried.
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
    // A write grows the file when it reaches past the current end, or when the size cannot be
    // read: in a 100-byte file, 20 bytes at offset 90 grow it and 20 at offset 50 do not.
    const bool grows = ::fstat(fd, &st) != 0 || offset + static_cast<off_t>(size) > st.st_size;
    if (!allow(grows, size)) return false;
    const char* p = static_cast<const char*>(data);
    // pwrite may write less than asked; the loop resumes where it stopped, and a write of zero
    // bytes is taken as a full disk.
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
    if (!allow(false, 0, true)) return false;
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

namespace {

constexpr std::string_view kScratchMark = ".admitron-";
constexpr size_t kTokenSize = 16;
// The mark, the writer, a process id of up to 7 digits and a serial of up to 20, with dashes,
// then perhaps an extension kept from the name (a dot and up to three characters).
constexpr size_t kLongestExtension = 3;
// With the ten-character mark this is 10 + 16 + 1 + 7 + 1 + 20 + 1 + 3 = 59 characters; the last 1
// is the dot of a kept extension.
constexpr size_t kLongestSuffix = kScratchMark.size() + kTokenSize + 1 + 7 + 1 + 20 + 1 + kLongestExtension;

// The extension a scratch name may keep: one to three ASCII letters or digits.
bool keptExtension(std::string_view ext)
{
    if (ext.empty() || ext.size() > kLongestExtension) return false;
    for (char c : ext)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::string firstLineOf(const char* path)
{
    std::string text;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buf[256];
    ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n > 0) text.assign(buf, static_cast<size_t>(n));
    // Only one read of up to 256 bytes is used, cut at its first newline; a file that cannot be
    // opened gives "".
    if (size_t nl = text.find('\n'); nl != std::string::npos) text.resize(nl);
    return text;
}

std::string linkOf(const char* path)
{
    char buf[128];
    ssize_t n = ::readlink(path, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

struct Writer {
    std::string token;   // kTokenSize lowercase hex digits
    bool known = false;  // false: this process cannot tell its machine or namespace
};

// This boot of this machine (the kernel's boot id, which containers share with their host) and
// the process-id namespace of this process, as one token. When /proc does not tell them, or
// shows another namespace's processes, the token is random: it then matches no other process's
// files, and this process removes none.
const Writer& writer()
{
    static const Writer w = [] {
        Writer made;
        const std::string boot = firstLineOf("/proc/sys/kernel/random/boot_id");
        const std::string space = linkOf("/proc/self/ns/pid");
        // The writer counts as known only when the boot id has at least 32 characters, the
        // namespace link can be read, and /proc/self names this process's own id, which shows that
        // /proc belongs to its namespace.
        made.known = boot.size() >= 32 && !space.empty() && linkOf("/proc/self") == std::to_string(::getpid());
        std::string seed = boot + "\n" + space;
        if (!made.known) {
            char noise[16] = {};
            // An unknown writer mixes random bytes, the time and the process id into the seed, so
            // its token is unlikely to equal another process's.
            if (::getrandom(noise, sizeof noise, 0) > 0) seed.append(noise, sizeof noise);
            seed += std::to_string(::time(nullptr)) + "-" + std::to_string(::getpid());
        }
        uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
        for (unsigned char c : seed) hash = (hash ^ c) * 0x100000001b3ull;
        static const char digits[] = "0123456789abcdef";
        for (int shift = 60; shift >= 0; shift -= 4) made.token += digits[(hash >> shift) & 0xF];
        return made;
    }();
    return w;
}

long largestPid()
{
    static const long largest = [] {
        const std::string text = firstLineOf("/proc/sys/kernel/pid_max");
        long n = 0;
        auto [p, e] = std::from_chars(text.data(), text.data() + text.size(), n);
        // A value that cannot be read, or is zero or above 4194304, gives 4194304; this bounds the
        // process ids ownScratchName() accepts.
        return e == std::errc() && n > 0 && n <= 4194304 ? n : 4194304L;
    }();
    return largest;
}

// A whole run of decimal digits without leading zeros, of at most `most` in value.
bool plainNumber(std::string_view digits, unsigned long long most, unsigned long long& value)
{
    // Leading zeros are refused so each number has one spelling ("042" is not 42); over 20 digits
    // is refused at once, and from_chars reports overflow.
    if (digits.empty() || digits.size() > 20 || digits[0] == '0') return false;
    auto [p, e] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return e == std::errc() && p == digits.data() + digits.size() && value <= most;
}

}  // namespace

std::string scratchStemOf(std::string_view base, const std::string& folder)
{
    long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (most <= 0) most = 255;
    // With a 255-character limit, a 196-character base plus the 59-character suffix fits and is
    // kept whole.
    if (base.size() + kLongestSuffix <= static_cast<size_t>(most)) return std::string(base);
    // A 200-character base is cut to 196, and the cut moves back while it falls on a UTF-8
    // continuation byte; with a limit of 59 or less the stem is empty.
    size_t cut = static_cast<size_t>(most) > kLongestSuffix ? static_cast<size_t>(most) - kLongestSuffix : 0;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    return std::string(base.substr(0, cut));
}

std::string scratchNameFor(const std::string& path, long pid, unsigned long serial)
{
    const size_t slash = path.rfind('/');
    const std::string folder = folderOf(path);
    const std::string head = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string_view base = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    // Example: "data/x.dbf" with pid 42 and serial 3 gives "data/x.dbf", then the mark, the token
    // and "-42-3".
    return head + scratchStemOf(base, folder) + std::string(kScratchMark) + writer().token + "-" +
           std::to_string(pid) + "-" + std::to_string(serial);
}

namespace {

unsigned long nextSerial()
{
    static std::atomic<unsigned long> counter{0};
    return ++counter;
}

}  // namespace

std::string scratchNameBeside(const std::string& path)
{
    return scratchNameFor(path, ::getpid(), nextSerial());
}

std::string scratchNameKeepingExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot must come after the last slash and not start the file's name, so a dot in a folder
    // name, or in "a/.db", is never taken as an extension.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) &&
                              keptExtension(std::string_view(path).substr(dot + 1));
    if (!hasExtension) return scratchNameBeside(path);
    return scratchNameFor(path.substr(0, dot), ::getpid(), nextSerial()) + path.substr(dot);
}

std::optional<ScratchName> ownScratchName(std::string_view name)
{
    const Writer& w = writer();
    // An unknown writer claims no name, so no file can count as its own.
    if (!w.known) return std::nullopt;
    const size_t at = name.rfind(kScratchMark);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = name.substr(at + kScratchMark.size());
    if (rest.size() < kTokenSize + 1 || rest.substr(0, kTokenSize) != w.token || rest[kTokenSize] != '-')
        return std::nullopt;
    rest.remove_prefix(kTokenSize + 1);
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::string_view serialText = rest.substr(dash + 1);
    // A kept-extension name has ".ext" after the serial, and the extension must pass the same test
    // as when it was made.
    if (const size_t dot = serialText.find('.'); dot != std::string_view::npos) {
        if (!keptExtension(serialText.substr(dot + 1))) return std::nullopt;
        serialText = serialText.substr(0, dot);
    }
    unsigned long long pid = 0, serial = 0;
    if (!plainNumber(rest.substr(0, dash), static_cast<unsigned long long>(largestPid()), pid) ||
        !plainNumber(serialText, ~0ull, serial))
        return std::nullopt;
    // The stem is everything before the mark: "x.dbf" for a scratchNameBeside name of "x.dbf", "x"
    // for a kept-extension one.
    return ScratchName{std::string(name.substr(0, at)), static_cast<long>(pid)};
}

}  // namespace platform::fileops
