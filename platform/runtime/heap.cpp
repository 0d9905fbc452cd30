#include "platform/runtime/heap.h"

#include <malloc.h>

namespace platform {

namespace {

constexpr int kMB = 1024 * 1024;
constexpr int kLargestHeapBlock = 64 * kMB;  // larger blocks are mapped on their own
constexpr int kKeptAtTop = 1024 * kMB;       // free space at the heap's top it keeps
constexpr int kGrowth = 64 * kMB;            // extra space taken whenever the heap grows

}  // namespace

bool keepHeap()
{
    // Each of these also ends the allocator's own adjustment of the first two as blocks come
    // and go, so they hold for the whole run.
    const bool mapped = ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock) == 1;
    const bool trimmed = ::mallopt(M_TRIM_THRESHOLD, kKeptAtTop) == 1;
    const bool grown = ::mallopt(M_TOP_PAD, kGrowth) == 1;
    return mapped && trimmed && grown;
}

}  // namespace platform
