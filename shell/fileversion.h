// The product version stamped into a program file by the build.
#pragma once

#include <string>

// Returns the product version recorded in the program file at `path`, or "" when the file is
// missing, unreadable, not a program of ours, or carries no version.
std::string FABGETFILEVERSION(const std::string& path);

// The name of the file section the build stamps the version into.
inline constexpr const char* kVersionSectionName = ".admitron_version";
