#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/runtime/file_replace.h"
#include "support/fault_runner.h"
#include "support/peer_process.h"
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

  // The names of the files in the folder (the test's own by default).
  std::set<std::string> files(const std::filesystem::path& folder = {}) const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder.empty() ? folder_ : folder))
      names.insert(e.path().filename().string());
    return names;
  }
  std::string bytes(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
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

// The disk fills before the new table's header is written, and after some of its seats are: one
// message, and the table keeps the previous run with nothing beside it.
TEST_F(SeatListTest, TableThatCannotBeRebuiltKeepsThePreviousRunAndCountsNothing) {
  ASSERT_TRUE(platform::DBCREATE("SEATLIST.DBF", kSeatList));
  ASSERT_EQ(SEATLIST_REBUILD({block("A", "A", "1", "2")}), 2);
  for (rlim_t cap : {rlim_t{100}, rlim_t{4000}}) {
    SCOPED_TRACE(cap);
    errors.clear();
    EXPECT_EQ(rebuildWithFilesCappedAt(cap, {block("B", "B", "1", "500")}), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text,
              "The seat list SEATLIST.DBF could not be rebuilt: File too large. It still holds the seats of the previous "
              "run.");
    EXPECT_EQ(seats(), (std::vector<std::string>{"A 1", "A 2"}));
    EXPECT_EQ(files(), std::set<std::string>{"SEATLIST.DBF"});
  }
}

// A rebuild stopped half way (the user cancels the run) leaves the previous run's table byte for
// byte, and nothing beside it; it is asked now and then, not for every seat.
TEST_F(SeatListTest, StoppedRebuildLeavesThePreviousRun) {
  ASSERT_TRUE(platform::DBCREATE("SEATLIST.DBF", kSeatList));
  ASSERT_EQ(SEATLIST_REBUILD({block("A", "A", "1", "2")}), 2);
  const std::string before = bytes("SEATLIST.DBF");
  int asked = 0;
  // Rows 1 to 999 by seats 1 to 9999: ten million seats.
  EXPECT_EQ(SEATLIST_REBUILD({block("1", "999", "1", "9999")}, [&asked] { return ++asked < 3; }), 0);
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(bytes("SEATLIST.DBF") == before) << "SEATLIST.DBF is not the previous run's";
  EXPECT_EQ(files(), std::set<std::string>{"SEATLIST.DBF"});
  // A run of 2,000 seats is asked about a couple of times.
  asked = 0;
  EXPECT_EQ(SEATLIST_REBUILD({block("A", "B", "1", "1000")}, [&asked] { return ++asked > 0; }), 2000);
  EXPECT_GE(asked, 1);
  EXPECT_LE(asked, 20);
}

// The print dialog rebuilds the seat list and the print command rebuilds it again from the same
// blocks: while the file is the one the first rebuild wrote, it is kept as it is; once another
// program has changed it, it is written again.
TEST_F(SeatListTest, SameBlocksAgainKeepTheTableTheLastRebuildWrote) {
  ASSERT_TRUE(platform::DBCREATE("SEATLIST.DBF", kSeatList));
  const std::vector<SeatBlock> blocks = {block("A", "C", "1", "4")};
  const auto stamp = [this] {
    struct stat st {};
    ::stat(path("SEATLIST.DBF").c_str(), &st);
    return std::make_tuple(st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
  };
  ASSERT_EQ(SEATLIST_REBUILD(blocks), 12);
  const auto written = stamp();
  EXPECT_EQ(SEATLIST_REBUILD(blocks), 12);
  EXPECT_EQ(stamp(), written);
  {
    platform::DBSERVER other(platform::FILESPEC("SEATLIST.DBF"), false, false);
    other.GOTO(1);
    other.FIELDPUT("SEAT", std::string("77"));
    other.CLOSE();
  }
  EXPECT_EQ(SEATLIST_REBUILD(blocks), 12);
  EXPECT_EQ(seats(), (std::vector<std::string>{"A 1", "A 2", "A 3", "A 4", "B 1", "B 2", "B 3", "B 4", "C 1", "C 2",
                                               "C 3", "C 4"}));
  EXPECT_TRUE(errors.empty());
}

// A seat list with fields of its own besides the three (a memo among them) keeps its structure;
// the new seats leave them empty, and the memo file is new with the table.
TEST_F(SeatListTest, FieldsBesidesTheSeatsAreKept) {
  ASSERT_TRUE(platform::DBCREATE("SEATLIST.DBF", platform::DbStruct{{"SECTION", 'C', 25, 0},
                                                                    {"ROW", 'C', 3, 0},
                                                                    {"SEAT", 'C', 4, 0},
                                                                    {"NOTE", 'M', 10, 0},
                                                                    {"PRICE", 'N', 6, 2}}));
  {
    platform::DBSERVER previous(platform::FILESPEC("SEATLIST.DBF"), false, false);
    previous.APPEND();
    previous.FIELDPUT("NOTE", std::string("a note of the previous run"));
    previous.CLOSE();
  }
  EXPECT_EQ(SEATLIST_REBUILD({block("A", "A", "1", "2")}), 2);
  EXPECT_TRUE(errors.empty());
  const std::string file = path("SEATLIST.DBF");
  EXPECT_EQ(dbfreadStructure(file), "SECTION C 25 0;ROW C 3 0;SEAT C 4 0;NOTE M 10 0;PRICE N 6 2");
  EXPECT_EQ(dbfreadRecords(file, "SECTION,ROW,SEAT,NOTE,PRICE"), "Main|A|1|None|None\nMain|A|2|None|None\n");
  EXPECT_EQ(files(), (std::set<std::string>{"SEATLIST.DBF", "SEATLIST.DBT"}));
}

// The rebuilt table and its memo file keep the permission bits of the files they replace, so a
// seat list shared with a group stays writable for it.
TEST_F(SeatListTest, RebuiltTableKeepsThePermissionsOfTheOneItReplaces) {
  ASSERT_TRUE(platform::DBCREATE("SEATLIST.DBF", platform::DbStruct{{"SECTION", 'C', 25, 0},
                                                                    {"ROW", 'C', 3, 0},
                                                                    {"SEAT", 'C', 4, 0},
                                                                    {"NOTE", 'M', 10, 0}}));
  auto modeOf = [this](const char* name) {
    struct stat st {};
    EXPECT_EQ(::stat(path(name).c_str(), &st), 0) << name;
    return st.st_mode & 07777;
  };
  for (const mode_t mode : {mode_t{0664}, mode_t{0600}, mode_t{0644}}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(path("SEATLIST.DBF").c_str(), mode), 0);
    ASSERT_EQ(::chmod(path("SEATLIST.DBT").c_str(), mode), 0);
    EXPECT_EQ(SEATLIST_REBUILD({block("A", "A", "1", "2")}), 2);
    EXPECT_EQ(modeOf("SEATLIST.DBF"), mode);
    EXPECT_EQ(modeOf("SEATLIST.DBT"), mode);
    EXPECT_EQ(seats(), (std::vector<std::string>{"A 1", "A 2"}));
  }
  EXPECT_TRUE(errors.empty());
}

// The program killed, or the disk full, at any file-changing step of a rebuild: the next start
// finds the previous run's seats or the new ones, whole, and nothing beside them, and its next
// rebuild writes the new seats.
TEST_F(SeatListTest, KilledOrFullDiskRebuildLeavesThePreviousSeatsOrTheNew) {
  using faulttest::Fault;
  const faulttest::FaultRoot root;
  const std::vector<SeatBlock> next = {block("A", "B", "1", "2"), block("1", "1", "5", "5", "B", false, "Loge")};
  const std::vector<std::string> previousSeats = {"A 1", "A 2", "A 3"},
                                 nextSeats = {"A 1", "A 2", "B 1", "B 2", "Loge:1 5"};
  for (const Fault fault : {Fault::Stop, Fault::DiskFull}) {
    SCOPED_TRACE(faulttest::name(fault));
    const long points = faulttest::everyPoint(
        fault,
        [] {
          ASSERT_TRUE(platform::DBCREATE("SEATLIST.DBF", kSeatList));
          ASSERT_EQ(SEATLIST_REBUILD({block("A", "A", "1", "3")}), 3);
        },
        [&next] { return SEATLIST_REBUILD(next) == 5; },
        [&](const faulttest::Outcome& o) {
          SCOPED_TRACE(o.point);
          platform::removeStaleScratch(o.folder, {});  // what the next start does
          EXPECT_EQ(files(o.folder), std::set<std::string>{"SEATLIST.DBF"});
          const std::vector<std::string> found = seats();
          if (o.reported)
            EXPECT_EQ(found, nextSeats);
          else
            EXPECT_TRUE(found == previousSeats || found == nextSeats) << ::testing::PrintToString(found);
          EXPECT_EQ(SEATLIST_REBUILD(next), 5);
          EXPECT_EQ(seats(), nextSeats);
        },
        root.sub(faulttest::name(fault)));
    EXPECT_GT(points, 5);
  }
}

// A run holds its seat list from the rebuild until it lets it go: another copy of the program that
// prints reserved seats meanwhile is told the table is in use and counts no seats, and the run
// reads its own seats to the last; asked again for the same blocks it keeps its list. Once the run
// has let it go, the other copy rebuilds it, and other readers read that copy's seats.
TEST_F(SeatListTest, ARunHoldsItsSeatListUntilItLetsItGo) {
  ASSERT_TRUE(platform::DBCREATE("SEATLIST.DBF", kSeatList));
  peertest::Peer other({COPY_PEER});
  ASSERT_EQ(other.readLine(), "ready");
  const std::vector<SeatBlock> orchestra = {block("A", "B", "1", "2", "B", false, "ORCH")};
  const auto seatsOf = [](RunSeatList& run, long count) {
    std::vector<std::string> read;
    for (long n = 1; n <= count; ++n) {
      const auto seat = run.seat(n);
      read.push_back(seat ? platform::Trim(seat->section) + " " + platform::Trim(seat->row) + " " +
                                platform::Trim(seat->seat)
                          : run.why());
    }
    return read;
  };
  RunSeatList run;
  ASSERT_EQ(run.rebuild(orchestra), 4);
  EXPECT_EQ(peertest::carryOut(other, "seats BALC K K 101 103"),
            (std::vector<std::string>{
                "error The table SEATLIST.DBF is in use elsewhere and cannot be opened for exclusive use. Another copy of "
                "the program is printing reserved seats; Print works once its run ends.", "seats 0"}));
  EXPECT_EQ(run.rebuild(orchestra), 4);
  EXPECT_EQ(seatsOf(run, 5), (std::vector<std::string>{
                                 "ORCH A 1", "ORCH A 2", "ORCH B 1", "ORCH B 2",
                                 "Seat 5 of the seat list SEATLIST.DBF could not be read: the list holds 4 seats."}));
  run.release();
  EXPECT_EQ(peertest::carryOut(other, "seats BALC K K 101 103"), std::vector<std::string>{"seats 3"});
  EXPECT_EQ(dbfreadRecords(path("SEATLIST.DBF"), "SECTION,ROW,SEAT"), "BALC|K|101\nBALC|K|102\nBALC|K|103\n");
  EXPECT_EQ(seatsOf(run, 1), std::vector<std::string>{"The seat list is not held for this run."});
  EXPECT_TRUE(errors.empty());
}

TEST_F(SeatListTest, TableThatCannotBeCreatedIsReportedOnce) {
  EXPECT_EQ(rebuildWithFilesCappedAt(100, {block("A", "A", "1", "2")}), 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_FALSE(platform::FILESPEC("SEATLIST.DBF").FIND());
}

}  // namespace
