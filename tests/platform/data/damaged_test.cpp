// Damaged tables: each gives a clear error through the error handler, no crash,
// and leaves the files as they were.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "data_test_util.h"
#include "platform/data/dbserver.h"
#include "platform/data/workarea.h"
#include "platform/runtime/strings.h"

using namespace platform;
using testutil::ErrorCapture;
using testutil::readBytes;
using testutil::writeBytes;

namespace {

// NAME C8, QTY N4, OK L1, DAY D8, TXT M10: header 32 + 5*32 + 1 = 193, record 32.
constexpr size_t kHeader = 193, kRecord = 32;

struct Case {
    const char* what;
    std::function<void(std::string& dbf, std::string& dbt)> damage;
    bool opens;              // the open succeeds and reading reports the damage
    const char* inMessage;   // a word the message must hold
};

void setLe16(std::string& s, size_t at, unsigned v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

void setLe32(std::string& s, size_t at, unsigned v)
{
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void patchField(std::string& dbf, int record, size_t offset, const std::string& text)
{
    dbf.replace(kHeader + (record - 1) * kRecord + offset, text.size(), text);
}

const Case kCases[] = {
    {"truncated header", [](std::string& f, std::string&) { f.resize(20); }, false, "shorter"},
    {"header longer than file", [](std::string& f, std::string&) { setLe16(f, 8, 60000); }, false, "header"},
    {"record count past the end", [](std::string& f, std::string&) { setLe32(f, 4, 3); }, false, "counts 3 records"},
    {"huge record count", [](std::string& f, std::string&) { setLe32(f, 4, 0xFFFFFFFF); }, false, "records"},
    {"descriptors past the header", [](std::string& f, std::string&) { setLe16(f, 8, 120); }, false, "descriptors"},
    {"no descriptor terminator", [](std::string& f, std::string&) { f[kHeader - 1] = 'X'; }, false, "descriptors"},
    {"record length disagrees", [](std::string& f, std::string&) { setLe16(f, 10, 40); }, false, "record length"},
    {"zero record length", [](std::string& f, std::string&) { setLe16(f, 10, 0); }, false, "record length"},
    {"not a dBASE III table", [](std::string& f, std::string&) { f[0] = 0x45; }, false, "damaged"},
    {"field of width 0", [](std::string& f, std::string&) { f[32 + 16] = 0; }, false, "descriptor"},
    // Widths moved between fields keep the record length: a date written whole into 3 bytes
    // would run into the next field.
    {"date field of width 3", [](std::string& f, std::string&) { f[32 + 16] = 13, f[128 + 16] = 3; }, false,
     "descriptor"},
    {"logical field of width 2", [](std::string& f, std::string&) { f[32 + 16] = 7, f[96 + 16] = 2; }, false,
     "descriptor"},
    {"memo file too short", [](std::string&, std::string& t) { t.resize(2); }, false, "memo"},
    {"memo block past the memo file", [](std::string& f, std::string&) { patchField(f, 1, 22, "       999"); }, true,
     "past the end"},
    // The memo's end marker (at 512 + 6) is cut off: its text runs into the end of the file.
    {"memo without its end marker", [](std::string&, std::string& t) { t.resize(512 + 6); }, true,
     "no end marker before the end of the memo file; the memo is read up to the end of the file."},
    {"memo reference not a number", [](std::string& f, std::string&) { patchField(f, 1, 22, "     12ab "); }, true,
     "block number"},
    {"garbage in a numeric field", [](std::string& f, std::string&) { patchField(f, 1, 9, "1x2 "); }, true, "QTY"},
    {"garbage in a logical field", [](std::string& f, std::string&) { patchField(f, 1, 13, "%"); }, true, "OK"},
    {"garbage in a date field", [](std::string& f, std::string&) { patchField(f, 1, 14, "2024x301"); }, true, "DAY"},
};

class Damaged : public ::testing::TestWithParam<Case> {
protected:
    testutil::ScratchFolder folder;
};

TEST_P(Damaged, ReportsClearlyAndChangesNothing)
{
    const Case& c = GetParam();
    ASSERT_TRUE(DBCREATE("stock.dbf", {{"NAME", 'C', 8, 0}, {"QTY", 'N', 4, 0}, {"OK", 'L', 1, 0}, {"DAY", 'D', 8, 0},
                                       {"TXT", 'M', 10, 0}}));
    {
        DBSERVER db("stock.dbf", false, false);
        db.APPEND();
        db.FIELDPUT("NAME", std::string("bolts"));
        db.FIELDPUT("QTY", 12.0);
        db.FIELDPUT("OK", true);
        db.FIELDPUT("DAY", Date{2024, 3, 1});
        db.FIELDPUT("TXT", std::string("a memo"));
    }
    std::string dbf = readBytes("stock.dbf"), dbt = readBytes("stock.dbt");
    ASSERT_EQ(dbf.size(), kHeader + kRecord + 1);
    c.damage(dbf, dbt);
    writeBytes("stock.dbf", dbf);
    writeBytes("stock.dbt", dbt);

    ErrorCapture errors;
    {
        DBSERVER db("stock.dbf", false, false);
        EXPECT_EQ(db.isOpen(), c.opens);
        EXPECT_EQ(db.hasError(), !c.opens);
        for (db.GOTOP(); !db.Eof(); db.SKIP()) {
            for (int i = 1; i <= db.FCOUNT(); ++i) db.FIELDGET(i);
        }
        // Operations on a table that did not open do nothing more.
        db.APPEND();
        db.FIELDPUT("NAME", std::string("x"));
        if (c.opens) db.GOTOP(), db.FIELDGET("TXT"), db.FIELDGET("QTY");  // reported once, not per read
    }
    ASSERT_EQ(errors.errors.size(), 1u) << errors.texts();
    EXPECT_NE(errors.errors[0].text.find(c.inMessage), std::string::npos) << errors.errors[0].text;
    EXPECT_NE(errors.errors[0].text.find("stock"), std::string::npos) << errors.errors[0].text;
    if (c.opens) {
        // What was appended is the only change; the damaged record is as it was.
        std::string now = readBytes("stock.dbf");
        EXPECT_EQ(now.substr(kHeader, kRecord), dbf.substr(kHeader, kRecord));
    } else {
        EXPECT_EQ(readBytes("stock.dbf"), dbf);
    }
    EXPECT_EQ(readBytes("stock.dbt").substr(0, dbt.size()), dbt);
}

INSTANTIATE_TEST_SUITE_P(Files, Damaged, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

// A memo whose end was cut off keeps the text the file still holds: it is read up to the end of
// the file (the damage reported once), and saving the record again writes that text back whole,
// with its end marker. A reference past the end of the file still reads as empty.
TEST(DamagedMemo, AMemoCutShortKeepsTheTextThatIsThere)
{
    testutil::ScratchFolder folder;
    const std::string text = "Gala dinner\r\nsecond line " + std::string(900, 'w');
    ASSERT_TRUE(DBCREATE("notes.dbf", {{"NAME", 'C', 8, 0}, {"TXT", 'M', 10, 0}}));
    {
        DBSERVER db("notes.dbf", false, false);
        db.APPEND();
        db.FIELDPUT("NAME", std::string("cut"));
        db.FIELDPUT("TXT", text);
        db.APPEND();
        db.FIELDPUT("NAME", std::string("beyond"));
        db.FIELDPUT("TXT", std::string("lost"));
    }
    // The second memo starts at block 3; cutting the file inside block 2 leaves the first memo
    // without its last 100 characters and its end marker, and the second past the end.
    std::string dbt = readBytes("notes.dbt");
    dbt.resize(512 + text.size() - 100);
    writeBytes("notes.dbt", dbt);
    const std::string left = text.substr(0, text.size() - 100);

    ErrorCapture errors;
    {
        DBSERVER db("notes.dbf", false, false);
        ASSERT_TRUE(db.isOpen());
        db.GOTOP();
        const std::string read = asString(db.FIELDGET("TXT"));
        EXPECT_EQ(read, left);
        db.SKIP();
        EXPECT_EQ(asString(db.FIELDGET("TXT")), "");
        db.GOTOP();
        db.FIELDPUT("TXT", read);  // what a save of the record writes
    }
    ASSERT_EQ(errors.errors.size(), 1u) << errors.texts();
    EXPECT_EQ(errors.errors[0].text, "notes.dbf, record 1: memo block 1 has no end marker before the end of the memo "
                                     "file; the memo is read up to the end of the file.");
    errors.errors.clear();
    {
        DBSERVER db("notes.dbf", true, true);
        db.GOTOP();
        EXPECT_EQ(asString(db.FIELDGET("TXT")), left);
    }
    EXPECT_TRUE(errors.errors.empty()) << errors.texts();
}

// A memo cut short of its end, the last in its file, reads the same after memos are appended
// behind it (as a "save as" does), in this engine, in dbfread (which ends a memo at 0x1A) and in
// python-dbf (which ends one at 0x1A 0x1A, else at the end of the file). The file may end right
// after the text, anywhere in a block or at its end, or after a single 0x1A, as a write cut off
// one byte into its end marker leaves it: the append ends the memo with the whole marker first.
TEST(DamagedMemo, MemosAppendedAfterAMemoCutShortOfItsEndLeaveEveryTextAsItWas)
{
    const struct {
        size_t length;
        const char* ending;  // what is left of the end marker
    } cases[] = {{28, ""}, {1024, ""}, {28, "\x1A"}, {511, "\x1A"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + (*c.ending ? " and one end byte" : ""));
        testutil::ScratchFolder folder;
        const std::string text = std::string(c.length - 28, 'x') + "Partial description cut here";
        ASSERT_TRUE(DBCREATE("layouts.dbf", {{"NAME", 'C', 8, 0}, {"TXT", 'M', 10, 0}}));
        {
            DBSERVER db("layouts.dbf", false, false);
            db.APPEND();
            db.FIELDPUT("NAME", std::string("sound"));
            db.FIELDPUT("TXT", std::string("Sound memo"));
            db.APPEND();
            db.FIELDPUT("NAME", std::string("cut"));
            db.FIELDPUT("TXT", text);
        }
        std::string dbt = readBytes("layouts.dbt");
        dbt.resize(2 * 512 + text.size() + std::strlen(c.ending));  // the file ends right after these
        writeBytes("layouts.dbt", dbt);

        ErrorCapture errors;
        {
            DBSERVER db("layouts.dbf", false, false);
            db.GOTO(2);
            EXPECT_EQ(asString(db.FIELDGET("TXT")), text);
            for (const char* copy : {"SPRING RAFFLE", "second copy"}) {
                db.APPEND();
                db.FIELDPUT("NAME", std::string("copy"));
                db.FIELDPUT("TXT", std::string(copy));
                db.GOTO(2);
                EXPECT_EQ(asString(db.FIELDGET("TXT")), text);
            }
        }
        ASSERT_EQ(errors.errors.size(), *c.ending ? 0u : 1u) << errors.texts();
        errors.errors.clear();
        // Nothing stored was overwritten; only the header's next free block moved on.
        EXPECT_EQ(readBytes("layouts.dbt").substr(4, dbt.size() - 4), dbt.substr(4));
        const std::vector<std::string> expected = {"Sound memo", text, "SPRING RAFFLE", "second copy"};
        {
            DBSERVER db("layouts.dbf", true, true);
            std::vector<std::string> read;
            for (db.GOTOP(); !db.Eof(); db.SKIP()) read.push_back(asString(db.FIELDGET("TXT")));
            EXPECT_EQ(read, expected);
        }
        EXPECT_TRUE(errors.errors.empty()) << errors.texts();
        const std::string lengths = "[10, " + std::to_string(c.length) + ", 13, 11]";
        const std::string ends = "['und memo', 'cut here', 'G RAFFLE', 'ond copy']";
        EXPECT_EQ(testutil::runPython(R"PY(
import dbf, dbfread
texts = [r['TXT'] for r in dbfread.DBF('layouts.dbf', encoding='cp1252')]
print([len(t) for t in texts], [t[-8:] for t in texts])
t = dbf.Table('layouts.dbf', codepage='cp1252')
t.open(dbf.READ_ONLY)
texts = [r['txt'] for r in t]
print([len(t) for t in texts], [t[-8:] for t in texts])
t.close()
)PY"),
                  lengths + " " + ends + "\n" + lengths + " " + ends + "\n");
    }
}

// The reader and the Restore/Import check take the same longest memo: one whose text of 64 MB is
// followed by its end marker, or by the end of the file (read, with the damage told, but not
// taken over). A byte more, or an end marker a little further on, is neither read nor taken, and
// both say the memo is too long rather than without an end.
TEST(DamagedMemo, ReaderAndCheckTakeTheSameLongestMemo)
{
    constexpr size_t kMax = size_t(64) << 20;
    const char* noEnd = "no end marker before the end of the memo file";
    const char* noEndCheck = "runs into the end of the file without its end marker";
    const char* tooLong = "longer than the 64 MB a memo may hold";
    const struct {
        size_t length;
        bool marker;
        bool reads;
        bool taken;
        const char* readSays;   // in the reader's message, none when it reads without one
        const char* checkSays;  // in the check's message
    } cases[] = {
        {kMax, true, true, true, nullptr, nullptr},
        {kMax + 1, true, false, false, tooLong, tooLong},
        {kMax + 100 * 1024, true, false, false, tooLong, tooLong},
        {kMax, false, true, false, noEnd, noEndCheck},
        {kMax + 1, false, false, false, tooLong, tooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + (c.marker ? " with its end marker" : " to the end of the file"));
        testutil::ScratchFolder folder;
        ASSERT_TRUE(DBCREATE("long.dbf", {{"TXT", 'M', 10, 0}}));
        {
            DBSERVER db("long.dbf", false, false);
            db.APPEND();
            db.FIELDPUT("TXT", std::string("a"));
        }
        // A memo at block 1 of `length` bytes (a sparse file: "a" then NULs).
        const uint64_t size = 512 + c.length + (c.marker ? 2 : 0);
        std::string head(512, '\0');
        testutil::putLe(head, 0, static_cast<unsigned>((size + 511) / 512), 4);
        head += 'a';
        writeBytes("long.dbt", head);
        ASSERT_EQ(::truncate("long.dbt", static_cast<off_t>(size)), 0);
        if (c.marker) {
            std::fstream f("long.dbt", std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(static_cast<std::streamoff>(512 + c.length));
            f.write("\x1A\x1A", 2);
        }
        ErrorCapture errors;
        DBSERVER db("long.dbf", true, true);
        db.GOTOP();
        EXPECT_EQ(asString(db.FIELDGET("TXT")).size(), c.reads ? c.length : 0u);
        ASSERT_EQ(errors.errors.size(), c.readSays ? 1u : 0u) << errors.texts();
        if (c.readSays) {
            EXPECT_NE(errors.errors[0].text.find(c.readSays), std::string::npos) << errors.texts();
        }
        errors.errors.clear();
        EXPECT_EQ(db.checkMemoFile(), c.taken);
        ASSERT_EQ(errors.errors.size(), c.checkSays ? 1u : 0u) << errors.texts();
        if (c.checkSays) {
            EXPECT_EQ(errors.errors[0].text, std::string("The memo file long.dbt of the table long.dbf is damaged: the "
                                                         "memo of the field TXT of record 1 ") +
                                                 (c.checkSays == tooLong ? "is " : "") + c.checkSays + ".");
        }
    }
}

TEST(DamagedOpen, MissingTableOrMemoFile)
{
    testutil::ScratchFolder folder;
    ErrorCapture errors;
    DBSERVER none("SEATLIST.DBF", false, false);
    EXPECT_FALSE(none.isOpen());
    EXPECT_NE(none.STATUS().find("does not exist"), std::string::npos);
    ASSERT_TRUE(DBCREATE("memo.dbf", {{"TXT", 'M', 10, 0}}));
    ASSERT_TRUE(eraseFile("memo.dbt"));
    DBSERVER noMemo("memo.dbf", false, false);
    EXPECT_FALSE(noMemo.isOpen());
    EXPECT_NE(noMemo.STATUS().find("memo file memo.dbt"), std::string::npos);
    EXPECT_EQ(errors.errors.size(), 2u);
}

}  // namespace

namespace {

TEST(DamagedIndex, PagesOutsideTheFileAreRefusedAndLeftAlone)
{
    testutil::ScratchFolder folder;
    ASSERT_TRUE(DBCREATE("seating.dbf", {{"THEATER", 'C', 25, 0}}));
    {
        DBSERVER db("seating.dbf", false, false);
        for (const char* t : {"Royal", "Barn", "Odeon"}) {
            db.APPEND();
            db.FIELDPUT("THEATER", std::string(t));
        }
        ASSERT_TRUE(db.CREATEINDEX("tseat", "THEATER"));
    }
    std::string ntx = readBytes("tseat.ntx");
    ntx[4] = ntx[5] = '\x7F';  // the root page lies far past the end
    writeBytes("tseat.ntx", ntx);
    ErrorCapture errors;
    {
        DBSERVER db("seating.dbf", false, false);
        EXPECT_FALSE(db.SETINDEX("TSEAT.NTX"));
        EXPECT_EQ(db.ORDER(), 0);
        db.GOTOP();
        EXPECT_EQ(Trim(asString(db.FIELDGET("THEATER"))), "Royal");  // record order goes on
    }
    ASSERT_EQ(errors.errors.size(), 1u) << errors.texts();
    EXPECT_NE(errors.errors[0].text.find("tseat.ntx"), std::string::npos) << errors.errors[0].text;
    EXPECT_EQ(readBytes("tseat.ntx"), ntx);
}

}  // namespace

namespace {

// A memo file checked against its table before the pair is taken over (a restore, an import):
// a sound header and every memo reference inside the file, the records marked deleted as well.
struct MemoCase {
    const char* what;
    std::function<void(std::string& dbf, std::string& dbt)> damage;
    const char* inMessage;  // nullptr: the pair fits
};

// NAME C8, TXT M10, NOTE M10: header 32 + 3*32 + 1 = 129, record 29. Record 1 has its TXT at
// block 1, record 2 its NOTE at blocks 2 and 3, record 3 (deleted) its TXT at block 4.
constexpr size_t kMemoHeader = 129, kMemoRecord = 29;

const MemoCase kMemoCases[] = {
    {"sound pair", [](std::string&, std::string&) {}, nullptr},
    {"memo file cut short", [](std::string&, std::string& t) { t.resize(1024); }, "next free"},
    {"memo file of random bytes",
     [](std::string&, std::string& t) {
         std::mt19937 random(1109);
         for (char& c : t) c = static_cast<char>(random());
     },
     "next free"},
    {"header block cut short", [](std::string&, std::string& t) { t.resize(300); }, "header block"},
    {"next free block 0", [](std::string&, std::string& t) { setLe32(t, 0, 0); }, "next free"},
    // Cut to four blocks with a header that agrees: only the deleted record points past the end.
    {"deleted record's memo past the end",
     [](std::string&, std::string& t) {
         t.resize(4 * 512);
         setLe32(t, 0, 4);
     },
     "TXT of record 3 starts at block 4"},
    {"memo reference not a number",
     [](std::string& f, std::string&) { f.replace(kMemoHeader + kMemoRecord + 19, 10, "      2x  "); },
     "NOTE of record 2 is not a block number"},
    // Cut inside the last memo: the header and every reference still lie inside the file, but
    // the deleted record's "gone" has lost its last letter and its end marker.
    {"memo file cut inside its last memo", [](std::string&, std::string& t) { t.resize(4 * 512 + 3); },
     "TXT of record 3 runs into the end of the file without its end marker"},
};

class MemoFileCheck : public ::testing::TestWithParam<MemoCase> {
protected:
    testutil::ScratchFolder folder;
};

TEST_P(MemoFileCheck, RefusesAMemoFileThatDoesNotFitItsTable)
{
    const MemoCase& c = GetParam();
    ASSERT_TRUE(DBCREATE("stock.dbf", {{"NAME", 'C', 8, 0}, {"TXT", 'M', 10, 0}, {"NOTE", 'M', 10, 0}}));
    {
        DBSERVER db("stock.dbf", false, false);
        db.APPEND();
        db.FIELDPUT("TXT", std::string("first"));
        db.APPEND();
        db.FIELDPUT("NOTE", std::string(700, 'n'));
        db.APPEND();
        db.FIELDPUT("TXT", std::string("gone"));
        db.DELETE();
    }
    std::string dbf = readBytes("stock.dbf"), dbt = readBytes("stock.dbt");
    ASSERT_EQ(dbf.size(), kMemoHeader + 3 * kMemoRecord + 1);
    ASSERT_EQ(dbt.size(), 5 * 512u);
    c.damage(dbf, dbt);
    writeBytes("stock.dbf", dbf);
    writeBytes("stock.dbt", dbt);

    const bool hid = SetDeleted(true);
    ErrorCapture errors;
    {
        DBSERVER db("stock.dbf", true, true);
        ASSERT_TRUE(db.isOpen()) << errors.texts();
        EXPECT_EQ(db.checkMemoFile(), c.inMessage == nullptr);
        EXPECT_EQ(db.hasError(), c.inMessage != nullptr);
    }
    SetDeleted(hid);
    if (c.inMessage) {
        ASSERT_EQ(errors.errors.size(), 1u) << errors.texts();
        EXPECT_NE(errors.errors[0].text.find("The memo file stock.dbt of the table stock.dbf is damaged"),
                  std::string::npos)
            << errors.errors[0].text;
        EXPECT_NE(errors.errors[0].text.find(c.inMessage), std::string::npos) << errors.errors[0].text;
    } else {
        EXPECT_TRUE(errors.errors.empty()) << errors.texts();
    }
    EXPECT_EQ(readBytes("stock.dbf"), dbf);
    EXPECT_EQ(readBytes("stock.dbt"), dbt);
}

INSTANTIATE_TEST_SUITE_P(Files, MemoFileCheck, ::testing::ValuesIn(kMemoCases), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

// Pairs that fit: memo fields that hold no memo, a table without memo fields (a stray memo file
// beside it is not its), and a pair another program wrote, whose last memo is not padded to a
// whole block.
TEST(MemoFileCheckFits, EmptyMemosNoMemoFieldsAndAnotherWritersPair)
{
    testutil::ScratchFolder folder;
    ASSERT_TRUE(DBCREATE("empty.dbf", {{"NAME", 'C', 8, 0}, {"TXT", 'M', 10, 0}}));
    {
        DBSERVER db("empty.dbf", false, false);
        db.APPEND();
        db.FIELDPUT("NAME", std::string("plain"));
    }
    ASSERT_TRUE(DBCREATE("plain.dbf", {{"NAME", 'C', 8, 0}}));
    writeBytes("plain.dbt", "not a memo file");
    ASSERT_EQ(testutil::runPython(R"PY(
import dbf
t = dbf.Table('other.dbf', 'NAME C(8); TXT M', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append(('a', 'short'))
t.append(('b', 'x' * 700))
t.append(('c', ''))
t.close()
print(len(open('other.dbt', 'rb').read()) % 512 != 0)
)PY"),
              "True\n");
    ErrorCapture errors;
    for (const char* table : {"empty.dbf", "plain.dbf", "other.dbf"}) {
        DBSERVER db(table, true, true);
        ASSERT_TRUE(db.isOpen()) << table;
        EXPECT_TRUE(db.checkMemoFile()) << table;
    }
    EXPECT_TRUE(errors.errors.empty()) << errors.texts();
}

}  // namespace
