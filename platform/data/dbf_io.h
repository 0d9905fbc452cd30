#pragma once
// Low-level file access shared by the table, memo and copy code: whole reads and
// writes at an offset and advisory locks. Writes go through the runtime's file
// calls (platform/runtime/file_ops.h), where the fault seam of the tests sits.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform::detail {

bool readAt(int fd, void* data, size_t size, off_t offset);   // false on a short read
bool writeAt(int fd, const void* data, size_t size, off_t offset);
bool writeAt(int fd, std::string_view data, off_t offset);

// flock() without waiting; false when another holder is in the way.
bool lockFile(int fd, bool exclusive);

// Testing seam: after `bytes` more bytes have been written, every further write
// fails (as on a full disk). Negative: never fail.
void failWritesAfter(long long bytes);

// A file name beside `path` for building a replacement (fileops::scratchNameBeside()).
std::string scratchNameBeside(const std::string& path);

// Today's date as the three header bytes (year - 1900, month, day).
void headerDate(unsigned char out[3]);

} // namespace platform::detail
