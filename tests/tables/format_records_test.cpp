/*
 * Checks the format table against a TFORMATS.DBF that is created empty for each test. loadFormat
 * copies one record into the 32 numbered slots of a FormatSlots, and formatCanvasSize returns that
 * record's SHIG and SWID as height and width. formatFamily lists records by id prefix,
 * customFormatsExist turns true once a C id such as C901 is present, and _UPDATEADJ writes slots
 * 28 to 30 back into one record. Records are appended through FORMATS and closed before any lookup
 * reads them. Ids match after trimming and case-sensitively, and when two records share an id the
 * first one wins.
 */
#include <gtest/gtest.h>

#include "tables/formats_seating/format_records.h"
#include "table_fixture.h"

namespace {

using platform::Value;

// The X macro turns each entry of ADMITRON_FORMATS_FIELDS into a field description, so kFormats
// follows that list exactly; FVER is appended after it, and add writes it only through FIELDPUT.
#define X ADMITRON_STRUCT_ROW
const platform::DbStruct kFormats{ADMITRON_FORMATS_FIELDS(X) platform::DbFieldInfo{"FVER", 'C', 5, 0}};
#undef X

class FormatRecordsTest : public TableTest {
protected:
  void SetUp() override {
    TableTest::SetUp();
    // Every test starts from an empty table; a fatal failure here keeps the test body from
    // running.
    ASSERT_TRUE(platform::DBCREATE("TFORMATS.DBF", kFormats));
  }

  // Appends a format whose numbers are derived from `seed` so that every field differs.
  void add(const std::string& foid, const std::string& fode, double seed = 1) {
    FORMATS server;
    ASSERT_TRUE(server.APPEND());
    server.FOID(foid);
    server.FODE(fode);
    server.FORI("L");
    server.FHIG(11);
    server.FWID(8.5);
    server.SUBH(2.125);
    server.SUBW(5.5);
    server.NSUB(5);
    server.SCAL(1.5);
    server.FSCL(0.75);
    // XDEV, YDEV and SDEV take seed, -seed and seed + 1, so two records with one id differ in slot
    // 28 and in the adjustment line; seed 3 gives 3, -3 and 4.
    server.XDEV(seed);
    server.YDEV(-seed);
    server.SDEV(seed + 1);
    for (int n = 1; n <= 10; ++n) {
      // X<n>UP holds n + 0.25 and Y<n>UP holds n + 0.5, and loadFormat puts them in slots 2n-1 and
      // 2n; for n = 10 that is 10.25 in slot 19 and 10.5 in slot 20.
      server.FIELDPUT("X" + std::to_string(n) + "UP", Value{n + 0.25});
      server.FIELDPUT("Y" + std::to_string(n) + "UP", Value{n + 0.5});
    }
    // formatCanvasSize returns SHIG and SWID as height and width, so seed 3 gives 503 by 703.
    server.SHIG(500 + seed);
    server.SWID(700 + seed);
    server.FIELDPUT("FVER", Value{std::string("1.0")});
    server.CLOSE();
  }
};

TEST_F(FormatRecordsTest, FindsByTrimmedExactIdFirstRecordWins) {
  add("T301", "Three up", 1);
  add("T301", "Three up again", 2);
  struct Case {
    const char* id;
    bool found;
  };
  // Only the exact id after trimming matches: a prefix, a longer id, a lower-case id and the empty
  // id all miss.
  const Case cases[] = {{"T301", true}, {" T301 ", true}, {"T30", false}, {"t301", false}, {"T3011", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.id + "'");
    // Each case gets a fresh slot set, so a miss can be recognised by slot 1 still being nil.
    FormatSlots aprints(kFormatSlots);
    EXPECT_EQ(loadFormat(c.id, aprints), c.found);
    EXPECT_EQ(formatCanvasSize(c.id).has_value(), c.found);
    // Slot 28 is XDEV; 1.0 is the seed of the first T301, not the 2.0 of the second.
    if (c.found) EXPECT_EQ(aprints[28], Value{1.0});  // XDEV of the first record
    else EXPECT_TRUE(platform::isNil(aprints[1]));    // no slot set
  }
}

TEST_F(FormatRecordsTest, LoadFillsTheThirtyTwoSlots) {
  add("T501", "Five up", 3);
  FormatSlots aprints(kFormatSlots);
  ASSERT_TRUE(loadFormat("T501", aprints));
  for (int n = 1; n <= 10; ++n) {
    EXPECT_EQ(aprints[2 * n - 1], Value{n + 0.25}) << "X" << n << "UP";
    EXPECT_EQ(aprints[2 * n], Value{n + 0.5}) << "Y" << n << "UP";
  }
  EXPECT_EQ(aprints[21], Value{std::string("L")});
  EXPECT_EQ(aprints[22], Value{11.0});
  EXPECT_EQ(aprints[23], Value{8.5});
  EXPECT_EQ(aprints[24], Value{2.125});
  EXPECT_EQ(aprints[25], Value{5.5});
  EXPECT_EQ(aprints[26], Value{5.0});
  EXPECT_EQ(aprints[27], Value{1.5});
  EXPECT_EQ(aprints[28], Value{3.0});
  EXPECT_EQ(aprints[29], Value{-3.0});
  EXPECT_EQ(aprints[30], Value{4.0});
  // Slot 31 carries FODE padded with spaces to 45 characters.
  EXPECT_EQ(aprints[31], Value{platform::PadR("Five up", 45)});
  EXPECT_EQ(aprints[32], Value{0.75});

  const auto canvas = formatCanvasSize("T501");
  ASSERT_TRUE(canvas);
  EXPECT_EQ(canvas->height, 503);
  EXPECT_EQ(canvas->width, 703);
}

TEST_F(FormatRecordsTest, FamiliesAndCustomFormats) {
  EXPECT_FALSE(customFormatsExist());
  add("T301", "Three up");
  add("T101", "One up");
  add("T302", "Three up with stub");
  add("T301", "Three up copy");
  // Ids starting with T alone leave customFormatsExist false.
  EXPECT_FALSE(customFormatsExist());
  add("C901", "Custom one");
  add("CX02", "Custom two");

  struct Case {
    const char* family;
    std::vector<std::string> ids;
  };
  // Families match ids by prefix, in record order, with duplicates kept; both C families tried,
  // C90 and CZZ, list every C id.
  const Case cases[] = {
      {"T30", {"T301", "T302", "T301"}},
      {"C90", {"C901", "CX02"}},
      {"CZZ", {"C901", "CX02"}},
      {"T10", {"T101"}},
      {"T50", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family);
    std::vector<std::string> ids;
    for (const auto& choice : formatFamily(c.family)) ids.push_back(choice.formatId);
    EXPECT_EQ(ids, c.ids);
  }
  // The last T30 entry is the second T301, and its description comes back padded to 45.
  EXPECT_EQ(formatFamily("T30").back().description, platform::PadR("Three up copy", 45));
  EXPECT_TRUE(customFormatsExist());
}

TEST_F(FormatRecordsTest, CustomFormatTestWithoutATable) {
  // With the file gone, customFormatsExist answers false and records no error.
  std::filesystem::remove(path("TFORMATS.DBF"));
  EXPECT_FALSE(customFormatsExist());
  EXPECT_TRUE(errors.empty());
}

TEST_F(FormatRecordsTest, KeepingAdjustmentsWritesOnlyThreeFieldsOfTheFirstRecord) {
  add("T301", "Three up", 1);
  add("T501", "Five up", 2);
  add("T501", "Five up copy", 3);
  // The columns read back cover every kind of field, so a write to any field other than the
  // adjustments would show up as a changed line.
  const std::string all =
      "FOID,FODE,FORI,FHIG,FWID,SUBH,SUBW,NSUB,SCAL,FSCL,XDEV,YDEV,SDEV,X1UP,Y10UP,SHIG,SWID,FVER";
  const std::string before = dbfreadRecords(path("TFORMATS.DBF"), all);

  FormatSlots aprints(kFormatSlots);
  // The leading space here and the trailing space in the update call show that both calls trim the
  // id.
  ASSERT_TRUE(loadFormat(" T501", aprints));
  aprints[28] = Value{3.0};   // right 3/32 inch
  aprints[29] = Value{-2.0};  // down 2/32 inch
  aprints[30] = Value{5.0};   // 5 % larger
  EXPECT_TRUE(_UPDATEADJ(aprints, "T501 "));
  // T50 matches no record, so nothing is written and false comes back.
  EXPECT_FALSE(_UPDATEADJ(aprints, "T50"));

  std::string expected = before;
  // The first T501 (seed 2) holds XDEV 2, YDEV -2 and SDEV 3, and afterwards holds 3, -2 and 5.
  // The second T501, with 3, -3 and 4, must stay as it was; find takes the first occurrence, which
  // is the first T501.
  const std::string oldLine = "T501|Five up|L|11.0|8.5|2.125|5.5|5|1.5|0.75|2|-2|3|";
  const std::string newLine = "T501|Five up|L|11.0|8.5|2.125|5.5|5|1.5|0.75|3|-2|5|";
  ASSERT_NE(expected.find(oldLine), std::string::npos) << before;
  expected.replace(expected.find(oldLine), oldLine.size(), newLine);
  EXPECT_EQ(dbfreadRecords(path("TFORMATS.DBF"), all), expected);
}

}  // namespace
