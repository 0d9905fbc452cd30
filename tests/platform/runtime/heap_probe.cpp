// Takes, fills and frees a 40 MB block five times, as a print run does with its largest buffers
// page after page, and prints what the allocator did: whether the block was mapped on its own
// ("mapped=1"), how many MB of heap were left after the last free, and how many pages the
// system had to supply again in rounds 2 to 5 (0 when the memory of round 1 was kept).
// With the argument "keep" it first sets the allocator up as the program does at start.

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/runtime/heap.h"

namespace {

long minorFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "keep") == 0 && !platform::keepHeap()) {
        std::puts("refused");
        return 1;
    }
    constexpr std::size_t kBlock = 40u * 1024 * 1024;
    bool mapped = false;
    long faultsBefore = 0;
    for (int round = 1; round <= 5; ++round) {
        if (round == 2) faultsBefore = minorFaults();
        char* volatile block = static_cast<char*>(std::malloc(kBlock));
        if (block == nullptr) return 2;
        std::memset(block, round, kBlock);
        mapped = mapped || ::mallinfo2().hblkhd >= kBlock;
        std::free(block);
    }
    const long refaults = minorFaults() - faultsBefore;
    std::printf("mapped=%d heap_mb=%zu refaults=%ld\n", mapped ? 1 : 0, ::mallinfo2().arena >> 20, refaults);
    return 0;
}
