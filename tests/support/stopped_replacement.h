#pragma once
// Another program that stops in the middle of a replacement of files: a child process that
// carries out replaceTogether() and stops itself (SIGSTOP, as Ctrl+Z in its terminal or a debugger
// stops a program) right after one of its renames, holding the folder's lock with its journal
// written and the files half replaced. The test lets it go on when it likes.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/file_ops.h"
#include "platform/runtime/file_replace.h"

namespace peertest {

class StoppedReplacement {
public:
    // Stops right after the rename onto `stopAfter` (a bare file name of one of the targets).
    StoppedReplacement(const std::vector<platform::FileMove>& moves, const std::string& stopAfter)
    {
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            platform::faults::onStep([stopAfter](std::string_view step) {
                if (step == "renamed " + stopAfter) ::raise(SIGSTOP);
            });
            ::_exit(platform::replaceTogether(moves).ok ? 0 : 1);
        }
        int status = 0;
        stopped_ = pid_ > 0 && ::waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
        ended_ = !stopped_;
    }
    ~StoppedReplacement()
    {
        if (pid_ <= 0 || ended_) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    StoppedReplacement(const StoppedReplacement&) = delete;
    StoppedReplacement& operator=(const StoppedReplacement&) = delete;

    bool stopped() const { return stopped_; }
    // Lets it go on; TRUE when it then completed the replacement.
    bool goOn()
    {
        if (ended_) return false;
        ::kill(pid_, SIGCONT);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = true;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
    bool stopped_ = false;
    bool ended_ = true;
};

}  // namespace peertest
