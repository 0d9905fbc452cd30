#pragma once
// Runs an operation once per file-changing call it makes, in a child process, with the fault
// seam of the file layer stopping the process (SIGKILL) or filling the disk at that call, and
// lets the test look at what is left each time: the files a restart finds.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/runtime/file_ops.h"
#include "platform/runtime/files.h"

namespace faulttest {

enum class Fault {
    Stop,      // the process is killed just before the call
    DiskFull,  // that call and every later write fail with ENOSPC
};

struct Outcome {
    long point = 0;          // the call the fault hit; 0 for the run it never reached
    bool killed = false;     // the process died at that point
    bool reported = false;   // the operation ran to its end and said it succeeded
    std::string folder;      // where the run's files are (the default folder during `check`)
};

inline const char* name(Fault f) { return f == Fault::Stop ? "stop" : "disk full"; }

// For k = 1, 2, ...: makes a fresh folder the default folder, runs `prepare` there, then
// `operation` in a child process with the fault at its k-th file-changing call, then `check`.
// Ends after the first run the fault did not reach (checked too, with point 0). Returns the
// number of points the operation has. `keep` keeps every run's folder (for a later check by
// another reader); they are removed with the root otherwise.
inline long everyPoint(Fault fault, const std::function<void()>& prepare, const std::function<bool()>& operation,
                       const std::function<void(const Outcome&)>& check, const std::string& root, long limit = 3000)
{
    namespace fs = std::filesystem;
    const std::string home = platform::defaultFolder();
    fs::create_directories(root);
    for (long k = 1; k <= limit; ++k) {
        const std::string folder = root + "/" + std::to_string(k);
        fs::remove_all(folder);
        fs::create_directories(folder);
        platform::setDefaultFolder(folder);
        prepare();
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (fault == Fault::Stop) platform::faults::stopAt(k);
            else platform::faults::diskFullFrom(k);
            const bool ok = operation();
            const bool reached = platform::faults::calls() >= k;
            ::_exit((reached ? 0 : 10) + (ok ? 0 : 1));
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        Outcome o;
        o.folder = folder;
        o.killed = WIFSIGNALED(status);
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (!o.killed && code != 0 && code != 1 && code != 10 && code != 11) {
            ADD_FAILURE() << name(fault) << " at call " << k << ": the child ended with status " << status;
            platform::setDefaultFolder(home);
            return k;
        }
        const bool reached = o.killed || code < 10;
        o.point = reached ? k : 0;
        o.reported = !o.killed && (code == 0 || code == 10);
        if (fault == Fault::Stop && reached && !o.killed) {
            ADD_FAILURE() << "call " << k << " was reached but the process was not stopped";
        }
        check(o);
        platform::setDefaultFolder(home);
        if (!reached) return k - 1;
    }
    ADD_FAILURE() << "the operation still had file-changing calls after " << limit;
    return limit;
}

// A fresh folder under the test's temporary root, removed with it.
class FaultRoot {
public:
    FaultRoot()
    {
        char tmpl[] = "/tmp/admitron-faults-XXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    ~FaultRoot()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string sub(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace faulttest
