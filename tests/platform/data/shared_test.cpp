// Two programs on one table, as real processes: shared writers each keep their memos with their
// own records, and records appended while another program packs the table are never lost. A
// holder opened shared here sees and keeps what the other program did between two of its steps
// (the other program is stepped there): records, memos, the count, index files, and its share of
// the table through a refused PACK or ZAP.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <memory>

#include "data_test_util.h"
#include "platform/data/dbf_io.h"
#include "platform/data/dbserver.h"
#include "platform/data/workarea.h"
#include "platform/runtime/strings.h"
#include "support/fault_runner.h"
#include "support/peer_process.h"

using namespace platform;
using testutil::ErrorCapture;

namespace {

const DbStruct kPeople = {{"NAME", 'C', 12, 0}, {"NOTE", 'M', 10, 0}};

// An index file as Perl's XBase walks it: "<key>:<record>" in index order (arguments: the file
// and its key type).
const char* const kWalkIndex = R"PL(
use strict; use XBase::Index;
my $idx = XBase::Index->new($ARGV[0], type => $ARGV[1]) or die XBase::Index->errstr;
$idx->prepare_select;
my @all;
while (my ($k, $r) = $idx->fetch) { $k =~ s/\s+$//; push @all, "$k:$r"; }
print join(' ', @all), "\n";
)PL";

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

// The other program, one step at a time (table_peer steps): each step is answered before the
// test goes on, so what it did lies exactly between two steps of the holder in this process.
class Other {
public:
    Other() : peer_({TABLE_PEER, "steps"}) { EXPECT_TRUE(peer_.started()); }
    // "ok <its RECNO()>" or "failed <why>".
    std::string operator()(const std::string& step)
    {
        peer_.writeLine(step);
        return peer_.readLine();
    }
    // Steps that must all succeed.
    void does(const std::vector<std::string>& steps)
    {
        for (const std::string& s : steps) {
            const std::string answer = (*this)(s);
            ASSERT_EQ(answer.rfind("ok", 0), 0u) << s << ": " << answer;
        }
    }

private:
    peertest::Peer peer_;
};

// PEOPLE.DBF: NAME, AGE and NOTE of Ann, Bob, Cid and Dee, ages 10 to 40, notes "note of <name>".
class SharedHolder : public ::testing::Test {
protected:
    testutil::ScratchFolder folder;
    void SetUp() override
    {
        SetDeleted(false);
        createPeople();
    }
    void TearDown() override
    {
        detail::onLockRefused(nullptr);
        detail::failByteLocksWith(0);
        faults::clear();
        SetDeleted(false);
    }
    static void createPeople()
    {
        ASSERT_TRUE(DBCREATE("PEOPLE.DBF", {{"NAME", 'C', 12, 0}, {"AGE", 'N', 3, 0}, {"NOTE", 'M', 10, 0}}));
        DBSERVER db("PEOPLE.DBF", false, false);
        double age = 10;
        for (const char* name : {"Ann", "Bob", "Cid", "Dee"}) {
            db.APPEND();
            db.FIELDPUT("NAME", std::string(name));
            db.FIELDPUT("AGE", age);
            db.FIELDPUT("NOTE", "note of " + std::string(name));
            age += 10;
        }
    }
    static std::string name(DBSERVER& db) { return Trim(asString(db.FIELDGET("NAME"))); }
    // The records as dbfread reads them (deleted ones left out): NAME|AGE|NOTE, one line each.
    std::string dbfread(const std::string& table = "PEOPLE.DBF")
    {
        const std::string path = folder.path() + "/" + table;
        return faulttest::readWithDbfread({{path, {"NAME", "AGE", "NOTE"}}}, folder.path())[path];
    }
};

// A PACK takes the table as it is once no one else holds it: the records the other program
// appended (with memos), changed and deleted while this holder had read the table before.
TEST_F(SharedHolder, PackTakesTheTableAsTheOtherProgramLeftIt)
{
    DBSERVER a("PEOPLE.DBF", true, false);
    for (a.GOTOP(); !a.Eof(); a.SKIP()) asString(a.FIELDGET("NOTE"));
    Other other;
    other.does({"open PEOPLE.DBF shared", "append Eve", "append Fay", "goto 1", "put NAME Abe", "goto 2", "delete",
                "commit", "close"});
    ASSERT_TRUE(a.PACK());
    EXPECT_EQ(a.RECCOUNT(), 5);
    ASSERT_TRUE(a.CLOSE());
    EXPECT_EQ(dbfread(),
              "Abe|10|note of Ann\n"
              "Cid|30|note of Cid\n"
              "Dee|40|note of Dee\n"
              "Eve||note of Eve\n"
              "Fay||note of Fay\n");
}

// A refused PACK or ZAP keeps this holder's share of the table: the other program cannot pack
// it in that moment, and what this holder appends next is in the table.
TEST_F(SharedHolder, ARefusedPackOrZapKeepsTheTableHeld)
{
    const std::vector<std::pair<const char*, std::function<bool(DBSERVER&)>>> operations = {
        {"PACK", [](DBSERVER& db) { return db.PACK(); }}, {"ZAP", [](DBSERVER& db) { return db.ZAP(); }}};
    for (const auto& [what, operation] : operations) {
        SCOPED_TRACE(what);
        ErrorCapture errors;
        DBSERVER a("PEOPLE.DBF", true, false);
        Other other;
        other.does({"open PEOPLE.DBF shared"});
        std::string packed;
        detail::onLockRefused([&] { packed = other("pack"); });
        EXPECT_FALSE(operation(a));
        detail::onLockRefused(nullptr);
        EXPECT_EQ(packed.rfind("failed", 0), 0u) << "the other program packed: " << packed;
        ASSERT_TRUE(a.APPEND());
        a.FIELDPUT("NAME", std::string(what));
        EXPECT_TRUE(a.COMMIT());
        EXPECT_TRUE(a.CLOSE());
        other.does({"close"});
        DBSERVER check("PEOPLE.DBF", false, false);
        EXPECT_TRUE(check.LOCATE([&](DBSERVER& db) { return name(db) == what; })) << "the record appended after the refusal is lost";
    }
}

// Memos the other program adds or changes after this holder opened the table are read, and a
// COPY TO copies them.
TEST_F(SharedHolder, MemosTheOtherProgramWroteAreReadAndCopied)
{
    ErrorCapture errors;
    DBSERVER a("PEOPLE.DBF", true, false);
    EXPECT_EQ(asString(a.FIELDGET("NOTE")), "note of Ann");
    Other other;
    other.does({"open PEOPLE.DBF shared", "append Eve", "goto 1", "put NOTE rewritten by the other", "commit"});
    ASSERT_TRUE(a.COPYTO("COPY.DBF"));
    EXPECT_EQ(dbfread("COPY.DBF"),
              "Ann|10|rewritten by the other\n"
              "Bob|20|note of Bob\n"
              "Cid|30|note of Cid\n"
              "Dee|40|note of Dee\n"
              "Eve||note of Eve\n");
    a.GOTO(5);
    EXPECT_EQ(asString(a.FIELDGET("NOTE")), "note of Eve");
    EXPECT_TRUE(errors.errors.empty()) << errors.texts();
}

// After any move a record is what the other program left (renamed, deleted), and saving a change
// of one field keeps what the other program changed in the others and the deletion mark.
TEST_F(SharedHolder, RecordsTheOtherProgramChangedAreSeenAndKept)
{
    SetDeleted(true);
    DBSERVER a("PEOPLE.DBF", true, false);
    Other other;
    other.does({"open PEOPLE.DBF shared", "goto 2", "put NAME Bobby", "goto 3", "delete", "commit"});
    ASSERT_TRUE(a.SKIP());
    EXPECT_EQ(name(a), "Bobby");
    ASSERT_TRUE(a.SKIP());
    EXPECT_EQ(name(a), "Dee") << "the deleted record is shown";

    // This holder on record 4; the other program renames and deletes it, then this holder
    // changes its age.
    a.GOTO(4);
    other.does({"goto 4", "put NAME Dora", "put NOTE the other's note", "delete", "commit"});
    a.FIELDPUT("AGE", 44.0);
    ASSERT_TRUE(a.COMMIT());
    ASSERT_TRUE(a.CLOSE());
    other.does({"close"});

    SetDeleted(false);
    DBSERVER check("PEOPLE.DBF", false, true);
    check.GOTO(4);
    EXPECT_EQ(name(check), "Dora");
    EXPECT_EQ(asNumber(check.FIELDGET("AGE")), 44);
    EXPECT_EQ(asString(check.FIELDGET("NOTE")), "the other's note");
    EXPECT_TRUE(check.DELETED());
}

// SEEK and SKIP in an order see the keys the other program changed and appended.
TEST_F(SharedHolder, OrdersFollowTheOtherProgramsKeys)
{
    DBSERVER a("PEOPLE.DBF", true, false);
    ASSERT_TRUE(a.CREATEINDEX("NAMES", "NAME"));
    Other other;
    other.does({"open PEOPLE.DBF shared", "setindex NAMES", "goto 1", "put NAME Zoe", "commit"});
    EXPECT_TRUE(a.SEEK("Zoe"));
    EXPECT_EQ(a.RECNO(), 1);
    EXPECT_FALSE(a.SEEK("Ann"));
    other.does({"append Eve", "commit"});
    EXPECT_TRUE(a.SEEK("Eve"));
    EXPECT_EQ(a.RECNO(), 5);

    a.GOBOTTOM();
    a.SKIP();
    ASSERT_TRUE(a.Eof());
    other.does({"append Abe", "append Zyx", "commit"});
    a.SKIP(-1);
    EXPECT_EQ(name(a), "Zyx");
    a.SKIP(-1);
    EXPECT_EQ(name(a), "Zoe");
}

// Index files both programs write hold the table as it is, as an independent reader walks them;
// an index the other program rebuilt on another field keeps that field.
TEST_F(SharedHolder, IndexFilesBothProgramsWriteAgreeWithTheTable)
{
    {
        DBSERVER a("PEOPLE.DBF", true, false);
        ASSERT_TRUE(a.CREATEINDEX("NAMES", "NAME"));
        Other other;
        other.does({"open PEOPLE.DBF shared", "setindex NAMES"});
        a.SEEK("Bob");
        a.FIELDPUT("NAME", std::string("Bea"));
        other.does({"goto 1", "put NAME Zoe", "commit"});
        ASSERT_TRUE(a.COMMIT());
        other.does({"append Eve", "commit", "close"});
    }
    EXPECT_EQ(testutil::runPerl(kWalkIndex, "NAMES.ntx C"), "Bea:2 Cid:3 Dee:4 Eve:5 Zoe:1\n");
    {
        DBSERVER a("PEOPLE.DBF", true, false);
        ASSERT_TRUE(a.SETINDEX("NAMES"));
        Other other;
        other.does({"open PEOPLE.DBF shared", "index NAMES AGE", "close"});
        a.FIELDPUT("NAME", std::string("Abby"));
        ASSERT_TRUE(a.COMMIT());
    }
    EXPECT_EQ(testutil::runPerl(kWalkIndex, "NAMES.ntx N"), "0:5 10:1 20:2 30:3 40:4\n");
}

// PACK and ZAP see a holder that takes only flock()'s shared lock of the table file, as shared
// holders of this program once did and other programs may: refused, the table keeps every record
// (the deleted one too), and this holder keeps its share, so that the table is not opened for
// exclusive use elsewhere while it holds it.
TEST_F(SharedHolder, PackAndZapSeeAHolderWithTheSharedFlockOnly)
{
    const std::vector<std::pair<const char*, std::function<bool(DBSERVER&)>>> operations = {
        {"PACK", [](DBSERVER& db) { return db.PACK(); }}, {"ZAP", [](DBSERVER& db) { return db.ZAP(); }}};
    for (const auto& [what, operation] : operations) {
        SCOPED_TRACE(what);
        createPeople();
        {
            ErrorCapture errors;
            DBSERVER a("PEOPLE.DBF", true, false);
            a.GOTO(2);
            ASSERT_TRUE(a.DELETE() && a.COMMIT());
            Other other;
            other.does({"share PEOPLE.DBF"});
            EXPECT_FALSE(operation(a)) << "the table was replaced under the other holder";
            EXPECT_NE(errors.texts().find("PEOPLE.DBF is in use elsewhere"), std::string::npos) << errors.texts();
            other.does({"unshare"});
            EXPECT_EQ(other("open PEOPLE.DBF exclusive").rfind("failed", 0), 0u) << "this holder let go of its share";
            ASSERT_TRUE(a.APPEND());
            a.FIELDPUT("NAME", std::string("Eve"));
            EXPECT_TRUE(a.COMMIT());
        }
        EXPECT_EQ(dbfread(),
                  "Ann|10|note of Ann\n"
                  "Cid|30|note of Cid\n"
                  "Dee|40|note of Dee\n"
                  "Eve||\n");
        DBSERVER check("PEOPLE.DBF", false, true);
        EXPECT_EQ(check.RECCOUNT(), 5);
        check.GOTO(2);
        EXPECT_TRUE(check.DELETED());
    }
}

// A holder that opened the table read-only makes an index only once the other program's change
// of the table is done: it waits for the lock of the table's changes, as every holder does, and
// writes nothing before it has it.
TEST_F(SharedHolder, AReadOnlyHolderIndexesOnlyOnceTheOtherProgramsChangeIsDone)
{
    ErrorCapture errors;
    DBSERVER a("PEOPLE.DBF", true, true);
    Other other;
    other.does({"hold-changes PEOPLE.DBF"});
    bool waited = false, writtenMeanwhile = false;
    detail::onLockRefused([&] {
        waited = true;
        writtenMeanwhile = fileExists("NAMES.ntx");
        other.does({"let-go"});
    });
    EXPECT_TRUE(a.CREATEINDEX("NAMES", "NAME")) << errors.texts();
    detail::onLockRefused(nullptr);
    EXPECT_TRUE(waited) << "the index was made while the other program was changing the table";
    EXPECT_FALSE(writtenMeanwhile);
    EXPECT_EQ(testutil::runPerl(kWalkIndex, "NAMES.ntx C"), "Ann:1 Bob:2 Cid:3 Dee:4\n");
}

// A lock of the table's changes (or of the memo file's end) that the system cannot give (no lock
// left: ENOLCK) stops the change with a message that says so; nothing is written as if it were
// held. A record's change and a new record stay and are saved once locks can be had again; a
// memo that cannot be stored leaves its record as it was, as a failed write does.
TEST_F(SharedHolder, AChangeThatCannotBeLockedIsRefusedAndKept)
{
    struct Case {
        const char* what;
        std::function<void(DBSERVER&)> before;                 // locks can be had
        std::function<bool(DBSERVER&)> unlocked, afterwards;  // locks cannot be had / can again
        std::string table;                                     // as dbfread reads it at the end
    };
    const std::string unchanged = "Ann|10|note of Ann\nBob|20|note of Bob\nCid|30|note of Cid\nDee|40|note of Dee\n";
    const std::vector<Case> cases = {
        {"a changed record",
         [](DBSERVER& db) { db.GOTO(2), db.FIELDPUT("NAME", std::string("Bea")); },
         [](DBSERVER& db) { return db.COMMIT(); }, [](DBSERVER& db) { return db.COMMIT(); },
         "Ann|10|note of Ann\nBea|20|note of Bob\nCid|30|note of Cid\nDee|40|note of Dee\n"},
        {"a new record",
         [](DBSERVER& db) { db.APPEND(), db.FIELDPUT("NAME", std::string("Eve")); },
         [](DBSERVER& db) { return db.COMMIT(); }, [](DBSERVER& db) { return db.COMMIT(); },
         unchanged + "Eve||\n"},
        {"a new index", [](DBSERVER&) {}, [](DBSERVER& db) { return db.CREATEINDEX("NAMES", "NAME"); },
         [](DBSERVER& db) { return db.CREATEINDEX("NAMES", "NAME"); }, unchanged},
        {"a new memo", [](DBSERVER& db) { db.GOTO(2), db.FIELDPUT("NAME", std::string("Bea")); },
         [](DBSERVER& db) { return !isNil(db.FIELDPUT("NOTE", std::string("a new note"))); },
         [](DBSERVER& db) { return db.COMMIT(); }, unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        createPeople();
        ::unlink("NAMES.ntx");
        {
            ErrorCapture errors;
            DBSERVER a("PEOPLE.DBF", true, false);
            c.before(a);
            detail::failByteLocksWith(ENOLCK);
            EXPECT_FALSE(c.unlocked(a)) << "went on as if it held the lock";
            detail::failByteLocksWith(0);
            EXPECT_NE(errors.texts().find("cannot be locked"), std::string::npos) << errors.texts();
            EXPECT_EQ(dbfread(), unchanged) << "written without the lock";
            EXPECT_FALSE(fileExists("NAMES.ntx")) << "written without the lock";
            errors.errors.clear();
            c.afterwards(a);
        }
        EXPECT_EQ(dbfread(), c.table);
    }
}

// The value a holder sets is saved even when it is the one it read: A reads Ann, aged 10; the
// other program saves Bea, aged 99, with its own note; A sets Ann and 10 again and saves last.
// Ann and 10 are kept, with the other program's note, which A did not set, and the index says so.
TEST_F(SharedHolder, AValueSetAgainAsItWasReadIsSavedLast)
{
    ErrorCapture errors;
    {
        DBSERVER a("PEOPLE.DBF", true, false);
        ASSERT_TRUE(a.CREATEINDEX("NAMES", "NAME"));
        ASSERT_TRUE(a.GOTO(1));
        ASSERT_EQ(name(a), "Ann");
        Other other;
        other.does({"open PEOPLE.DBF shared", "setindex NAMES", "goto 1", "put NAME Bea", "putnumber AGE 99",
                    "put NOTE the other's note", "commit"});
        a.FIELDPUT("NAME", std::string("Ann"));
        a.FIELDPUT("AGE", 10.0);
        ASSERT_TRUE(a.COMMIT());
        EXPECT_TRUE(a.SEEK("Ann"));
        EXPECT_EQ(a.RECNO(), 1);
    }
    EXPECT_EQ(dbfread(),
              "Ann|10|the other's note\n"
              "Bob|20|note of Bob\n"
              "Cid|30|note of Cid\n"
              "Dee|40|note of Dee\n");
    EXPECT_EQ(testutil::runPerl(kWalkIndex, "NAMES.ntx C"), "Ann:1 Bob:2 Cid:3 Dee:4\n");
    EXPECT_TRUE(errors.errors.empty()) << errors.texts();
}

// A ZAP that fails at any of its file steps loses nothing: the holder's unsaved change and its
// new record are still there, and saved by the next COMMIT.
TEST_F(SharedHolder, AZapThatFailsKeepsTheUnsavedChanges)
{
    bool zapped = false;
    for (long step = 1; step < 60 && !zapped; ++step) {
        SCOPED_TRACE("file step " + std::to_string(step));
        createPeople();
        {
            ErrorCapture errors;
            DBSERVER a("PEOPLE.DBF", true, false);
            a.APPEND();
            a.FIELDPUT("NAME", std::string("Eve"));
            a.GOTO(1);
            a.FIELDPUT("NAME", std::string("Abe"));
            faults::failAt(step, EIO);
            zapped = a.ZAP();
            faults::clear();
            if (!zapped) {
                EXPECT_NE(errors.texts().find("it is unchanged"), std::string::npos) << errors.texts();
                EXPECT_TRUE(a.COMMIT()) << errors.texts();
            }
        }
        EXPECT_EQ(dbfread(), zapped ? ""
                                    : "Abe|10|note of Ann\nBob|20|note of Bob\nCid|30|note of Cid\n"
                                      "Dee|40|note of Dee\nEve||\n");
    }
    EXPECT_TRUE(zapped);
}

}  // namespace
