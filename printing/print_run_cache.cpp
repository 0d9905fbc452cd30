/*
 * Caches nest as a stack: each new one becomes current, and destroying it restores the one before.
 */
#include "printing/print_run_cache.h"

namespace {
PrintRunCache* gCurrent = nullptr;
}

PrintRunCache::PrintRunCache() : previous_(gCurrent) { gCurrent = this; }
PrintRunCache::~PrintRunCache() { gCurrent = previous_; }
PrintRunCache* PrintRunCache::current() { return gCurrent; }
