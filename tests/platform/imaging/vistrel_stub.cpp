// A stand-in picture library that exports only some entry points, for the loaded-flag rule.
#include <cstddef>
#include <cstdint>

#define STUB extern "C" __attribute__((visibility("default")))

STUB std::uintptr_t DIBCreateFromFile(const char*) { return 0; }
STUB int DIBDelete(std::uintptr_t) { return 0; }
STUB std::uintptr_t DIBStretch(std::uintptr_t, int, int) { return 0; }
#ifndef STUB_WITHOUT_SHOW
STUB int DIBShow(std::uintptr_t, void*, int, int, int, int) { return 0; }
#endif
STUB void* DIBGetInfo(std::uintptr_t) { return nullptr; }
STUB int DIBSaveAs(std::uintptr_t, const char*) { return 0; }
STUB const char* VistrelLastErrorMsg() { return ""; }
STUB int VistrelShowErrors(int) { return 0; }
