// The table engine through DBSERVER: values, movement, deletion, packing,
// memos, orders, locks and safe rebuilds.

#include <gtest/gtest.h>

#include <functional>

#include "data_test_util.h"
#include "platform/data/dbf_io.h"
#include "platform/data/dbserver.h"
#include "platform/data/ntx.h"
#include "platform/data/workarea.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"

using namespace platform;
using testutil::ErrorCapture;
using testutil::readBytes;

namespace {

// Five fields, so the header is 32 + 5 * 32 + 1 = 193 bytes, and each record is 1 deletion flag +
// 10 + 5 + 1 + 8 + 10 = 35 bytes; the byte counts in the tests below rest on these widths.
const DbStruct kPeople = {
    {"NAME", 'C', 10, 0}, {"AGE", 'N', 5, 1}, {"OK", 'L', 1, 0}, {"BORN", 'D', 8, 0}, {"NOTE", 'M', 10, 0},
};

// Each test gets its own scratch folder set as the default folder, so bare names such as
// "PEOPLE.DBF" resolve inside it and no files carry over between tests.
class Tables : public ::testing::Test {
protected:
    testutil::ScratchFolder folder;
    // SetDeleted is a global setting; it is reset here so a value left by another test cannot hide
    // deleted records.
    void SetUp() override { SetDeleted(false); }
    void TearDown() override
    {
        // Tables still open are closed here, while the scratch folder (a member, so it is
        // destroyed after TearDown) still exists.
        DbCloseAll();
        SetDeleted(false);
    }
    // A table of people with `names`, ages 10, 20, ...
    void makePeople(const std::vector<std::string>& names, const char* file = "PEOPLE.DBF")
    {
        // ASSERT_* inside a void helper returns only from the helper; the table is saved when `db`
        // goes out of scope at the end.
        ASSERT_TRUE(DBCREATE(file, kPeople));
        DBSERVER db(file, false, false);
        ASSERT_TRUE(db.isOpen());
        // Ages run 10, 20, 30, ... in append order, so "Ann", "Bob", "Cid" get 10, 20, 30; the
        // filter and LOCATE cases rely on these numbers.
        double age = 10;
        for (const auto& n : names) {
            ASSERT_TRUE(db.APPEND());
            db.FIELDPUT("NAME", n);
            db.FIELDPUT("AGE", age);
            age += 10;
        }
    }
    std::vector<std::string> namesInOrder(DBSERVER& db)
    {
        std::vector<std::string> out;
        // Walks from GOTOP to Eof, so the result follows the controlling order, any filter and
        // SetDeleted; names are trimmed because C fields are padded with spaces.
        for (db.GOTOP(); !db.Eof(); db.SKIP()) out.push_back(Trim(asString(db.FIELDGET("NAME"))));
        return out;
    }
};

// A field the table lacks is told to the user once per open, not once per record: a search
// over every record would otherwise raise a message box per record.
TEST_F(Tables, AMissingFieldIsReportedOncePerOpen)
{
    makePeople({"Ann", "Bob", "Cy"});
    ErrorCapture errors;
    {
        DBSERVER db("PEOPLE.DBF", false, false);
        // LOCATE reads FOID once for each of the three records, yet only one message may come out
        // of it.
        EXPECT_FALSE(db.LOCATE([](DBSERVER& d) { return asString(d.FIELDGET("FOID")) == "T301"; }));
        EXPECT_TRUE(db.Eof());
        EXPECT_TRUE(db.hasError());
        db.GOTOP();
        // Writing the same missing field again returns nil and adds no second FOID message.
        EXPECT_TRUE(isNil(db.FIELDPUT("FOID", std::string("T301"))));
        // A different missing name gets its own message, so the once-per-open rule is kept per
        // field name.
        EXPECT_TRUE(isNil(db.FIELDGET("LODE")));
    }
    ASSERT_EQ(errors.errors.size(), 2u) << errors.texts();
    EXPECT_EQ(errors.errors[0].text, "The table PEOPLE has no field FOID.");
    EXPECT_EQ(errors.errors[1].text, "The table PEOPLE has no field LODE.");
    {
        // A new open starts over: FOID is reported again, giving the third message.
        DBSERVER again("PEOPLE.DBF", false, false);
        again.FIELDGET("FOID");
    }
    EXPECT_EQ(errors.errors.size(), 3u);
}

TEST_F(Tables, ValuesRoundTripWithDbaseStorage)
{
    ErrorCapture errors;
    ASSERT_TRUE(DBCREATE("people.dbf", kPeople));
    {
        // Created as "people.dbf" and opened as "PEOPLE.DBF": both names must reach the same file.
        DBSERVER db("PEOPLE.DBF", false, false);  // other letter case: one file
        ASSERT_TRUE(db.isOpen()) << errors.texts();
        EXPECT_TRUE(db.Eof());
        EXPECT_EQ(db.RECCOUNT(), 0);
        ASSERT_TRUE(db.APPEND());
        // FIELDPUT returns the value it stored, and the field name is matched ignoring case.
        EXPECT_EQ(asString(db.FIELDPUT("name", std::string("Zoë Smith-Jones"))), "Zoë Smith-Jones");
        db.FIELDPUT("AGE", 42.25);
        db.FIELDPUT("OK", true);
        db.FIELDPUT("BORN", Date{1999, 12, 31});
        db.FIELDPUT("NOTE", std::string("line 1\r\nline 2 – €"));
        ASSERT_TRUE(db.APPEND());
        db.FIELDPUT("NAME", std::string("Al"));
    }
    std::string bytes = readBytes("people.dbf");
    // 32-byte file header, one 32-byte descriptor for each of the five fields, then one terminator
    // byte: 193.
    size_t header = 32 + 5 * 32 + 1;
    // The record starts right after the header: the deletion flag, then the fields at their
    // widths.
    std::string rec1 = bytes.substr(header, 1 + 10 + 5 + 1 + 8 + 10);
    // A blank flag marks a live record; the name is cut to 10 bytes with ë as the single byte
    // 0xEB; 42.25 in N 5.1 is stored right-aligned as " 42.3"; then T and 19991231.
    EXPECT_EQ(rec1.substr(0, 1 + 10 + 5 + 1 + 8), " Zo\xEB Smith- 42.3T19991231");
    // The file ends with the 0x1A end-of-file marker after the last record.
    EXPECT_EQ(bytes.back(), '\x1A');
    // 193 + 2 * 35 + 1 = 264 bytes: header, two records, marker.
    EXPECT_EQ(bytes.size(), header + 2 * 35 + 1);

    // Opened by name without an extension, read-only (third argument), so nothing here can change
    // the bytes checked above.
    DBSERVER db("people", false, true);
    ASSERT_TRUE(db.isOpen());
    EXPECT_EQ(db.RECCOUNT(), 2);
    // Reads back as UTF-8, cut to the 10 stored bytes.
    EXPECT_EQ(asString(db.FIELDGET("NAME")), "Zoë Smith-");
    EXPECT_DOUBLE_EQ(asNumber(db.FIELDGET("AGE")), 42.3);
    EXPECT_TRUE(asLogical(db.FIELDGET("OK")));
    EXPECT_EQ(asDate(db.FIELDGET("BORN")), (Date{1999, 12, 31}));
    EXPECT_EQ(asString(db.FIELDGET("NOTE")), "line 1\r\nline 2 – €");
    db.SKIP();
    // A C field comes back padded with spaces to its width of 10.
    EXPECT_EQ(asString(db.FIELDGET("NAME")), "Al        ");
    EXPECT_DOUBLE_EQ(asNumber(db.FIELDGET("AGE")), 0);   // blank reads 0
    EXPECT_FALSE(asLogical(db.FIELDGET("OK")));          // blank reads FALSE
    EXPECT_TRUE(asDate(db.FIELDGET("BORN")).isEmpty());
    EXPECT_EQ(asString(db.FIELDGET("NOTE")), "");
    EXPECT_TRUE(errors.errors.empty()) << errors.texts();
}

TEST_F(Tables, RefusedValuesLeaveTheFieldAndReport)
{
    makePeople({"Ann"});
    DBSERVER db("PEOPLE.DBF", false, false);
    struct Case {
        const char* field;
        Value value;
    };
    // One case for each kind of refusal: text that cannot be stored, text that is not UTF-8, a
    // value of the wrong kind, a number wider than N 5.1 allows, the memo end marker and a field
    // that does not exist.
    const Case cases[] = {
        {"NAME", std::string("日本")},           // not in Windows-1252
        {"NAME", std::string("\xC3")},           // not UTF-8
        {"NAME", 12.0},                          // wrong kind
        {"AGE", 123456.0},                       // too wide for N 5.1
        {"AGE", std::string("12")},
        {"OK", std::string("T")},
        {"NOTE", std::string("a\x1A" "b")},      // the memo terminator
        {"NOPE", std::string("x")},              // no such field
    };
    // Each case's own capture sits on top of `quiet`, which becomes the hook again after each
    // case, so each count covers just one case.
    ErrorCapture quiet;
    for (const Case& c : cases) {
        ErrorCapture errors;
        Value before = db.FIELDGET(c.field);
        EXPECT_TRUE(isNil(db.FIELDPUT(c.field, c.value))) << c.field;
        EXPECT_EQ(errors.errors.size(), 1u) << c.field;
        EXPECT_TRUE(db.hasError());
        // A refused write leaves the stored value as it was.
        EXPECT_EQ(db.FIELDGET(c.field), before) << c.field;
    }
}

TEST_F(Tables, ReadOnlyOpenRefusesEveryWrite)
{
    makePeople({"Ann", "Bob"});
    {
        DBSERVER db("PEOPLE.DBF", false, false);
        // Gives Ann a memo, so the memo file holds text that the "memo" case could overwrite.
        db.FIELDPUT("NOTE", std::string("memo of Ann"));
    }
    // OTHER.DBF is the source for the APPEND FROM case.
    makePeople({"Cid"}, "OTHER.DBF");
    std::string dbf = readBytes("PEOPLE.DBF"), dbt = readBytes("PEOPLE.DBT");
    struct Case {
        const char* what;
        std::function<bool(DBSERVER&)> write;
    };
    const Case cases[] = {
        {"FIELDPUT", [](DBSERVER& d) { return !isNil(d.FIELDPUT("NAME", std::string("Zed"))); }},
        {"memo", [](DBSERVER& d) { return !isNil(d.FIELDPUT("NOTE", std::string("new memo"))); }},
        {"APPEND", [](DBSERVER& d) { return d.APPEND(); }},
        {"DELETE", [](DBSERVER& d) { return d.DELETE(); }},
        {"PACK", [](DBSERVER& d) { return d.PACK(); }},
        {"ZAP", [](DBSERVER& d) { return d.ZAP(); }},
        {"APPEND FROM", [](DBSERVER& d) { return d.APPENDFROM("OTHER.DBF"); }},
    };
    // Each write is tried on a fresh read-only open: it must fail with exactly one message, leave
    // two records, let CLOSE succeed and leave both files byte for byte as they were.
    for (const Case& c : cases) {
        ErrorCapture errors;
        {
            DBSERVER db("PEOPLE.DBF", false, true);
            ASSERT_TRUE(db.isOpen());
            EXPECT_FALSE(c.write(db)) << c.what;
            EXPECT_TRUE(db.hasError()) << c.what;
            EXPECT_EQ(db.RECCOUNT(), 2) << c.what;
            EXPECT_TRUE(db.CLOSE()) << c.what;
        }
        EXPECT_EQ(errors.errors.size(), 1u) << c.what << "\n" << errors.texts();
        EXPECT_EQ(readBytes("PEOPLE.DBF"), dbf) << c.what;
        EXPECT_EQ(readBytes("PEOPLE.DBT"), dbt) << c.what;
    }
}

TEST_F(Tables, OpenAndCloseWithoutChangesLeavesTheFileAlone)
{
    makePeople({"Ann", "Bob"});
    // An old date in the header shows whether anything rewrote it.
    std::string bytes = readBytes("PEOPLE.DBF");
    // Byte 1 is the year of the last update in the dBase header; setting 80 makes any rewrite of
    // the header show up in the comparison below.
    bytes[1] = 80;
    testutil::writeBytes("PEOPLE.DBF", bytes);
    {
        DBSERVER db("PEOPLE.DBF", false, false);
        // Reading every memo, searching, writing an equal value and committing must none of them
        // count as a change.
        for (db.GOTOP(); !db.Eof(); db.SKIP()) db.FIELDGET("NOTE");
        db.LOCATE([](DBSERVER& s) { return Trim(asString(s.FIELDGET("NAME"))) == "Bob"; });
        db.FIELDPUT("NAME", std::string("Bob"));  // same value: no change
        db.COMMIT();
    }
    EXPECT_EQ(readBytes("PEOPLE.DBF"), bytes);
    {
        DBSERVER db("PEOPLE.DBF", false, false);
        // A real change does rewrite the header, and with it the update date.
        db.FIELDPUT("NAME", std::string("Anne"));
    }
    std::string changed = readBytes("PEOPLE.DBF");
    EXPECT_NE(changed[1], 80);  // the date of the last update moved on
}

TEST_F(Tables, DeletedRecordsHideFilterAndLocate)
{
    makePeople({"Ann", "Bob", "Cid", "Dee", "Eve"});
    DBSERVER db("PEOPLE.DBF", false, false);
    // Records 2 (Bob) and 4 (Dee) are marked deleted; with SetDeleted(false) they still show.
    db.GOTO(2);
    db.DELETE();
    db.GOTO(4);
    db.DELETE();
    EXPECT_EQ(namesInOrder(db), (std::vector<std::string>{"Ann", "Bob", "Cid", "Dee", "Eve"}));
    SetDeleted(true);
    EXPECT_EQ(namesInOrder(db), (std::vector<std::string>{"Ann", "Cid", "Eve"}));
    // RECCOUNT counts deleted records too.
    EXPECT_EQ(db.RECCOUNT(), 5);

    // Bob is deleted, so with deleted records hidden LOCATE runs to Eof.
    EXPECT_FALSE(db.LOCATE([](DBSERVER& s) { return Trim(asString(s.FIELDGET("NAME"))) == "Bob"; }));
    EXPECT_TRUE(db.Eof());
    // AGE > 15: Bob (20) is hidden, so the first match is Cid at record 3; CONTINUE skips Dee
    // (deleted) and finds Eve at 5.
    EXPECT_TRUE(db.LOCATE([](DBSERVER& s) { return asNumber(s.FIELDGET("AGE")) > 15; }));
    EXPECT_EQ(db.RECNO(), 3);
    EXPECT_TRUE(db.CONTINUE());
    EXPECT_EQ(db.RECNO(), 5);
    EXPECT_FALSE(db.CONTINUE());
    EXPECT_TRUE(db.Eof());
    // At Eof RECNO is RECCOUNT + 1, here 6.
    EXPECT_EQ(db.RECNO(), 6);

    // AGE < 40 with Bob hidden leaves Ann (10) and Cid (30).
    db.SETFILTER([](DBSERVER& s) { return asNumber(s.FIELDGET("AGE")) < 40; });
    EXPECT_EQ(namesInOrder(db), (std::vector<std::string>{"Ann", "Cid"}));
    db.GOBOTTOM();
    EXPECT_EQ(db.RECNO(), 3);
    db.SKIP(-1);
    EXPECT_EQ(db.RECNO(), 1);
    // Stepping back from the first visible record sets BOF and stays on record 1.
    db.SKIP(-1);
    EXPECT_TRUE(db.BOF());
    EXPECT_EQ(db.RECNO(), 1);
    db.CLEARFILTER();

    // PACK drops the two deleted records; listing them with SetDeleted(false) shows they are gone
    // from the file, not just hidden.
    ASSERT_TRUE(db.PACK());
    EXPECT_EQ(db.RECCOUNT(), 3);
    SetDeleted(false);
    EXPECT_EQ(namesInOrder(db), (std::vector<std::string>{"Ann", "Cid", "Eve"}));
    ASSERT_TRUE(db.ZAP());
    EXPECT_EQ(db.RECCOUNT(), 0);
    EXPECT_TRUE(db.Eof());
    db.CLOSE();
    // After ZAP only the 193-byte header and the end-of-file marker remain: 194 bytes.
    EXPECT_EQ(readBytes("PEOPLE.DBF").size(), 32u + 5 * 32 + 1 + 1);
}

TEST_F(Tables, EmptyTableAndGotoOutOfRange)
{
    makePeople({});
    DBSERVER db("PEOPLE.DBF", false, false);
    // An empty table is at both Eof and BOF, with RECNO 1, which is RECCOUNT + 1.
    EXPECT_TRUE(db.Eof());
    EXPECT_TRUE(db.BOF());
    EXPECT_EQ(db.RECNO(), 1);
    db.GOTO(7);
    EXPECT_TRUE(db.Eof());
    ErrorCapture errors;
    // At Eof there is no record to write to: the put returns nil with one message, while the read
    // below returns a blank value, 0 for the N field.
    EXPECT_TRUE(isNil(db.FIELDPUT("NAME", std::string("x"))));  // no current record
    EXPECT_EQ(errors.errors.size(), 1u);
    EXPECT_DOUBLE_EQ(asNumber(db.FIELDGET("AGE")), 0);
}

// A changed memo never overwrites the text the saved record points at: it goes to new blocks,
// and the record points at them once it is saved. Further changes before the save reuse those
// new blocks while the text fits.
TEST_F(Tables, ChangedMemoGoesToNewBlocksUntilTheRecordIsSaved)
{
    makePeople({"Ann", "Bob"});
    std::string big(1500, 'x');
    {
        DBSERVER db("PEOPLE.DBF", false, false);
        db.FIELDPUT("NOTE", std::string("short"));
        db.SKIP();
        db.FIELDPUT("NOTE", std::string("other"));
    }
    // The memo file is counted in 512-byte blocks.
    auto dbtBlocks = [] { return readBytes("PEOPLE.DBT").size() / 512; };
    // Block 0 is the header; "short" and "other" take one block each.
    EXPECT_EQ(dbtBlocks(), 3u);
    // Everything past the header block: the two saved memos.
    const std::string savedMemos = readBytes("PEOPLE.DBT").substr(512);
    const std::string savedTable = readBytes("PEOPLE.DBF");
    {
        DBSERVER db("PEOPLE.DBF", false, false);
        // Even text that would fit in Ann's saved block goes to a new block, block 3.
        db.FIELDPUT("NOTE", std::string("shorter still fits"));
        EXPECT_EQ(dbtBlocks(), 4u);
        db.FIELDPUT("NOTE", std::string("again"));  // the unsaved change's own block
        EXPECT_EQ(dbtBlocks(), 4u);
        // 1500 bytes need three blocks; block 3 is too small, so blocks 4 to 6 are added at the
        // end.
        db.FIELDPUT("NOTE", big);  // does not fit there: new blocks at the end
        EXPECT_EQ(dbtBlocks(), 4u + 3u);
        // Nothing saved has changed yet: the record and its old text are as they were.
        EXPECT_EQ(readBytes("PEOPLE.DBT").substr(512, savedMemos.size()), savedMemos);
        EXPECT_EQ(readBytes("PEOPLE.DBF"), savedTable);
        // Moving to Bob saves Ann's record, which now points at blocks 4 to 6.
        db.SKIP();
        db.FIELDPUT("NOTE", std::string(""));
    }
    DBSERVER db("PEOPLE.DBF", false, true);
    EXPECT_EQ(asString(db.FIELDGET("NOTE")), big);
    db.SKIP();
    EXPECT_EQ(asString(db.FIELDGET("NOTE")), "");
    std::string dbt = readBytes("PEOPLE.DBT");
    // The next free block is 7, the first past the three blocks that start at 4; block 3 is left
    // unused.
    EXPECT_EQ(static_cast<unsigned char>(dbt[0]), 7);  // next free block
}

TEST_F(Tables, DamagedNextFreeBlockDoesNotGrowTheMemoFile)
{
    makePeople({"Ann"});
    std::string dbt = readBytes("PEOPLE.DBT");
    // The header's next-free-block number becomes the largest positive 32-bit value; the memo must
    // not be placed that far out.
    dbt[0] = dbt[1] = dbt[2] = '\xFF';
    dbt[3] = '\x7F';
    testutil::writeBytes("PEOPLE.DBT", dbt);
    {
        DBSERVER db("PEOPLE.DBF", false, false);
        db.FIELDPUT("NOTE", std::string("new memo"));
    }
    // 1024 bytes: the header block plus one block for the new memo at the file's actual end.
    EXPECT_EQ(readBytes("PEOPLE.DBT").size(), 1024u);
    DBSERVER db("PEOPLE.DBF", false, true);
    EXPECT_EQ(asString(db.FIELDGET("NOTE")), "new memo");
}

TEST_F(Tables, OrdersDriveMovementAndFollowChanges)
{
    // Record numbers: 1 Dee, 2 Bob, 3 Ann, 4 Bob, 5 Cid.
    makePeople({"Dee", "Bob", "Ann", "Bob", "Cid"});
    DBSERVER db("PEOPLE.DBF", false, false);
    // The new index is written to names.ntx and becomes the controlling order.
    ASSERT_TRUE(db.CREATEINDEX("names", "NAME", false));
    EXPECT_TRUE(fileExists("names.ntx"));
    EXPECT_EQ(namesInOrder(db), (std::vector<std::string>{"Ann", "Bob", "Bob", "Cid", "Dee"}));
    db.GOTOP();
    db.SKIP();
    // GOTOP lands on Ann (3); the next key is the Bob with the lower record number, 2, before 4.
    EXPECT_EQ(db.RECNO(), 2);  // equal keys in record order

    // A unique order keeps only the first record for each key, so record 4's Bob is left out.
    ASSERT_TRUE(db.CREATEINDEX("uname", "NAME", true));
    EXPECT_EQ(namesInOrder(db), (std::vector<std::string>{"Ann", "Bob", "Cid", "Dee"}));

    // Adds record 6 "Abe" and renames record 5 from Cid to Zed; the unique order takes in both
    // changes.
    db.APPEND();
    db.FIELDPUT("NAME", std::string("Abe"));
    db.GOTO(5);
    db.FIELDPUT("NAME", std::string("Zed"));
    EXPECT_EQ(namesInOrder(db), (std::vector<std::string>{"Abe", "Ann", "Bob", "Dee", "Zed"}));
    SetDeleted(true);
    db.GOTO(3);  // "Ann"
    db.DELETE();
    std::vector<std::string> backwards;
    for (db.GOBOTTOM(); !db.BOF(); db.SKIP(-1)) backwards.push_back(Trim(asString(db.FIELDGET("NAME"))));
    // Ann (3) is deleted and hidden, so walking back from the bottom gives the other four keys.
    EXPECT_EQ(backwards, (std::vector<std::string>{"Zed", "Dee", "Bob", "Abe"}));
    db.GOTO(3);
    db.RECALL();
    SetDeleted(false);
    // SEEK matches a key prefix: "Bo" finds Bob at record 2.
    EXPECT_TRUE(db.SEEK("Bo"));
    EXPECT_EQ(db.RECNO(), 2);
    EXPECT_FALSE(db.SEEK("Cx"));
    EXPECT_TRUE(db.Eof());
    // With the second argument true, a failed seek stops on the next greater key, Dee, and still
    // returns false.
    EXPECT_FALSE(db.SEEK("Cx", true));
    EXPECT_EQ(Trim(asString(db.FIELDGET("NAME"))), "Dee");
    // Order 0 is record order: 1 to 6 with the changed names.
    ASSERT_TRUE(db.SETORDER(0));
    EXPECT_EQ(namesInOrder(db), (std::vector<std::string>{"Dee", "Bob", "Ann", "Bob", "Zed", "Abe"}));
    db.CLOSE();

    // The file written at close holds the changed order.
    std::string why;
    auto reader = ntx::Reader::open("uname.ntx", &why);
    ASSERT_TRUE(reader) << why;
    std::vector<ntx::Entry> entries;
    ASSERT_TRUE(reader->readAll(entries, &why));
    std::vector<uint32_t> recnos;
    for (const auto& e : entries) recnos.push_back(e.recno);
    // Key order Abe 6, Ann 3, Bob 2, Dee 1, Zed 5; record 4 has no entry since the order is
    // unique.
    EXPECT_EQ(recnos, (std::vector<uint32_t>{6, 3, 2, 1, 5}));

    DBSERVER again("PEOPLE.DBF", false, false);
    // The index is found by a name in other letter case.
    ASSERT_TRUE(again.SETINDEX("UNAME.NTX"));
    EXPECT_EQ(namesInOrder(again), (std::vector<std::string>{"Abe", "Ann", "Bob", "Dee", "Zed"}));
}

TEST_F(Tables, ExclusiveAndSharedOpens)
{
    makePeople({"Ann"});
    struct Case {
        bool firstShared, secondShared, secondOpens;
    };
    // Second argument is the shared flag; of the four pairs, only two shared opens may coexist,
    // and each refused open reports once.
    for (Case c : {Case{false, false, false}, Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
        ErrorCapture errors;
        DBSERVER first("PEOPLE.DBF", c.firstShared, false);
        ASSERT_TRUE(first.isOpen());
        DBSERVER second("PEOPLE.DBF", c.secondShared, false);
        EXPECT_EQ(second.isOpen(), c.secondOpens);
        EXPECT_EQ(second.hasError(), !c.secondOpens);
        EXPECT_EQ(errors.errors.size(), c.secondOpens ? 0u : 1u);
        if (c.secondOpens) {
            ErrorCapture quiet;
            // Packing needs the only open.
            EXPECT_FALSE(first.PACK());
            second.CLOSE();
            {
                // PACK was refused, yet `first` still holds the table, so an exclusive open fails.
                DBSERVER third("PEOPLE.DBF", false, false);  // the refused PACK kept its shared hold
                EXPECT_FALSE(third.isOpen());
            }
            // With `second` closed, `first` is the only holder and PACK goes through.
            EXPECT_TRUE(first.PACK());
        }
    }
}

TEST_F(Tables, SharedHoldersAppendWithoutOverwritingEachOther)
{
    makePeople({"Ann"});
    DBSERVER a("PEOPLE.DBF", true, false), b("PEOPLE.DBF", true, false);
    // Both holders append before either commits, so both start on what would be record 2.
    a.APPEND();
    a.FIELDPUT("NAME", std::string("Bob"));
    b.APPEND();
    b.FIELDPUT("NAME", std::string("Cid"));
    EXPECT_TRUE(a.COMMIT());
    EXPECT_TRUE(b.COMMIT());
    // `a` committed first and took record 2; `b`'s record was written as record 3 instead.
    EXPECT_EQ(b.RECNO(), 3);  // moved behind the record the other holder wrote first
    // Later writes from `b` go to record 3, which `a` then reads back.
    b.FIELDPUT("AGE", 5.0);   // still its own record
    b.COMMIT();
    EXPECT_EQ(namesInOrder(a), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
    EXPECT_EQ(namesInOrder(b), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
    a.GOTO(3);
    EXPECT_EQ(asNumber(a.FIELDGET("AGE")), 5.0);
}

TEST_F(Tables, FailedAppendLeavesTheTableAsItWas)
{
    makePeople({"Ann"});
    std::string before = readBytes("PEOPLE.DBF");
    ErrorCapture errors;
    {
        DBSERVER db("PEOPLE.DBF", false, false);
        db.APPEND();
        db.FIELDPUT("NAME", std::string("Bob"));
        // failWritesAfter(0) makes every following write fail; -1 lets writes through again.
        detail::failWritesAfter(0);  // the disk is full
        EXPECT_FALSE(db.COMMIT());
        detail::failWritesAfter(-1);
        // The failed commit drops the appended record: the count stays 1 and the position is Eof.
        EXPECT_EQ(db.RECCOUNT(), 1);
        EXPECT_TRUE(db.Eof());
        // With no current record the put is refused; this is the second of the two messages.
        EXPECT_TRUE(isNil(db.FIELDPUT("NAME", std::string("Cid"))));
    }
    EXPECT_EQ(errors.errors.size(), 2u) << errors.texts();
    EXPECT_EQ(readBytes("PEOPLE.DBF"), before);
}

// A memo that cannot be written (the disk is full) leaves its record as it was: the fields set
// before it are not saved by a later commit or close either, and a new record is dropped. The
// user is told once; the rest of that change is refused quietly.
TEST_F(Tables, FailedMemoWriteLeavesTheRecordAsItWas)
{
    // Run once on the existing record Ann and once on a newly appended record.
    for (bool newRecord : {false, true}) {
        SCOPED_TRACE(newRecord ? "new record" : "existing record");
        makePeople({"Ann"});
        const std::string dbf = readBytes("PEOPLE.DBF"), dbt = readBytes("PEOPLE.DBT");
        ErrorCapture errors;
        {
            DBSERVER db("PEOPLE.DBF", false, false);
            if (newRecord) db.APPEND();
            db.FIELDPUT("NAME", std::string("Changed"));
            detail::failWritesAfter(0);
            // The memo write fails, so the memo put returns nil and the earlier NAME change is
            // dropped with it.
            EXPECT_TRUE(isNil(db.FIELDPUT("NOTE", std::string("a new memo"))));
            detail::failWritesAfter(-1);
            // Later puts in the same change are refused without a further message.
            EXPECT_TRUE(isNil(db.FIELDPUT("AGE", 99.0)));
            EXPECT_FALSE(db.COMMIT());
            EXPECT_TRUE(db.hasError());
            EXPECT_EQ(db.RECCOUNT(), 1);
        }
        ASSERT_EQ(errors.errors.size(), 1u) << errors.texts();
        EXPECT_NE(errors.errors[0].text.find("left as it was"), std::string::npos) << errors.texts();
        EXPECT_EQ(readBytes("PEOPLE.DBF"), dbf);
        // The comparison skips the 512-byte header block of the memo file.
        EXPECT_EQ(readBytes("PEOPLE.DBT").substr(512), dbt.substr(512));
        // The next change to the record goes through.
        DBSERVER db("PEOPLE.DBF", false, false);
        db.FIELDPUT("NAME", std::string("Later"));
        // A fresh open can change the record again after the failed one.
        EXPECT_TRUE(db.COMMIT());
        EXPECT_EQ(namesInOrder(db), (std::vector<std::string>{"Later"}));
    }
}

// An index file that cannot be rewritten after the records were saved: the message says the
// changes are saved; the index, left behind the table, is brought up to date at the next open.
TEST_F(Tables, IndexLeftBehindIsReportedAndRebuiltAtTheNextOpen)
{
    // Record 1 is Cid and record 2 is Bob.
    makePeople({"Cid", "Bob"});
    {
        DBSERVER db("PEOPLE.DBF", false, false);
        ASSERT_TRUE(db.CREATEINDEX("names", "NAME", false));
    }
    ErrorCapture errors;
    {
        DBSERVER db("PEOPLE.DBF", false, false);
        ASSERT_TRUE(db.SETINDEX("names.ntx"));
        db.APPEND();
        db.FIELDPUT("NAME", std::string("Abe"));
        // A folder now stands where the index file was: it cannot be replaced.
        ASSERT_TRUE(renameFile("names.ntx", "kept.ntx"));
        ASSERT_TRUE(makeFolder("names.ntx"));
        testutil::writeBytes("names.ntx/x", "x");
        EXPECT_FALSE(db.COMMIT());
    }
    ASSERT_FALSE(errors.errors.empty());
    EXPECT_NE(errors.errors[0].text.find("The changes to PEOPLE.DBF were saved, but the index file names.ntx"),
              std::string::npos)
        << errors.texts();
    ::unlink("names.ntx/x");
    ::rmdir("names.ntx");
    // The restored file has keys only for records 1 and 2, not for the new record 3.
    ASSERT_TRUE(renameFile("kept.ntx", "names.ntx"));  // two keys for three records

    auto recnos = [] {
        std::string why;
        auto reader = ntx::Reader::open("names.ntx", &why);
        std::vector<ntx::Entry> entries;
        std::vector<uint32_t> out;
        if (reader && reader->readAll(entries, &why))
            for (const auto& e : entries) out.push_back(e.recno);
        return out;
    };
    // In key order: Bob (2), then Cid (1).
    EXPECT_EQ(recnos(), (std::vector<uint32_t>{2, 1}));
    {
        DBSERVER db("PEOPLE.DBF", false, false);
        ASSERT_TRUE(db.SETINDEX("names.ntx"));
        // SETINDEX finds the index behind the table and rebuilds it, so Abe appears.
        EXPECT_EQ(namesInOrder(db), (std::vector<std::string>{"Abe", "Bob", "Cid"}));
    }
    // The rebuilt index on disk now holds all three records in key order.
    EXPECT_EQ(recnos(), (std::vector<uint32_t>{3, 2, 1}));
}

TEST_F(Tables, FailedRebuildLeavesTheOldFiles)
{
    makePeople({"Ann", "Bob", "Cid"});
    {
        DBSERVER db("PEOPLE.DBF", false, false);
        // Ann gets a memo and Bob is marked deleted, so PACK has a record to drop and a memo to
        // carry over.
        db.FIELDPUT("NOTE", std::string("memo of Ann"));
        db.SKIP();
        db.DELETE();
    }
    std::string dbf = readBytes("PEOPLE.DBF"), dbt = readBytes("PEOPLE.DBT");
    for (const char* op : {"PACK", "ZAP", "COPY"}) {
        ErrorCapture errors;
        {
            DBSERVER db("PEOPLE.DBF", false, false);
            detail::failWritesAfter(40);  // the disk fills up part-way
            // The first letter picks the operation: PACK, ZAP, or COPYTO a new file.
            bool ok = op[0] == 'P' ? db.PACK() : op[0] == 'Z' ? db.ZAP() : db.COPYTO("PEOPLE.DBF.copy");
            detail::failWritesAfter(-1);
            EXPECT_FALSE(ok) << op;
            EXPECT_EQ(errors.errors.size(), 1u) << op;
            // Each failed rebuild keeps all three records in the open table.
            EXPECT_EQ(db.RECCOUNT(), 3) << op;
        }
        EXPECT_EQ(readBytes("PEOPLE.DBF"), dbf) << op;
        EXPECT_EQ(readBytes("PEOPLE.DBT"), dbt) << op;
        // Only PEOPLE.DBF and PEOPLE.DBT are left; a failed operation leaves no partial file.
        EXPECT_EQ(listFiles("*").size(), 2u) << op;  // no scratch file left behind
    }
}

TEST_F(Tables, ZapWhoseMemoFileCannotBeReplacedLeavesThePairAndKeepsNoDescriptor)
{
    makePeople({"Ann"});
    // On Linux each entry under /proc/self/fd is a descriptor this process has open.
    auto openFiles = [] { return listFiles("/proc/self/fd/*").size(); };
    ErrorCapture errors;
    DBSERVER db("PEOPLE.DBF", false, false);
    db.FIELDPUT("NOTE", std::string("memo of Ann"));
    db.COMMIT();
    // A folder (not empty) where the memo file was: the new memo file cannot be renamed over it.
    ASSERT_TRUE(renameFile("PEOPLE.DBT", "OLD.DBT"));
    ASSERT_TRUE(makeFolder("PEOPLE.DBT"));
    testutil::writeBytes("PEOPLE.DBT/x", "x");
    size_t before = openFiles();
    EXPECT_FALSE(db.ZAP());
    // The failed ZAP closes every descriptor it opened.
    EXPECT_EQ(openFiles(), before);
    EXPECT_EQ(db.RECCOUNT(), 1);
    ASSERT_EQ(errors.errors.size(), 1u) << errors.texts();
    EXPECT_NE(errors.errors[0].text.find("unchanged"), std::string::npos);
    // PEOPLE.DBF and OLD.DBT; the folder PEOPLE.DBT counts as the third entry only if the pattern
    // lists folders, and the count of 2 shows it does not.
    EXPECT_EQ(listFiles("*").size(), 2u);  // PEOPLE.DBF and OLD.DBT: no scratch file left
}

}  // namespace

namespace {

TEST(FileSpec, SplitsJoinsAndFindsIgnoringCase)
{
    testutil::ScratchFolder folder;
    struct Case {
        const char* name;
        const char* path;
        const char* file;
        const char* ext;
    } cases[] = {
        {"TLAYOUTS.DBF", "", "TLAYOUTS", ".DBF"},
        {"tkexport\\t_layout.dbf", "tkexport/", "t_layout", ".dbf"},
        {"C:\\ADMIT2K\\seating.dbf", "/ADMIT2K/", "seating", ".dbf"},
        {"/tmp/x/", "/tmp/x/", "", ""},
        {"lname", "", "lname", ""},
    };
    for (const Case& c : cases) {
        // Backslashes become slashes, a drive letter is dropped, a trailing slash leaves no name,
        // and the extension keeps its dot and letter case.
        FILESPEC f(c.name);
        EXPECT_EQ(f.PATH(), c.path) << c.name;
        EXPECT_EQ(f.FILENAME(), c.file) << c.name;
        EXPECT_EQ(f.EXTENSION(), c.ext) << c.name;
    }
    FILESPEC f("SEATING.DBF");
    // Nothing exists yet, so FIND fails.
    EXPECT_FALSE(f.FIND());
    ASSERT_TRUE(makeFolder("Data"));
    // The name "data/seating.dbf" is matched to the folder "Data" ignoring case.
    ASSERT_TRUE(DBCREATE("data/seating.dbf", {{"THEATER", 'C', 25, 0}}));
    f.PATH(folder.path() + "\\DATA");
    // FULLPATH turns the backslash into a slash but keeps the letter case as given.
    EXPECT_EQ(f.FULLPATH(), folder.path() + "/DATA/SEATING.DBF");
    EXPECT_TRUE(f.FIND());
    // Setting only the file name keeps the extension ".DBF".
    f.FILENAME("seating");  // the extension stays
    DBSERVER db(f, false, true);
    EXPECT_TRUE(db.isOpen());
    // fileName gives the spelling on disk, not the spelling that was asked for.
    EXPECT_EQ(db.fileName(), folder.path() + "/Data/seating.dbf");
    db.CLOSE();
    // Opened without an extension, shared and read-only; ".dbf" is added to find the file.
    DBSERVER db2(FILESPEC("data/seating"), true, true);  // ".dbf" is added when opening
    EXPECT_TRUE(db2.isOpen());
}

}  // namespace
