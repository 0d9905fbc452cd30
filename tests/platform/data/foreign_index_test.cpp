// NTX indexes as Clipper-compatible programs write and read them: numeric keys, descending
// and conditional indexes, key expressions with aliases. Perl's XBase::Index is the
// independent reader; index files of other programs are written out byte by byte here.

#include <gtest/gtest.h>

#include "data_test_util.h"
#include "platform/data/dbserver.h"
#include "platform/data/ntx.h"
#include "platform/data/workarea.h"
#include "platform/runtime/strings.h"

using namespace platform;
using testutil::ErrorCapture;
using testutil::putLe;
using testutil::readBytes;
using testutil::runPerl;
using testutil::runPython;
using testutil::writeBytes;

namespace {

struct NtxItem {
    unsigned child;  // page number of the page left of the key, 0 for none
    unsigned recno;
    std::string key;
};
struct NtxPage {
    std::vector<NtxItem> items;
    unsigned lastChild = 0;  // the page right of the last key
};
struct NtxFile {
    unsigned signature = 6;  // 7: with a FOR condition; 0x0E: made over part of the records
    std::string expression;
    unsigned keyLength = 0, keyDecimals = 0;
    bool descending = false;
    std::string forCondition;
    unsigned maxItems = 2;       // keys a page holds
    std::vector<NtxPage> pages;  // page 1 first: the root
};

// An NTX file byte by byte:
//   the header page (1024 bytes): 0 signature, 2 version, 4 file offset of the root page,
//   8 first free page, 12 item size (key + 8), 14 key size, 16 key decimals, 18 keys per page,
//   20 half of them, 22 key expression, 278 unique flag, 280 descending flag, 282 FOR condition;
//   B-tree pages of 1024 bytes, page n at offset n * 1024: 0 count of keys, 2 the offsets of
//   the keys-per-page + 1 item slots, then the items: 4 bytes file offset of the child page,
//   4 bytes record number, the key. The last slot holds only the child right of the last key.
std::string ntxBytes(const NtxFile& f)
{
    std::string out(1024 * (f.pages.size() + 1), '\0');
    putLe(out, 0, f.signature, 2);
    putLe(out, 2, 1, 2);
    putLe(out, 4, 1024, 4);
    putLe(out, 12, f.keyLength + 8, 2);
    putLe(out, 14, f.keyLength, 2);
    putLe(out, 16, f.keyDecimals, 2);
    putLe(out, 18, f.maxItems, 2);
    putLe(out, 20, f.maxItems / 2, 2);
    out.replace(22, f.expression.size(), f.expression);
    out[280] = f.descending ? 1 : 0;
    out.replace(282, f.forCondition.size(), f.forCondition);
    for (size_t p = 0; p < f.pages.size(); ++p) {
        const size_t page = 1024 * (p + 1);
        const NtxPage& content = f.pages[p];
        putLe(out, page, static_cast<unsigned>(content.items.size()), 2);
        for (unsigned slot = 0; slot <= f.maxItems; ++slot) {
            const size_t at = 2 + 2 * (f.maxItems + 1) + slot * (f.keyLength + 8);
            putLe(out, page + 2 + 2 * slot, static_cast<unsigned>(at), 2);
            if (slot < content.items.size()) {
                const NtxItem& item = content.items[slot];
                putLe(out, page + at, item.child * 1024, 4);
                putLe(out, page + at + 4, item.recno, 4);
                out.replace(page + at + 8, f.keyLength, item.key);
            } else if (slot == content.items.size()) {
                putLe(out, page + at, content.lastChild * 1024, 4);
            }
        }
    }
    return out;
}

// Walks an index in file order and prints "key:record ..."; then, for each value after the
// file and the key type, what a seek for it finds first ("value=key:record" or "value=none").
const char* kPerlWalkAndSeek = R"PL(
use strict; use XBase::Index;
my ($file, $type, @seek) = @ARGV;
my $idx = XBase::Index->new($file, type => $type) or die XBase::Index->errstr;
$idx->prepare_select;
my @all;
while (my ($k, $r) = $idx->fetch) { $k =~ s/\s+$//; push @all, "$k:$r"; }
print join(' ', @all), "\n";
for my $v (@seek) {
    $idx->prepare_select_eq($v);
    my ($k, $r) = $idx->fetch;
    print "$v=", (defined $r ? "$k:$r" : 'none'), "\n";
}
)PL";

// SCORES: NAME C6, QTY N(5,1), five records.
const DbStruct kScores = {{"NAME", 'C', 6, 0}, {"QTY", 'N', 5, 1}};
const std::vector<std::pair<std::string, double>> kScoreRows = {
    {"Ann", 12.5}, {"Bob", -3}, {"Cid", 0}, {"Dee", 100}, {"Eve", -0.5}};

class ForeignIndex : public ::testing::Test {
protected:
    testutil::ScratchFolder folder;
    ErrorCapture errors;

    void makeScores()
    {
        ASSERT_TRUE(DBCREATE("scores.dbf", kScores));
        DBSERVER db("scores.dbf", false, false);
        for (const auto& [name, qty] : kScoreRows) {
            db.APPEND();
            db.FIELDPUT("NAME", name);
            db.FIELDPUT("QTY", qty);
        }
    }
    std::vector<std::string> names(DBSERVER& db)
    {
        std::vector<std::string> out;
        for (db.GOTOP(); !db.Eof(); db.SKIP()) out.push_back(Trim(asString(db.FIELDGET("NAME"))));
        return out;
    }
    std::string current(DBSERVER& db) { return db.Eof() ? "<eof>" : Trim(asString(db.FIELDGET("NAME"))); }
};

// The numeric index on QTY of SCORES, as a Clipper-compatible program writes it: two levels.
NtxFile scoresByQty()
{
    NtxFile f;
    f.expression = "QTY";
    f.keyLength = 5;
    f.keyDecimals = 1;
    f.pages = {
        // 1, the root: 0.0 (Cid) between the pages of smaller and greater keys.
        {{{2, 3, "000.0"}}, 3},
        // 2: -3.0 (Bob) and -0.5 (Eve): in a negative number every digit d is written ',' - d.
        {{{0, 2, ",,).,"}, {0, 5, ",,,.'"}}},
        // 3: 12.5 (Ann) and 100.0 (Dee): digits with leading zeros.
        {{{0, 1, "012.5"}, {0, 4, "100.0"}}},
    };
    return f;
}

// A descending index on NAME of SCORES: the same keys in the opposite order.
NtxFile scoresByNameDescending()
{
    NtxFile f;
    f.expression = "NAME";
    f.keyLength = 6;
    f.descending = true;
    f.pages = {
        {{{2, 3, "Cid   "}}, 3},
        {{{0, 5, "Eve   "}, {0, 4, "Dee   "}}},
        {{{0, 2, "Bob   "}, {0, 1, "Ann   "}}},
    };
    return f;
}

// ------------------------------------------------------------------ numeric keys

TEST_F(ForeignIndex, NumericIndexWeWriteIsFoundByPerlAfterEveryKindOfChange)
{
    ASSERT_TRUE(DBCREATE("stock.dbf", {{"NAME", 'C', 6, 0}, {"QTY", 'N', 7, 2}}));
    {
        DBSERVER db("stock.dbf", false, false);
        const std::vector<std::pair<std::string, Value>> rows = {
            {"Ann", 12.5}, {"Bob", -12.5}, {"Cid", Value{}}, {"Dee", 1000.0}, {"Eve", -0.01}, {"Fay", 3.0}, {"Gus", -100.0}};
        for (const auto& [name, qty] : rows) {
            db.APPEND();
            db.FIELDPUT("NAME", name);
            db.FIELDPUT("QTY", qty);
        }
        ASSERT_TRUE(db.CREATEINDEX("qty", "QTY"));
        // Blank reads as 0, negative numbers below positive ones and in their order.
        EXPECT_EQ(names(db), (std::vector<std::string>{"Gus", "Bob", "Eve", "Cid", "Fay", "Ann", "Dee"}));
        EXPECT_TRUE(db.SEEK(-12.5));
        EXPECT_EQ(current(db), "Bob");
        EXPECT_TRUE(db.SEEK(0.0));
        EXPECT_EQ(current(db), "Cid");
        EXPECT_FALSE(db.SEEK(4.0));
        EXPECT_TRUE(db.Eof());
        EXPECT_FALSE(db.SEEK(4.0, true));
        EXPECT_EQ(current(db), "Ann");
        EXPECT_TRUE(errors.errors.empty()) << errors.texts();
        EXPECT_FALSE(db.SEEK("12"));
        ASSERT_EQ(errors.errors.size(), 1u);
        EXPECT_EQ(errors.errors[0].text, "The order of stock.dbf is keyed on numbers; it cannot be searched for text.");
        errors.errors.clear();

        db.GOTO(1);
        db.FIELDPUT("QTY", -50.0);  // replace
        db.GOTO(4);
        db.DELETE();
        ASSERT_TRUE(db.PACK());
        db.APPEND();
        db.FIELDPUT("NAME", std::string("Hal"));
        db.FIELDPUT("QTY", 7.25);
    }
    EXPECT_TRUE(errors.errors.empty()) << errors.texts();
    EXPECT_EQ(runPython("import dbfread\nprint([(r['NAME'], r['QTY']) for r in dbfread.DBF('stock.dbf')])\n"),
              "[('Ann', -50.0), ('Bob', -12.5), ('Cid', None), ('Eve', -0.01), ('Fay', 3.0), ('Gus', -100.0), "
              "('Hal', 7.25)]\n");
    EXPECT_EQ(runPerl(kPerlWalkAndSeek, "qty.ntx N -100 -50 -12.5 -0.01 0 3 7.25 5"),
              "-100:6 -50:1 -12.5:2 -0.01:4 0:3 3:5 7.25:7\n"
              "-100=-100:6\n-50=-50:1\n-12.5=-12.5:2\n-0.01=-0.01:4\n0=0:3\n3=3:5\n7.25=7.25:7\n5=7.25:7\n");
}

// Date and logical keys are what the fields read as: an empty date (blank, zeros or NUL
// bytes) keys as blanks, a blank logical as "F".
TEST_F(ForeignIndex, DateAndLogicalKeysAreWhatTheFieldsReadAs)
{
    ASSERT_TRUE(DBCREATE("days.dbf", {{"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0}}));
    {
        DBSERVER db("days.dbf", false, false);
        for (int i = 0; i < 4; ++i) db.APPEND();
    }
    // Records of 10 bytes after a header of 32 + 2 * 32 + 1: flag, DAY, OK.
    std::string bytes = readBytes("days.dbf");
    const std::vector<std::string> records = {" 20240301T", " 00000000 ", std::string(" ") + std::string(9, '\0'), "         F"};
    for (size_t r = 0; r < records.size(); ++r) bytes.replace(97 + 10 * r, 10, records[r]);
    writeBytes("days.dbf", bytes);
    {
        DBSERVER db("days.dbf", false, false);
        ASSERT_TRUE(db.CREATEINDEX("day", "DAY"));
        ASSERT_TRUE(db.CREATEINDEX("ok", "OK"));
    }
    auto keys = [](const char* file) {
        std::string why, out;
        auto reader = ntx::Reader::open(file, &why);
        std::vector<ntx::Entry> entries;
        if (!reader || !reader->readAll(entries, &why)) return why;
        for (const auto& e : entries) out += "[" + e.key + "]" + std::to_string(e.recno) + " ";
        return out;
    };
    EXPECT_EQ(keys("day.ntx"), "[        ]2 [        ]3 [        ]4 [20240301]1 ");
    EXPECT_EQ(keys("ok.ntx"), "[F]2 [F]3 [F]4 [T]1 ");
    EXPECT_TRUE(errors.errors.empty()) << errors.texts();
}

// ------------------------------------------------------------------ other programs' indexes

TEST_F(ForeignIndex, NumericAndDescendingIndexesOfAnotherProgramAreUsedAndKept)
{
    makeScores();
    writeBytes("qty.ntx", ntxBytes(scoresByQty()));
    writeBytes("names.ntx", ntxBytes(scoresByNameDescending()));
    // The fixtures as Perl reads them.
    EXPECT_EQ(runPerl(kPerlWalkAndSeek, "qty.ntx N 12.5"), "-3:2 -0.5:5 0:3 12.5:1 100:4\n12.5=12.5:1\n");
    EXPECT_EQ(runPerl(kPerlWalkAndSeek, "names.ntx C"), "Eve:5 Dee:4 Cid:3 Bob:2 Ann:1\n");
    {
        DBSERVER db("scores.dbf", false, false);
        ASSERT_TRUE(db.SETINDEX("qty"));
        ASSERT_TRUE(db.SETINDEX("names"));
        EXPECT_EQ(names(db), (std::vector<std::string>{"Bob", "Eve", "Cid", "Ann", "Dee"}));
        EXPECT_TRUE(db.SEEK(-0.5));
        EXPECT_EQ(current(db), "Eve");

        ASSERT_TRUE(db.SETORDER(2));
        EXPECT_EQ(names(db), (std::vector<std::string>{"Eve", "Dee", "Cid", "Bob", "Ann"}));
        std::vector<std::string> backwards;
        for (db.GOBOTTOM(); !db.BOF(); db.SKIP(-1)) backwards.push_back(current(db));
        EXPECT_EQ(backwards, (std::vector<std::string>{"Ann", "Bob", "Cid", "Dee", "Eve"}));
        // Seeks in index order: a soft seek stops on the next key of the descending order.
        const std::vector<std::tuple<std::string, bool, bool, std::string>> seeks = {
            {"Bo", false, true, "Bob"}, {"Ann", false, true, "Ann"},   {"Bz", false, false, "<eof>"},
            {"Bz", true, false, "Bob"}, {"Zz", true, false, "Eve"},    {"0", true, false, "<eof>"},
        };
        for (const auto& [key, soft, found, at] : seeks) {
            EXPECT_EQ(db.SEEK(key, soft), found) << key;
            EXPECT_EQ(current(db), at) << key << (soft ? " soft" : "");
        }
        db.APPEND();
        db.FIELDPUT("NAME", std::string("Fay"));
        db.FIELDPUT("QTY", 50.0);
    }
    EXPECT_TRUE(errors.errors.empty()) << errors.texts();
    // Both files rewritten as what they were: numeric with its decimals, descending.
    std::string why;
    auto byName = ntx::Reader::open("names.ntx", &why);
    ASSERT_TRUE(byName) << why;
    EXPECT_TRUE(byName->descending());
    std::vector<ntx::Entry> entries;
    ASSERT_TRUE(byName->readAll(entries, &why)) << why;
    std::vector<unsigned> recnos;
    for (const auto& e : entries) recnos.push_back(e.recno);
    EXPECT_EQ(recnos, (std::vector<unsigned>{6, 5, 4, 3, 2, 1}));
    auto byQty = ntx::Reader::open("qty.ntx", &why);
    ASSERT_TRUE(byQty) << why;
    EXPECT_EQ(byQty->keyDecimals(), 1);
    EXPECT_EQ(runPerl(kPerlWalkAndSeek, "qty.ntx N 50 20"), "-3:2 -0.5:5 0:3 12.5:1 50:6 100:4\n50=50:6\n20=50:6\n");
}

// An index over some of the records cannot be kept up to date without its condition, and
// would hide the other records: it is refused, and left as it is.
TEST_F(ForeignIndex, ConditionalAndPartialIndexesAreRefused)
{
    makeScores();
    NtxFile conditional = scoresByQty();
    conditional.signature = 7;
    conditional.forCondition = "QTY > 0";
    NtxFile partial = scoresByQty();
    partial.signature = 0x0E;
    const std::vector<std::pair<NtxFile, std::string>> cases = {
        {conditional, "it holds only the records for which \"QTY > 0\" holds, a condition this program cannot evaluate."},
        {partial, "it was made over part of the records only."},
    };
    for (const auto& [file, why] : cases) {
        writeBytes("part.ntx", ntxBytes(file));
        const std::string before = readBytes("part.ntx");
        errors.errors.clear();
        {
            DBSERVER db("scores.dbf", false, false);
            EXPECT_FALSE(db.SETINDEX("part"));
            EXPECT_EQ(db.ORDER(), 0);
            EXPECT_EQ(names(db), (std::vector<std::string>{"Ann", "Bob", "Cid", "Dee", "Eve"}));
            db.GOTO(2);
            db.FIELDPUT("QTY", 1.0);
        }
        ASSERT_EQ(errors.errors.size(), 1u) << errors.texts();
        EXPECT_EQ(errors.errors[0].text, "The index part.ntx cannot be used with scores.dbf: " + why);
        EXPECT_EQ(readBytes("part.ntx"), before);
    }
}

// ------------------------------------------------------------------ key expressions

TEST_F(ForeignIndex, KeyExpressionsNameFieldsOrSayWhatTheyAre)
{
    makeScores();
    struct Case {
        std::string key;
        std::string problem;  // "" when the key is usable
        uint16_t length = 6;  // of the keys in the index file
    };
    const std::vector<Case> cases = {
        {"FIELD->NAME", ""},
        {"_FIELD->NAME", ""},
        {"scores->NAME", ""},
        {"NAME + FIELD->NAME", "", 12},
        {"OTHER->NAME", "names OTHER->NAME, which is not a field of scores.dbf"},
        {"UPPER(NAME)", "calls the function UPPER(), which this program cannot evaluate"},
        {"DTOS(DAY)+NAME", "calls the function DTOS(), which this program cannot evaluate"},
        {"NAME-QTY", "is not a list of field names joined by \"+\""},
        {"NOPE", "names the field NOPE, which scores.dbf does not have"},
        {"NAME+QTY", "joins the field QTY, which does not hold characters, to other fields; only character fields can be joined"},
    };
    for (const Case& c : cases) {
        // Made here, and written by another program and set as an index.
        errors.errors.clear();
        {
            DBSERVER db("scores.dbf", false, false);
            EXPECT_EQ(db.CREATEINDEX("made", c.key), c.problem.empty()) << c.key;
            if (c.problem.empty()) {
                EXPECT_EQ(names(db), (std::vector<std::string>{"Ann", "Bob", "Cid", "Dee", "Eve"}));
            }
        }
        if (c.problem.empty()) {
            EXPECT_TRUE(errors.errors.empty()) << c.key << ": " << errors.texts();
        } else {
            ASSERT_EQ(errors.errors.size(), 1u) << c.key;
            EXPECT_EQ(errors.errors[0].text, "The key \"" + c.key + "\" " + c.problem + ".");
        }

        std::string why;
        ASSERT_TRUE(ntx::writeIndex("theirs.ntx", {c.key, c.length}, {}, &why)) << why;
        errors.errors.clear();
        {
            DBSERVER db("scores.dbf", false, false);
            EXPECT_EQ(db.SETINDEX("theirs"), c.problem.empty()) << c.key;
            if (c.problem.empty()) {
                EXPECT_EQ(names(db), (std::vector<std::string>{"Ann", "Bob", "Cid", "Dee", "Eve"}));
            }
        }
        if (c.problem.empty()) {
            EXPECT_TRUE(errors.errors.empty()) << c.key << ": " << errors.texts();
        } else {
            ASSERT_EQ(errors.errors.size(), 1u) << c.key;
            EXPECT_EQ(errors.errors[0].text,
                      "The index theirs.ntx cannot be used with scores.dbf: its key \"" + c.key + "\" " + c.problem + ".");
        }
    }
}

}  // namespace
