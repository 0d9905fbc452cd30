// Other readers and writers of dBASE III files: what our engine writes, python's
// dbfread and dbf read with the same values; what python's dbf writes, we read
// and update, and it reads our changes back.

#include <gtest/gtest.h>

#include <functional>

#include "data_test_util.h"
#include "platform/data/dbserver.h"
#include "platform/data/workarea.h"
#include "platform/runtime/strings.h"

using namespace platform;
using testutil::ErrorCapture;
using testutil::runPython;

namespace {

// Prints each record as JSON with both readers, one line per record and reader.
const char* kReadBoth = R"PY(
import json, datetime, dbf, dbfread
def norm(v):
    if isinstance(v, datetime.date): return v.strftime('%Y%m%d')
    if isinstance(v, str): return v.rstrip(' ')
    if isinstance(v, bool) or v is None: return v
    return round(float(v), 4)
for rec in dbfread.DBF('people.dbf', encoding='cp1252', char_decode_errors='strict'):
    print('dbfread', json.dumps([norm(rec[k]) for k in ('NAME', 'AGE', 'OK', 'BORN', 'NOTE')], ensure_ascii=False))
t = dbf.Table('people.dbf', codepage='cp1252')
t.open(dbf.READ_ONLY)
for rec in t:
    print('dbf', json.dumps([norm(rec[k]) for k in ('name', 'age', 'ok', 'born', 'note')], ensure_ascii=False))
t.close()
)PY";

// Tables are created and read by bare file names, both here and inside the Python scripts, so both
// sides rely on working in the same current folder.
class Interop : public ::testing::Test {
protected:
    testutil::ScratchFolder folder;
};

TEST_F(Interop, OurTablesReadTheSameInPython)
{
    // AGE is N(6,2), so -12.5 is written as "-12.50", exactly six characters. NAME holds nine
    // characters, each one byte in cp1252, so it fits the 12-wide field.
    ASSERT_TRUE(DBCREATE("people.dbf", {{"NAME", 'C', 12, 0}, {"AGE", 'N', 6, 2}, {"OK", 'L', 1, 0},
                                        {"BORN", 'D', 8, 0}, {"NOTE", 'M', 10, 0}}));
    {
        // Each block scope closes the table before Python opens the same file.
        DBSERVER db("people.dbf", false, false);
        db.APPEND();
        db.FIELDPUT("NAME", std::string("Zoë “Z” €"));
        db.FIELDPUT("AGE", -12.5);
        db.FIELDPUT("OK", true);
        db.FIELDPUT("BORN", Date{1961, 7, 4});
        // The memo mixes a CR LF pair and a non-ASCII character, so the readers must agree on both
        // line breaks and codepage.
        db.FIELDPUT("NOTE", std::string(600, 'm') + "\r\nend ½");  // two blocks
        db.APPEND();
        db.FIELDPUT("NAME", std::string("Bob"));
        db.FIELDPUT("AGE", 7.0);
        db.FIELDPUT("OK", false);
        db.FIELDPUT("NOTE", std::string("short"));
        // The third record is appended and left with every field unset.
        db.APPEND();  // a blank record
        db.GOTO(2);
        // Record 2's memo grows past its old blocks while record 1's memo still follows it.
        db.FIELDPUT("NOTE", std::string("rewritten ") + std::string(700, 'r'));  // moves to the end
        db.GOTO(1);
        // Record 1 is only marked deleted, which is why the two Python readers see different
        // record lists below.
        db.DELETE();
    }
    std::string out = runPython(kReadBoth);
    // The expected memo has a literal backslash-r backslash-n because json.dumps escapes CR and
    // LF. The ½ stays raw because the script passes ensure_ascii=False.
    std::string memo1 = std::string(600, 'm') + "\\r\\nend ½";
    std::string memo2 = "rewritten " + std::string(700, 'r');
    for (const char* reader : {"dbfread", "dbf"}) {
        std::string r = reader;
        // dbfread skips deleted records; dbf lists them.
        if (r == "dbf") {
            // norm() rounds numbers to floats and formats dates as YYYYMMDD, so a value written as
            // -12.50 reads back as -12.5.
            EXPECT_NE(out.find(r + " [\"Zoë “Z” €\", -12.5, true, \"19610704\", \"" + memo1 + "\"]"), std::string::npos)
                << out;
        }
        // BORN was never set for Bob, and both readers give the empty date as null.
        EXPECT_NE(out.find(r + " [\"Bob\", 7.0, false, null, \"" + memo2 + "\"]"), std::string::npos) << out;
        // A blank record; dbfread gives a blank memo reference as None.
        std::string blankMemo = r == "dbf" ? "\"\"" : "null";
        // An unset record reads as an empty string for the character field and null for the
        // numeric, logical and date fields.
        EXPECT_NE(out.find(r + " [\"\", null, null, null, " + blankMemo + "]"), std::string::npos) << out;
    }
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    // No dbfread line may start with the deleted first record's name.
    EXPECT_EQ(out.find("dbfread [\"Zo"), std::string::npos) << out;
}

TEST_F(Interop, PythonTablesReadAndUpdatedByUs)
{
    // Python's dbf builds a dBASE III table with a memo field. The second record has an empty date
    // and an empty memo.
    std::string made = runPython(R"PY(
import dbf, datetime
t = dbf.Table('SEATING.DBF', 'THEATER C(25); FIRSTSEAT N(4,0); USEROWI L; OPENED D; NOTES M',
              dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('Théâtre Royal', 12, True, datetime.date(2001, 2, 3), 'première\r\n' + 'x' * 1000))
t.append(('Barn', 9999, False, None, ''))
t.close()
print('made')
)PY");
    // Only "made" may appear on stdout, so any other output from the script fails here.
    ASSERT_EQ(made, "made\n");
    {
        // errors.texts() feeds the failure messages below. errors.errors must still be empty once
        // all reads and updates are done.
        ErrorCapture errors;
        DBSERVER db("seating.dbf", false, false);
        ASSERT_TRUE(db.isOpen()) << errors.texts();
        ASSERT_EQ(db.RECCOUNT(), 2);
        // THEATER is C(25) and comes back blank-padded, so it is trimmed before comparing.
        EXPECT_EQ(Trim(asString(db.FIELDGET("THEATER"))), "Théâtre Royal");
        EXPECT_EQ(asNumber(db.FIELDGET("FIRSTSEAT")), 12);
        EXPECT_TRUE(asLogical(db.FIELDGET("USEROWI")));
        EXPECT_EQ(asDate(db.FIELDGET("OPENED")), (Date{2001, 2, 3}));
        EXPECT_EQ(asString(db.FIELDGET("NOTES")), "première\r\n" + std::string(1000, 'x'));
        // Replaces a memo of more than 1000 characters with a 7-character one. Python must then
        // read back only "shorter".
        db.FIELDPUT("NOTES", std::string("shorter"));
        db.SKIP();
        EXPECT_EQ(asNumber(db.FIELDGET("FIRSTSEAT")), 9999);
        // Python wrote '' for Barn's memo, which must read here as an empty string.
        EXPECT_EQ(asString(db.FIELDGET("NOTES")), "");
        // "now " plus 2000 characters makes the 2004 that Python reports for this memo.
        db.FIELDPUT("NOTES", std::string("now ") + std::string(2000, 'y'));
        // USEROWI and NOTES stay unset on the new record, so Python reads None for the logical and
        // an empty memo of length 0.
        db.APPEND();
        db.FIELDPUT("THEATER", std::string("Odéon"));
        db.FIELDPUT("FIRSTSEAT", 5.0);
        db.FIELDPUT("OPENED", Date{2030, 12, 31});
        EXPECT_TRUE(errors.errors.empty()) << errors.texts();
    }
    std::string out = runPython(R"PY(
import dbf
t = dbf.Table('SEATING.DBF', codepage='cp1252')
t.open(dbf.READ_ONLY)
for r in t:
    print('|'.join([r.theater.strip(), str(r.firstseat), str(r.userowi), str(r.opened), r.notes[:12], str(len(r.notes))]))
t.close()
)PY");
    // r.notes[:12] cuts the long memo to "now yyyyyyyy", twelve characters.
    EXPECT_EQ(out,
              "Théâtre Royal|12|True|2001-02-03|shorter|7\n"
              "Barn|9999|False|None|now yyyyyyyy|2004\n"
              "Odéon|5|None|2030-12-31||0\n");
}

TEST_F(Interop, PackedAndCopiedTablesReadInPython)
{
    // Three records are written, the first is deleted and packed away, and the rest are copied in
    // NAME index order.
    ASSERT_TRUE(DBCREATE("src.dbf", {{"NAME", 'C', 8, 0}, {"NOTE", 'M', 10, 0}}));
    {
        DBSERVER db("src.dbf", false, false);
        for (const char* n : {"Cid", "Bob", "Ann"}) {
            db.APPEND();
            db.FIELDPUT("NAME", std::string(n));
            db.FIELDPUT("NOTE", std::string("memo of ") + n);
        }
        db.GOTO(1);
        db.DELETE();
        ASSERT_TRUE(db.PACK());
        ASSERT_TRUE(db.CREATEINDEX("names", "NAME"));
        // The expected output shows COPYTO following the index just created: sorted.dbf lists Ann
        // before Bob, while src.dbf keeps the packed order Bob, Ann.
        ASSERT_TRUE(db.COPYTO("sorted.dbf"));
    }
    std::string out = runPython(R"PY(
import dbfread
for name in ('src.dbf', 'sorted.dbf'):
    print(name, [(r['NAME'], r['NOTE']) for r in dbfread.DBF(name, encoding='cp1252')])
)PY");
    EXPECT_EQ(out,
              "src.dbf [('Bob', 'memo of Bob'), ('Ann', 'memo of Ann')]\n"
              "sorted.dbf [('Ann', 'memo of Ann'), ('Bob', 'memo of Bob')]\n");
}

// After each whole-table change dbfread finds today's date in the header, as many records
// as the header counts, and the end-of-file mark right behind the last record.
TEST_F(Interop, DateCountAndEndMarkAfterAppendPackAndZap)
{
    ASSERT_TRUE(DBCREATE("log.dbf", {{"NAME", 'C', 8, 0}, {"NOTE", 'M', 10, 0}}));
    // end is where the last record stops by the header's own counts. The file must hold exactly
    // one 0x1A byte after it. Live plus deleted records must equal the header count.
    const char* check = R"PY(
import datetime, dbfread
t = dbfread.DBF('log.dbf', encoding='cp1252')
data = open('log.dbf', 'rb').read()
end = t.header.headerlen + t.header.numrecords * t.header.recordlen
print(t.date == datetime.date.today(), t.header.numrecords, len(t.records) + len(t.deleted),
      data[end:] == b'\x1a', [r['NAME'] for r in t])
)PY";
    // Overwrites the three last-update date bytes of the dBASE III header with a past date. A
    // "True" from the check then shows that each change rewrote the date.
    auto ageHeader = [] {
        std::string bytes = testutil::readBytes("log.dbf");
        bytes[1] = 80, bytes[2] = 1, bytes[3] = 1;
        testutil::writeBytes("log.dbf", bytes);
    };
    struct Step {
        const char* what;
        std::function<void(DBSERVER&)> change;
        const char* seen;
    };
    const Step steps[] = {
        {"APPEND",
         [](DBSERVER& d) {
             for (const char* n : {"Ann", "Bob", "Cid"}) {
                 d.APPEND();
                 d.FIELDPUT("NAME", std::string(n));
                 d.FIELDPUT("NOTE", std::string("memo"));
             }
         },
         "True 3 3 True ['Ann', 'Bob', 'Cid']\n"},
        {"PACK",
         [](DBSERVER& d) {
             d.GOTO(2);
             d.DELETE();
             // An ASSERT inside this lambda only returns from the lambda, so a failed PACK still
             // lets the step's Python check run.
             ASSERT_TRUE(d.PACK());
         },
         "True 2 2 True ['Ann', 'Cid']\n"},
        {"ZAP", [](DBSERVER& d) { ASSERT_TRUE(d.ZAP()); }, "True 0 0 True []\n"},
    };
    // Each step reopens the file the previous step left. So APPEND gives three records, PACK
    // leaves two after deleting Bob, and ZAP leaves none.
    for (const Step& s : steps) {
        ageHeader();
        {
            DBSERVER db("log.dbf", false, false);
            s.change(db);
        }
        EXPECT_EQ(runPython(check), s.seen) << s.what;
    }
}

// Character fields wider than 255 keep the high byte of the width in the decimals byte.
TEST_F(Interop, LongCharacterFieldsReadInPython)
{
    // TEXT is 300 wide, which is stored as low byte 44 in the width byte and high byte 1 in the
    // decimals byte, since 300 = 256 + 44.
    ASSERT_TRUE(DBCREATE("wide.dbf", {{"TEXT", 'C', 300, 0}, {"TAIL", 'C', 3, 0}}));
    {
        DBSERVER db("wide.dbf", false, false);
        db.APPEND();
        db.FIELDPUT("TEXT", std::string(299, 'w') + "!");
        db.FIELDPUT("TAIL", std::string("end"));
    }
    // TAIL reading "end" shows that dbfread placed the second field at offset 300 within the
    // record.
    EXPECT_EQ(runPython("import dbfread\n"
                        "for r in dbfread.DBF('wide.dbf'): print(len(r['TEXT']), r['TEXT'][-1], r['TAIL'])\n"),
              "300 ! end\n");
    DBSERVER db("wide.dbf", false, true);
    // The engine must also rebuild the width as 300 from both bytes, reporting zero decimals
    // rather than 1 and width 44.
    EXPECT_EQ(db.DBSTRUCT().front(), (DbFieldInfo{"TEXT", 'C', 300, 0}));
}

// A record whose deletion flag holds neither blank nor "*" is a live record; tables built
// from it get a proper flag, so other readers do not take it for the end of the file.
TEST_F(Interop, OddDeletionFlagsAreWrittenAsLiveRecords)
{
    struct Case {
        const char* what;
        std::function<bool(DBSERVER&)> build;
        const char* file;
    };
    // Each case builds a new table from src.dbf in a different way. The listed file is the one
    // Python reads afterwards.
    const Case cases[] = {
        {"PACK", [](DBSERVER& d) { return d.PACK(); }, "src.dbf"},
        {"COPY TO", [](DBSERVER& d) { return d.COPYTO("copy.dbf"); }, "copy.dbf"},
        {"APPEND FROM",
         [](DBSERVER&) {
             DBSERVER dst("dst.dbf", false, false);
             return dst.APPENDFROM("src.dbf");
         },
         "dst.dbf"},
    };
    for (const Case& c : cases) {
        // Both tables are created again for each case, so no case sees another's output.
        ASSERT_TRUE(DBCREATE("src.dbf", {{"NAME", 'C', 8, 0}}));
        ASSERT_TRUE(DBCREATE("dst.dbf", {{"NAME", 'C', 8, 0}}));
        {
            DBSERVER db("src.dbf", false, false);
            for (const char* n : {"Ann", "Bob", "Cid"}) {
                db.APPEND();
                db.FIELDPUT("NAME", std::string(n));
            }
        }
        // 32 header bytes, one 32-byte field descriptor and one terminator byte put Ann's deletion
        // flag at offset 65. Records are 9 bytes (flag plus the 8-wide NAME), so Bob's flag sits 9
        // bytes further on.
        std::string bytes = testutil::readBytes("src.dbf");
        bytes[32 + 32 + 1] = '\x1A';             // Ann
        bytes[32 + 32 + 1 + 9] = '\0';           // Bob
        testutil::writeBytes("src.dbf", bytes);
        {
            DBSERVER db("src.dbf", true, false);
            ASSERT_TRUE(c.build(db)) << c.what;
        }
        // All three names must come back, including the two whose flags were neither blank nor
        // "*".
        EXPECT_EQ(runPython(std::string("import dbfread\nprint([r['NAME'] for r in dbfread.DBF('") + c.file + "')])\n"),
                  "['Ann', 'Bob', 'Cid']\n")
            << c.what;
    }
}

}  // namespace
