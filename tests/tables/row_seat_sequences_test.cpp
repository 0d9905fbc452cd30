/*
 * Table-driven checks of the row and seat label helpers. GETROWS lists every row label between two
 * ends in label order, whichever end comes first. GETSEATS lists the seat numbers between two
 * ends, filtered by an odd/even mode. ISVALIDALPHAROW and ISVALIDNUMROW say which strings count as
 * row labels. An end that is not a valid label gives an empty list, and expected lists are built
 * here by span and numbers.
 */
#include "tables/formats_seating/row_seat_sequences.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using Labels = std::vector<std::string>;

Labels span(const std::string& from, const std::string& to, bool useI) {
  // Written out by hand for the cases below, independent of the code under test.
  static const std::string noI = "ABCDEFGHJKLMNOPQRSTUVWXYZ";
  static const std::string withI = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string& letters = useI ? withI : noI;
  Labels all;
  // emplace_back(len, c) repeats one letter, so len 2 with 'B' gives "BB"; mixed labels such as
  // "AB" never appear.
  for (int len = 1; len <= 3; ++len)
    for (char c : letters) all.emplace_back(static_cast<size_t>(len), c);
  auto a = std::find(all.begin(), all.end(), from);
  auto b = std::find(all.begin(), all.end(), to);
  return Labels(a, b + 1);
}

Labels numbers(int from, int to, int step = 1) {
  Labels out;
  for (int n = from; n <= to; n += step) out.push_back(std::to_string(n));
  return out;
}

struct RowCase {
  const char* first;
  const char* last;
  bool useI;
  Labels expected;
};

TEST(RowSequences, ExpandsRangesInListOrder) {
  // Reversed ends still come out ascending, and blanks around an end are trimmed. Numeric ends
  // compare by value, so "12".."3" gives 3 to 12. Letters run on from single to doubled labels, as
  // in Y, Z, AA, BB.
  const RowCase cases[] = {
      {"C", "A", false, {"A", "B", "C"}},
      {"A", "C", false, {"A", "B", "C"}},
      {"H", "J", false, {"H", "J"}},
      {"H", "J", true, {"H", "I", "J"}},
      {"Y", "BB", false, {"Y", "Z", "AA", "BB"}},
      {"ZZ", "AAA", true, {"ZZ", "AAA"}},
      {"A", "AA", true, span("A", "AA", true)},
      {"A", "AA", false, span("A", "AA", false)},
      {"ZZZ", "A", false, span("A", "ZZZ", false)},
      {"B", "B", false, {"B"}},
      {" 3", "12 ", false, numbers(3, 12)},
      {"12", "3", false, numbers(3, 12)},
      {"999", "998", false, {"998", "999"}},
      {" QQ ", "RR", false, {"QQ", "RR"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + ".." + c.last + (c.useI ? " with I" : " without I"));
    EXPECT_EQ(GETROWS(c.first, c.last, c.useI), c.expected);
  }
  EXPECT_EQ(GETROWS("A", "AA", true).size(), 27u);
  EXPECT_EQ(GETROWS("A", "AA", false).size(), 26u);
  EXPECT_EQ(GETROWS("A", "ZZZ", false).size(), 75u);
  EXPECT_EQ(GETROWS("A", "ZZZ", true).size(), 78u);
  EXPECT_EQ(GETROWS("H", "J"), (Labels{"H", "J"}));  // missing flag counts as FALSE
}

TEST(RowSequences, EndsThatAreNoLabelsGiveNothing) {
  const RowCase cases[] = {
      {"I", "K", false, {}},    {"K", "III", false, {}}, {"05", "12", false, {}},
      {"A", "5", false, {}},    {"a", "c", false, {}},   {"1", "1000", false, {}},
      {"", "", false, {}},      {"", "C", true, {}},     {"AB", "C", true, {}},
      {"AAAA", "A", true, {}},  {"0", "3", false, {}},   {"1.0", "3", false, {}},
      {"-1", "3", false, {}},   {"+1", "3", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.first + "'..'" + c.last + "'");
    EXPECT_TRUE(GETROWS(c.first, c.last, c.useI).empty());
  }
}

struct SeatCase {
  const char* first;
  const char* last;
  const char* mode;
  Labels expected;
};

TEST(SeatSequences, FiltersByModeAndAscends) {
  // Only "O" and "E" filter the seats. "B", "A" and other mode text, even "e" or " E", keep every
  // seat, so the mode is neither trimmed nor case-folded. 3..3 even is empty because 3 is odd, and
  // seats run from 1 to 9999.
  const SeatCase cases[] = {
      {"1", "10", "O", {"1", "3", "5", "7", "9"}},
      {"1", "10", "E", {"2", "4", "6", "8", "10"}},
      {"1", "10", "B", numbers(1, 10)},
      {"1", "10", "A", numbers(1, 10)},
      {"1", "10", "e", numbers(1, 10)},
      {"1", "10", " E", numbers(1, 10)},
      {"10", "1", "E", {"2", "4", "6", "8", "10"}},
      {"3", "3", "E", {}},
      {"3", "3", "O", {"3"}},
      {" 9998 ", "9999", "A", {"9998", "9999"}},
      {"0", "5", "A", {}},
      {"1", "10000", "A", {}},
      {"01", "5", "A", {}},
      {"", "5", "A", {}},
      {"1 2", "5", "A", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.first + "'..'" + c.last + "' mode '" + c.mode + "'");
    EXPECT_EQ(GETSEATS(c.first, c.last, c.mode), c.expected);
  }
  EXPECT_EQ(GETSEATS("1", "10"), numbers(1, 10));  // missing mode keeps all
  const Labels all = GETSEATS("1", "9999", "A");
  ASSERT_EQ(all.size(), 9999u);
  EXPECT_EQ(all.back(), "9999");
}

TEST(RowLabelChecks, AlphaAndNumeric) {
  struct AlphaCase {
    const char* row;
    bool useI;
    bool valid;
  };
  const AlphaCase alpha[] = {
      {"I", false, false}, {"I", true, true},    {"III", true, true},   {"II", false, false},
      {"AB", true, false}, {"b", true, false},   {"AAAA", true, false}, {" QQ ", false, true},
      {" QQ ", true, true}, {"ZZZ", false, true}, {"", true, false},    {"1", true, false},
  };
  for (const auto& c : alpha) {
    SCOPED_TRACE(std::string("'") + c.row + "'" + (c.useI ? " with I" : " without I"));
    EXPECT_EQ(ISVALIDALPHAROW(c.row, c.useI), c.valid);
  }
  EXPECT_FALSE(ISVALIDALPHAROW("I"));

  struct NumCase {
    const char* row;
    bool valid;
  };
  // A numeric row is 1 to 999, written without leading zeros, sign or point, with blanks trimmed.
  const NumCase numeric[] = {
      {"999", true}, {" 7 ", true}, {"1", true},   {"0", false},  {"1000", false},
      {"007", false}, {"", false},  {"A", false},  {"7.", false}, {"-7", false},
  };
  for (const auto& c : numeric) {
    SCOPED_TRACE(std::string("'") + c.row + "'");
    EXPECT_EQ(ISVALIDNUMROW(c.row), c.valid);
  }
}

}  // namespace
