/*
 * Tests the NTX index writer and Reader. Random and hand-picked entries are written with
 * writeIndex, read back through readAll or seek, and compared with an order computed separately by
 * expectedOrder. Little-endian byte helpers read and patch header fields and walk the B-tree
 * pages, so tests can check header values, tree balance and page fill, and can plant damage. Each
 * fixture test gets its own temporary folder, made in SetUp and removed with everything in it in
 * TearDown. A final test has Perl's XBase::Index walk the same files and compares its listing line
 * by line with the expected order.
 */
#include "platform/data/ntx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using platform::ntx::Entry;
using platform::ntx::Reader;

namespace {

// resize pads with blanks when s is shorter than width and cuts it when it is longer.
std::string pad(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Values are little-endian: the byte at `at` is the low byte.
uint16_t u16(const std::string& b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
uint32_t u32(const std::string& b, std::size_t at) {
  // The low 16 bits come first, e.g. bytes 00 04 00 00 give 1024.
  return u16(b, at) | (static_cast<uint32_t>(u16(b, at + 2)) << 16);
}
void set16(std::string& b, std::size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
void set32(std::string& b, std::size_t at, uint32_t v) {
  set16(b, at, static_cast<uint16_t>(v & 0xFFFF));
  set16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

// What the B-tree of a file looks like, read straight from its bytes.
struct Shape {
  // Depths at which leaves were found; a balanced tree yields exactly one.
  std::set<int> leafDepths;
  // Key count of the emptiest page below the root, SIZE_MAX while only the root has been seen.
  std::size_t smallestNonRootPage = SIZE_MAX;
  int pages = 0;
  int missingChildren = 0;   // interior slots without a child page
};

// Walks the tree from the root page whose offset is stored at byte 4, counting pages and recording
// leaf depths and page fill.
Shape shapeOf(const std::string& b) {
  Shape s;
  // The header's per-page item limit, at byte 18.
  const uint16_t maxItems = u16(b, 18);
  std::function<void(uint32_t, int)> visit = [&](uint32_t page, int depth) {
    ++s.pages;
    const uint16_t n = u16(b, page);
    if (depth > 0) s.smallestNonRootPage = std::min<std::size_t>(s.smallestNonRootPage, n);
    // The word at page+2 is the offset, within the page, of slot 0's item, and the first four
    // bytes of an item hold a child page offset. A zero child there marks the page as a leaf.
    const uint32_t firstChild = u32(b, page + u16(b, page + 2));
    if (firstChild == 0) {
      s.leafDepths.insert(depth);
      return;
    }
    // An interior page with n keys has n+1 children, the last in slot n. The maxItems bound keeps
    // a large count from running past the slot table.
    for (std::size_t i = 0; i <= n && i <= maxItems; ++i) {
      const uint32_t child = u32(b, page + u16(b, page + 2 + 2 * i));
      if (child == 0) {
        ++s.missingChildren;
      } else {
        visit(child, depth + 1);
      }
    }
  };
  visit(u32(b, 4), 0);
  return s;
}

// Entries sorted the way the index must give them back.
std::vector<Entry> expectedOrder(std::vector<Entry> entries, bool unique) {
  // Ties on equal keys are broken by record number, so within a key the lowest record comes first.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.key != b.key ? a.key < b.key : a.recno < b.recno;
  });
  // Because equal keys are already ordered by record number, std::unique keeps the lowest record
  // number of each key.
  if (unique) {
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                  entries.end());
  }
  return entries;
}

// Random keys over letters, blanks and a few Windows-1252 letters; about one in five repeats an
// earlier key, so equal keys with different record numbers are common.
std::vector<Entry> randomEntries(std::size_t count, std::size_t keyLen, unsigned seed) {
  std::mt19937 rng(seed);
  // The two blanks make padding-like blanks appear inside keys too. The three bytes above 0x7F
  // test ordering by unsigned byte value.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij  0123456789\xE9\xC4\xFC";
  std::vector<Entry> out;
  for (std::size_t i = 0; i < count; ++i) {
    std::string key;
    // A repeated key is copied from an earlier entry and is therefore already padded to keyLen.
    if (!out.empty() && rng() % 5 == 0) {
      key = out[rng() % out.size()].key;
    } else {
      const std::size_t used = 1 + rng() % keyLen;
      for (std::size_t c = 0; c < used; ++c) key += alphabet[rng() % alphabet.size()];
      key = pad(key, keyLen);
    }
    // Record numbers are 1..count in creation order, never 0.
    out.push_back(Entry{key, static_cast<uint32_t>(i + 1)});
  }
  // Shuffled so the writer receives the entries unsorted. The fixed seed makes every run produce
  // the same list.
  std::shuffle(out.begin(), out.end(), rng);
  return out;
}

class NtxTest : public ::testing::Test {
protected:
  // mkdtemp replaces the XXXXXX with a unique suffix and creates the folder, so parallel tests do
  // not share files.
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "ntx_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path path(const std::string& name) const { return dir_ / name; }

  // Failures are reported with EXPECT, so the caller still gets a vector, empty when the file
  // cannot be opened.
  std::vector<Entry> readBack(const fs::path& p) {
    std::string error;
    auto reader = Reader::open(p.string(), &error);
    EXPECT_TRUE(reader) << error;
    std::vector<Entry> got;
    if (reader) {
      EXPECT_TRUE(reader->readAll(got, &error)) << error;
    }
    return got;
  }

  void build(const fs::path& p, const std::string& expr, uint16_t keyLen, bool unique, const std::vector<Entry>& entries) {
    std::string error;
    ASSERT_TRUE(platform::ntx::writeIndex(p.string(), {expr, keyLen, 0, unique}, entries, &error)) << error;
  }

  fs::path dir_;
};

// ---------------------------------------------------------------------------------------------

TEST(NtxKeyExpression, ReadsFieldListsAndSaysWhatElseAnExpressionIs) {
  using platform::ntx::KeyTerm;
  const std::string notAList = "is not a list of field names joined by \"+\"";
  // Each case gives the expression, the expected (alias, field) terms, uppercased with blanks
  // dropped, and the expected problem text. An empty problem means the expression parsed.
  const std::vector<std::tuple<std::string, std::vector<KeyTerm>, std::string>> cases = {
      {"LODE+FOID", {{"", "LODE"}, {"", "FOID"}}, ""},
      {" theater + Section ", {{"", "THEATER"}, {"", "SECTION"}}, ""},
      {"FIELD->LAST", {{"FIELD", "LAST"}}, ""},
      {"people -> name+FIELD->FIRST", {{"PEOPLE", "NAME"}, {"FIELD", "FIRST"}}, ""},
      {"UPPER(NAME)", {}, "calls the function UPPER(), which this program cannot evaluate"},
      {"NAME+dtos (BORN)", {}, "calls the function DTOS(), which this program cannot evaluate"},
      {"STR(AGE,3)+NAME", {}, "calls the function STR(), which this program cannot evaluate"},
      {"", {}, notAList},
      {"LODE++FOID", {}, notAList},
      {"LODE+", {}, notAList},
      {"NAME-CITY", {}, notAList},
      {"->NAME", {}, notAList},
      {"A->B->C", {}, notAList},
      {"\"X\"+NAME", {}, notAList},
      {"1NAME", {}, notAList},
  };
  for (const auto& [expr, terms, problem] : cases) {
    const auto parsed = platform::ntx::parseKeyExpression(expr);
    EXPECT_EQ(parsed.terms, terms) << '"' << expr << '"';
    EXPECT_EQ(parsed.problem, problem) << '"' << expr << '"';
  }
}

// Numeric keys sort as the numbers do: leading zeros, negative numbers below positive ones.
TEST(NtxNumericKey, SortsAsTheNumbersDo) {
  using platform::ntx::numericKey;
  // Each case gives value, length, decimals and key. Negative values map to characters below '0',
  // so every negative key sorts under every positive one. -0.001 rounds to zero at two decimals.
  // Values too large for the width clamp, so 12345 and -12345 at width 4 give "9999" and ",###".
  const std::vector<std::tuple<double, int, int, std::string>> cases = {
      {12.5, 7, 2, "0012.50"},   {0, 7, 2, "0000.00"},     {-12.5, 7, 2, ",,+*.',"},
      {-0.01, 7, 2, ",,,,.,+"},  {-0.001, 7, 2, "0000.00"}, {1234.567, 7, 2, "1234.57"},
      {42, 4, 0, "0042"},        {-999, 4, 0, ",###"},     {12345, 4, 0, "9999"},
      {-12345, 4, 0, ",###"},
  };
  for (const auto& [value, length, decimals, key] : cases) EXPECT_EQ(numericKey(value, length, decimals), key) << value;
  // Adjacent pairs must compare strictly ascending as key strings, across the sign change and
  // across leading zeros.
  const std::vector<double> ascending = {-9999, -100, -99.99, -12.5, -1, -0.01, 0, 0.01, 1, 9.5, 10, 999.99, 9999.99};
  for (std::size_t i = 1; i < ascending.size(); ++i) {
    EXPECT_LT(numericKey(ascending[i - 1], 7, 2), numericKey(ascending[i], 7, 2)) << ascending[i - 1] << " < " << ascending[i];
  }
}

struct RoundTripCase {
  const char* name;
  uint16_t keyLen;
  std::size_t count;
  bool unique;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class NtxRoundTrip : public NtxTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(NtxRoundTrip, ReadsBackEveryKeyInOrderFromABalancedTree) {
  const RoundTripCase& c = GetParam();
  // The seed depends on keyLen, so cases with different key lengths get different data while each
  // run repeats it.
  const auto entries = randomEntries(c.count, c.keyLen, 7u + c.keyLen);
  build(path("x.ntx"), "LODE+FOID", c.keyLen, c.unique, entries);

  std::string error;
  auto reader = Reader::open(path("x.ntx").string(), &error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->keyExpr(), "LODE+FOID");
  EXPECT_EQ(reader->keyLen(), c.keyLen);
  EXPECT_EQ(reader->unique(), c.unique);
  std::vector<Entry> got;
  ASSERT_TRUE(reader->readAll(got, &error)) << error;
  EXPECT_EQ(got, expectedOrder(entries, c.unique));

  // The header as other programs read it, and a tree they can keep updating: all leaves at one
  // depth, every page but the root at least half full.
  const std::string bytes = readFile(path("x.ntx"));
  // The file is a whole number of 1024-byte pages, the first of them the header.
  ASSERT_EQ(bytes.size() % 1024, 0u);
  EXPECT_EQ(u16(bytes, 0), 6);
  // Each item takes keyLen plus 8 bytes, e.g. 52 bytes for 44-byte keys.
  EXPECT_EQ(u16(bytes, 12), c.keyLen + 8);
  EXPECT_EQ(u16(bytes, 14), c.keyLen);
  const uint16_t maxItems = u16(bytes, 18);
  // The count word, maxItems+1 slot offsets and maxItems+1 items must all fit in one 1024-byte
  // page.
  EXPECT_LE(2 + 2 * (maxItems + 1) + (maxItems + 1) * (c.keyLen + 8), 1024);
  // Byte 20 holds half the item limit, the fill every non-root page must reach.
  EXPECT_EQ(u16(bytes, 20), maxItems / 2);
  // The key expression is stored as a zero-terminated string from byte 22.
  EXPECT_EQ(std::string(bytes.data() + 22), "LODE+FOID");
  EXPECT_EQ(bytes[278], c.unique ? 1 : 0);

  const Shape shape = shapeOf(bytes);
  EXPECT_EQ(shape.leafDepths.size(), 1u);
  EXPECT_EQ(shape.missingChildren, 0);
  // The page count excludes the header, so every page after the header must be reachable from the
  // root.
  EXPECT_EQ(static_cast<std::size_t>(shape.pages), bytes.size() / 1024 - 1) << "no unused pages";
  if (shape.pages > 1) {
    EXPECT_GE(shape.smallestNonRootPage, maxItems / 2u);
  }
  if (c.count >= 5000) {
    EXPECT_GE(*shape.leafDepths.begin(), 2) << "several levels expected";
  }
}

// OneFullLeaf and JustOverOneLeaf sit on either side of the point where a single page stops being
// enough for 44-byte keys. Empty checks a file with no entries at all.
INSTANTIATE_TEST_SUITE_P(
    Sizes, NtxRoundTrip,
    ::testing::Values(RoundTripCase{"Key44Many", 44, 5000, false}, RoundTripCase{"Key50Many", 50, 5000, false},
                      RoundTripCase{"Key50ManyUnique", 50, 5000, true}, RoundTripCase{"Empty", 25, 0, false},
                      RoundTripCase{"OneKey", 25, 1, true}, RoundTripCase{"OneFullLeaf", 44, 16, false},
                      RoundTripCase{"JustOverOneLeaf", 44, 17, false}, RoundTripCase{"LongKey", 250, 900, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NtxTest, UniqueKeepsTheLowestRecordNumberOfEachKey) {
  // A and B each appear with several record numbers, given out of order.
  const std::vector<Entry> entries = {{"B", 7}, {"A", 5}, {"B", 3}, {"C", 1}, {"A", 2}, {"B", 9}};
  const std::vector<Entry> unique = {{pad("A", 4), 2}, {pad("B", 4), 3}, {pad("C", 4), 1}};
  const std::vector<Entry> all = {{pad("A", 4), 2}, {pad("A", 4), 5}, {pad("B", 4), 3},
                                  {pad("B", 4), 7}, {pad("B", 4), 9}, {pad("C", 4), 1}};
  build(path("u.ntx"), "FOID", 4, true, entries);
  build(path("n.ntx"), "FOID", 4, false, entries);
  EXPECT_EQ(readBack(path("u.ntx")), unique);
  EXPECT_EQ(readBack(path("n.ntx")), all);
}

// Expected order is records 7 ("Ma"), 6 and 2 ("Main" B and Z), 1 ("Main H"), 5 ("Zoo"), 3
// ("main"), then 4 ("\xC9tage").
TEST_F(NtxTest, OrdersByStoredBytesWithBlankPaddedFields) {
  // THEATER+SECTION, each field 6 wide: "Main" sorts before "Main H" because its padding blank
  // is below 'H', whatever the section; lower case and Windows-1252 letters sort above 'Z'.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"Main H", "A"}, {"Main", "Z"}, {"main", "A"}, {"\xC9tage", "A"}, {"Zoo", "B"}, {"Main", "B"}, {"Ma", "Z"}};
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < rows.size(); ++i)
    entries.push_back(Entry{pad(rows[i].first, 6) + pad(rows[i].second, 6), static_cast<uint32_t>(i + 1)});
  build(path("tseat.ntx"), "THEATER+SECTION", 12, false, entries);
  std::vector<uint32_t> order;
  for (const Entry& e : readBack(path("tseat.ntx"))) order.push_back(e.recno);
  EXPECT_EQ(order, (std::vector<uint32_t>{7, 6, 2, 1, 5, 3, 4}));
}

// "AB" and "AB   " become the same key and keep record order. "ABCDEFG" is cut to "ABCDE".
TEST_F(NtxTest, ShortKeysArePaddedWithBlanksAndLongOnesCut) {
  build(path("p.ntx"), "THEATER", 5, false, {{"AB", 1}, {"AB   ", 2}, {"ABCDEFG", 3}, {"A", 4}});
  const std::vector<Entry> want = {{"A    ", 4}, {"AB   ", 1}, {"AB   ", 2}, {"ABCDE", 3}};
  EXPECT_EQ(readBack(path("p.ntx")), want);
}

TEST_F(NtxTest, SeekFindsEveryKeyAndSoftSeekTheNextOne) {
  // Even numbers only, with each key twice, so that every odd number falls between two keys.
  std::vector<Entry> entries;
  uint32_t recno = 1;
  for (int i = 0; i < 6000; i += 2) {
    char key[16];
    std::snprintf(key, sizeof key, "K%05d", i);
    entries.push_back(Entry{pad(key, 20), recno + 1});
    // The higher record number is pushed first, so the index must reorder equal keys by record
    // number. Key i holds records i+1 and i+2.
    entries.push_back(Entry{pad(key, 20), recno});
    recno += 2;
  }
  build(path("s.ntx"), "LODE", 20, false, entries);
  std::string error;
  auto reader = Reader::open(path("s.ntx").string(), &error);
  ASSERT_TRUE(reader) << error;
  for (int i = 0; i < 6000; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "K%05d", i);
    // For odd i the next key is i+1, whose lowest record is i+2. E.g. i = 5 gives 6/2*2+1 = 7.
    const uint32_t lowestAtOrAfter = static_cast<uint32_t>((i + 1) / 2 * 2 + 1);
    if (i % 2 == 0) {
      EXPECT_EQ(reader->seek(key, false), std::optional<uint32_t>(i + 1)) << key;
      // A key given at its full padded length must find the same entry as its unpadded form.
      EXPECT_EQ(reader->seek(pad(key, 20), false), std::optional<uint32_t>(i + 1)) << key;
    } else {
      EXPECT_EQ(reader->seek(key, false), std::nullopt) << key;
      // K05999 lies past the last key, K05998, so it is tested separately below.
      if (i < 5999) {
        EXPECT_EQ(reader->seek(key, true), std::optional<uint32_t>(lowestAtOrAfter)) << key;
      }
    }
  }
  const std::vector<std::tuple<std::string, bool, std::optional<uint32_t>>> cases = {
      {"", false, 1},                // an empty key matches the first entry
      {"K0", false, 1},              // a prefix matches the first key that starts with it
      {"K012", false, 1201},
      {"A", false, std::nullopt},    // before the first key
      {"A", true, 1},
      {"K05999", true, std::nullopt},  // after the last key: nothing, even soft
      {"Z", true, std::nullopt},
      {pad("K00010", 20) + "tail", false, 11},  // longer than the key: cut to the key length
  };
  for (const auto& [key, soft, want] : cases) EXPECT_EQ(reader->seek(key, soft), want) << key << (soft ? " soft" : "");
}

TEST_F(NtxTest, DescendingIndexHoldsAndSeeksItsKeysInReverse) {
  std::vector<Entry> entries;
  for (int i = 0; i < 300; ++i) {   // keys K000..K598, even numbers, each twice: several levels
    char key[8];
    std::snprintf(key, sizeof key, "K%03d", 2 * i);
    // Key 2i holds records 2i+1 and 2i+2, pushed higher first.
    entries.push_back(Entry{key, static_cast<uint32_t>(2 * i + 2)});
    entries.push_back(Entry{key, static_cast<uint32_t>(2 * i + 1)});
  }
  std::string error;
  // The fifth option marks the index descending. The flag must land at byte 280.
  ASSERT_TRUE(platform::ntx::writeIndex(path("d.ntx").string(), {"NAME", 4, 0, false, true}, entries, &error)) << error;
  EXPECT_EQ(readFile(path("d.ntx"))[280], 1);
  auto reader = Reader::open(path("d.ntx").string(), &error);
  ASSERT_TRUE(reader) << error;
  EXPECT_TRUE(reader->descending());
  std::vector<Entry> got;
  ASSERT_TRUE(reader->readAll(got, &error)) << error;
  ASSERT_EQ(got.size(), 600u);
  // Keys run high to low, but equal keys still run by ascending record number.
  EXPECT_EQ(got.front(), (Entry{"K598", 599}));   // highest key first, equal keys by record
  EXPECT_EQ(got[1], (Entry{"K598", 600}));
  EXPECT_EQ(got.back(), (Entry{"K000", 2}));
  const std::vector<std::tuple<std::string, bool, std::optional<uint32_t>>> cases = {
      {"K598", false, 599}, {"K000", false, 1}, {"K3", false, 399},   // K398 comes first of the keys that begin "K3"
      {"K301", false, std::nullopt}, {"K301", true, 301},   // the next key in this order is K300
      {"Z", true, 599}, {"A", true, std::nullopt}, {"", false, 599},
  };
  for (const auto& [key, soft, want] : cases) EXPECT_EQ(reader->seek(key, soft), want) << key << (soft ? " soft" : "");
}

TEST_F(NtxTest, ReplacesAnExistingIndexAndLeavesNoScratchFile) {
  build(path("tseat.ntx"), "THEATER", 8, false, {{"OLD", 1}});
  // Writing to an existing name replaces the file's whole contents.
  build(path("tseat.ntx"), "THEATER", 8, false, {{"NEW", 4}, {"ALSO", 2}});
  EXPECT_EQ(readBack(path("tseat.ntx")), (std::vector<Entry>{{pad("ALSO", 8), 2}, {pad("NEW", 8), 4}}));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  // The folder must hold only the final index, with no temporary file left beside it.
  EXPECT_EQ(names, std::vector<std::string>{"tseat.ntx"});
}

TEST_F(NtxTest, RefusesToWriteWhatCannotBeAnIndex) {
  struct Case {
    const char* what;
    std::string file;
    std::string expr;
    uint16_t keyLen;
    std::vector<Entry> entries;
  };
  // Each case violates one limit. The last one fails on the path, since the file name is fine.
  const std::vector<Case> cases = {
      {"key length 0", "a.ntx", "FOID", 0, {}},
      {"key too long for a page", "a.ntx", "FOID", 400, {}},
      {"expression too long", "a.ntx", std::string(300, 'A'), 10, {}},
      {"record number 0", "a.ntx", "FOID", 10, {{"X", 0}}},
      {"missing folder", "no/such/folder/a.ntx", "FOID", 10, {{"X", 1}}},
  };
  // a.ntx exists first, so each refused write can be checked against its bytes.
  build(path("a.ntx"), "KEEP", 4, false, {{"KEEP", 1}});
  const std::string before = readFile(path("a.ntx"));
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(platform::ntx::writeIndex(path(c.file).string(), {c.expr, c.keyLen}, c.entries, &error)) << c.what;
    // The message names only the file, so the same text is expected for the missing-folder path.
    EXPECT_NE(error.find("The index file a.ntx cannot be written"), std::string::npos) << c.what << ": " << error;
  }
  EXPECT_EQ(readFile(path("a.ntx")), before) << "a refused write leaves the old index as it was";
}

// ---------------------------------------------------------------------------------------------
// Damaged and hostile files: each gives a message naming the file, never a crash or a hang.

struct DamageCase {
  const char* name;
  std::function<void(std::string&)> damage;
  const char* message;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class NtxDamage : public NtxTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(NtxDamage, GivesAClearErrorAndNoEntries) {
  // Three levels with 44-byte keys: root page, then its first child, then a leaf.
  build(path("tseat.ntx"), "THEATER", 44, false, randomEntries(3000, 44, 11));
  std::string bytes = readFile(path("tseat.ntx"));
  GetParam().damage(bytes);
  writeFile(path("tseat.ntx"), bytes);

  std::string error;
  auto reader = Reader::open(path("tseat.ntx").string(), &error);
  if (reader) {
    // Prefilled, so the test can check that a failed readAll clears the vector rather than leaving
    // old entries.
    std::vector<Entry> got = {{"stale", 1}};
    EXPECT_FALSE(reader->readAll(got, &error));
    EXPECT_TRUE(got.empty());
    (void)reader->seek("ABC", true);   // must come back, whatever it finds
    (void)reader->seek("", false);
  }
  // The message must begin with the file name and then state the damage-specific reason.
  EXPECT_NE(error.find(std::string("The index file tseat.ntx is damaged: ") + GetParam().message), std::string::npos)
      << error;
}

uint32_t root(const std::string& b) { return u32(b, 4); }
// Offset of the item in slot i of the page at `page`.
std::size_t slotAt(const std::string& b, uint32_t page, std::size_t i) { return page + u16(b, page + 2 + 2 * i); }
// The first four bytes of an item are its child page offset.
uint32_t child(const std::string& b, uint32_t page, std::size_t i) { return u32(b, slotAt(b, page, i)); }

// Each case damages one thing in the fresh file and names the message it must produce.
INSTANTIATE_TEST_SUITE_P(
    Files, NtxDamage,
    ::testing::Values(
        DamageCase{"Empty", [](std::string& b) { b.clear(); }, "its header is incomplete."},
        DamageCase{"TruncatedHeader", [](std::string& b) { b.resize(600); }, "its header is incomplete."},
        DamageCase{"NotAnIndex", [](std::string& b) { set16(b, 0, 0x4B50); }, "it does not begin with an index header."},
        DamageCase{"KeySizeZero", [](std::string& b) { set16(b, 14, 0); set16(b, 12, 8); }, "its key size does not fit"},
        DamageCase{"KeySizeBeyondPage", [](std::string& b) { set16(b, 14, 1100); set16(b, 12, 1108); }, "its key size does not fit"},
        DamageCase{"ItemSizeDisagrees", [](std::string& b) { set16(b, 12, 99); }, "its key size does not fit"},
        DamageCase{"MaxItemsBeyondPage", [](std::string& b) { set16(b, 18, 600); }, "its key size does not fit"},
        DamageCase{"RootPastEnd", [](std::string& b) { set32(b, 4, 0x7FFFFC00); }, "a page points past the end of the file."},
        DamageCase{"RootIsHeader", [](std::string& b) { set32(b, 4, 0); }, "a page points at the file header."},
        DamageCase{"RootMisaligned", [](std::string& b) { set32(b, 4, root(b) + 10); }, "a page points into the middle"},
        DamageCase{"ChildPastEnd", [](std::string& b) { set32(b, slotAt(b, root(b), 1), 0xFFFFFC00); },
                   "a page points past the end of the file."},
        DamageCase{"LastPageCut", [](std::string& b) { b.resize(b.size() - 1024 + 100); },
                   "a page points past the end of the file."},
        DamageCase{"ChildIsItsParent", [](std::string& b) { set32(b, slotAt(b, root(b), 0), root(b)); },
                   "a page is referred to more than once."},
        DamageCase{"GrandchildIsTheRoot",
                   [](std::string& b) { const uint32_t c = child(b, root(b), 0); set32(b, slotAt(b, c, 1), root(b)); },
                   "a page is referred to more than once."},
        DamageCase{"TwoParentsShareAChild",
                   [](std::string& b) { set32(b, slotAt(b, root(b), 1), child(b, root(b), 0)); },
                   "a page is referred to more than once."},
        DamageCase{"CountBeyondPage", [](std::string& b) { set16(b, root(b), 0xFFFF); }, "a page holds more keys"},
        DamageCase{"LeafCountBeyondPage",
                   [](std::string& b) { const uint32_t c = child(b, child(b, root(b), 0), 0); set16(b, c, 17); },
                   "a page holds more keys"},
        DamageCase{"ItemOffsetOutsidePage", [](std::string& b) { set16(b, root(b) + 2, 1000); }, "a key lies outside its page."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NtxTest, MissingFileCannotBeOpened) {
  std::string error;
  EXPECT_FALSE(Reader::open(path("uplace.ntx").string(), &error));
  EXPECT_NE(error.find("The index file uplace.ntx cannot be opened"), std::string::npos) << error;
}

// ---------------------------------------------------------------------------------------------
// An independent reader, Perl's XBase::Index, walks our files in the same key order.

std::string hex(const std::string& s) {
  // Lower-case hex, two digits per byte, the same as Perl's unpack('H*').
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The Perl script prints one line per index entry, the record number and then the key in hex, in
// the order XBase::Index walks the tree.
TEST_F(NtxTest, PerlXBaseIndexReadsOurIndexInKeyOrder) {
  const fs::path script = path("walk.pl");
  writeFile(script,
            "use strict; use XBase::Index;\n"
            "my $idx = XBase::Index->new($ARGV[0], type => 'C')\n"
            "  or die 'open: ' . XBase::Index->errstr;\n"
            "$idx->prepare_select;\n"
            "while (my ($key, $val) = $idx->fetch) { print $val, ' ', unpack('H*', $key), \"\\n\"; }\n");
  struct Case {
    const char* name;
    uint16_t keyLen;
    std::size_t count;
    bool unique;
  };
  // The cases cover two key lengths over several levels, a unique index, a single key and an empty
  // index.
  for (const Case& c : {Case{"k44.ntx", 44, 5000, false}, Case{"k50.ntx", 50, 5000, true}, Case{"one.ntx", 10, 1, false},
                        Case{"empty.ntx", 10, 0, false}}) {
    const auto entries = randomEntries(c.count, c.keyLen, 23u + c.keyLen);
    build(path(c.name), "THEATER+SECTION", c.keyLen, c.unique, entries);
    std::string want;
    // The expected listing is built in the same line format as the Perl script's output.
    for (const Entry& e : expectedOrder(entries, c.unique)) want += std::to_string(e.recno) + " " + hex(e.key) + "\n";

    const fs::path out = path(std::string(c.name) + ".out");
    // stderr goes to the same file, so a Perl failure shows in the assertion message.
    const std::string cmd = "/usr/bin/perl '" + script.string() + "' '" + path(c.name).string() + "' > '" + out.string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << c.name << ":\n" << readFile(out).substr(0, 2000);
    const std::string got = readFile(out);
    EXPECT_EQ(got.size(), want.size()) << c.name;
    // Compared with == rather than EXPECT_EQ so that a mismatch prints only the first 400 bytes.
    EXPECT_TRUE(got == want) << c.name << ": Perl's order differs, first bytes:\n" << got.substr(0, 400);
  }
}

}  // namespace
