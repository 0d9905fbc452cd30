// The data browser bound to a table of our engine, in a temporary default folder.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "platform/gui/browser/data_browser.h"
#include "platform/gui/data_window.h"
#include "platform/gui/test_seam.h"
#include "platform/gui/application.h"
#include "tables/table_fixture.h"
#include "tests/support/held_key.h"

namespace {

using namespace platform;
using namespace platform::gui;

// An owner window that records the browser's notifications.
class Owner : public DATAWINDOW, public BrowseNotifyTarget {
 public:
  Owner() : DATAWINDOW(nullptr) {}
  Value NOTIFY(int code, const std::string& description) override {
    if (code == NOTIFYFIELDCHANGE) fieldChanges.push_back(description);
    return {};
  }
  std::vector<std::string> fieldChanges;
};

class BrowserTest : public TableTest {
 protected:
  void SetUp() override {
    static APPLICATION* app = new APPLICATION();
    (void)app;
    test::setTestMode(true);
    test::reset();
    TableTest::SetUp();
    build();
  }
  void TearDown() override {
    dropGrid();
    EXPECT_EQ(test::pending(), 0u);
    test::reset();
    TableTest::TearDown();
  }

  // A fresh table GRID.DBF ordered by NAME, and a grid on it.
  void build() {
    ASSERT_TRUE(DBCREATE("GRID.DBF", {{"NAME", 'C', 10, 0}, {"CODE", 'C', 3, 0}, {"QTY", 'N', 4, 0}, {"FLAG", 'L', 1, 0}}));
    server = std::make_unique<DBSERVER>(FILESPEC("GRID.DBF"), false, false);
    ASSERT_TRUE(server->isOpen());
    for (auto [name, code, qty, flag] : {std::tuple{"Cedar", "c", 3.0, false}, std::tuple{"Alder", "a", 1.0, true},
                                         std::tuple{"Birch", "b", 2.0, false}}) {
      server->APPEND();
      server->FIELDPUT("NAME", Value(std::string(name)));
      server->FIELDPUT("CODE", Value(std::string(code)));
      server->FIELDPUT("QTY", Value(qty));
      server->FIELDPUT("FLAG", Value(flag));
    }
    ASSERT_TRUE(server->CREATEINDEX("grid.ntx", "NAME"));
    owner = new Owner();
    browser = std::make_unique<DATABROWSER>(owner);
    browser->USE(server.get());
  }
  void dropGrid() {
    browser.reset();
    if (owner) owner->DESTROY();
    owner = nullptr;
    server.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::vector<std::string> column(std::string_view field) const {
    std::vector<std::string> out;
    for (int r = 1; r <= browser->ROWCOUNT(); ++r) out.push_back(browser->cellAt(r, field));
    return out;
  }
  // Every row shows the record the server holds under its record number.
  void expectRowsMatchTable() {
    for (int r = 1; r <= browser->ROWCOUNT(); ++r) {
      ASSERT_TRUE(server->GOTO(browser->recordAt(r)));
      EXPECT_EQ(RTrim(asString(server->FIELDGET("NAME"))), browser->cellAt(r, "NAME")) << "row " << r;
    }
  }
  // Opens the editor on a row's cell of a field.
  QLineEdit* edit(int row, std::string_view field) {
    browser->SELECTROW(row);
    browser->SETCOLUMNFOCUS(browser->GETCOLUMN(field));
    EXPECT_TRUE(browser->EDITCELL());
    return browser->EDITOR() ? browser->EDITOR()->widget() : nullptr;
  }

  std::unique_ptr<DBSERVER> server;
  Owner* owner = nullptr;
  std::unique_ptr<DATABROWSER> browser;
};

TEST_F(BrowserTest, RowsFollowTheControllingOrderAndTheServerFollowsTheGrid) {
  EXPECT_EQ(column("NAME"), (std::vector<std::string>{"Alder", "Birch", "Cedar"}));
  EXPECT_EQ(browser->recordAt(1), 2);
  EXPECT_EQ(browser->COLUMNCOUNT(), 4);
  EXPECT_EQ(browser->GETCOLUMN("qty")->NAME(), "QTY");
  EXPECT_EQ(browser->captionAt(0), "NAME");
  EXPECT_EQ(column("FLAG"), (std::vector<std::string>{"T", "F", "F"}));
  EXPECT_EQ(column("QTY"), (std::vector<std::string>{"1", "2", "3"}));

  browser->SELECTROW(3);
  EXPECT_EQ(server->RECNO(), 1);
  EXPECT_EQ(asString(browser->GETCOLUMN("CODE")->VALUE()), "c  ");
}

// What lands in the field when an edit ends, typed key by key through the column picture.
TEST_F(BrowserTest, EditsAreStoredThroughTheirPictureAndReportedWhenTheValueChanged) {
  struct Case {
    const char* field;
    const char* picture;
    const char* typed;  // nullptr: the editor is opened and closed without typing
    int key;
    const char* shown;  // the cell afterwards (row of "Alder")
    bool reported;
  };
  const Case cases[] = {
      {"CODE", "!!!", "xyzw", KEYENTER, "XYZ", true},  // upper case, three characters
      {"CODE", "!!!", "xyz", KEYESCAPE, "a", false},   // Escape keeps the old value
      {"CODE", "!!!", nullptr, KEYENTER, "a", false},  // nothing typed: nothing stored
      {"NAME", "", "Alder", KEYENTER, "Alder", false}, // typed, but the same value
      {"NAME", "", "Aspen", KEYTAB, "Aspen", true},
      {"QTY", "", "42", KEYNONE, "42", true},          // leaving the cell stores as well
      {"FLAG", "L", "n", KEYENTER, "F", true},
      {"CODE", "!", "qq", KEYENTER, "Q", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + (c.typed ? c.typed : "(nothing)"));
    dropGrid();  // a fresh table and grid for every case
    build();
    browser->GETCOLUMN(c.field)->PICTURE(c.picture);
    QLineEdit* editor = edit(1, c.field);
    ASSERT_NE(editor, nullptr);
    if (c.typed) QTest::keyClicks(editor, c.typed);
    browser->ENDEDIT(c.key);
    EXPECT_EQ(browser->EDITOR(), nullptr);
    EXPECT_EQ(browser->cellAt(1, c.field), c.shown);
    ASSERT_TRUE(server->GOTO(2));
    EXPECT_EQ(cellText(server->FIELDGET(c.field), browser->GETCOLUMN(c.field)->TYPE(), 0), c.shown);
    EXPECT_EQ(owner->fieldChanges, c.reported ? std::vector<std::string>{c.field} : std::vector<std::string>{});
  }
}

TEST_F(BrowserTest, KeysOpenAndEndTheCellEditor) {
  // Enter on the grid opens the editor on the current cell; a typed letter opens it with that letter.
  browser->SELECTROW(1);
  browser->SETCOLUMNFOCUS(browser->GETCOLUMN("NAME"));
  QTest::keyClick(browser->widget(), Qt::Key_Return);
  ASSERT_NE(browser->EDITOR(), nullptr);
  EXPECT_EQ(browser->EDITOR()->TEXTVALUE(), "Alder");
  EXPECT_FALSE(browser->EDITOR()->MODIFIED());
  browser->ENDEDIT(KEYESCAPE);
  // Held down, the key opens the editor once: its repeats, in either form, do not end the edit,
  // nor open another.
  keytest::clock() += 150;
  keytest::sendKeyTo(browser->widget(), true, Qt::Key_Return);
  ASSERT_NE(browser->EDITOR(), nullptr);
  QWidget* opened = browser->EDITOR()->widget();
  for (bool marked : {true, false, true}) {
    keytest::repeatKey(Qt::Key_Return, marked, opened);
    ASSERT_NE(browser->EDITOR(), nullptr) << (marked ? "marked" : "unmarked");
    EXPECT_EQ(browser->EDITOR()->widget(), opened);
  }
  keytest::clock() += 33;
  keytest::sendKeyTo(opened, false, Qt::Key_Return);
  browser->ENDEDIT(KEYESCAPE);
  browser->GETCOLUMN("CODE")->PICTURE("!!!");
  browser->SETCOLUMNFOCUS(browser->GETCOLUMN("CODE"));
  QTest::keyClick(browser->widget(), Qt::Key_Q);
  ASSERT_NE(browser->EDITOR(), nullptr);
  EXPECT_EQ(browser->EDITOR()->TEXTVALUE(), "Q");
  EXPECT_TRUE(browser->EDITOR()->MODIFIED());
  browser->ENDEDIT(KEYESCAPE);

  QLineEdit* editor = edit(2, "CODE");
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "k");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(browser->EDITOR(), nullptr);
  EXPECT_EQ(browser->cellAt(2, "CODE"), "K");

  editor = edit(2, "CODE");
  QTest::keyClicks(editor, "m");
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(browser->EDITOR(), nullptr);
  EXPECT_EQ(browser->cellAt(2, "CODE"), "K");
}

// The hook sees the edit before the field is written, and what it leaves in the editor is stored.
TEST_F(BrowserTest, EndOfEditHookRunsBeforeTheCellIsStored) {
  struct Hooked : DATABROWSER {
    using DATABROWSER::DATABROWSER;
    DATABROWSER& __ENDEDITFIELD(int key) override {
      seenKey = key;
      seenColumn = __GETCOLUMN()->NAME();
      seenRecno = __GETRECORDNO();
      fieldAtHook = RTrim(asString(SERVER()->FIELDGET("CODE")));
      seenValue = RTrim(asString(EDITOR()->VALUE()));
      seenModified = EDITOR()->MODIFIED();
      EDITOR()->TEXTVALUE("HK");
      return DATABROWSER::__ENDEDITFIELD(key);
    }
    int seenKey = -1;
    long seenRecno = 0;
    std::string seenColumn, fieldAtHook, seenValue;
    bool seenModified = false;
  };
  browser = std::make_unique<Hooked>(owner);
  browser->USE(server.get());
  auto& hooked = static_cast<Hooked&>(*browser);
  QLineEdit* editor = edit(3, "CODE");
  QTest::keyClicks(editor, "zz");
  browser->ENDEDIT(KEYENTER);
  EXPECT_EQ(hooked.seenKey, KEYENTER);
  EXPECT_EQ(hooked.seenColumn, "CODE");
  EXPECT_EQ(hooked.seenRecno, 1);
  EXPECT_EQ(hooked.fieldAtHook, "c");
  EXPECT_EQ(hooked.seenValue, "c");
  EXPECT_TRUE(hooked.seenModified);
  EXPECT_EQ(browser->cellAt(3, "CODE"), "HK");
  ASSERT_TRUE(server->GOTO(1));
  EXPECT_EQ(asString(server->FIELDGET("CODE")), "HK ");

  EXPECT_EQ(browser->EDITOR(), nullptr);
  browser->ENDEDIT(KEYENTER);  // no edit open: the hook is not called
  EXPECT_EQ(hooked.seenKey, KEYENTER);
}

TEST_F(BrowserTest, RefreshKeepsTheGridInStepAfterAppendDeletePackAndZapAppend) {
  server->APPEND();
  server->FIELDPUT("NAME", Value(std::string("Aspen")));
  browser->REFRESH();
  EXPECT_EQ(column("NAME"), (std::vector<std::string>{"Alder", "Aspen", "Birch", "Cedar"}));
  EXPECT_EQ(browser->CURRENTROW(), 2);  // the new record is the current row
  expectRowsMatchTable();

  browser->SELECTROW(3);  // Birch, record 3
  ASSERT_TRUE(server->DELETE());
  ASSERT_TRUE(server->PACK());
  browser->REFRESH();
  EXPECT_EQ(column("NAME"), (std::vector<std::string>{"Alder", "Aspen", "Cedar"}));
  EXPECT_GE(browser->CURRENTROW(), 1);
  EXPECT_EQ(server->RECNO(), browser->CURRENTRECNO());
  expectRowsMatchTable();

  ASSERT_TRUE(DBCREATE("OTHER.DBF", server->DBSTRUCT()));
  {
    DBSERVER other(FILESPEC("OTHER.DBF"), false, false);
    other.APPEND();
    other.FIELDPUT("NAME", Value(std::string("Maple")));
    other.CLOSE();
  }
  ASSERT_TRUE(server->ZAP());
  ASSERT_TRUE(server->APPENDFROM("OTHER.DBF"));
  browser->REFRESH();
  EXPECT_EQ(column("NAME"), (std::vector<std::string>{"Maple"}));
  expectRowsMatchTable();

  ASSERT_TRUE(server->ZAP());
  browser->REFRESH();
  EXPECT_EQ(browser->ROWCOUNT(), 0);
  EXPECT_FALSE(browser->EDITCELL());
}

TEST(BrowserPictures, PictureShapesTypedText) {
  struct Case {
    const char* picture;
    const char* typed;
    const char* shaped;
  };
  for (const Case& c : {Case{"!!!", "abcd", "ABC"}, Case{"!", "o", "O"}, Case{"!!!", "a1", "A1"}, Case{"L", "y", "Y"},
                        Case{"L", "x", ""}, Case{"", "mixed Case", "mixed Case"}, Case{"!!!", "é", "É"}})
    EXPECT_EQ(applyPicture(c.picture, c.typed), c.shaped) << c.picture << " " << c.typed;
  EXPECT_EQ(asLogical(cellValue("Y", 'L')), true);
  EXPECT_EQ(asLogical(cellValue("F", 'L')), false);
  EXPECT_EQ(asNumber(cellValue(" 12", 'N')), 12.0);
}

}  // namespace
