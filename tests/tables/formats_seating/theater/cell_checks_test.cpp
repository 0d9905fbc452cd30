// The checks the seating grid runs when the edit of a cell ends.
#include <QLineEdit>
#include <QTest>

#include "platform/gui/message_box.h"
#include "tables/formats_seating/theater/seating_data.h"
#include "theater_fixture.h"

namespace {

using namespace platform::gui;

constexpr const char* kMixedKinds = "Row values must be both alpha or both numeric or the section will be ignored.";
constexpr const char* kRestored = "Previous value will be restored.";

TEST_F(TheaterTest, CellChecksWarnRestoreOrAcceptAsTheEditEnds) {
  struct Case {
    bool useRowI;
    const char* firstRow;
    const char* lastRow;
    const char* field;
    const char* typed;  // nullptr: nothing typed; "": the text is cleared
    int key;
    const char* title;  // the box shown, "" for none
    const char* stored;
  };
  const Case cases[] = {
      // Escape and unchanged edits are left to the grid.
      {false, "A", "C", "FIRSTROW", "05", KEYESCAPE, "", "A"},
      {false, "A", "C", "FIRSTROW", nullptr, KEYENTER, "", "A"},
      // Labels that are no row label come back as they were.
      {false, "A", "C", "FIRSTROW", "I", KEYENTER, "Invalid Row value", "A"},
      {true, "A", "C", "FIRSTROW", "I", KEYENTER, "", "I"},
      {false, "A", "C", "FIRSTROW", "", KEYENTER, "Invalid Row value", "A"},
      {false, "A", "C", "FIRSTROW", "05", KEYENTER, "Invalid Row value", "A"},
      {false, "A", "C", "FIRSTROW", "AB", KEYENTER, "Invalid Row value", "A"},
      {false, "A", "C", "LASTROW", "0", KEYENTER, "Invalid Row value", "C"},
      {false, "A", "C", "FIRSTROW", "c", KEYNONE, "", "C"},  // typed letters turn to upper case
      // Ends of different kinds are only warned about.
      {false, "B", "5", "FIRSTROW", "A", KEYENTER, "Warning", "A"},
      {false, "A", "5", "LASTROW", "C", KEYENTER, "", "C"},
      {false, "A", "", "FIRSTROW", "A", KEYENTER, "", "A"},
      {false, "B", "C", "LASTROW", "12", KEYENTER, "Warning", "12"},
      {false, "1", "9", "LASTROW", "12", KEYENTER, "", "12"},
      {true, "A", "C", "LASTROW", "I", KEYENTER, "", "I"},
      {true, "A", "I", "FIRSTROW", "B", KEYENTER, "", "B"},
      {false, "A", "I", "FIRSTROW", "B", KEYENTER, "Warning", "B"},  // "I" is no label without the letter I
      // The seat selection.
      {false, "A", "C", "ODDEVENALL", "o", KEYENTER, "", "O"},
      {false, "A", "C", "ODDEVENALL", "", KEYENTER, "Invalid value", "B"},
      {false, "A", "C", "ODDEVENALL", "X", KEYTAB, "Invalid value", "B"},
      // Row ends in either order give the rows between them.
      {false, "A", "A", "FIRSTROW", "Z", KEYENTER, "", "Z"},
      // A seat end must be a seat number; anything else would leave the block without seats.
      {false, "A", "C", "FIRSTSEAT", "abc", KEYENTER, "Invalid value", "1"},
      {false, "A", "C", "LASTSEAT", "-5", KEYENTER, "Invalid value", "20"},
      {false, "A", "C", "FIRSTSEAT", "0", KEYTAB, "Invalid value", "1"},
      {false, "A", "C", "LASTSEAT", "", KEYENTER, "Invalid value", "20"},
      {false, "A", "C", "LASTSEAT", "9999", KEYENTER, "", "9999"},
      {false, "A", "C", "FIRSTSEAT", "05", KEYNONE, "", "5"},
      // Other columns are not checked, even when the block's range goes wrong.
      {false, "A", "C", "THEATER", "", KEYENTER, "", ""},
      {false, "A", "C", "SECTION", "Upper Circle", KEYENTER, "", "Upper Circle"},
      {false, "A", "C", "USEROWI", "f", KEYENTER, "", "F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " typed \"" + (c.typed ? c.typed : "(nothing)") + "\" over " + c.firstRow +
                 "-" + c.lastRow + (c.useRowI ? " with I" : ""));
    platform::gui::test::reset();
    makeSeating({{"Rialto", "Stalls", c.firstRow, c.lastRow, 1, 20, "B", c.useRowI}});
    auto* data = new SEATINGDATA(nullptr, 100);
    QBROWSER* grid = data->BROWSER();
    ASSERT_EQ(grid->ROWCOUNT(), 1);
    grid->SETCOLUMNFOCUS(grid->GETCOLUMN(c.field));
    ASSERT_TRUE(grid->EDITCELL());
    QLineEdit* editor = grid->EDITOR()->widget();
    if (c.typed && *c.typed) QTest::keyClicks(editor, c.typed);
    if (c.typed && !*c.typed) QTest::keyClick(editor, Qt::Key_Backspace);
    if (*c.title) platform::gui::test::answerBox(BOXREPLYOK);
    grid->ENDEDIT(c.key);

    EXPECT_EQ(grid->EDITOR(), nullptr);
    EXPECT_EQ(grid->cellAt(1, c.field), c.stored);
    EXPECT_EQ(platform::RTrim(cellText(data->SERVER()->FIELDGET(c.field), grid->GETCOLUMN(c.field)->TYPE(), 0)),
              c.stored);
    const auto& boxes = platform::gui::test::boxes();
    ASSERT_EQ(boxes.size(), *c.title ? 1u : 0u);
    if (!boxes.empty()) {
      EXPECT_EQ(boxes[0].title, c.title);
      EXPECT_EQ(boxes[0].text, std::string(c.title) == "Warning" ? kMixedKinds : kRestored);
      EXPECT_EQ(boxes[0].buttons, std::vector<std::string>{"OK"});
    }
    EXPECT_EQ(platform::gui::test::pending(), 0u);
    data->DESTROY();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The checks read only the edited row: another block's ends do not matter.
TEST_F(TheaterTest, CellChecksReadOnlyTheEditedRow) {
  makeSeating({{"Rialto", "Stalls", "A", "C"}, {"Rialto", "Circle", "1", "5"}});
  auto* data = new SEATINGDATA(nullptr, 100);
  QBROWSER* grid = data->BROWSER();
  grid->SELECTROW(2);
  grid->SETCOLUMNFOCUS(grid->GETCOLUMN("FIRSTROW"));
  ASSERT_TRUE(grid->EDITCELL());
  QTest::keyClicks(grid->EDITOR()->widget(), "3");
  grid->ENDEDIT(KEYENTER);
  EXPECT_TRUE(platform::gui::test::boxes().empty());
  EXPECT_EQ(grid->cellAt(2, "FIRSTROW"), "3");
  data->DESTROY();
}

}  // namespace
