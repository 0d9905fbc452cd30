#pragma once
// Helpers for the table tests: a scratch default folder per test, a capture of
// reported errors, and whole-file reads for "the file is unchanged" checks.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"

namespace testutil {

class ScratchFolder {
public:
    ScratchFolder()
    {
        old_ = platform::defaultFolder();
        char tmpl[] = "/tmp/admitron-data-XXXXXX";
        path_ = ::mkdtemp(tmpl);
        platform::setDefaultFolder(path_);
    }
    ~ScratchFolder()
    {
        platform::setDefaultFolder(old_);
        std::string cmd = "rm -rf '" + path_ + "'";
        [[maybe_unused]] int rc = std::system(cmd.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string old_, path_;
};

class ErrorCapture {
public:
    ErrorCapture()
    {
        old_ = platform::setErrorHook([this](const platform::ErrorInfo& e) { errors.push_back(e); });
    }
    ~ErrorCapture() { platform::setErrorHook(old_); }
    std::string texts() const
    {
        std::string all;
        for (const auto& e : errors) all += e.text + "\n";
        return all;
    }
    std::vector<platform::ErrorInfo> errors;

private:
    platform::ErrorHook old_;
};

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Puts `value` into `bytes` bytes of `s` at `at`, least significant first, as the file formats store numbers.
inline void putLe(std::string& s, size_t at, unsigned value, int bytes)
{
    for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Runs a script with the system's interpreter; returns its standard output, or
// "ERROR ..." on failure.
inline std::string runScript(const std::string& command, const std::string& file, const std::string& script,
                             const std::string& args = {})
{
    writeBytes(file, script);
    std::string out;
    if (FILE* p = ::popen((command + " " + file + " " + args + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        int rc = ::pclose(p);
        if (rc != 0) out = "ERROR " + out;
    }
    return out;
}

// Python with python3-dbf and python3-dbfread.
inline std::string runPython(const std::string& script) { return runScript("/usr/bin/python3", "script.py", script); }

// Perl with XBase (libdbd-xbase-perl); `args` as the shell passes them.
inline std::string runPerl(const std::string& script, const std::string& args = {})
{
    return runScript("/usr/bin/perl", "script.pl", script, args);
}

} // namespace testutil
