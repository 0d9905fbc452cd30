#pragma once
// A second program started by a test (the table_peer helper), with its standard input and
// output connected to the test.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace peertest {

class Peer {
public:
    explicit Peer(const std::vector<std::string>& args)
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        toPeer_ = in[1];
        fromPeer_ = ::fdopen(out[0], "r");
    }
    ~Peer()
    {
        if (toPeer_ >= 0) ::close(toPeer_);
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fromPeer_) std::fclose(fromPeer_);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool started() const { return pid_ > 0 && fromPeer_; }
    pid_t pid() const { return pid_; }
    // The next line the peer writes, without its end; "" at the end of its output.
    std::string readLine()
    {
        std::string line;
        int c;
        while (fromPeer_ && (c = std::fgetc(fromPeer_)) != EOF && c != '\n') line += static_cast<char>(c);
        return line;
    }
    void writeLine(const std::string& line)
    {
        const std::string data = line + "\n";
        [[maybe_unused]] ssize_t n = ::write(toPeer_, data.data(), data.size());
    }
    // Waits for the peer to end; its exit code, or -1 when it did not exit normally.
    int wait()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The count of its final "committed <n>" line (reading what is left of its output).
    long committed()
    {
        long n = -1;
        for (std::string line = readLine(); !line.empty(); line = readLine())
            if (line.rfind("committed ", 0) == 0) n = std::stol(line.substr(10));
        return n;
    }

private:
    pid_t pid_ = -1;
    int toPeer_ = -1;
    FILE* fromPeer_ = nullptr;
    bool waited_ = false;
};

// What a peer told until it ended a command with `last` (the lines before it), or until its
// output ended.
inline std::vector<std::string> linesUntil(Peer& peer, const std::string& last)
{
    std::vector<std::string> lines;
    for (std::string line = peer.readLine(); line != last; line = peer.readLine()) {
        if (line.empty()) break;
        lines.push_back(line);
    }
    return lines;
}

// Has the peer carry out one command and gives what it told (copy_peer: up to its "done").
inline std::vector<std::string> carryOut(Peer& peer, const std::string& command)
{
    peer.writeLine(command);
    return linesUntil(peer, "done");
}

}  // namespace peertest
