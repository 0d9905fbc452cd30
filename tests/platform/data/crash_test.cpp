// The engine's changes against a process killed before any one of its file-changing calls, and
// against a disk that fills at any one of them: what a restart finds is the old table or the
// new one, whole, every memo with its own record, and a change reported as made is made. Each
// stop point's files are also read by dbfread.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "data_test_util.h"
#include "platform/data/dbserver.h"
#include "platform/data/workarea.h"
#include "platform/runtime/strings.h"
#include "support/fault_runner.h"

using namespace platform;
using faulttest::Fault;

namespace {

const DbStruct kPeople = {{"NAME", 'C', 10, 0}, {"AGE", 'N', 5, 0}, {"NOTE", 'M', 10, 0}};

// Each record's memo names its record, so a memo read with another record shows.
std::string noteOf(const std::string& name, const std::string& version = "") { return "note of " + name + version; }

void makePeople(const char* file, const std::vector<std::string>& names, bool deleteSecond = false)
{
    ASSERT_TRUE(DBCREATE(file, kPeople));
    DBSERVER db(file, false, false);
    double age = 10;
    for (const auto& n : names) {
        db.APPEND();
        db.FIELDPUT("NAME", n);
        db.FIELDPUT("AGE", age);
        db.FIELDPUT("NOTE", noteOf(n));
        age += 10;
    }
    if (deleteSecond) {
        db.GOTO(2);
        db.DELETE();
    }
}

// The table as a restart reads it: "NAME|AGE|NOTE" per record, "*" before a deleted one;
// "missing" or "unreadable" when it cannot be opened.
std::string dump(const char* file, bool liveOnly = false)
{
    if (!fileExists(file)) return "missing";
    testutil::ErrorCapture quiet;
    DBSERVER db(file, false, true);
    if (!db.isOpen()) return "unreadable: " + quiet.texts();
    std::ostringstream out;
    for (db.GOTO(1); !db.Eof(); db.SKIP()) {
        if (liveOnly && db.DELETED()) continue;
        out << (db.DELETED() ? "*" : "") << Trim(asString(db.FIELDGET("NAME"))) << "|" << asNumber(db.FIELDGET("AGE"))
            << "|" << asString(db.FIELDGET("NOTE")) << "\n";
    }
    if (!quiet.errors.empty()) return "damaged: " + quiet.texts();
    return out.str();
}

struct Case {
    const char* name;
    const char* file;  // the table the operation changes
    std::function<void()> prepare;
    std::function<bool()> operation;
};

const std::vector<std::string> kNames = {"Ann", "Bob", "Cid"};

const Case kCases[] = {
    {"memo change", "PEOPLE.DBF", [] { makePeople("PEOPLE.DBF", kNames); },
     [] {
         DBSERVER db("PEOPLE.DBF", false, false);
         db.GOTO(2);
         db.FIELDPUT("AGE", 99.0);
         db.FIELDPUT("NOTE", noteOf("Bob", " v2"));  // fits the old memo's block
         return !isNil(db.FIELDGET("NAME")) && db.COMMIT() && db.CLOSE();
     }},
    {"append with memo", "PEOPLE.DBF", [] { makePeople("PEOPLE.DBF", kNames); },
     [] {
         DBSERVER db("PEOPLE.DBF", true, false);
         db.APPEND();
         db.FIELDPUT("NAME", std::string("Dan"));
         db.FIELDPUT("NOTE", noteOf("Dan"));
         db.FIELDPUT("AGE", 40.0);
         return db.COMMIT() && db.CLOSE();
     }},
    {"pack", "PEOPLE.DBF", [] { makePeople("PEOPLE.DBF", kNames, true); },
     [] {
         DBSERVER db("PEOPLE.DBF", false, false);
         return db.PACK() && db.CLOSE();
     }},
    {"zap", "PEOPLE.DBF", [] { makePeople("PEOPLE.DBF", kNames); },
     [] {
         DBSERVER db("PEOPLE.DBF", false, false);
         return db.ZAP() && db.CLOSE();
     }},
    {"copy to over a table", "COPY.DBF",
     [] {
         makePeople("PEOPLE.DBF", kNames, true);
         makePeople("COPY.DBF", {"Old", "Older"});
     },
     [] {
         SetDeleted(true);
         DBSERVER db("PEOPLE.DBF", false, true);
         return db.COPYTO("COPY.DBF");
     }},
    {"create over a table", "COPY.DBF", [] { makePeople("COPY.DBF", {"Old", "Older"}); },
     [] { return DBCREATE("COPY.DBF", kPeople); }},
};

class Crash : public ::testing::TestWithParam<Fault> {
protected:
    void TearDown() override
    {
        SetDeleted(false);
        faults::clear();
    }
};

TEST_P(Crash, EveryPointLeavesTheOldOrTheNewTableWhole)
{
    const Fault fault = GetParam();
    testutil::ErrorCapture quiet;  // the children's reports too
    faulttest::FaultRoot root;
    // Each stop point's table -> the live records of the old and the new state.
    std::map<std::string, faulttest::DbfreadExpectation> states;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The two states: before, and after the operation ran undisturbed.
        std::string before, after, beforeLive, afterLive;
        {
            testutil::ScratchFolder scratch;
            c.prepare();
            before = dump(c.file);
            beforeLive = dump(c.file, true);
            EXPECT_TRUE(c.operation());
            SetDeleted(false);
            after = dump(c.file);
            afterLive = dump(c.file, true);
        }
        ASSERT_NE(before, after);
        int olds = 0, news = 0;
        const long points = faulttest::everyPoint(
            fault, c.prepare, c.operation,
            [&](const faulttest::Outcome& o) {
                SetDeleted(false);
                const std::string now = dump(c.file);
                const bool isOld = now == before, isNew = now == after;
                EXPECT_TRUE(isOld || isNew) << faulttest::name(fault) << " at call " << o.point << " left:\n"
                                            << now << "before:\n" << before << "after:\n" << after;
                if (o.reported) {
                    EXPECT_TRUE(isNew) << "reported as done at call " << o.point << ":\n" << now;
                }
                if (fault == Fault::DiskFull && o.point != 0 && !o.reported) {
                    EXPECT_TRUE(isOld) << "reported as failed at call " << o.point << ":\n" << now;
                }
                olds += isOld;
                news += isNew;
                if (fileExists(c.file)) states[o.folder + "/" + c.file] = {{"NAME", "AGE", "NOTE"}, beforeLive, afterLive};
            },
            root.sub(std::string(c.name) + "-" + faulttest::name(fault)));
        EXPECT_GT(points, 2);
        std::cout << "[ points ] " << c.name << ", " << faulttest::name(fault) << ": " << points
                  << " points, old " << olds << ", new " << news << "\n";
    }

    // dbfread finds the old or the new live records, each with its own memo, at every point. (It
    // reads up to the end-of-file mark, so a record written but not yet counted in the header
    // is one it already sees.)
    faulttest::expectDbfreadFindsOldOrNew(states, root.path());
}

INSTANTIATE_TEST_SUITE_P(Faults, Crash, ::testing::Values(Fault::Stop, Fault::DiskFull),
                         [](const auto& info) { return info.param == Fault::Stop ? "Killed" : "DiskFull"; });

}  // namespace
