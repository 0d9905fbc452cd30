// Start-up and exit procedures of the picture library. The binding itself, and the three
// picture operations the program calls, live in platform/imaging/vistrel.h.
#pragma once

#include <filesystem>

// Start-up procedure: loads the picture library from the program's library folder (or from
// `folder` when given) and binds its entry points by name; registers EXITVISTREL when the
// library file loaded. Returns the image-library loaded flag.
bool INITVISTREL(const std::filesystem::path& folder = {});

// Exit procedure: writes a debug line; the library stays mapped until the process ends.
void EXITVISTREL();
