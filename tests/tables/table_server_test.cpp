/*
 * Checks the LAYOUTS, FORMATS, SEATING and SEATLIST table servers against their defaults and
 * against real files in the fixture's temporary folder. Field lists, names and labels exist even
 * without an open table. Opening follows CNAME, CDBFPATH and the constructor arguments, and an
 * argument of the wrong type falls back to the class default. Tables made with DBCREATE are filled
 * through a server or a plain DBSERVER, then read back through the server or with dbfread to see
 * what is on disk.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "tables/formats_seating/formats.h"
#include "tables/formats_seating/seating.h"
#include "tables/layouts/layouts.h"
#include "table_fixture.h"

namespace {

using platform::Value;

template <class Server>
int recordLength() {
  // A record holds one flag byte before its fields, so SEATLIST's widths of 25 + 3 + 4 give 33.
  // Constructing the Server tries its default file, and any missing-file errors collect in the
  // fixture's errors.
  int length = 1;  // deletion flag
  for (const auto& row : Server().FIELDDESC()) length += row.fieldSpec->length();
  return length;
}

class TableServerTest : public TableTest {};

TEST_F(TableServerTest, ClassDefaultsAndFieldLists) {
  struct Case {
    // A factory rather than an object, so each server is built only after exclusive open is
    // switched off below.
    std::function<std::unique_ptr<TableServer>()> make;
    std::string cname;
    bool sharedWithoutExclusive;  // the open mode when the runtime's exclusive setting is off
    std::string symbol, caption;
    size_t fields;
    int recordLength;
  };
  // Field lists, names and labels do not need an open table; a server over a missing file still
  // has them.
  const Case cases[] = {
      {[] { return std::make_unique<LAYOUTS>(); }, "TLAYOUTS.DBF", true, "LAYOUTS", "Layouts", 77, recordLength<LAYOUTS>()},
      {[] { return std::make_unique<FORMATS>(); }, "tformats.dbf", true, "FORMATS", "Formats", 36, recordLength<FORMATS>()},
      {[] { return std::make_unique<SEATING>(); }, "SEATING.DBF", false, "SEATING", "Seating", 8, recordLength<SEATING>()},
      {[] { return std::make_unique<SEATLIST>(); }, "SEATLIST.DBF", false, "SEATLIST", "SEATLIST", 3, recordLength<SEATLIST>()},
  };
  // Each length sums a class's FIELDDESC widths, so a changed width in any field list shows up
  // here.
  EXPECT_EQ(cases[0].recordLength, 3418);
  EXPECT_EQ(cases[1].recordLength, 230);
  EXPECT_EQ(cases[2].recordLength, 67);
  EXPECT_EQ(cases[3].recordLength, 33);
  // The composition and format servers follow the runtime's exclusive setting; the seating and
  // seat-list servers keep their own default of an exclusive open.
  platform::SetExclusive(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    const std::unique_ptr<TableServer> server = c.make();
    EXPECT_EQ(server->CNAME, c.cname);
    EXPECT_EQ(server->CDBFPATH, "");
    EXPECT_EQ(server->LSHAREDMODE, Value{c.sharedWithoutExclusive});
    EXPECT_EQ(server->hyperLabel().symbol, c.symbol);
    EXPECT_EQ(server->hyperLabel().caption, c.caption);
    EXPECT_EQ(server->hyperLabel().helpContext, c.caption);
    const std::vector<FieldDescRow> desc = server->FIELDDESC();
    EXPECT_EQ(desc.size(), c.fields);
    for (const auto& row : desc) {
      // A field's help context joins the table caption and field name, e.g. "Seating_FIRSTSEAT".
      EXPECT_EQ(row.symbol, row.name);
      EXPECT_EQ(row.fieldSpec->hyperLabel().symbol, row.name);
      EXPECT_EQ(row.fieldSpec->hyperLabel().helpContext, c.caption + "_" + row.name);
      EXPECT_EQ(row.fieldSpec->hyperLabel().description, "");
    }
  }
  platform::SetExclusive(true);
  errors.clear();  // every table was missing
  LAYOUTS layouts;
  // With exclusive open back on, a layouts server over a missing file reports DBFNTX, a writable
  // mode, no order or indexes, and an exclusive open.
  EXPECT_EQ(platform::asString(layouts.XDRIVER), "DBFNTX");
  EXPECT_FALSE(layouts.LREADONLYMODE);
  EXPECT_EQ(layouts.NORDER, 0);
  EXPECT_TRUE(layouts.INDEXLIST().empty());
  EXPECT_EQ(layouts.LSHAREDMODE, Value{false});
  errors.clear();
}

TEST_F(TableServerTest, FieldSpecClassesCarryCaptionTypeAndWidth) {
  struct Case {
    std::shared_ptr<platform::FIELDSPEC> spec;
    const char* caption;
    const char* help;
    const char* type;
    int length, decimals;
  };
  // Help contexts take the table's caption, so the seat-list field's context is "SEATLIST_SECTION"
  // while its own caption is "Section".
  const Case cases[] = {
      {std::make_shared<LAYOUTS_LODE>(), "Lode", "Layouts_LODE", "C", 40, 0},
      {std::make_shared<LAYOUTS_TT20>(), "Tt20", "Layouts_TT20", "M", 10, 0},
      {std::make_shared<LAYOUTS_XSIZ>(), "Xsiz", "Layouts_XSIZ", "N", 5, 0},
      {std::make_shared<FORMATS_X10UP>(), "X10up", "Formats_X10UP", "N", 6, 3},
      {std::make_shared<FORMATS_SCAL>(), "Scal", "Formats_SCAL", "N", 5, 2},
      {std::make_shared<FORMATS_SWID>(), "Swid", "Formats_SWID", "N", 5, 0},
      {std::make_shared<SEATING_FIRSTSEAT>(), "Firstseat", "Seating_FIRSTSEAT", "N", 4, 0},
      {std::make_shared<SEATING_USEROWI>(), "Userowi", "Seating_USEROWI", "L", 1, 0},
      {std::make_shared<SEATLIST_SECTION>(), "Section", "SEATLIST_SECTION", "C", 25, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.help);
    EXPECT_EQ(c.spec->hyperLabel().caption, c.caption);
    EXPECT_EQ(c.spec->hyperLabel().helpContext, c.help);
    EXPECT_EQ(c.spec->valType(), c.type);
    EXPECT_EQ(c.spec->length(), c.length);
    EXPECT_EQ(c.spec->decimals(), c.decimals);
  }
}

TEST_F(TableServerTest, EachReadOfTheFieldListIsNew) {
  SEATLIST server;
  const auto a = server.FIELDDESC();
  const auto b = server.FIELDDESC();
  ASSERT_EQ(a.size(), b.size());
  // Each FIELDDESC call builds fresh FIELDSPEC objects, so no spec is shared between the two
  // reads.
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NE(a[i].fieldSpec.get(), b[i].fieldSpec.get());
}

// ADMITRON_STRUCT_ROW turns each X(name, type, width, decimals) entry into a DbFieldInfo followed
// by a comma, so the field list expands straight into a DbStruct initializer.
#define X ADMITRON_STRUCT_ROW
const platform::DbStruct kSeating{ADMITRON_SEATING_FIELDS(X)};
#undef X

void addBlock(SEATING& s, const std::string& theater, const std::string& section) {
  s.APPEND();
  s.THEATER(theater);
  s.SECTION(section);
  s.FIRSTROW("A");
  s.LASTROW("C");
  s.FIRSTSEAT(1);
  s.LASTSEAT(12);
  s.ODDEVENALL("B");
  s.USEROWI(true);
}

TEST_F(TableServerTest, OpensDefaultFileOnFirstRecordOrAtEnd) {
  ASSERT_TRUE(platform::DBCREATE("seating.dbf", kSeating));  // another letter case than CNAME
  {
    SEATING empty;
    EXPECT_FALSE(empty.hasError());
    EXPECT_TRUE(empty.isOpen());
    EXPECT_TRUE(empty.Eof());
    addBlock(empty, "Playhouse", "Orchestra");
    addBlock(empty, "Playhouse", "Balcony");
    empty.CLOSE();
  }
  SEATING server;
  ASSERT_FALSE(server.Eof());
  EXPECT_EQ(server.RECNO(), 1);
  // Character fields read back padded to their width: "Orchestra" has 9 characters in the 25-wide
  // SECTION field, so 16 blanks follow.
  EXPECT_EQ(server.SECTION(), std::string("Orchestra") + std::string(16, ' '));
  EXPECT_EQ(server.FIRSTSEAT(), 1.0);
  EXPECT_TRUE(server.USEROWI());
  EXPECT_FALSE(server.isShared());
  // Seats never filled in read as 0.
  server.APPEND();
  // On a fresh record, blank numeric fields read as 0.0 and the logical field reads as false.
  EXPECT_EQ(server.FIRSTSEAT(), 0.0);
  EXPECT_EQ(server.LASTSEAT(), 0.0);
  EXPECT_FALSE(server.USEROWI());
  EXPECT_TRUE(errors.empty());
}

TEST_F(TableServerTest, FirstArgumentNamesTheFile) {
  ASSERT_TRUE(platform::DBCREATE("OTHER.DBF", kSeating));
  {
    SEATING server(Value{std::string("OTHER.DBF")});
    EXPECT_TRUE(server.isOpen());
    // Naming a file puts the default folder, with a trailing slash, in CDBFPATH and the bare name
    // in CNAME.
    EXPECT_EQ(server.CDBFPATH, folder_.string() + "/");
    EXPECT_EQ(server.CNAME, "OTHER.DBF");
  }
  // A name that completes to CDBFPATH + CNAME leaves both as they are.
  struct InFolder : SEATING {
    // DeferInit leaves opening to the INIT call, so CDBFPATH and CNAME are set before INIT gets
    // the same name.
    explicit InFolder(const std::string& folder) : SEATING(DeferInit{}) {
      CDBFPATH = folder + "/";
      CNAME = "OTHER.DBF";
      INIT(Value{std::string("OTHER.DBF")}, {}, {}, {});
    }
  };
  InFolder same(folder_.string());
  EXPECT_TRUE(same.isOpen());
  EXPECT_EQ(same.CDBFPATH, folder_.string() + "/");
  EXPECT_EQ(same.CNAME, "OTHER.DBF");
}

TEST_F(TableServerTest, WrongTypedArgumentsCountAsNotGiven) {
  ASSERT_TRUE(platform::DBCREATE("SEATING.DBF", kSeating));
  struct Case {
    Value file, shared, readOnly, driver;
  };
  // Every argument has a wrong type: a number or logical for the file, a string or number for
  // shared and read-only, and a logical or number for the driver. All of them fall back to
  // SEATING.DBF, exclusive, writable and DBFNTX.
  const Case cases[] = {
      {Value{3.0}, Value{std::string("yes")}, Value{1.0}, Value{true}},
      {Value{true}, Value{1.0}, Value{std::string("T")}, Value{2.0}},
  };
  for (const auto& c : cases) {
    SEATING server(c.file, c.shared, c.readOnly, c.driver);
    EXPECT_TRUE(server.isOpen());
    EXPECT_EQ(server.CNAME, "SEATING.DBF");
    EXPECT_FALSE(server.isShared());
    EXPECT_FALSE(server.isReadOnly());
    EXPECT_EQ(platform::asString(server.XDRIVER), "DBFNTX");
  }
  // LAYOUTS has no open-mode default of its own: it follows the runtime's exclusive-open setting.
#define X ADMITRON_STRUCT_ROW
  ASSERT_TRUE(platform::DBCREATE("TLAYOUTS.DBF", platform::DbStruct{ADMITRON_LAYOUTS_FIELDS(X)}));
#undef X
  platform::SetExclusive(false);
  {
    // The string "no" is ignored as the shared argument, so with exclusive open off the table
    // opens shared.
    LAYOUTS shared(Value{}, Value{std::string("no")});
    EXPECT_TRUE(shared.isShared());
    EXPECT_EQ(shared.LSHAREDMODE, Value{true});
  }
  platform::SetExclusive(true);
  LAYOUTS exclusive(Value{}, Value{0.0});
  EXPECT_FALSE(exclusive.isShared());
}

TEST_F(TableServerTest, BindsByNameWhateverTheFieldOrderAndKeepsExtraFields) {
  // The fields are in an order unlike the class's, plus a NOTE field the class does not declare.
  platform::DbStruct shuffled{{"SEAT", 'C', 4, 0}, {"NOTE", 'C', 10, 0}, {"ROW", 'C', 3, 0}, {"SECTION", 'C', 25, 0}};
  ASSERT_TRUE(platform::DBCREATE("SEATLIST.DBF", shuffled));
  {
    platform::DBSERVER raw(platform::FILESPEC("SEATLIST.DBF"), false, false);
    ASSERT_TRUE(raw.APPEND());
    raw.FIELDPUT("NOTE", Value{std::string("keep me")});
    raw.FIELDPUT("SEAT", Value{std::string("7")});
    raw.CLOSE();
  }
  {
    SEATLIST server;
    ASSERT_FALSE(server.Eof());
    EXPECT_EQ(server.SEAT(), "7   ");
    server.SECTION("Balcony");
    server.ROW("AA");
    server.SEAT("12");
    server.CLOSE();
  }
  SEATLIST again;
  EXPECT_EQ(again.SECTION(), "Balcony" + std::string(18, ' '));
  EXPECT_EQ(again.ROW(), "AA ");
  EXPECT_EQ(again.SEAT(), "12  ");
  again.CLOSE();
  // On disk the table keeps its own field order and the extra field's value through the server's
  // writes.
  EXPECT_EQ(dbfreadRecords(path("SEATLIST.DBF"), "SEAT,NOTE,ROW,SECTION"), "12|keep me|AA|Balcony\n");
}

TEST_F(TableServerTest, MissingFileLeavesAnErrorStatusAndStillRunsPostInit) {
  struct Hooked : SEATING {
    int preinit = 0, postinit = 0;
    // INIT runs after Hooked is constructed, so it calls the counting overrides.
    Hooked() : SEATING(DeferInit{}) { INIT({}, {}, {}, {}); }
    void PREINIT() override { ++preinit; }
    void POSTINIT() override { ++postinit; }
  };
  Hooked server;
  EXPECT_TRUE(server.hasError());
  EXPECT_FALSE(server.isOpen());
  // With no open table, dataField(1) returns null, yet each hook runs once and the caption is
  // still available.
  EXPECT_EQ(server.dataField(1), nullptr);
  EXPECT_EQ(server.preinit, 1);
  EXPECT_EQ(server.postinit, 1);
  EXPECT_FALSE(errors.empty());
  EXPECT_EQ(server.hyperLabel().caption, "Seating");
}

}  // namespace
