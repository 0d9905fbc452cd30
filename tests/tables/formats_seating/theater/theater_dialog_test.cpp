// The theater setup dialog driven as the user would: buttons, answers to its questions, the
// snapshots it takes and puts back, and the files it leaves behind.
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTableView>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <functional>

#include "platform/gui/message_box.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/status_bar.h"
#include "tables/formats_seating/theater/dlg_theater.h"
#include "tables/formats_seating/theater/theater_setup.h"
#include "platform/gui/win_status.h"
#include "platform/gui/toolbar.h"
#include "theater_fixture.h"

namespace {

using namespace platform::gui;
namespace seam = platform::gui::test;

// Rialto has rows A to J with seats 1 to 20, and Globe has rows 1 to 9 with seats 1 to 12; the
// grid shows them ordered by theater, so Globe comes first.
const std::vector<Block> kTwoTheaters = {{"Rialto", "Stalls", "A", "J", 1, 20}, {"Globe", "Pit", "1", "9", 1, 12}};

class TheaterDialogTest : public TheaterTest {
 protected:
  // Shows the dialog through the shell's entry; the driver acts as the user and ends it.
  int run(std::function<void(DLGTHEATER&)> driver, Window* owner = nullptr) {
    // The driver is registered before the shell entry is called, so it runs once the modal
    // DlgTheater is shown; it has to end the dialog itself or the open call would not return.
    seam::driveDialog([driver](DIALOGWINDOW& d) { driver(dynamic_cast<DLGTHEATER&>(d)); }, "DlgTheater");
    return THEATERSETUP_OPEN(owner);
  }

  // The grid of the dialog's seating data; rows and records are reached through it in every helper
  // below.
  static QBROWSER& grid(DLGTHEATER& d) { return *d.seatingData()->BROWSER(); }

  // Types into a cell of a grid row and ends the edit with Enter.
  static void editCell(DLGTHEATER& d, int row, const char* field, const char* text) {
    // Typing followed by Enter runs the end-of-edit checks of the cell, so an invalid value can
    // raise a box that needs a queued answer.
    openCell(d, row, field, text);
    grid(d).ENDEDIT(KEYENTER);
  }
  // Types into a cell and leaves the editor open.
  static void openCell(DLGTHEATER& d, int row, const char* field, const char* text) {
    // The row is selected before the column gets focus, so EDITCELL opens the cell at that row and
    // column; an ASSERT failure here returns only from this helper.
    grid(d).SELECTROW(row);
    grid(d).SETCOLUMNFOCUS(grid(d).GETCOLUMN(field));
    ASSERT_TRUE(grid(d).EDITCELL());
    QTest::keyClicks(grid(d).EDITOR()->widget(), text);
  }
  // Grid row of the block of a section.
  static int rowOf(DLGTHEATER& d, const std::string& section) {
    // Rows are 1-based; 0 means no block has that section, and with 0 the helpers above would
    // select no valid row.
    for (int r = 1; r <= grid(d).ROWCOUNT(); ++r)
      if (grid(d).cellAt(r, "SECTION") == section) return r;
    return 0;
  }
  // "Save changes" with its notice, which its own timer ends.
  static void save(DLGTHEATER& d) {
    // The saving notice is modal, so its driver must be queued before the click. Clicking 104 with
    // nothing changed shows no notice, so this helper belongs only after an edit.
    seam::driveDialog([](DIALOGWINDOW& notice) { notice.TIMER(); }, "SaveMsg");
    d.clickButton(104);
  }

  // THEATER/SECTION of every record of a table, read with our engine, sorted.
  std::vector<std::string> blocks(const std::string& file = "SEATING.DBF") {
    std::vector<std::string> out;
    // The table is opened afresh after the dialog; if it cannot be opened, the dialog has kept it
    // open.
    platform::DBSERVER t(platform::FILESPEC(file), false, true);
    EXPECT_TRUE(t.isOpen()) << file << " is still held";
    for (t.GOTOP(); !t.Eof(); t.SKIP(1))
      out.push_back(platform::RTrim(platform::asString(t.FIELDGET("THEATER"))) + "/" +
                    platform::RTrim(platform::asString(t.FIELDGET("SECTION"))));
    // Sorting makes the result independent of record order, so a put-back table that was rebuilt
    // in another order still compares equal.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Every grid row shows the record under its record number.
  static void expectGridInStep(DLGTHEATER& d) {
    SEATING* server = d.seatingData()->SERVER();
    // The record pointer is remembered and restored at the end, so the check does not move the
    // server under the dialog.
    const long current = server->RECNO();
    // Rows and records must match one to one; each row's record, reached through recordAt, must
    // show the same SECTION and FIRSTROW as the row.
    EXPECT_EQ(grid(d).ROWCOUNT(), server->RECCOUNT());
    for (int r = 1; r <= grid(d).ROWCOUNT(); ++r) {
      ASSERT_TRUE(server->GOTO(grid(d).recordAt(r)));
      EXPECT_EQ(platform::RTrim(server->SECTION()), grid(d).cellAt(r, "SECTION")) << "row " << r;
      EXPECT_EQ(platform::RTrim(server->FIRSTROW()), grid(d).cellAt(r, "FIRSTROW")) << "row " << r;
    }
    server->GOTO(current);
  }
};

// The sorted blocks of kTwoTheaters, which every put-back of the opening state must give back.
const std::vector<std::string> kOpening = {"Globe/Pit", "Rialto/Stalls"};

// Every row of the dialog's state table, with the answers Yes and No where it asks.
TEST_F(TheaterDialogTest, StateTableOfTheButtonsAndTheirQuestions) {
  struct Case {
    const char* name;
    std::function<void(DLGTHEATER&)> act;
    std::vector<std::string> blocks;      // the table afterwards
    std::vector<std::string> titles;      // the questions and warnings shown
    std::vector<std::string> dialogs;     // modal dialogs shown
  };
  // The dialogs lists: the setup dialog alone, or followed by the saving notice when a save
  // happened.
  const std::vector<std::string> plain = {"DlgTheater"};
  const std::vector<std::string> saved = {"DlgTheater", "SaveMsg"};
  // Return and the close box ask with this title, while Cancel asks with the shorter "Changes have
  // been made".
  const std::string changed = "Changes have been made and not saved";
  const Case cases[] = {
      {"Cancel with nothing changed ends at once",
       [](DLGTHEATER& d) {
         // Button ids: 101 Add, 102 Delete, 103 Edit, 104 Save, 105 Cancel and 106 Return; with no
         // change Cancel ends at once without a box.
         EXPECT_FALSE(d.LCHANGE);
         d.clickButton(105);
       },
       kOpening, {}, plain},
      {"Edit, Cancel answered No stays open, then Yes restores the opening state",
       [](DLGTHEATER& d) {
         editCell(d, rowOf(d, "Stalls"), "SECTION", "Boxes");
         EXPECT_TRUE(d.LCHANGE);
         // Answers are queued before the click that raises the box; No keeps the dialog open with
         // the change still marked.
         seam::answerBox(BOXREPLYNO);
         d.clickButton(105);
         EXPECT_FALSE(d.isEnded());
         EXPECT_TRUE(d.LCHANGE);
         seam::answerBox(BOXREPLYYES);
         d.clickButton(105);
       },
       kOpening, {"Changes have been made", "Changes have been made"}, plain},
      {"Save with nothing changed shows nothing; Return ends without a question",
       [](DLGTHEATER& d) {
         d.clickButton(104);
         // No change means no notice and no save, so lsaved stays false and Return has nothing to
         // ask about.
         EXPECT_FALSE(d.lsaved());
         d.clickButton(106);
       },
       kOpening, {}, plain},
      {"Save, then Cancel asks although nothing is unsaved; Yes undoes the saved edit too",
       [](DLGTHEATER& d) {
         editCell(d, rowOf(d, "Stalls"), "SECTION", "Boxes");
         save(d);
         // A save clears LCHANGE but sets lsaved, and Cancel still asks. Yes goes back to the
         // opening state, so the saved Boxes edit is lost as well.
         EXPECT_FALSE(d.LCHANGE);
         EXPECT_TRUE(d.lsaved());
         seam::answerBox(BOXREPLYYES);
         d.clickButton(105);
       },
       kOpening, {"Changes have been made"}, saved},
      {"Save, then Return keeps the saved edit without a question",
       [](DLGTHEATER& d) {
         editCell(d, rowOf(d, "Stalls"), "SECTION", "Boxes");
         save(d);
         d.clickButton(106);
       },
       {"Globe/Pit", "Rialto/Boxes"}, {}, saved},
      {"Edit, Save, edit again, Return answered No undoes only the second edit",
       [](DLGTHEATER& d) {
         editCell(d, rowOf(d, "Stalls"), "SECTION", "Boxes");
         save(d);
         editCell(d, rowOf(d, "Pit"), "SECTION", "Gallery");
         // No on Return restores the last save, not the opening: Boxes survives and Gallery is
         // dropped.
         seam::answerBox(BOXREPLYNO);
         d.clickButton(106);
       },
       {"Globe/Pit", "Rialto/Boxes"}, {changed}, saved},
      {"Edit, Return answered Yes saves and ends",
       [](DLGTHEATER& d) {
         editCell(d, rowOf(d, "Stalls"), "SECTION", "Boxes");
         seam::answerBox(BOXREPLYYES);
         // Yes on Return saves before ending, which shows the notice, so its driver is queued
         // along with the answer.
         seam::driveDialog([](DIALOGWINDOW& notice) { notice.TIMER(); }, "SaveMsg");
         d.clickButton(106);
       },
       {"Globe/Pit", "Rialto/Boxes"}, {changed}, saved},
      {"Return while a cell is being edited ends the edit first, so it asks",
       [](DLGTHEATER& d) {
         // The editor is left open; Return first ends the edit, which marks the change that makes
         // it ask.
         openCell(d, rowOf(d, "Stalls"), "SECTION", "Gallery");
         seam::answerBox(BOXREPLYNO);
         d.clickButton(106);
       },
       kOpening, {changed}, plain},
      {"Closing with unsaved changes, Yes saves",
       [](DLGTHEATER& d) {
         editCell(d, rowOf(d, "Stalls"), "SECTION", "Boxes");
         seam::answerBox(BOXREPLYYES);
         seam::driveDialog([](DIALOGWINDOW& notice) { notice.TIMER(); }, "SaveMsg");
         // The close box asks the same question as Return, and Yes saves.
         d.closeBoxPressed();
       },
       {"Globe/Pit", "Rialto/Boxes"}, {changed}, saved},
      {"Closing with unsaved changes, No puts back the last save",
       [](DLGTHEATER& d) {
         editCell(d, rowOf(d, "Stalls"), "SECTION", "Boxes");
         seam::answerBox(BOXREPLYNO);
         // With no save made, the last save is the opening state, so No gives back kOpening.
         d.closeBoxPressed();
       },
       kOpening, {changed}, plain},
      {"Delete answered Cancel changes nothing; OK deletes and marks a change",
       [](DLGTHEATER& d) {
         grid(d).SELECTROW(rowOf(d, "Pit"));
         // Cancel on the delete prompt leaves both rows and no mark of a change; OK removes the
         // row and marks one.
         seam::answerBox(BOXREPLYCANCEL);
         d.clickButton(102);
         EXPECT_FALSE(d.LCHANGE);
         EXPECT_EQ(grid(d).ROWCOUNT(), 2);
         seam::answerBox(BOXREPLYOK);
         d.clickButton(102);
         EXPECT_TRUE(d.LCHANGE);
         // After a delete, every remaining row must still show its own record.
         expectGridInStep(d);
         save(d);
         d.clickButton(106);
       },
       {"Rialto/Stalls"}, {"Delete selected item?", "Delete selected item?"}, saved},
      {"Delete, then Return answered No brings the block back",
       [](DLGTHEATER& d) {
         grid(d).SELECTROW(rowOf(d, "Pit"));
         seam::answerBox(BOXREPLYOK);
         // The block is deleted only in the table, so No on Return puts the opening snapshot back.
         d.clickButton(102);
         seam::answerBox(BOXREPLYNO);
         d.clickButton(106);
       },
       kOpening, {"Delete selected item?", changed}, plain},
      {"Add Block marks a change; Cancel answered Yes removes the block again",
       [](DLGTHEATER& d) {
         // Add Block marks a change, and Cancel answered Yes puts back the opening snapshot
         // without the new block.
         d.clickButton(101);
         EXPECT_TRUE(d.LCHANGE);
         seam::answerBox(BOXREPLYYES);
         d.clickButton(105);
       },
       kOpening, {"Changes have been made"}, plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seams and table are rebuilt for each case, so answers, boxes and dialogs of one case cannot
    // carry into the next.
    seam::reset();
    makeSeating(kTwoTheaters);
    run(c.act);
    EXPECT_EQ(blocks(), c.blocks);
    EXPECT_EQ(boxTitles(), c.titles);
    EXPECT_EQ(seam::dialogs(), c.dialogs);
    // Every question except the delete prompt and a warning offers exactly Yes and No.
    for (const auto& box : seam::boxes())
      if (box.title != "Delete selected item?" && box.title != "Warning")
        EXPECT_EQ(box.buttons, (std::vector<std::string>{"Yes", "No"}));
    // Every queued answer and driver must have been used, which shows each case raised exactly the
    // boxes and dialogs it expected.
    EXPECT_EQ(seam::pending(), 0u);
    EXPECT_TRUE(errors.empty()) << errors.front().text;
  }
}

TEST_F(TheaterDialogTest, AddBlockOnAnEmptyTableStartsNewTheater) {
  makeSeating({});
  run([](DLGTHEATER& d) {
    // On an empty table the new row is the only row, named New Theater, with focus on the THEATER
    // column and no editor opened.
    EXPECT_EQ(grid(d).ROWCOUNT(), 0);
    d.clickButton(101);
    ASSERT_EQ(grid(d).ROWCOUNT(), 1);
    EXPECT_EQ(grid(d).cellAt(1, "THEATER"), "New Theater");
    EXPECT_EQ(grid(d).CURRENTCOLUMN()->NAME(), "THEATER");
    EXPECT_EQ(grid(d).EDITOR(), nullptr);  // no cell editor is opened
    save(d);
    d.clickButton(106);
  });
  // dbfreadRecords shows blank character fields as empty and blank numeric and logical fields as
  // None; only THEATER and ODDEVENALL (B) are filled.
  EXPECT_EQ(dbfreadRecords(path("SEATING.DBF"), "THEATER,SECTION,FIRSTROW,LASTROW,FIRSTSEAT,LASTSEAT,ODDEVENALL,USEROWI"),
            "New Theater||||None|None|B|None\n");  // the other fields stay blank
  // Read through the engine, the blank FIRSTSEAT is 0 and the blank USEROWI is false.
  SEATING seating;
  EXPECT_EQ(seating.FIRSTSEAT(), 0);
  EXPECT_FALSE(seating.USEROWI());
}

TEST_F(TheaterDialogTest, AddBlockJoinsTheTheaterThatSortsLastAndShowsAtTheEnd) {
  makeSeating({{"Rialto", "Stalls", "A", "J"}, {"Globe", "Pit", "1", "9"}, {"Rialto", "Circle", "K", "P"}});
  run([](DLGTHEATER& d) {
    // Row 1 is Globe, yet the new block takes Rialto, the theater that sorts last, and goes in as
    // row 4 and record 4.
    grid(d).SELECTROW(1);
    d.clickButton(101);
    ASSERT_EQ(grid(d).ROWCOUNT(), 4);
    EXPECT_EQ(grid(d).cellAt(4, "THEATER"), "Rialto");
    EXPECT_EQ(grid(d).cellAt(4, "ODDEVENALL"), "B");
    EXPECT_EQ(grid(d).CURRENTROW(), 4);
    EXPECT_EQ(grid(d).CURRENTRECNO(), 4);
    expectGridInStep(d);
    seam::answerBox(BOXREPLYYES);
    seam::driveDialog([](DIALOGWINDOW& notice) { notice.TIMER(); }, "SaveMsg");
    d.clickButton(106);
  });
  // The new block has no section, hence Rialto/ in the list.
  EXPECT_EQ(blocks(), (std::vector<std::string>{"Globe/Pit", "Rialto/", "Rialto/Circle", "Rialto/Stalls"}));
}

// A snapshot that cannot be taken leaves nothing to put back: the warning is shown and the table
// keeps its edited state.
TEST_F(TheaterDialogTest, FailedSnapshotsWarnAtPutBackAndKeepTheEdits) {
  makeSeating(kTwoTheaters);
  // A directory with the snapshot's name stops the opening copy, so Cancel answered Yes has
  // nothing to restore. The warning answered OK follows, and the Boxes edit stays in the table.
  std::filesystem::create_directory(path("seatsave.dbf"));  // no copy can take that name
  run([](DLGTHEATER& d) {
    editCell(d, rowOf(d, "Stalls"), "SECTION", "Boxes");
    seam::answerBox(BOXREPLYYES);
    seam::answerBox(BOXREPLYOK);
    d.clickButton(105);
  });
  EXPECT_EQ(boxTitles(), (std::vector<std::string>{"Changes have been made", "Warning"}));
  EXPECT_EQ(seam::boxes()[1].text, "Old data could not be restored.");
  EXPECT_EQ(blocks(), (std::vector<std::string>{"Globe/Pit", "Rialto/Boxes"}));

  seam::reset();
  // Errors and seams from the first run are cleared, and the directory is removed, so the second
  // opening can take its snapshot.
  errors.clear();
  std::filesystem::remove(path("seatsave.dbf"));
  run([this](DLGTHEATER& d) {
    editCell(d, rowOf(d, "Pit"), "SECTION", "Gallery");
    // Any file of that name is removed so a directory can take its place; the save's snapshot then
    // fails and lsaved stays false.
    std::filesystem::remove(path("seathold.dbf"));
    std::filesystem::create_directory(path("seathold.dbf"));
    save(d);
    EXPECT_FALSE(d.lsaved());
    editCell(d, rowOf(d, "Gallery"), "FIRSTROW", "2");
    // No on Return tries to back out to the last save, which has no snapshot, so the warning is
    // shown and both the Gallery and the FIRSTROW edits remain.
    seam::answerBox(BOXREPLYNO);
    seam::answerBox(BOXREPLYOK);
    d.clickButton(106);
  });
  EXPECT_EQ(boxTitles(), (std::vector<std::string>{"Changes have been made and not saved", "Warning"}));
  EXPECT_EQ(seam::boxes()[1].text, "Changes could not be backed out.");
  EXPECT_EQ(blocks(), (std::vector<std::string>{"Globe/Gallery", "Rialto/Boxes"}));
}

// A snapshot that is there but cannot be read must not cost the table its records.
TEST_F(TheaterDialogTest, DamagedSnapshotLeavesTheTableAsItWas) {
  makeSeating(kTwoTheaters);
  run([this](DLGTHEATER& d) {
    editCell(d, rowOf(d, "Stalls"), "SECTION", "Boxes");
    // The snapshot is overwritten after the opening with bytes that are no table, so the put-back
    // fails at reading and must not have emptied SEATING.DBF first.
    std::ofstream(path("seatsave.dbf"), std::ios::binary | std::ios::trunc) << "not a table";
    seam::answerBox(BOXREPLYYES);
    seam::answerBox(BOXREPLYOK);
    d.clickButton(105);
  });
  EXPECT_EQ(boxTitles(), (std::vector<std::string>{"Changes have been made", "Warning"}));
  EXPECT_EQ(seam::boxes()[1].text, "Old data could not be restored.");
  EXPECT_EQ(blocks(), (std::vector<std::string>{"Globe/Pit", "Rialto/Boxes"}));
  // The failed read leaves an engine error, which is cleared after the check.
  EXPECT_FALSE(errors.empty());  // the engine said why
  errors.clear();
}

TEST_F(TheaterDialogTest, GridStaysInStepAfterPutBack) {
  // Grid order is Alcazar, Globe, Rialto. The test deletes Dress and edits Stalls, then puts back
  // the snapshot of the opening, which must restore three rows with Rialto's FIRSTROW back at A.
  makeSeating({{"Rialto", "Stalls", "A", "J"}, {"Globe", "Pit", "1", "9"}, {"Alcazar", "Dress", "B", "F"}});
  run([](DLGTHEATER& d) {
    grid(d).SELECTROW(rowOf(d, "Dress"));
    seam::answerBox(BOXREPLYOK);
    d.clickButton(102);
    editCell(d, rowOf(d, "Stalls"), "FIRSTROW", "C");
    ASSERT_TRUE(d.seatingData()->PUTBACK("seathold.dbf"));
    EXPECT_EQ(grid(d).ROWCOUNT(), 3);
    EXPECT_EQ(grid(d).cellAt(1, "THEATER"), "Alcazar");
    EXPECT_EQ(grid(d).cellAt(3, "FIRSTROW"), "A");
    expectGridInStep(d);
    // The grid still edits the table it shows.
    editCell(d, 2, "SECTION", "Upper");
    expectGridInStep(d);
    seam::answerBox(BOXREPLYYES);
    seam::driveDialog([](DIALOGWINDOW& notice) { notice.TIMER(); }, "SaveMsg");
    d.clickButton(106);
  });
  EXPECT_EQ(blocks(), (std::vector<std::string>{"Alcazar/Dress", "Globe/Upper", "Rialto/Stalls"}));
}

// While the dialog is open the table is held exclusively; every way of ending it lets it go, and
// the owner's status bar shows the navigation hint, then the owner's mode text.
TEST_F(TheaterDialogTest, SeatingIsClosedWhenTheDialogCloses) {
  makeSeating(kTwoTheaters);
  SHELLWINDOW shell;
  // Way 0 is Cancel, way 1 is Return and way 2 is the close box; with no change, none of them
  // asks.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    seam::reset();
    run(
        [&](DLGTHEATER& d) {
          EXPECT_EQ(shell.STATUSBAR()->PERMANENTTEXT(), "Use arrows, Tab, PgDn, and PgUp to navigate this screen");
          {
            // A second opening while the dialog is up must fail because the dialog holds the table
            // exclusively. It is scoped so it is gone before the dialog ends, and the errors
            // cleared next are there so its failure does not count.
            SEATING second;
            EXPECT_FALSE(second.isOpen());
          }
          errors.clear();
          if (way == 0) d.clickButton(105);
          if (way == 1) d.clickButton(106);
          if (way == 2) d.closeBoxPressed();
        },
        &shell);
    // Once the dialog has ended, the table opens again.
    SEATING again;
    EXPECT_TRUE(again.isOpen());
    // The owner's mode text takes over from the hint; with no toolbar shown it is a single space.
    EXPECT_EQ(shell.STATUSBAR()->PERMANENTTEXT(), " ");  // the shell's toolbar is not shown
  }
  shell.DESTROY();
}

TEST_F(TheaterDialogTest, EditBlockOpensTheTheaterCellOfTheCurrentRow) {
  makeSeating(kTwoTheaters);
  run([](DLGTHEATER& d) {
    grid(d).SELECTROW(2);
    // The focus is on LASTSEAT, but Edit Block still opens THEATER of the current row, showing
    // Rialto.
    grid(d).SETCOLUMNFOCUS(grid(d).GETCOLUMN("LASTSEAT"));
    d.clickButton(103);
    ASSERT_NE(grid(d).EDITOR(), nullptr);
    EXPECT_EQ(grid(d).__GETCOLUMN()->NAME(), "THEATER");
    EXPECT_EQ(grid(d).__GETRECORDNO(), grid(d).recordAt(2));
    EXPECT_EQ(grid(d).EDITOR()->TEXTVALUE(), "Rialto");
    // The typed name replaces the shown text, as the saved Odeon/Stalls shows; Return commits it
    // and marks the change.
    QTest::keyClicks(grid(d).EDITOR()->widget(), "Odeon");
    QTest::keyClick(grid(d).EDITOR()->widget(), Qt::Key_Return);
    EXPECT_TRUE(d.LCHANGE);
    save(d);
    d.clickButton(106);
  });
  EXPECT_EQ(blocks(), (std::vector<std::string>{"Globe/Pit", "Odeon/Stalls"}));
}

// Keys pressed as the user presses them: each goes to the widget holding the keyboard focus.
class TheaterKeysTest : public TheaterDialogTest {
 protected:
  static void focusGrid(DLGTHEATER& d) {
    // The window must be active for the grid to hold keyboard focus, since press and type send to
    // the focused widget.
    d.widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.widget()));
    grid(d).widget()->setFocus();
  }
  static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Each key goes to whatever holds the focus at that moment, so focus moves between keys are
    // followed as they would be for the user.
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key, modifiers);
  }
  static void type(const char* text) {
    for (const char* c = text; *c; ++c) {
      // The target is looked up again for every character, because a key typed on the grid opens a
      // cell editor that then takes the focus.
      QWidget* target = QApplication::focusWidget();
      ASSERT_NE(target, nullptr);
      QTest::keyClick(target, *c);
    }
  }
  static void clickCell(DLGTHEATER& d, int row, const char* field) {
    QTableView* view = grid(d).widget();
    // Grid rows and field positions are 1-based, and the model index is 0-based, hence the two
    // minus ones; the click lands at the centre of the cell.
    const QModelIndex index = view->model()->index(row - 1, grid(d).GETCOLUMN(field)->fieldPos() - 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
  }
  static std::string column(DLGTHEATER& d) { return grid(d).CURRENTCOLUMN()->NAME(); }
};

// Tab and Shift+Tab move one cell, editing or not, and stop at the ends of the row.
TEST_F(TheaterKeysTest, TabMovesOneCellAndNeverLeavesTheRow) {
  makeSeating({{"Rialto", "Orchestra Left", "A", "J", 1, 20}});
  run([](DLGTHEATER& d) {
    focusGrid(d);
    // The added block is row 2 of the single theater, Rialto; Tab then walks SECTION through
    // LASTSEAT, with typed letters turned to upper case, as the saved A and C show.
    d.clickButton(101);
    ASSERT_EQ(grid(d).ROWCOUNT(), 2);
    clickCell(d, 2, "SECTION");
    type("Lobby");
    press(Qt::Key_Tab);
    EXPECT_EQ(column(d), "FIRSTROW");
    type("a");
    press(Qt::Key_Tab);
    type("c");
    press(Qt::Key_Tab);
    type("1");
    press(Qt::Key_Tab);
    type("10");
    press(Qt::Key_Tab);
    // Tab after the typed seat number ends the edit, moves to ODDEVENALL and opens no editor
    // there.
    EXPECT_EQ(column(d), "ODDEVENALL");
    EXPECT_EQ(grid(d).EDITOR(), nullptr);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);  // the last column: Tab stays
    EXPECT_EQ(column(d), "USEROWI");
    EXPECT_EQ(grid(d).CURRENTROW(), 2);
    type("t");
    press(Qt::Key_Tab);  // ends the edit and stays
    EXPECT_EQ(grid(d).EDITOR(), nullptr);
    EXPECT_EQ(column(d), "USEROWI");
    EXPECT_EQ(grid(d).CURRENTROW(), 2);
    // USEROWI is the eighth column, so seven Shift+Tabs reach THEATER, the first.
    for (int i = 0; i < 7; ++i) press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(column(d), "THEATER");
    type("Odeon");
    press(Qt::Key_Tab, Qt::ShiftModifier);  // the first column: Shift+Tab ends the edit and stays
    EXPECT_EQ(column(d), "THEATER");
    EXPECT_EQ(grid(d).CURRENTROW(), 2);
    EXPECT_TRUE(seam::boxes().empty());
    save(d);
    d.clickButton(106);
  });
  const std::string fields = "THEATER,SECTION,FIRSTROW,LASTROW,FIRSTSEAT,LASTSEAT,ODDEVENALL,USEROWI";
  EXPECT_EQ(dbfreadRecords(path("SEATING.DBF"), fields),
            "Rialto|Orchestra Left|A|J|1|20|B|False\n"
            "Odeon|Lobby|A|C|1|10|B|True\n");
}

// After a click on Add Block the keyboard is in the new row: typing edits its theater name.
TEST_F(TheaterKeysTest, AddBlockLeavesTheKeyboardInTheNewRow) {
  makeSeating({{"Rialto", "Orchestra Left", "A", "J", 1, 20}});
  run([](DLGTHEATER& d) {
    focusGrid(d);
    // The button is clicked with the mouse, so the focus must come back to the grid for the typed
    // name to go to the new row's THEATER cell.
    QTest::mouseClick(d.CONTROL(101)->widget(), Qt::LeftButton);
    ASSERT_EQ(grid(d).ROWCOUNT(), 2);
    EXPECT_EQ(QApplication::focusWidget(), grid(d).widget());
    type("Odeon");
    press(Qt::Key_Return);
    EXPECT_EQ(grid(d).cellAt(2, "THEATER"), "Odeon");
    save(d);
    d.clickButton(106);
  });
  EXPECT_EQ(blocks(), (std::vector<std::string>{"Odeon/", "Rialto/Orchestra Left"}));
}

// Ctrl+Tab leaves the grid for the dialog's buttons, from a cell or from an open edit, which
// ends and keeps what was typed.
TEST_F(TheaterKeysTest, CtrlTabMovesTheFocusOnToTheButtons) {
  makeSeating({{"Rialto", "Orchestra Left", "A", "J", 1, 20}});
  run([](DLGTHEATER& d) {
    focusGrid(d);
    // From a plain cell, Ctrl+Tab gives focus to one of the dialog's own push buttons.
    press(Qt::Key_Tab, Qt::ControlModifier);
    auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(d.widget()->isAncestorOf(button));
    clickCell(d, 1, "SECTION");
    type("Balcony");
    ASSERT_NE(grid(d).EDITOR(), nullptr);
    // From an open edit, Ctrl+Tab first ends the edit and keeps Balcony, then moves on to the
    // buttons.
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(grid(d).EDITOR(), nullptr);
    EXPECT_NE(qobject_cast<QPushButton*>(QApplication::focusWidget()), nullptr);
    save(d);
    d.clickButton(106);
  });
  EXPECT_EQ(dbfreadRecords(path("SEATING.DBF"), "SECTION"), "Balcony\n");
}

// Up, Down, PageUp and PageDown end an edit on its own row: a refused value is put back and the
// warning shown before the grid moves; an accepted one lands in the row it was typed in.
TEST_F(TheaterKeysTest, RowKeysEndTheEditOnItsOwnRow) {
  struct Case {
    const char* field;
    const char* typed;
    Qt::Key key;
    const char* title;  // "" for no box
    const char* stored;
    int rowAfter;
  };
  const Case cases[] = {
      {"FIRSTROW", "05", Qt::Key_Down, "Invalid Row value", "B", 3},
      {"FIRSTROW", "05", Qt::Key_PageDown, "Invalid Row value", "B", 3},
      {"ODDEVENALL", "x", Qt::Key_Up, "Invalid value", "O", 1},
      {"ODDEVENALL", "x", Qt::Key_PageUp, "Invalid value", "O", 1},
      {"LASTROW", "12", Qt::Key_Down, "Warning", "12", 3},
      {"ODDEVENALL", "e", Qt::Key_Up, "", "E", 1},
      {"FIRSTROW", "c", Qt::Key_Down, "", "C", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    seam::reset();
    // The edited block is row 2 (rows B to D, seats O), between a lettered block and a numbered
    // one. The values above and below must not change, whichever way the grid moves.
    makeSeating({{"Apollo", "A1", "A", "C", 1, 9, "B"}, {"Apollo", "A2", "B", "D", 1, 9, "O"},
                 {"Apollo", "A3", "1", "5", 1, 9, "B"}});
    run([&c](DLGTHEATER& d) {
      focusGrid(d);
      const std::string above = grid(d).cellAt(1, c.field), below = grid(d).cellAt(3, c.field);
      clickCell(d, 2, c.field);
      type(c.typed);
      // A box is answered before the key, because the check runs, and may warn, before the grid
      // moves.
      if (*c.title) seam::answerBox(BOXREPLYOK);
      press(c.key);
      EXPECT_EQ(grid(d).EDITOR(), nullptr);
      EXPECT_EQ(grid(d).CURRENTROW(), c.rowAfter);
      // The table's record pointer must follow the grid to its new row.
      EXPECT_EQ(d.seatingData()->SERVER()->RECNO(), grid(d).CURRENTRECNO());
      EXPECT_EQ(grid(d).cellAt(2, c.field), c.stored);
      EXPECT_EQ(grid(d).cellAt(1, c.field), above);
      EXPECT_EQ(grid(d).cellAt(3, c.field), below);
      EXPECT_EQ(boxTitles(), *c.title ? std::vector<std::string>{c.title} : std::vector<std::string>{});
      // A kept value leaves a change, so Cancel asks; Yes ends the dialog and restores the opening
      // state.
      if (d.LCHANGE) seam::answerBox(BOXREPLYYES);
      d.clickButton(105);
    });
    seam::reset();
  }
}

TEST_F(TheaterDialogTest, GridShowsTheSetupCaptionsAndNote) {
  makeSeating(kTwoTheaters);
  run([](DLGTHEATER& d) {
    EXPECT_EQ(d.CAPTION(), "Theater Setup");
    std::vector<std::string> captions;
    for (int c = 0; c < grid(d).COLUMNCOUNT(); ++c) captions.push_back(grid(d).captionAt(c));
    // The eight columns in field order, each with its setup caption.
    EXPECT_EQ(captions, (std::vector<std::string>{"Theater Name", "Section block", "First Row", "Last Row",
                                                  "First Seat", "Last Seat", "Odd/Even/Both", "Use Row 'i'"}));
    EXPECT_EQ(d.CONTROL(107)->CAPTION(),
              "Note: The letter ''i'' will be omitted from any row designation unless the Use Row ''i'' field is set "
              "to True.");
    // The note in 10-point Times New Roman's stand-in, the rest in the dialog font's sans stand-in.
    const QFontInfo note(d.CONTROL(107)->widget()->font());
    EXPECT_EQ(note.family(), "Liberation Serif");
    EXPECT_EQ(note.pixelSize(), 13);
    const QWidget* noteLabel = d.CONTROL(107)->widget();
    // The whole note must fit the width of its label in that font.
    EXPECT_LE(QFontMetrics(noteLabel->font()).horizontalAdvance(noteLabel->property("text").toString()), noteLabel->width());
    EXPECT_EQ(QFontInfo(d.CONTROL(101)->widget()->font()).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(grid(d).widget()->font()).family(), "Liberation Sans");
    std::vector<std::string> buttons;
    // Controls 101 to 106 are the six buttons, in the order of their ids.
    for (int id = 101; id <= 106; ++id) buttons.push_back(d.CONTROL(id)->CAPTION());
    EXPECT_EQ(buttons, (std::vector<std::string>{"&Add Block", "&Delete Block", "&Edit Block", "&Save changes",
                                                 "&Cancel", "&Return"}));
    // Globe sorts before Rialto, so it is row 1, and the grid starts there.
    EXPECT_EQ(grid(d).cellAt(1, "THEATER"), "Globe");  // ordered by theater
    EXPECT_EQ(grid(d).CURRENTROW(), 1);
    d.clickButton(105);
  });
}

// A seating table that cannot be opened is reported, and no empty window follows; the table and
// the snapshots of an earlier opening are left as they were.
TEST_F(TheaterDialogTest, UnusableSeatingTableIsReportedAndLeftAlone) {
  struct Case {
    const char* name;
    const char* contents;  // nullptr: no file
  };
  makeSeating(kTwoTheaters);
  // Snapshots of an earlier opening are put in place, so the test can show that a failed opening
  // leaves them alone.
  ASSERT_TRUE(platform::copyFile("SEATING.DBF", "seatsave.dbf"));
  ASSERT_TRUE(platform::copyFile("SEATING.DBF", "seathold.dbf"));
  SHELLWINDOW shell;
  for (const Case& c : {Case{"missing", nullptr}, Case{"damaged", "\x03garbage that is no table"}}) {
    SCOPED_TRACE(c.name);
    seam::reset();
    errors.clear();
    std::filesystem::remove(path("SEATING.DBF"));
    if (c.contents) std::ofstream(path("SEATING.DBF"), std::ios::binary) << c.contents;
    // THEATERSETUP_OPEN returns 0 for a missing or damaged table, records an error and shows no
    // dialog or box.
    EXPECT_EQ(THEATERSETUP_OPEN(&shell), 0);
    EXPECT_FALSE(errors.empty());
    EXPECT_TRUE(seam::dialogs().empty());
    EXPECT_TRUE(seam::boxes().empty());
    EXPECT_EQ(shell.STATUSBAR()->PERMANENTTEXT(), " ");  // no navigation hint left behind
    if (c.contents) {
      std::ifstream in(path("SEATING.DBF"), std::ios::binary);
      // The damaged file keeps its exact bytes.
      EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), c.contents);
    } else {
      EXPECT_FALSE(std::filesystem::exists(path("SEATING.DBF")));
    }
    EXPECT_EQ(blocks("seatsave.dbf"), kOpening);
    EXPECT_EQ(blocks("seathold.dbf"), kOpening);
  }
  errors.clear();
  shell.DESTROY();
}

TEST_F(TheaterDialogTest, StatusTextNamesTheModeWhoseButtonIsDisabled) {
  SHELLWINDOW shell;
  auto* toolbar = new TOOLBAR();
  // Each item takes its id as its second argument too, and which of the four ids is disabled picks
  // the mode text.
  for (int id : {13121, 13122, 13123, 13124}) toolbar->APPENDITEM(id, id);
  shell.TOOLBAR(toolbar);
  toolbar->SHOW();
  struct Case {
    int disabled;  // 0: none
    const char* text;
  };
  for (const Case& c : {Case{0, ""}, Case{13123, "PREVIEW MODE - Right click to Print or Save composition"},
                        Case{13122, "TEXT MODE - Left click to edit any text block"},
                        Case{13121, "SELECT MODE - Right click \"white space\" to Add/Delete.  Double left click to "
                                    "Select, click again to Move/Stretch."},
                        Case{13124, "BACKGROUND MODE - Double left-click to Select, left click again to "
                                    "Move/Stretch, or, right-click to Replace/Delete Background image."}}) {
    for (int id : {13121, 13122, 13123, 13124}) toolbar->ENABLEITEM(id);
    if (c.disabled) toolbar->DISABLEITEM(c.disabled);
    EXPECT_EQ(WINSTATUS(&shell), c.text) << c.disabled;
  }
  toolbar->DISABLEITEM(13121);
  toolbar->DISABLEITEM(13123);
  // With 13121 and 13123 both disabled, the text of 13123 wins.
  EXPECT_EQ(WINSTATUS(&shell), "PREVIEW MODE - Right click to Print or Save composition");  // preview comes first
  toolbar->HIDE();
  // A hidden toolbar and a null window both give a single space.
  EXPECT_EQ(WINSTATUS(&shell), " ");
  EXPECT_EQ(WINSTATUS(nullptr), " ");

  // The dialog leaves the owner's mode text in its status bar when it closes.
  toolbar->SHOW();
  makeSeating(kTwoTheaters);
  // After the dialog the owner's status bar holds the mode text again, here the one for disabled
  // 13121 and 13123.
  run([](DLGTHEATER& d) { d.clickButton(106); }, &shell);
  EXPECT_EQ(shell.STATUSBAR()->PERMANENTTEXT(), "PREVIEW MODE - Right click to Print or Save composition");
  shell.DESTROY();
}

// The notice is ended by its own timer and released once by the dialog; a late tick does nothing.
TEST_F(TheaterDialogTest, SavingNoticeEndsByItsTimerAndIsReleasedOnce) {
  makeSeating(kTwoTheaters);
  run([](DLGTHEATER& d) {
    editCell(d, 1, "SECTION", "Gallery");
    seam::driveDialog(
        [](DIALOGWINDOW& notice) {
          EXPECT_EQ(notice.CAPTION(), "Saving");
          EXPECT_EQ(notice.CONTROL(100)->CAPTION(), "Saving all changes.");
          EXPECT_TRUE(notice.TOPMOST());
          // The first tick ends the notice; a second tick on an ended notice must not end or
          // release it again.
          notice.TIMER();
          EXPECT_TRUE(notice.isEnded());
          notice.TIMER();
        },
        "SaveMsg");
    d.clickButton(104);
    // The save clears LCHANGE and sets lsaved, so Return ends without a question.
    EXPECT_FALSE(d.LCHANGE);
    EXPECT_TRUE(d.lsaved());
    d.clickButton(106);
  });
  // The notice is shown once for the single save.
  EXPECT_EQ(seam::dialogs(), (std::vector<std::string>{"DlgTheater", "SaveMsg"}));
  EXPECT_EQ(blocks(), (std::vector<std::string>{"Globe/Gallery", "Rialto/Stalls"}));
}

// The files the dialog leaves behind, read by independent readers.
TEST_F(TheaterDialogTest, TablesAndIndexLeftBehindAreReadByOtherTools) {
  makeSeating({{"Rialto", "Stalls", "A", "J", 1, 20}, {"Globe", "Pit", "1", "9", 1, 12, "O", true}});
  run([](DLGTHEATER& d) {
    d.clickButton(101);  // a block of Rialto, the theater that sorts last
    ASSERT_EQ(grid(d).CURRENTROW(), 3);
    editCell(d, 3, "SECTION", "Circle");
    editCell(d, 3, "FIRSTROW", "k");
    editCell(d, 3, "LASTSEAT", "30");
    save(d);
    // Record 2 is Globe's Pit; this second edit is saved by Return answered Yes, making that the
    // last save.
    editCell(d, 1, "THEATER", "Apollo");
    seam::answerBox(BOXREPLYYES);
    seam::driveDialog([](DIALOGWINDOW& notice) { notice.TIMER(); }, "SaveMsg");
    d.clickButton(106);
  });
  const std::string fields = "THEATER,SECTION,FIRSTROW,LASTROW,FIRSTSEAT,LASTSEAT,ODDEVENALL,USEROWI";
  // Records stay in record order, with the added block third. k was stored as K, and fields left
  // blank are read as empty or None.
  EXPECT_EQ(dbfreadRecords(path("SEATING.DBF"), fields),
            "Rialto|Stalls|A|J|1|20|B|False\n"
            "Apollo|Pit|1|9|1|12|O|True\n"
            "Rialto|Circle|K||None|30|B|None\n");
  // The snapshots hold the table in theater order: at the opening, and at the last save.
  EXPECT_EQ(dbfreadRecords(path("seatsave.dbf"), "THEATER,SECTION"), "Globe|Pit\nRialto|Stalls\n");
  // The snapshot of the last save is in theater order, Apollo before the two Rialto blocks, and
  // has the same structure as the table.
  EXPECT_EQ(dbfreadRecords(path("seathold.dbf"), "THEATER,SECTION,FIRSTROW,LASTSEAT"),
            "Apollo|Pit|1|12\nRialto|Stalls|A|20\nRialto|Circle|K|30\n");
  EXPECT_EQ(dbfreadStructure(path("seathold.dbf")), dbfreadStructure(path("SEATING.DBF")));

  // The order file walks the blocks by theater name, blocks of one theater in record order.
  const std::string script = path("walk.pl");
  // The script walks tseat.ntx with XBase::Index and prints each record number and key with
  // trailing spaces trimmed; die gives a non-zero exit, and 2>&1 puts its message in walk.out.
  std::ofstream(script) << "use strict; use XBase::Index;\n"
                           "my $idx = XBase::Index->new($ARGV[0], type => 'C') or die XBase::Index->errstr;\n"
                           "$idx->prepare_select;\n"
                           "while (my ($key, $val) = $idx->fetch) { $key =~ s/ +$//; print \"$val $key\\n\"; }\n";
  const std::string out = path("walk.out");
  const std::string command = "/usr/bin/perl '" + script + "' '" + path("tseat.ntx") + "' > '" + out + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(out);
  const std::string walked((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Apollo's record 2 comes first, then Rialto's records 1 and 3 in record order.
  EXPECT_EQ(walked, "2 Apollo\n1 Rialto\n3 Rialto\n");
}

}  // namespace
