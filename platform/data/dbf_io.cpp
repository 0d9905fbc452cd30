#include "platform/data/dbf_io.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/runtime/file_ops.h"

namespace platform::detail {

bool readAt(int fd, void* data, size_t size, off_t offset)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::pread(fd, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool writeAt(int fd, const void* data, size_t size, off_t offset)
{
    return fileops::writeAt(fd, data, size, offset);
}

bool writeAt(int fd, std::string_view data, off_t offset)
{
    return fileops::writeAt(fd, data, offset);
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
    faults::failWritesAfter(bytes);
}

std::string scratchNameBeside(const std::string& path)
{
    return fileops::scratchNameBeside(path);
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
