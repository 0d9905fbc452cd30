// Another program using the same tables, for the tests that need two real processes: it
// appends, packs or holds a table in the folder it is started in, and says what it did on its
// standard output.
//
//   table_peer append-shared <table> <tag> <count>  opened shared, <count> records with memos
//   table_peer append-reopen <table> <tag> <count>  each record in its own exclusive open, with a
//                                                     pause between each open and its lock
//   table_peer pack-loop <table>                     opens exclusively and packs, again and again,
//                                                     until a line comes on its input
//   table_peer hold <table> shared|exclusive         holds it open until a line comes on its input,
//                                                     then appends a blank record and commits
//
// Every command above ends by printing "committed <n>": the records it saved and was told were
// saved.
//
//   table_peer steps                                 one step at a time, each line of its input a
//                                                     step on one table, each answered with one line:
//                                                     "ok <RECNO()>", or "failed <what went wrong>"
//     open <table> shared|exclusive    setindex <file>    index <file> <key>    close
//     append <name>      a new record with NAME and its NOTE, "note of <name>"
//     goto <n>   skip <n>   put <field> <text>   putnumber <field> <n>   delete   commit
//     pack   zap
//     share <table>          only flock()'s shared lock on the table file, as older shared holders
//                            took it; unshare lets go of it
//     hold-changes <table>   the lock shared holders take around a change of the table, held on a
//                            descriptor of its own; let-go lets go of it

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/data/dbf_io.h"
#include "platform/data/dbserver.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_ops.h"

using namespace platform;

namespace {

std::string noteOf(const std::string& name) { return "note of " + name; }

bool addRecord(DBSERVER& db, const std::string& name)
{
    return db.APPEND() && !isNil(db.FIELDPUT("NAME", name)) && !isNil(db.FIELDPUT("NOTE", noteOf(name))) &&
           db.COMMIT();
}

// Opens the table for exclusive use, trying again while another holder has it.
bool openExclusive(DBSERVER& db, const std::string& table)
{
    for (int tries = 0; tries < 20000; ++tries) {
        if (db.open(FILESPEC(table), false, false)) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// A descriptor of its own on a table file, for the locks taken outside the engine.
struct RawHold {
    int fd = -1;
    std::unique_ptr<detail::ChangeLock> changes;
    void letGo()
    {
        changes.reset();
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// One line of the `steps` command; its answer.
std::string step(DBSERVER& db, const std::string& line)
{
    static RawHold shared, changing;
    std::istringstream in(line);
    std::string what, a, b;
    in >> what >> a;
    std::getline(in >> std::ws, b);
    db.clearStatus();
    bool ok = false;
    if (what == "open") {
        ok = db.open(FILESPEC(a), b == "shared", false);
    } else if (what == "setindex") {
        ok = db.SETINDEX(FILESPEC(a));
    } else if (what == "index") {
        ok = db.CREATEINDEX(FILESPEC(a), b);
    } else if (what == "close") {
        ok = db.CLOSE();
    } else if (what == "append") {
        ok = db.APPEND() && !isNil(db.FIELDPUT("NAME", a)) && !isNil(db.FIELDPUT("NOTE", noteOf(a)));
    } else if (what == "goto") {
        ok = db.GOTO(std::stol(a)) && !db.Eof();
    } else if (what == "skip") {
        ok = db.SKIP(std::stol(a));
    } else if (what == "put") {
        ok = !isNil(db.FIELDPUT(a, b));
    } else if (what == "putnumber") {
        ok = !isNil(db.FIELDPUT(a, std::stod(b)));
    } else if (what == "delete") {
        ok = db.DELETE();
    } else if (what == "commit") {
        ok = db.COMMIT();
    } else if (what == "pack") {
        ok = db.PACK();
    } else if (what == "zap") {
        ok = db.ZAP();
    } else if (what == "share") {
        shared.letGo();
        shared.fd = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
        ok = shared.fd >= 0 && ::flock(shared.fd, LOCK_SH | LOCK_NB) == 0;
        if (!ok) return "failed to take flock()'s shared lock";
        return "ok";
    } else if (what == "unshare") {
        shared.letGo();
        return "ok";
    } else if (what == "hold-changes") {
        changing.letGo();
        changing.fd = ::open(a.c_str(), O_RDWR | O_CLOEXEC);
        if (changing.fd < 0) return "failed to open the table";
        changing.changes = std::make_unique<detail::ChangeLock>(changing.fd, true);
        return "ok";
    } else if (what == "let-go") {
        changing.letGo();
        return "ok";
    } else {
        return "failed: no such step";
    }
    if (!ok) return "failed " + (db.hasError() ? db.STATUS() : std::string("without a message"));
    return "ok " + std::to_string(db.RECNO());
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("TABLE_PEER_VERBOSE")) setErrorHook([](const ErrorInfo&) {});  // refusals while the other holds the table are expected
    if (argc == 2 && std::string(argv[1]) == "steps") {
        DBSERVER db;
        for (std::string line; std::getline(std::cin, line);) std::cout << step(db, line) << std::endl;
        return 0;
    }
    if (argc < 3) return 2;
    const std::string command = argv[1], table = argv[2];
    long committed = 0;
    if (command == "append-shared" && argc == 5) {
        DBSERVER db(FILESPEC(table), true, false);
        if (!db.isOpen()) return 1;
        for (long i = 0; i < std::stol(argv[4]); ++i)
            if (addRecord(db, std::string(argv[3]) + std::to_string(i))) ++committed;
    } else if (command == "append-reopen" && argc == 5) {
        faults::delayBeforeLock(300);
        for (long i = 0; i < std::stol(argv[4]); ++i) {
            DBSERVER db;
            if (!openExclusive(db, table)) return 1;
            if (addRecord(db, std::string(argv[3]) + std::to_string(i)) && db.CLOSE()) ++committed;
        }
    } else if (command == "pack-loop" && argc == 3) {
        std::atomic<bool> stop{false};
        std::thread waiter([&] {
            std::string line;
            std::getline(std::cin, line);
            stop = true;
        });
        while (!stop) {
            DBSERVER db;
            if (!openExclusive(db, table)) break;
            db.PACK();
            db.CLOSE();
            std::this_thread::sleep_for(std::chrono::microseconds(500));  // the other program's turn
        }
        waiter.join();
    } else if (command == "hold" && argc == 4) {
        DBSERVER db(FILESPEC(table), std::string(argv[3]) == "shared", false);
        if (!db.isOpen()) return 1;
        std::cout << "ready" << std::endl;
        std::string line;
        std::getline(std::cin, line);
        if (db.APPEND() && db.COMMIT() && db.CLOSE()) ++committed;
    } else {
        return 2;
    }
    std::cout << "committed " << committed << std::endl;
    return 0;
}
