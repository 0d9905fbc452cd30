// What a shell command prints (the PDF and CUPS tools the printing tests ask).
#pragma once

#include <cstdio>
#include <string>

namespace printingtest {

inline std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

}  // namespace printingtest
