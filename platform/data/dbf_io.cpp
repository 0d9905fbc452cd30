#include "platform/data/dbf_io.h"

#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace platform::detail {

namespace {
std::atomic<long long> gWriteBudget{-1};
std::atomic<unsigned> gScratchCounter{0};

bool takeBudget(size_t size)
{
    long long budget = gWriteBudget.load();
    if (budget < 0) return true;
    if (static_cast<long long>(size) > budget) {
        gWriteBudget = 0;
        errno = ENOSPC;
        return false;
    }
    gWriteBudget = budget - static_cast<long long>(size);
    return true;
}

// Repeats a positioned read or write (`io` is pread or pwrite) until all `size`
// bytes are through; false on an error, or when the file ends first.
template <class Byte, class Io>
bool wholeAt(Io io, int fd, Byte* p, size_t size, off_t offset)
{
    while (size > 0) {
        ssize_t n = io(fd, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}
} // namespace

bool readAt(int fd, void* data, size_t size, off_t offset)
{
    return wholeAt(::pread, fd, static_cast<char*>(data), size, offset);
}

bool writeAt(int fd, const void* data, size_t size, off_t offset)
{
    if (!takeBudget(size)) return false;
    return wholeAt(::pwrite, fd, static_cast<const char*>(data), size, offset);
}

bool writeAt(int fd, std::string_view data, off_t offset)
{
    return writeAt(fd, data.data(), data.size(), offset);
}

bool lockFile(int fd, bool exclusive)
{
    for (;;) {
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
}

void failWritesAfter(long long bytes)
{
    gWriteBudget = bytes;
}

std::string scratchNameBeside(const std::string& path)
{
    return path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++gScratchCounter);
}

void headerDate(unsigned char out[3])
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    out[0] = static_cast<unsigned char>(tm.tm_year % 256);
    out[1] = static_cast<unsigned char>(tm.tm_mon + 1);
    out[2] = static_cast<unsigned char>(tm.tm_mday);
}

} // namespace platform::detail
