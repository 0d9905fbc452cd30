// The allocator as the program sets it up at start: a run's largest buffers, taken and freed
// page after page, reuse the memory of the first page. The probe (heap_probe.cpp) is built
// without the sanitizers, whose allocator would ignore the settings, so this holds in every build.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct Probe {
    int mapped = -1;
    long heapMB = -1;
    long refaults = -1;
};

Probe runProbe(const std::string& argument)
{
    Probe probe;
    // The allocator's defaults are the system's, whatever tuning the caller's environment names.
    FILE* out = ::popen(("env -u GLIBC_TUNABLES " + std::string(HEAP_PROBE) + " " + argument).c_str(), "r");
    if (out == nullptr) return probe;
    char line[256] = {};
    if (std::fgets(line, sizeof line, out) != nullptr)
        std::sscanf(line, "mapped=%d heap_mb=%ld refaults=%ld", &probe.mapped, &probe.heapMB, &probe.refaults);
    EXPECT_EQ(::pclose(out), 0) << line;
    return probe;
}

TEST(Heap, APrintRunsLargeBuffersReuseTheMemoryOfTheFirstPage)
{
    // The allocator's defaults, to show what the probe sees: the 40 MB block is mapped on its
    // own, given back at every free and supplied again page by page at the next round.
    const Probe defaults = runProbe("");
    EXPECT_EQ(defaults.mapped, 1);
    EXPECT_GT(defaults.refaults, 0);

    const Probe kept = runProbe("keep");
    EXPECT_EQ(kept.mapped, 0);
    EXPECT_GE(kept.heapMB, 40) << "the heap gave the freed block back";
    EXPECT_GE(kept.refaults, 0);
    EXPECT_LT(kept.refaults * 10, defaults.refaults) << "the later rounds did not reuse the first round's memory";
}

}  // namespace
