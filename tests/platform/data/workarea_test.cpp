// Work areas and the whole-table commands, run the way a unique-key merge uses them.

#include <gtest/gtest.h>

#include <array>

#include "data_test_util.h"
#include "platform/data/workarea.h"
#include "platform/runtime/strings.h"

using namespace platform;
using testutil::ErrorCapture;

namespace {

// Each test runs in its own scratch folder; TearDown closes every work area and turns the
// deleted-row filter off again, so no open table or SetDeleted(true) carries over into the next
// test.
class WorkAreas : public ::testing::Test {
protected:
    testutil::ScratchFolder folder;
    void TearDown() override
    {
        DbCloseAll();
        SetDeleted(false);
    }
    // Rows of {LODE, FOID, memo}; a row whose LODE begins with "-" is stored deleted.
    void makeLayouts(const char* file, const std::vector<std::array<std::string, 3>>& rows, bool extraField = false)
    {
        // FOID comes before LODE in the structure even though rows give LODE first;
        // AliasesAndAreas expects FOID as the first field.
        DbStruct s = {{"FOID", 'C', 4, 0}, {"LODE", 'C', 12, 0}, {"DT1", 'M', 10, 0}};
        if (extraField) s.push_back({"XTRA", 'C', 3, 0});
        ASSERT_TRUE(DBCREATE(file, s));
        DBSERVER db(file, false, false);
        for (const auto& r : rows) {
            db.APPEND();
            // rfind("-", 0) is 0 only when the text starts with "-", so "-Gone" is stored as
            // "Gone" and marked deleted once all its fields are set.
            bool deleted = r[0].rfind("-", 0) == 0;
            db.FIELDPUT("LODE", deleted ? r[0].substr(1) : r[0]);
            db.FIELDPUT("FOID", r[1]);
            db.FIELDPUT("DT1", r[2]);
            if (extraField) db.FIELDPUT("XTRA", std::string("xx"));
            if (deleted) db.DELETE();
        }
    }
    // "LODE/FOID/memo" per row in the table's record order.
    std::vector<std::string> rowsOf(const char* file)
    {
        std::vector<std::string> out;
        DBSERVER db(file, true, true);
        EXPECT_TRUE(db.isOpen());
        for (db.GOTOP(); !db.Eof(); db.SKIP()) {
            out.push_back(Trim(asString(db.FIELDGET("LODE"))) + "/" + Trim(asString(db.FIELDGET("FOID"))) + "/" +
                          asString(db.FIELDGET("DT1")));
        }
        return out;
    }
};

TEST_F(WorkAreas, UniqueKeyMergeKeepsTheFirstRowOfEachKeyInKeyOrder)
{
    SetDeleted(true);
    makeLayouts("tlayouts.dbf", {{"Default", "T301", "mine"}, {"Zebra", "T501", "z"}, {"Default", "T301", "dup"},
                                 {"-Gone", "T301", "deleted row"}});
    makeLayouts("xlayouts.dbf", {{"Default", "T301", "shipped"}, {"Default", "T501", "shipped 5"}, {"Alpha", "T301", ""}},
                true);

    // The area opens xlayouts.dbf under the alias tlayouts, so DbCopy takes xlayouts's structure,
    // XTRA included, into nustru.dbf.
    ASSERT_TRUE(DbUseArea(true, "DBFNTX", "xlayouts.dbf", "tlayouts", false));
    EXPECT_EQ(Alias(), "TLAYOUTS");
    ASSERT_TRUE(DbCopy("nustru.dbf"));
    DbCloseAll();
    EXPECT_FALSE(Used());
    ASSERT_TRUE(DbUseArea(true, "DBFNTX", "nustru.dbf", "nustru", false));
    // Zapping leaves nustru.dbf as an empty table with that structure; the appends then fill it
    // from tlayouts.dbf first and xlayouts.dbf second.
    ASSERT_TRUE(DbZap());
    ASSERT_TRUE(DbApp("tlayouts.dbf"));
    ASSERT_TRUE(DbApp("xlayouts.dbf"));
    // The key is LODE+FOID and the index is unique: "Default"+"T301" appears as "mine" (record 1,
    // from tlayouts), "dup" and "shipped", and only the first of them stays in the order, so the
    // ordered copy has four rows.
    ASSERT_TRUE(DbCreateIndex("lname", "LODE+FOID", true));
    ASSERT_TRUE(DbSetOrder(1));
    ASSERT_TRUE(DbCopy("temp.dbf"));
    DbCloseAll();

    // "Gone" is absent because deleted rows are hidden while SetDeleted(true) is on; "Alpha" sorts
    // first although it was appended last.
    EXPECT_EQ(rowsOf("temp.dbf"), (std::vector<std::string>{"Alpha/T301/", "Default/T301/mine", "Default/T501/shipped 5",
                                                             "Zebra/T501/z"}));
    EXPECT_TRUE(fileExists("TEMP.DBT"));
    DBSERVER temp("temp.dbf", false, true);
    EXPECT_EQ(temp.DBSTRUCT().size(), 4u);  // the structure source's structure, XTRA included
    // Alpha's row came from xlayouts.dbf, which the fixture filled with "xx", padded to the
    // field's width of 3.
    EXPECT_EQ(asString(temp.FIELDGET("XTRA")), "xx ");  // Alpha came from xlayouts.dbf
    temp.SKIP();
    EXPECT_EQ(asString(temp.FIELDGET("XTRA")), "   ");  // tlayouts.dbf lacks XTRA
}

TEST_F(WorkAreas, WithoutHidingDeletedRowsAreCopiedStillDeleted)
{
    // Without SetDeleted the deleted "Gone" row is still appended and copied; dst.dbf has only
    // LODE and DT1, so FOID is not carried.
    makeLayouts("src.dbf", {{"Keep", "T301", "k"}, {"-Gone", "T301", "g"}});
    ASSERT_TRUE(DBCREATE("dst.dbf", {{"LODE", 'C', 12, 0}, {"DT1", 'M', 10, 0}}));
    ASSERT_TRUE(DbUseArea(true, "DBFNTX", "dst.dbf"));
    ASSERT_TRUE(DbApp("src.dbf"));
    ASSERT_TRUE(DbCopy("copy.dbf"));
    DbCloseAll();
    for (const char* file : {"dst.dbf", "copy.dbf"}) {
        DBSERVER db(file, false, true);
        ASSERT_EQ(db.RECCOUNT(), 2) << file;
        EXPECT_FALSE(db.DELETED()) << file;
        db.SKIP();
        EXPECT_TRUE(db.DELETED()) << file;
        EXPECT_EQ(asString(db.FIELDGET("DT1")), "g") << file;
    }
}

TEST_F(WorkAreas, AliasesAndAreas)
{
    makeLayouts("a.dbf", {{"A", "T301", ""}});
    makeLayouts("b.dbf", {{"B", "T301", ""}, {"C", "T301", ""}});
    ASSERT_TRUE(DbUseArea(true, "DBFNTX", "a.dbf"));
    ASSERT_TRUE(DbUseArea(true, "DBFNTX", "b.dbf", "other", true, true));
    // The area opened last is the selected one, here number 2, holding b.dbf's two records.
    EXPECT_EQ(DbGetSelect(), 2);
    EXPECT_EQ(DbCurrent()->RECCOUNT(), 2);
    {
        ErrorCapture errors;
        // "OTHER" collides with "other": aliases compare without regard to case, as Alias()
        // returning "TLAYOUTS" also shows.
        EXPECT_FALSE(DbUseArea(true, "DBFNTX", "b.dbf", "OTHER"));  // alias in use
        EXPECT_FALSE(DbUseArea(true, "DBFNTX", "a.dbf", "again"));  // held exclusively
        // Each of the three refusals reports exactly one error, checked as a count of three below.
        EXPECT_FALSE(DbUseArea(true, "NOSUCH", "b.dbf", "x"));
        EXPECT_EQ(errors.errors.size(), 3u);
    }
    ASSERT_TRUE(DbSelectArea("a"));
    EXPECT_EQ(DBSTRUCT().front().name, "FOID");
    // After the selected area is closed nothing is in use there, so DbZap fails with one error.
    EXPECT_TRUE(DbCloseArea());
    EXPECT_FALSE(Used());
    ErrorCapture errors;
    EXPECT_FALSE(DbZap());
    EXPECT_EQ(errors.errors.size(), 1u);
}

TEST_F(WorkAreas, CreateRefusesBadStructuresAndTablesInUse)
{
    struct Case {
        const char* what;
        DbStruct structure;
    };
    // Each structure has one flaw, and a refused DBCREATE must report one error and leave no file
    // behind.
    const Case cases[] = {
        {"no fields", {}},
        {"bad name", {{"1ST", 'C', 3, 0}}},
        {"long name", {{"ABCDEFGHIJK", 'C', 3, 0}}},
        {"twice", {{"A", 'C', 3, 0}, {"a", 'N', 3, 0}}},
        {"type", {{"A", 'X', 3, 0}}},
        {"width", {{"A", 'N', 20, 0}}},
        {"decimals", {{"A", 'N', 4, 3}}},
    };
    for (const Case& c : cases) {
        ErrorCapture errors;
        EXPECT_FALSE(DBCREATE("bad.dbf", c.structure)) << c.what;
        EXPECT_EQ(errors.errors.size(), 1u) << c.what;
        EXPECT_FALSE(fileExists("bad.dbf")) << c.what;
    }
    ASSERT_TRUE(DBCREATE("busy.dbf", {{"A", 'C', 3, 0}}));
    // While busy.dbf is held open, a second DBCREATE is refused and the holder still sees field A,
    // so the file was not replaced.
    DBSERVER holder("busy.dbf", true, true);
    ErrorCapture errors;
    EXPECT_FALSE(DBCREATE("busy.dbf", {{"B", 'C', 3, 0}}));
    EXPECT_EQ(holder.DBSTRUCT().front().name, "A");
}

}  // namespace
