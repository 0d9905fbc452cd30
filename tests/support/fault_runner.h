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
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime/file_ops.h"
#include "platform/runtime/files.h"

namespace faulttest {

enum class Fault {
    Stop,      // the process is killed just before the call
    DiskFull,  // that call and every later write fail with ENOSPC
    RenamesRefused,  // every rename from that call on fails with EACCES, tried again or not
};

struct Outcome {
    long point = 0;          // the call the fault hit; 0 for the run it never reached
    bool killed = false;     // the process died at that point
    bool reported = false;   // the operation ran to its end and said it succeeded
    std::string folder;      // where the run's files are (the default folder during `check`)
};

inline const char* name(Fault f)
{
    return f == Fault::Stop ? "stop" : f == Fault::DiskFull ? "disk full" : "renames refused";
}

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
            else if (fault == Fault::DiskFull) platform::faults::diskFullFrom(k);
            else platform::faults::failRenamesFrom(k, EACCES);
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

// A fresh folder for the runs, removed with it: in memory (/dev/shm) where there is one, since
// the runs sync every file they write and there are hundreds of runs.
class FaultRoot {
public:
    FaultRoot()
    {
        std::error_code ec;
        const bool shm = std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0;
        std::string tmpl = shm ? "/dev/shm/admitron-faults-XXXXXX" : "/tmp/admitron-faults-XXXXXX";
        path_ = ::mkdtemp(tmpl.data());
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

// Reads tables with dbfread, all in one run: for each (table path, fields) the table's records,
// one line each, the named fields joined by "|" (text without trailing blanks, numbers as %g,
// logicals as T or F, an empty value as ""). A table dbfread cannot read gives "ERROR ...".
inline std::map<std::string, std::string> readWithDbfread(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& tables, const std::string& scratchFolder)
{
    const std::string script = scratchFolder + "/read_with_dbfread.py";
    {
        FILE* f = std::fopen(script.c_str(), "w");
        std::fputs(
            "import dbfread, sys\n"
            "def text(v):\n"
            "    if v is None: return ''\n"
            "    if isinstance(v, bool): return 'T' if v else 'F'\n"
            "    if isinstance(v, (int, float)): return '%g' % v\n"
            "    return str(v).rstrip(' ')\n"
            "for arg in sys.argv[1:]:\n"
            "    path, fields = arg.rsplit('::', 1)\n"
            "    print('== ' + path)\n"
            "    try:\n"
            "        for r in dbfread.DBF(path, encoding='cp1252'):\n"
            "            print('|'.join(text(r.get(f)) for f in fields.split(',')))\n"
            "    except Exception as e:\n"
            "        print('ERROR %s' % e)\n",
            f);
        std::fclose(f);
    }
    std::string command = "/usr/bin/python3 '" + script + "'";
    for (const auto& [path, fields] : tables) {
        std::string list;
        for (const auto& f : fields) list += (list.empty() ? "" : ",") + f;
        command += " '" + path + "::" + list + "'";
    }
    std::string out;
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    std::map<std::string, std::string> read;
    std::string* current = nullptr;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("== ", 0) == 0) current = &read[line.substr(3)];
        else if (current) *current += line + "\n";
    }
    return read;
}

// A table a run left: the fields to compare, and its records before and after the operation as
// readWithDbfread() prints them.
struct DbfreadExpectation {
    std::vector<std::string> fields;
    std::string before, after;
};

// Reads every table with dbfread in one run; each must hold its old or its new records.
inline void expectDbfreadFindsOldOrNew(const std::map<std::string, DbfreadExpectation>& tables,
                                       const std::string& scratchFolder)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> list;
    for (const auto& [path, e] : tables) list.push_back({path, e.fields});
    const auto read = readWithDbfread(list, scratchFolder);
    for (const auto& [path, e] : tables) {
        const std::string theirs = read.count(path) ? read.at(path) : "not read";
        EXPECT_TRUE(theirs == e.before || theirs == e.after) << path << " as dbfread reads it:\n" << theirs;
    }
}

}  // namespace faulttest
