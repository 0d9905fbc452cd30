// Tables other programs write: byte layouts written out here as the format describes them,
// or files made by the Debian packages that write the format (python3-dbf, shapelib). We read
// them as dbfread does, refuse clearly what we cannot keep intact, and destroy nothing.

#include <gtest/gtest.h>
#include <shapefil.h>

#include <functional>

#include "data_test_util.h"
#include "platform/data/dbserver.h"
#include "platform/runtime/strings.h"

using namespace platform;
using testutil::ErrorCapture;
using testutil::putLe;
using testutil::readBytes;
using testutil::runPython;
using testutil::writeBytes;

namespace {

struct Desc {
    const char* name;
    char type;
    int length;
    int decimals = 0;
};

// A table file byte by byte:
//   header (32 bytes): 0 version, 1-3 date (YY MM DD), 4-7 record count, 8-9 header length,
//                      10-11 record length, the rest zero;
//   one descriptor (32 bytes) per field: 0-10 name (NUL padded), 11 type, 16 width, 17 decimals;
//   the terminator (0x0D);
//   the records, each its deletion flag (' ' or '*') followed by the fields;
//   the end-of-file mark (0x1A).
// `count` is what the header says (default: the records given); `records` holds the records
// as their bytes, flag included, and may hold anything else that follows them in the file.
std::string tableBytes(unsigned char version, const std::vector<Desc>& fields, const std::vector<std::string>& records,
                       long count = -1, char terminator = '\x0D', bool endMark = true)
{
    std::string h(32, '\0');
    int recLen = 1;
    for (const Desc& f : fields) {
        std::string d(32, '\0');
        std::string name = f.name;
        d.replace(0, name.size(), name);
        d[11] = f.type;
        d[16] = static_cast<char>(f.length);
        d[17] = static_cast<char>(f.decimals);
        h += d;
        recLen += f.length;
    }
    h += terminator;
    h[0] = static_cast<char>(version);
    h[1] = 124, h[2] = 5, h[3] = 17;
    putLe(h, 4, static_cast<unsigned>(count < 0 ? static_cast<long>(records.size()) : count), 4);
    putLe(h, 8, static_cast<unsigned>(h.size()), 2);
    putLe(h, 10, static_cast<unsigned>(recLen), 2);
    for (const std::string& r : records) h += r;
    if (endMark) h += '\x1A';
    return h;
}

class Foreign : public ::testing::Test {
protected:
    testutil::ScratchFolder folder;
    ErrorCapture errors;

    std::vector<std::string> names(DBSERVER& db)
    {
        std::vector<std::string> out;
        for (db.GOTOP(); !db.Eof(); db.SKIP()) out.push_back(Trim(asString(db.FIELDGET("NAME"))));
        return out;
    }
};

// ------------------------------------------------------------------ what the file is

TEST_F(Foreign, OtherFamilyMembersAreNamedAndLeftAlone)
{
    ASSERT_EQ(runPython(R"PY(
import dbf
for name, kind in (('vfp.dbf', 'vfp'), ('fox.dbf', 'fp')):
    t = dbf.Table(name, 'NAME C(8); NOTE M', dbf_type=kind)
    t.open(dbf.READ_WRITE)
    t.append(('Ann', 'memo'))
    t.close()
print('made')
)PY"),
              "made\n");
    // Tables with dBASE III fields whose version byte says what wrote them.
    const std::vector<Desc> plain = {{"NAME", 'C', 8}};
    writeBytes("foxbase.dbf", tableBytes(0x02, plain, {" Ann     "}));
    writeBytes("db4.dbf", tableBytes(0x8B, plain, {" Ann     "}));
    writeBytes("db4sql.dbf", tableBytes(0x43, plain, {" Ann     "}));
    writeBytes("db7.dbf", tableBytes(0x04, plain, {" Ann     "}));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"vfp.dbf", "a Visual FoxPro table"},       {"fox.dbf", "a FoxPro table with a memo file"},
        {"foxbase.dbf", "a FoxBASE table"},         {"db4.dbf", "a dBASE IV table with a memo file"},
        {"db4sql.dbf", "a dBASE IV SQL table"},     {"db7.dbf", "a dBASE 7 table"},
    };
    for (const auto& [file, kind] : cases) {
        const std::string before = readBytes(file);
        errors.errors.clear();
        {
            DBSERVER db(file, false, false);
            EXPECT_FALSE(db.isOpen()) << file;
        }
        ASSERT_EQ(errors.errors.size(), 1u) << file;
        EXPECT_EQ(errors.errors[0].text, "The table " + file + " is " + kind + "; this program reads dBASE III tables only.");
        EXPECT_EQ(readBytes(file), before) << file;
    }
}

// Types that other programs put into tables marked dBASE III: their bytes are binary or mean
// something else, and an append would write blanks into them.
TEST_F(Foreign, FieldTypesDbaseIIIDoesNotHaveAreRefusedByName)
{
    const std::vector<std::tuple<Desc, std::string, std::string>> cases = {
        // field, its bytes in the one record, how the message names its type
        {{"ID", '+', 4}, std::string("\x07\0\0\0", 4), "\"+\" (autoincrement)"},
        {{"COUNT", 'I', 4}, std::string("\x2A\0\0\0", 4), "\"I\" (integer)"},
        {{"PRICE", 'Y', 8}, std::string("\x10\x27\0\0\0\0\0\0", 8), "\"Y\" (currency)"},
        {{"WHEN", 'T', 8}, std::string(8, '\0'), "\"T\" (date-time)"},
        {{"AMOUNT", 'B', 8}, std::string(8, '\0'), "\"B\" (double or binary)"},
        {{"STAMP", '@', 8}, std::string(8, '\0'), "\"@\" (timestamp)"},
        {{"ODD", '\x01', 2}, "ab", "byte 0x01"},
    };
    for (const auto& [field, bytes, type] : cases) {
        writeBytes("other.dbf", tableBytes(0x03, {{"NAME", 'C', 5}, field}, {" Ann  " + bytes}));
        const std::string before = readBytes("other.dbf");
        errors.errors.clear();
        {
            DBSERVER db("other.dbf", false, false);
            EXPECT_FALSE(db.isOpen()) << field.name;
            db.APPEND();
        }
        ASSERT_EQ(errors.errors.size(), 1u) << field.name;
        EXPECT_EQ(errors.errors[0].text, "The table other.dbf cannot be opened: its field " + std::string(field.name) +
                                             " is of type " + type +
                                             ", which dBASE III tables do not have; this program reads dBASE III tables only.");
        EXPECT_EQ(readBytes("other.dbf"), before) << field.name;
    }
    // The fixture is what dbfread takes it for: an autoincrement field holding 7.
    writeBytes("other.dbf", tableBytes(0x03, {{"NAME", 'C', 5}, {"ID", '+', 4}}, {" Ann  " + std::string("\x07\0\0\0", 4)}));
    EXPECT_EQ(runPython("import dbfread\nprint([dict(r) for r in dbfread.DBF('other.dbf')])\n"),
              "[{'NAME': 'Ann', 'ID': 7}]\n");
}

// ------------------------------------------------------------------ header and records

// Other readers take the records up to the end-of-file mark, whatever the header counts; so
// do we, and an append or a pack keeps them.
TEST_F(Foreign, RecordsPastTheHeaderCountAreShownAndKept)
{
    const std::vector<Desc> fields = {{"NAME", 'C', 8}};
    struct Case {
        const char* what;
        long count;
        std::vector<std::string> bytes;  // the records and whatever follows them
        bool endMark;
        std::vector<std::string> seen;
        const char* dbfreadSees;
    };
    const std::vector<Case> cases = {
        {"count short by one", 2, {" Ann     ", " Bob     ", " Cid     "}, true, {"Ann", "Bob", "Cid"},
         "['Ann', 'Bob', 'Cid']"},
        {"count zero", 0, {" Ann     ", " Bob     ", " Cid     "}, false, {"Ann", "Bob", "Cid"}, "['Ann', 'Bob', 'Cid']"},
        {"record left behind the end mark", 2, {" Ann     ", " Bob     ", "\x1A", "Old     "}, false, {"Ann", "Bob"},
         "['Ann', 'Bob']"},
        // A record cut short is no record; dbfread makes one of what there is.
        {"half a record at the end", 1, {" Ann     ", " Bob     ", " Ci"}, false, {"Ann", "Bob"}, "['Ann', 'Bob', 'Ci']"},
    };
    for (const Case& c : cases) {
        writeBytes("short.dbf", tableBytes(0x03, fields, c.bytes, c.count, '\x0D', c.endMark));
        EXPECT_EQ(runPython("import dbfread\nprint([r['NAME'] for r in dbfread.DBF('short.dbf')])\n"),
                  std::string(c.dbfreadSees) + "\n")
            << c.what << ": the fixture as dbfread reads it";
        {
            DBSERVER db("short.dbf", false, false);
            ASSERT_TRUE(db.isOpen()) << c.what;
            EXPECT_EQ(db.RECCOUNT(), static_cast<long>(c.seen.size())) << c.what;
            EXPECT_EQ(names(db), c.seen) << c.what;
            db.APPEND();
            db.FIELDPUT("NAME", std::string("New"));
            db.GOTO(1);
            db.DELETE();
            ASSERT_TRUE(db.PACK()) << c.what;
        }
        std::vector<std::string> kept(c.seen.begin() + 1, c.seen.end());
        kept.push_back("New");
        std::string keptList;
        for (const std::string& n : kept) keptList += (keptList.empty() ? "'" : ", '") + n + "'";
        EXPECT_EQ(runPython("import dbfread\nt = dbfread.DBF('short.dbf')\n"
                            "print(t.header.numrecords, [r['NAME'] for r in t])\n"),
                  std::to_string(kept.size()) + " [" + keptList + "]\n")
            << c.what;
    }
    EXPECT_TRUE(errors.errors.empty()) << errors.texts();
}

// Several GIS libraries end the field list with a line feed.
TEST_F(Foreign, FieldListEndedByALineFeed)
{
    writeBytes("gis.dbf", tableBytes(0x03, {{"NAME", 'C', 8}, {"POP", 'N', 6}}, {" Ann         12"}, -1, '\x0A'));
    {
        DBSERVER db("gis.dbf", false, false);
        ASSERT_TRUE(db.isOpen()) << errors.texts();
        EXPECT_EQ(names(db), std::vector<std::string>{"Ann"});
        db.GOTOP();
        EXPECT_EQ(asNumber(db.FIELDGET("POP")), 12);
        db.APPEND();
        db.FIELDPUT("NAME", std::string("Bob"));
        db.FIELDPUT("POP", 7.0);
    }
    EXPECT_EQ(runPython("import dbfread\nprint([(r['NAME'], r['POP']) for r in dbfread.DBF('gis.dbf')])\n"),
              "[('Ann', 12), ('Bob', 7)]\n");
    EXPECT_TRUE(errors.errors.empty()) << errors.texts();
}

// ------------------------------------------------------------------ values

// Numbers in exponent notation, numbers that overflowed into asterisks (shapelib's empty
// number), NUL bytes where blanks belong: read as dbfread reads them, without a message.
TEST_F(Foreign, ValuesOtherWritersStore)
{
    const std::vector<Desc> fields = {{"NAME", 'C', 6}, {"NUM", 'N', 12, 6}, {"FLT", 'F', 10, 3}, {"DAY", 'D', 8}};
    auto nuls = [](size_t n) { return std::string(n, '\0'); };
    struct Case {
        const char* what;
        std::vector<std::string> stored;  // the bytes of NAME, NUM, FLT, DAY
        std::string name;
        double num, flt;
        Date day;
    };
    const std::vector<Case> cases = {
        {"exponents", {"Ann   ", "1.111049E-01", " -2.5e+03 ", "20240301"}, "Ann", 0.1111049, -2500, {2024, 3, 1}},
        {"overflow", {"Bob   ", "************", "**********", "20240301"}, "Bob", 0, 0, {2024, 3, 1}},
        {"NUL padding", {"Cid" + nuls(3), "12" + nuls(10), "1.5" + nuls(7), nuls(8)}, "Cid", 12, 1.5, {}},
        {"all NUL", {nuls(6), nuls(12), nuls(10), nuls(8)}, "", 0, 0, {}},
        {"point first, upper case", {"Dee   ", ".5          ", "     1.5E2", "00000000"}, "Dee", 0.5, 150, {}},
    };
    std::vector<std::string> records;
    for (const Case& c : cases) {
        std::string record = " ";
        for (size_t i = 0; i < fields.size(); ++i) {
            ASSERT_EQ(c.stored[i].size(), static_cast<size_t>(fields[i].length)) << c.what << " " << fields[i].name;
            record += c.stored[i];
        }
        records.push_back(record);
    }
    writeBytes("gis.dbf", tableBytes(0x03, fields, records));
    {
        DBSERVER db("gis.dbf", false, true);
        ASSERT_TRUE(db.isOpen()) << errors.texts();
        for (const Case& c : cases) {
            EXPECT_EQ(asString(db.FIELDGET("NAME")), PadR(c.name, 6)) << c.what;
            EXPECT_DOUBLE_EQ(asNumber(db.FIELDGET("NUM")), c.num) << c.what;
            EXPECT_DOUBLE_EQ(asNumber(db.FIELDGET("FLT")), c.flt) << c.what;
            EXPECT_EQ(asDate(db.FIELDGET("DAY")), c.day) << c.what;
            db.SKIP();
        }
    }
    EXPECT_TRUE(errors.errors.empty()) << errors.texts();
    // dbfread, field by field: the same values, except that it refuses NUL bytes in numbers
    // and dates.
    EXPECT_EQ(runPython(R"PY(
import dbfread
t = dbfread.DBF('gis.dbf', raw=True)
parser = dbfread.FieldParser(t)
for r in t:
    row = []
    for f in t.fields:
        try:
            v = parser.parse(f, r[f.name])
            row.append(v.isoformat() if hasattr(v, 'isoformat') else v)
        except ValueError:
            row.append('refused')
    print(row)
)PY"),
              "['Ann', 0.1111049, -2500.0, '2024-03-01']\n"
              "['Bob', None, None, '2024-03-01']\n"
              "['Cid', 'refused', 'refused', 'refused']\n"
              "['', 'refused', 'refused', 'refused']\n"
              "['Dee', 0.5, 150.0, None]\n");
}

// What shapelib writes: an exponent written directly and its empty numbers and dates.
TEST_F(Foreign, ShapelibTableReadsAsDbfreadReadsIt)
{
    DBFHandle h = DBFCreate("shapes.dbf");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(DBFAddField(h, "NAME", FTString, 8, 0), 0);
    ASSERT_EQ(DBFAddField(h, "AREA", FTDouble, 12, 6), 1);
    ASSERT_EQ(DBFAddNativeFieldType(h, "DAY", 'D', 8, 0), 2);
    DBFWriteStringAttribute(h, 0, 0, "Ann");
    std::string area = "1.111049E-01", day = "20240301";
    DBFWriteAttributeDirectly(h, 0, 1, area.data());
    DBFWriteAttributeDirectly(h, 0, 2, day.data());
    DBFWriteStringAttribute(h, 1, 0, "Bob");
    DBFWriteNULLAttribute(h, 1, 1);
    DBFWriteNULLAttribute(h, 1, 2);
    DBFClose(h);
    EXPECT_EQ(runPython("import dbfread\nprint([tuple(r.values()) for r in dbfread.DBF('shapes.dbf')])\n"),
              "[('Ann', 0.1111049, datetime.date(2024, 3, 1)), ('Bob', None, None)]\n");
    {
        DBSERVER db("shapes.dbf", false, false);
        ASSERT_TRUE(db.isOpen()) << errors.texts();
        EXPECT_DOUBLE_EQ(asNumber(db.FIELDGET("AREA")), 0.1111049);
        EXPECT_EQ(asDate(db.FIELDGET("DAY")), (Date{2024, 3, 1}));
        db.SKIP();
        EXPECT_EQ(asNumber(db.FIELDGET("AREA")), 0);
        EXPECT_TRUE(asDate(db.FIELDGET("DAY")).isEmpty());
        // Replace, append, delete and pack: what we do not write stays as shapelib wrote it.
        db.GOTO(1);
        db.FIELDPUT("NAME", std::string("Anne"));
        db.APPEND();
        db.FIELDPUT("NAME", std::string("Cid"));
        db.FIELDPUT("AREA", 2.5);
        db.GOTO(2);
        db.DELETE();
        ASSERT_TRUE(db.PACK());
    }
    EXPECT_TRUE(errors.errors.empty()) << errors.texts();
    EXPECT_EQ(runPython("import dbfread\nprint([tuple(r.values()) for r in dbfread.DBF('shapes.dbf')])\n"),
              "[('Anne', 0.1111049, datetime.date(2024, 3, 1)), ('Cid', 2.5, None)]\n");
}

}  // namespace
