#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include "tables/formats_seating/seat_list.h"
#include "tables/formats_seating/seating.h"
#include "table_fixture.h"

namespace {

#define X ADMITRON_STRUCT_ROW
const platform::DbStruct kSeatList{ADMITRON_SEATLIST_FIELDS(X)};
#undef X

class SeatListTest : public TableTest {
protected:
  // "ROW SEAT" of every record in record order, as our server reads them (blanks trimmed), with
  // the section when it is not "Main".
  std::vector<std::string> seats() {
    std::vector<std::string> out;
    SEATLIST server;
    for (server.GOTOP(); !server.Eof(); server.SKIP(1)) {
      std::string s = platform::Trim(server.ROW()) + " " + platform::Trim(server.SEAT());
      if (platform::Trim(server.SECTION()) != "Main") s = platform::Trim(server.SECTION()) + ":" + s;
      out.push_back(s);
    }
    server.CLOSE();
    return out;
  }

  // The rebuild while no file of this process may grow past `bytes` (an empty seat-list table
  // has a header of 129 bytes): nothing larger can be written.
  static long rebuildWithFilesCappedAt(rlim_t bytes, const std::vector<SeatBlock>& blocks) {
    rlimit saved{};
    if (::getrlimit(RLIMIT_FSIZE, &saved) != 0) return -1;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return -1;
    const long count = SEATLIST_REBUILD(blocks);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    return count;
  }
};

SeatBlock block(const std::string& first, const std::string& last, const std::string& from, const std::string& to,
                const std::string& mode = "B", bool useI = false, const std::string& section = "Main") {
  return SeatBlock{section, first, last, from, to, mode, useI};
}

TEST_F(SeatListTest, ExpandsBlocksInPrintOrder) {
  ASSERT_TRUE(platform::DBCREATE("SEATLIST.DBF", kSeatList));
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    std::vector<SeatBlock> blocks;
    V expected;
  };
  const Case cases[] = {
      {"both", {block("A", "C", "1", "4")},
       {"A 1", "A 2", "A 3", "A 4", "B 1", "B 2", "B 3", "B 4", "C 1", "C 2", "C 3", "C 4"}},
      {"odd", {block("A", "C", "1", "4", "O")}, {"A 1", "A 3", "B 1", "B 3", "C 1", "C 3"}},
      {"even", {block("C", "A", "4", "1", "E")}, {"A 2", "A 4", "B 2", "B 4", "C 2", "C 4"}},
      {"no I", {block("H", "J", "1", "1")}, {"H 1", "J 1"}},
      {"with I", {block("H", "J", "1", "1", "B", true)}, {"H 1", "I 1", "J 1"}},
      {"mixed rows add nothing, no gap",
       {block("A", "A", "1", "2"), block("A", "5", "1", "2"), block("2", "1", "7", "7", "B", false, "Loge")},
       {"A 1", "A 2", "Loge:1 7", "Loge:2 7"}},
      {"overlapping blocks give seats twice", {block("A", "A", "1", "2"), block("A", "A", "2", "3")},
       {"A 1", "A 2", "A 2", "A 3"}},
      {"nothing expands", {block("A", "B", "3", "3", "E"), block("", "", "1", "2")}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SEATLIST_REBUILD(c.blocks), static_cast<long>(c.expected.size()));
    EXPECT_EQ(seats(), c.expected);
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(SeatListTest, NoBlocksLeavesThePreviousRunUntouched) {
  ASSERT_TRUE(platform::DBCREATE("SEATLIST.DBF", kSeatList));
  ASSERT_EQ(SEATLIST_REBUILD({block("A", "A", "1", "3")}), 3);
  const auto before = std::filesystem::last_write_time(path("SEATLIST.DBF"));
  EXPECT_EQ(SEATLIST_REBUILD({}), 0);
  EXPECT_EQ(seats(), (std::vector<std::string>{"A 1", "A 2", "A 3"}));
  EXPECT_EQ(std::filesystem::last_write_time(path("SEATLIST.DBF")), before);
}

TEST_F(SeatListTest, MissingTableIsCreatedWithItsThreeFields) {
  ASSERT_FALSE(platform::FILESPEC("SEATLIST.DBF").FIND());
  const std::string longSection = "Grand Tier Left Side Boxes North";  // longer than 25
  EXPECT_EQ(SEATLIST_REBUILD({block("ZZZ", "ZZZ", "9998", "9999", "B", false, longSection),
                              block("999", "999", "12", "12", "B", false, " Pit")}),
            3);
  EXPECT_TRUE(errors.empty());
  const std::string file = platform::FILESPEC("SEATLIST.DBF").resolved();
  EXPECT_EQ(dbfreadStructure(file), "SECTION C 25 0;ROW C 3 0;SEAT C 4 0");
  EXPECT_EQ(dbfreadRecords(file, "SECTION,ROW,SEAT"),
            "Grand Tier Left Side Boxe|ZZZ|9998\n"
            "Grand Tier Left Side Boxe|ZZZ|9999\n"
            " Pit|999|12\n");
  SEATLIST server;
  server.GOTO(3);
  EXPECT_EQ(server.SEAT(), "12  ");
  EXPECT_EQ(server.SECTION(), platform::PadR(" Pit", 25));
}

TEST_F(SeatListTest, TableHeldElsewhereIsReportedAndCountsNothing) {
  ASSERT_TRUE(platform::DBCREATE("SEATLIST.DBF", kSeatList));
  ASSERT_EQ(SEATLIST_REBUILD({block("A", "A", "1", "2")}), 2);
  {
    SEATLIST holder;  // exclusive
    ASSERT_TRUE(holder.isOpen());
    EXPECT_EQ(SEATLIST_REBUILD({block("B", "B", "1", "5")}), 0);
    EXPECT_FALSE(errors.empty());
  }
  EXPECT_EQ(seats(), (std::vector<std::string>{"A 1", "A 2"}));
}

TEST_F(SeatListTest, TableWithoutTheSeatFieldIsReportedOnce) {
  ASSERT_TRUE(platform::DBCREATE("SEATLIST.DBF", platform::DbStruct{{"SECTION", 'C', 25, 0}, {"ROW", 'C', 3, 0}}));
  EXPECT_EQ(SEATLIST_REBUILD({block("A", "Z", "1", "100")}), 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].text.find("SEAT"), std::string::npos);
}

TEST_F(SeatListTest, FieldOfTheWrongTypeOrWidthIsReportedOnceAndTheTableKept) {
  struct Case {
    const char* what;
    platform::DbStruct structure;
    const char* field;
  };
  const Case cases[] = {
      {"numeric seat", {{"SECTION", 'C', 25, 0}, {"ROW", 'C', 3, 0}, {"SEAT", 'N', 4, 0}}, "SEAT"},
      {"seat too narrow for 9999", {{"SECTION", 'C', 25, 0}, {"ROW", 'C', 3, 0}, {"SEAT", 'C', 2, 0}}, "SEAT"},
      {"row too narrow for ZZZ", {{"SECTION", 'C', 25, 0}, {"ROW", 'C', 2, 0}, {"SEAT", 'C', 4, 0}}, "ROW"},
      {"logical section", {{"SECTION", 'L', 1, 0}, {"ROW", 'C', 3, 0}, {"SEAT", 'C', 4, 0}}, "SECTION"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    std::filesystem::remove(path("SEATLIST.DBF"));
    ASSERT_TRUE(platform::DBCREATE("SEATLIST.DBF", c.structure));
    {
      platform::DBSERVER previous(platform::FILESPEC("SEATLIST.DBF"), false, false);
      ASSERT_TRUE(previous.APPEND());
      previous.CLOSE();
    }
    EXPECT_EQ(SEATLIST_REBUILD({block("A", "C", "9998", "9999")}), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find(c.field), std::string::npos) << errors[0].text;
    platform::DBSERVER after(platform::FILESPEC("SEATLIST.DBF"), false, true);
    EXPECT_EQ(after.RECCOUNT(), 1);
  }
}

TEST_F(SeatListTest, TableThatCannotBeEmptiedKeepsThePreviousRunAndCountsNothing) {
  ASSERT_TRUE(platform::DBCREATE("SEATLIST.DBF", kSeatList));
  ASSERT_EQ(SEATLIST_REBUILD({block("A", "A", "1", "2")}), 2);
  errors.clear();
  EXPECT_EQ(rebuildWithFilesCappedAt(100, {block("B", "B", "1", "5")}), 0);
  EXPECT_FALSE(errors.empty());
  EXPECT_EQ(seats(), (std::vector<std::string>{"A 1", "A 2"}));
}

TEST_F(SeatListTest, TableThatCannotBeCreatedIsReportedOnce) {
  EXPECT_EQ(rebuildWithFilesCappedAt(100, {block("A", "A", "1", "2")}), 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_FALSE(platform::FILESPEC("SEATLIST.DBF").FIND());
}

}  // namespace
