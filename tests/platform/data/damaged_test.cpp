// Damaged tables: each gives a clear error through the error handler, no crash,
// and leaves the files as they were.

#include <gtest/gtest.h>

#include <functional>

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
    {"memo without its end marker", [](std::string&, std::string& t) { t.resize(512 + 6); }, true, "end marker"},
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
