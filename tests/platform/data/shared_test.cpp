// Two programs on one table, as real processes: shared writers each keep their memos with their
// own records, and records appended while another program packs the table are never lost.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "data_test_util.h"
#include "platform/data/dbserver.h"
#include "platform/data/workarea.h"
#include "platform/runtime/strings.h"
#include "support/fault_runner.h"
#include "support/peer_process.h"

using namespace platform;

namespace {

const DbStruct kPeople = {{"NAME", 'C', 12, 0}, {"NOTE", 'M', 10, 0}};

// name -> how often it is in the table; and whether every record's memo is its own.
std::map<std::string, int> namesIn(const char* file, bool& memosMatch)
{
    std::map<std::string, int> names;
    memosMatch = true;
    DBSERVER db(file, false, true);
    EXPECT_TRUE(db.isOpen());
    for (db.GOTOP(); !db.Eof(); db.SKIP()) {
        const std::string name = Trim(asString(db.FIELDGET("NAME")));
        ++names[name];
        if (asString(db.FIELDGET("NOTE")) != "note of " + name) {
            ADD_FAILURE() << "record " << db.RECNO() << " (" << name << ") shows the memo \""
                          << asString(db.FIELDGET("NOTE")) << "\"";
            memosMatch = false;
        }
    }
    return names;
}

std::unique_ptr<peertest::Peer> start(const std::vector<std::string>& args)
{
    std::vector<std::string> all{TABLE_PEER};
    all.insert(all.end(), args.begin(), args.end());
    auto peer = std::make_unique<peertest::Peer>(all);
    EXPECT_TRUE(peer->started());
    return peer;
}

class TwoPrograms : public ::testing::Test {
protected:
    faulttest::FaultRoot root;  // in memory: thousands of synced commits
    std::string home = defaultFolder();
    void SetUp() override
    {
        setDefaultFolder(root.path());
        ASSERT_TRUE(DBCREATE("PEOPLE.DBF", kPeople));
    }
    void TearDown() override { setDefaultFolder(home); }
};

TEST_F(TwoPrograms, SharedWritersKeepEveryMemoWithItsRecord)
{
    const int each = 400;
    auto a = start({"append-shared", "PEOPLE.DBF", "a", std::to_string(each)});
    auto b = start({"append-shared", "PEOPLE.DBF", "b", std::to_string(each)});
    EXPECT_EQ(a->committed(), each);
    EXPECT_EQ(b->committed(), each);
    EXPECT_EQ(a->wait(), 0);
    EXPECT_EQ(b->wait(), 0);
    bool memosMatch = false;
    const auto names = namesIn("PEOPLE.DBF", memosMatch);
    EXPECT_TRUE(memosMatch);
    EXPECT_EQ(names.size(), 2u * each);
    for (const auto& [name, times] : names) EXPECT_EQ(times, 1) << name;
}

TEST_F(TwoPrograms, AppendsWhileAnotherProgramPacksAreNeverLost)
{
    const int appends = 1500;
    auto packer = start({"pack-loop", "PEOPLE.DBF"});
    auto writer = start({"append-reopen", "PEOPLE.DBF", "w", std::to_string(appends)});
    const long committed = writer->committed();
    EXPECT_EQ(writer->wait(), 0);
    packer->writeLine("stop");
    EXPECT_EQ(packer->wait(), 0);
    EXPECT_EQ(committed, appends);
    bool memosMatch = false;
    const auto names = namesIn("PEOPLE.DBF", memosMatch);
    EXPECT_TRUE(memosMatch);
    int missing = 0;
    for (int i = 0; i < appends; ++i) missing += names.count("w" + std::to_string(i)) ? 0 : 1;
    EXPECT_EQ(missing, 0) << "records reported as committed were lost";
    EXPECT_EQ(names.size(), static_cast<size_t>(appends));
}

}  // namespace
