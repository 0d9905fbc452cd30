// The unique-key merge on small tables in a temporary default folder.

#include <filesystem>

#include "maintenance_fixture.h"
#include "platform/runtime/files.h"
#include "shell/maintenance/unique_merge.h"

namespace maintenance_test {
namespace {

using maintenance::uniqueKeyMerge;

// Gives one string per row: the value of field a, or "a|b" when b is given, so a block for Opera
// and Box gives "Opera|Box". It uses at(), so a row that lacks the field throws and fails the
// test.
std::vector<std::string> keys(const std::vector<Row>& rows, const std::string& a, const std::string& b = {})
{
    std::vector<std::string> out;
    for (const Row& r : rows) out.push_back(r.at(a) + (b.empty() ? "" : "|" + r.at(b)));
    return out;
}

class UniqueMergeTest : public TempFolderTest {};

// Only THEATER, SECTION and FIRSTROW vary. FIRSTROW therefore shows which source row survived a
// merge, while the row and seat range stay fixed.
Row block(const std::string& theater, const std::string& section, const std::string& first = "A")
{
    return {{"THEATER", theater}, {"SECTION", section}, {"FIRSTROW", first}, {"LASTROW", "C"}, {"FIRSTSEAT", "1"}, {"LASTSEAT", "9"}};
}

// The two tables share no THEATER+SECTION pair, so all four rows come out. They are sorted by
// theater and then section, not in the order written: Zeta, written first, ends up last.
TEST_F(UniqueMergeTest, TablesWithoutACommonKeyGiveAllRowsInKeyOrder)
{
    writeTable("seating.dbf", seatingStructure(), {block("Zeta Hall", "Main"), block("Alpha Hall", "Main")});
    writeTable("xseating.dbf", seatingStructure(), {block("Beta Hall", "Balcony"), block("Alpha Hall", "Box")});
    // Taken before the merge so that the .olf backup can be compared byte for byte with the table
    // as it was.
    const std::string before = fileBytes("seating.dbf");

    ASSERT_TRUE(uniqueKeyMerge(maintenance::kMergeShippedSeating));

    EXPECT_EQ(keys(readTable("seating.dbf"), "THEATER", "SECTION"),
              (std::vector<std::string>{"Alpha Hall|Box", "Alpha Hall|Main", "Beta Hall|Balcony", "Zeta Hall|Main"}));
    // The previous table is kept; scratch and incoming files are gone.
    EXPECT_EQ(fileBytes("seating.olf"), before);
    for (const char* gone : {"xseating.dbf", "nustru.dbf", "temp.dbf", "lname.ntx"}) EXPECT_FALSE(exists(gone)) << gone;
}

TEST_F(UniqueMergeTest, RowsMarkedDeletedAreNotCarriedOver)
{
    writeTable("seating.dbf", seatingStructure(), {block("Opera", "Stalls"), block("Opera", "Box")});
    writeTable("seating.dxf", seatingStructure(), {block("Civic", "Main"), block("Civic", "Gallery")});
    // Record 2 in each table is marked deleted through the engine itself. CLOSE must succeed so
    // the mark is on disk before the merge reads the files; the expected result then lacks
    // Opera|Box and Civic|Gallery.
    for (const char* file : {"seating.dbf", "seating.dxf"}) {
        platform::DBSERVER table(platform::FILESPEC(file), false, false);
        ASSERT_TRUE(table.GOTO(2) && table.DELETE() && table.CLOSE());
    }
    ASSERT_TRUE(uniqueKeyMerge(maintenance::kMergeImportedSeating));
    EXPECT_EQ(keys(readTable("seating.dbf"), "THEATER", "SECTION"), (std::vector<std::string>{"Civic|Main", "Opera|Stalls"}));
}

TEST_F(UniqueMergeTest, IdenticalTablesGiveTheFirstTableSortedByKey)
{
    const std::vector<Row> rows = {block("Opera", "Stalls", "B"), block("Civic", "Main", "A"), block("Opera", "Gallery", "C")};
    writeTable("seating.dbf", seatingStructure(), rows);
    writeTable("seating.dxf", seatingStructure(), rows);

    ASSERT_TRUE(uniqueKeyMerge(maintenance::kMergeImportedSeating));

    const auto merged = readTable("seating.dbf");
    EXPECT_EQ(keys(merged, "THEATER", "SECTION"),
              (std::vector<std::string>{"Civic|Main", "Opera|Gallery", "Opera|Stalls"}));
    // FIRSTROW reads A, C, B, following the key order Civic|Main, Opera|Gallery, Opera|Stalls.
    // This shows that whole records move with their key, not just the key fields.
    EXPECT_EQ(keys(merged, "FIRSTROW"), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_FALSE(exists("seating.dxf"));
}

TEST_F(UniqueMergeTest, DuplicateKeysInsideOneTableKeepTheEarliestRow)
{
    writeTable("seating.dbf", seatingStructure(),
               {block("Opera", "Stalls", "A"), block("Opera", "Stalls", "X"), block("Opera", "Box", "B")});
    writeTable("xseating.dbf", seatingStructure(), {block("Opera", "Stalls", "Z")});

    ASSERT_TRUE(uniqueKeyMerge(maintenance::kMergeShippedSeating));

    const auto merged = readTable("seating.dbf");
    // Opera|Stalls appears twice in the target (FIRSTROW A, then X) and once in the incoming table
    // (Z). Only A remains, so both the later duplicate and the incoming row are dropped.
    EXPECT_EQ(keys(merged, "SECTION", "FIRSTROW"), (std::vector<std::string>{"Box|B", "Stalls|A"}));
}

TEST_F(UniqueMergeTest, ShippedFormatsWinTheirIdAndTheUsersCustomFormatsStay)
{
    writeTable("xformats.dbf", formatsStructure(true),
               {{{"FOID", "T301"}, {"FODE", "shipped three up"}, {"FVER", "2"}},
                {{"FOID", "C901"}, {"FODE", "shipped custom"}, {"FVER", "2"}}});
    writeTable("tformats.dbf", formatsStructure(false),
               {{{"FOID", "T301"}, {"FODE", "user's three up"}}, {{"FOID", "C977"}, {"FODE", "user's own custom"}}});

    // For formats the incoming xformats.dbf wins a shared FOID, so T301 takes the shipped text. A
    // FOID found only in the user's tformats.dbf (C977) is kept, and the result is ordered by
    // FOID.
    ASSERT_TRUE(uniqueKeyMerge(maintenance::kMergeShippedFormats));

    const auto merged = readTable("tformats.dbf");
    ASSERT_EQ(keys(merged, "FOID", "FODE"),
              (std::vector<std::string>{"C901|shipped custom", "C977|user's own custom", "T301|shipped three up"}));
    // The result takes the shipped structure: FVER is there, empty in the user's row.
    EXPECT_EQ(merged[1].at("FVER"), "");
    EXPECT_EQ(merged[2].at("FVER"), "2");
    EXPECT_TRUE(exists("tformats.olf"));
    EXPECT_FALSE(exists("xformats.dbf"));
}

// For layouts the target wins on the key LODE+FOID, so Default|T301 keeps the user's memo texts.
// Default|T501 exists only in the shipped table and is added with its memos. The key comparison is
// case-sensitive: "default" is a separate row and sorts after "Gala".
TEST_F(UniqueMergeTest, UsersCompositionsWinNameAndFormatAndEveryMemoTextStays)
{
    writeTable("tlayouts.dbf", layoutsStructure(),
               {{{"LODE", "Default"}, {"FOID", "T301"}, {"TT1", "user's Default text"}, {"DT1", "user's description"}},
                {{"LODE", "Gala"}, {"FOID", "T501"}, {"TT1", "gala night\r\nrow two"}}});
    writeTable("xlayouts.dbf", layoutsStructure(),
               {{{"LODE", "Default"}, {"FOID", "T301"}, {"TT1", "shipped Default text"}},
                {{"LODE", "Default"}, {"FOID", "T501"}, {"TT1", "shipped five up"}, {"DT1", std::string(700, 'x')}},
                {{"LODE", "default"}, {"FOID", "T301"}, {"TT1", "lower-case name is another key"}}});
    // Saved so the .olf and .olt backups can be compared with the table and memo file as they were
    // before the merge.
    const std::string oldTable = fileBytes("tlayouts.dbf"), oldMemo = fileBytes("tlayouts.dbt");

    ASSERT_TRUE(uniqueKeyMerge(maintenance::kMergeShippedLayouts));

    const auto merged = readTable("tlayouts.dbf");
    ASSERT_EQ(keys(merged, "LODE", "FOID"),
              (std::vector<std::string>{"Default|T301", "Default|T501", "Gala|T501", "default|T301"}));
    EXPECT_EQ(merged[0].at("TT1"), "user's Default text");
    EXPECT_EQ(merged[0].at("DT1"), "user's description");
    EXPECT_EQ(merged[1].at("TT1"), "shipped five up");
    EXPECT_EQ(merged[1].at("DT1"), std::string(700, 'x'));
    EXPECT_EQ(merged[2].at("TT1"), "gala night\r\nrow two");
    EXPECT_EQ(merged[3].at("TT1"), "lower-case name is another key");
    // An independent reader finds the same texts in the new table and memo file.
    const auto independent = readWithDbfread("tlayouts.dbf");
    ASSERT_EQ(independent.size(), 4u);
    // Both readers must agree on the memo texts row by row, including the CR LF inside the Gala
    // text and the 700-character description.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(independent[i].at("TT1"), merged[i].at("TT1"));
        EXPECT_EQ(independent[i].at("DT1"), merged[i].at("DT1"));
    }

    EXPECT_EQ(fileBytes("tlayouts.olf"), oldTable);
    EXPECT_EQ(fileBytes("tlayouts.olt"), oldMemo);
    for (const char* gone : {"xlayouts.dbf", "xlayouts.dbt", "nustru.dbf", "nustru.dbt", "temp.dbf", "temp.dbt", "lname.ntx"})
        EXPECT_FALSE(exists(gone)) << gone;
}

// A merge that cannot finish leaves the target whole, table and memo file alike, and the
// incoming table in place for the next try.
TEST_F(UniqueMergeTest, AFailedMergeLeavesTargetAndIncomingTableAsTheyWere)
{
    // A one-row target whose table and memo bytes must be unchanged after every failing case.
    writeTable("tlayouts.dbf", layoutsStructure(), {{{"LODE", "Mine"}, {"FOID", "T301"}, {"TT1", "keep me"}}});
    const std::string table = fileBytes("tlayouts.dbf"), memo = fileBytes("tlayouts.dbt");

    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    // The cases run one after another in the same folder. The second case writes over the damaged
    // t_layout files left by the first, and the folder it creates stays in place afterwards.
    const Case cases[] = {
        {"damaged incoming table",
         [] { writeBytes("t_layout.dbf", "this is not a table"); writeBytes("t_layout.dbt", std::string(512, '\0')); }},
        {"memo backup cannot be written",
         [] {
             writeTable("t_layout.dbf", layoutsStructure(), {{{"LODE", "New"}, {"FOID", "T301"}, {"TT1", "new"}}});
             // A folder at the tlayouts.olt name blocks the memo backup from being written, even
             // though the incoming table is valid.
             std::filesystem::create_directory(platform::resolvePath("tlayouts.olt"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        // This merge takes t_layout.dbf as its incoming table. On failure that table must still
        // exist and no scratch file may be left.
        EXPECT_FALSE(uniqueKeyMerge(maintenance::kMergeImportedLayouts));
        EXPECT_EQ(fileBytes("tlayouts.dbf"), table);
        EXPECT_EQ(fileBytes("tlayouts.dbt"), memo);
        EXPECT_TRUE(exists("t_layout.dbf"));
        for (const char* gone : {"nustru.dbf", "nustru.dbt", "temp.dbf", "temp.dbt", "lname.ntx"})
            EXPECT_FALSE(exists(gone)) << gone;
    }
}

}  // namespace
}  // namespace maintenance_test
