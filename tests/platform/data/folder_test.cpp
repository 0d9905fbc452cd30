// A table whose folder another program is in the middle of changing is not read before the change
// is done. The other program is stopped right between the renames of a table and its memo file
// (its journal written, the folder's lock held): every way in here is refused with words that name
// the folder, and once the other program has gone on, the table reads as the new pair, every memo
// with its record. A change left half done that cannot be completed is refused the same way rather
// than read torn.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data_test_util.h"
#include "platform/data/dbserver.h"
#include "platform/data/workarea.h"
#include "platform/runtime/file_ops.h"
#include "platform/runtime/file_replace.h"
#include "platform/runtime/held_files.h"
#include "platform/runtime/strings.h"
#include "support/stopped_replacement.h"

using namespace platform;
using testutil::ErrorCapture;

namespace {

const DbStruct kPeople = {{"NAME", 'C', 12, 0}, {"NOTE", 'M', 10, 0}};

void writePeople(const std::string& file, const std::vector<std::string>& names)
{
    ASSERT_TRUE(DBCREATE(file, kPeople));
    DBSERVER db(file, false, false);
    for (const std::string& name : names) {
        db.APPEND();
        db.FIELDPUT("NAME", name);
        db.FIELDPUT("NOTE", "note of " + name);
    }
    ASSERT_TRUE(db.CLOSE());
}

// The records as "name: memo"; what was reported when the table does not open.
std::vector<std::string> people(const std::string& file)
{
    ErrorCapture errors;
    DBSERVER db(file, false, true);
    if (!db.isOpen()) return {errors.texts()};
    std::vector<std::string> rows;
    for (db.GOTOP(); !db.Eof(); db.SKIP()) rows.push_back(Trim(asString(db.FIELDGET("NAME"))) + ": " + asString(db.FIELDGET("NOTE")));
    return rows;
}

const std::vector<std::string> kNewPair = {"Cid: note of Cid", "Dee: note of Dee", "Eve: note of Eve"};

class FolderBeingChanged : public ::testing::Test {
protected:
    void SetUp() override
    {
        writePeople("t.dbf", {"Ann", "Bob"});
        writePeople("n.dbf", {"Cid", "Dee", "Eve"});
    }
    void TearDown() override { faults::clear(); }
    testutil::ScratchFolder folder_;
    // The table and its memo file replaced as one change, the table first.
    const std::vector<FileMove> moves_ = {{"n.dbf", "t.dbf"}, {"n.dbt", "t.dbt"}};
};

TEST_F(FolderBeingChanged, NothingOfItIsReadUntilTheOtherProgramIsDone)
{
    testutil::writeBytes("x.txt", "old");
    testutil::writeBytes("x.new", "new");
    const std::string words = "Another copy of the program is changing the files in the folder " + folder_.path() +
                              ". Try again once it has finished.";
    peertest::StoppedReplacement other(moves_, "t.dbf");
    ASSERT_TRUE(other.stopped());
    struct Way {
        const char* what;
        std::function<std::string()> in;  // what the program is told
    };
    const Way ways[] = {
        {"an open for exclusive use",
         [] {
             ErrorCapture errors;
             DBSERVER db("t.dbf", false, false);
             return db.isOpen() ? "opened" : errors.texts();
         }},
        {"a shared read-only open", [] { return people("t.dbf").front(); }},
        {"a hold for a whole operation",
         [] {
             HeldFiles held;
             return held.hold("t.dbf") == HeldFiles::Hold::Refused ? held.refusal().text + "\n" : "held";
         }},
        {"a replacement of other files there", [] { return replaceTogether({{"x.new", "x.txt"}}).refused.text + "\n"; }},
        {"the completion of what a killed program left", [] { return finishReplacements(".").text + "\n"; }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        EXPECT_EQ(way.in(), words + "\n");
    }
    EXPECT_EQ(testutil::readBytes("x.txt"), "old");
    ASSERT_TRUE(other.goOn());
    EXPECT_EQ(people("t.dbf"), kNewPair);
}

TEST_F(FolderBeingChanged, AChangeLeftHalfDoneThatCannotBeCompletedIsNotRead)
{
    faults::failAt(5, EIO);  // the journal: create, write, rename; the table's rename; the memo file's
    ASSERT_FALSE(replaceTogether(moves_).unchanged);
    faults::failRenamesFrom(1, EACCES);
    EXPECT_EQ(people("t.dbf"), (std::vector<std::string>{"A change of the files in the folder " + folder_.path() +
                                                         " that a program left half done cannot be completed: the "
                                                         "folder " + folder_.path() + " cannot be written to.\n"}));
    faults::clear();
    EXPECT_EQ(people("t.dbf"), kNewPair);
}

}  // namespace
