/*
 * Runs the theater print dialog. It lists the theaters from the seating table, shows the seating
 * blocks of the chosen theater in a multi-select list and, on Print, turns the selected rows into
 * the SeatBlock entries of ABLOCKS. blocksHaveSeats checks those blocks first. The seat list is
 * then rebuilt under an abort box, and the outcome of that rebuild decides the dialog's result.
 * Each change of theater opens a fresh SEATING, filters it to that theater and refills the list
 * through GETBLOCK.
 */
#include "printing/tt_print_dlg.h"

#include <cmath>

#include "platform/gui/message_box.h"
#include "platform/runtime/strings.h"
#include "printing/print_abort.h"
#include "printing/print_adjust.h"
#include "printing/print_run.h"
#include "printing/print_templates.h"
#include "tables/formats_seating/seating.h"

using namespace platform::gui;

namespace {

constexpr int kBlocks = 102;
constexpr int kTheaters = 103;
constexpr int kModes = 108;

struct Mode {
  const char* caption;
  long mode;
};
// Each item's value is its mode number; standard mode comes first, so item 1 matches NPMODE = 1.
constexpr Mode kModeList[] = {
    {"Standard print mode", 1}, {"Print sections, rows and seat numbers only", 3}, {"Print text and images only", 2}};

struct Column {
  const char* name;
  int width;
};
// The column names are also the keys GETBLOCK writes and print reads back, so they must match;
// three of them get other captions after they are added.
constexpr Column kColumns[] = {{"SECTION", 25}, {"FIRSTROW", 8},   {"LASTROW", 8}, {"FIRSTSEAT", 9},
                               {"LASTSEAT", 8}, {"ODDEVENALL", 12}, {"USEROWI", 9}};

// Seat numbers show as whole numbers with the fraction cut off: 12.0 shows as 12.
std::string seatText(double seat) { return std::to_string(static_cast<long>(std::trunc(seat))); }

}  // namespace

TTPRINTDLG::TTPRINTDLG(PrintRunContext& run) : DIALOGWINDOW(run.designer(), printing::kTTPrintDlg, true), run_(run) {
  auto* list = control<LISTVIEW>(kBlocks);
  list->MULTISELECT(true);
  list->HEADERDRAGDROP(true);
  list->FULLROWSELECT(true);
  CAPTION("Print theater tickets");
  // Called from the constructor, so the columns, theaters and modes are in place before the dialog
  // shows.
  POSTINIT();
}

void TTPRINTDLG::POSTINIT() {
  auto* list = control<LISTVIEW>(kBlocks);
  for (const Column& c : kColumns) list->ADDCOLUMN(c.name, c.width);
  list->COLUMNCAPTION("SECTION", "SECTION BLOCK");
  list->COLUMNCAPTION("ODDEVENALL", "Odd/Even/Both");
  list->COLUMNCAPTION("USEROWI", "Use Row I");

  SEATING server;
  const FormatSlots& aprints = run_.APRINTS();
  NCARDS = run_.NCARDS();
  // The format's saved adjustments replace whatever the PrintAdjustments base held.
  static_cast<PrintAdjustments&>(*this) = savedAdjustments(aprints);

  auto* theaters = control<COMBOBOX>(kTheaters);
  // On an unopened or empty table no theater is added.
  if (server.isOpen() && !server.Eof()) {
    // One entry per theater: a unique index holds the first record of each name.
    server.CREATEINDEX(platform::FILESPEC("uplace.ntx"), "THEATER", true);
    server.SETINDEX(platform::FILESPEC("uplace.ntx"));
    for (server.GOTOP(); !server.Eof(); server.SKIP(1)) theaters->ADDITEM(platform::RTrim(server.THEATER()));
    // Order 0 leaves the unique index, so the later filtered walk sees every block of a theater,
    // not just the first record of each name.
    server.SETORDER(0);
    theaters->CURRENTITEMNO(1);
  }
  server.GOTOP();
  listTheater(server);
  server.CLOSE();

  auto* modes = control<COMBOBOX>(kModes);
  for (const Mode& m : kModeList) modes->ADDITEM(m.caption, std::to_string(m.mode));
  modes->CURRENTITEMNO(1);
  NPMODE = 1;
}

void TTPRINTDLG::listTheater(SEATING& server) {
  const std::string theater = platform::RTrim(control<COMBOBOX>(kTheaters)->CURRENTITEM());
  // A blank theater name or a closed table returns before DELETEALL, so the list keeps its rows.
  if (platform::Trim(theater).empty() || !server.isOpen()) return;
  // Both sides are right-trimmed, just as the names were when added to the combo.
  server.SETFILTER([theater](platform::DBSERVER& s) {
    return platform::RTrim(platform::asString(s.FIELDGET("THEATER"))) == theater;
  });
  server.GOTOP();
  control<LISTVIEW>(kBlocks)->DELETEALL();
  for (; !server.Eof(); server.SKIP(1)) GETBLOCK(server);
}

void TTPRINTDLG::GETBLOCK(SEATING& server) {
  if (server.Eof()) return;
  control<LISTVIEW>(kBlocks)->ADDITEM({{"SECTION", platform::RTrim(server.SECTION())},
                                       {"FIRSTROW", platform::RTrim(server.FIRSTROW())},
                                       {"LASTROW", platform::RTrim(server.LASTROW())},
                                       {"FIRSTSEAT", seatText(server.FIRSTSEAT())},
                                       {"LASTSEAT", seatText(server.LASTSEAT())},
                                       {"ODDEVENALL", platform::RTrim(server.ODDEVENALL())},
                                       {"USEROWI", server.USEROWI() ? "T" : "F"}});
}

void TTPRINTDLG::LISTBOXSELECT(const ControlEvent& event) {
  DIALOGWINDOW::LISTBOXSELECT(event);
  const std::string name = event.NAME();
  if (name == "COMBOBOX1") {
    // Each theater change opens its own SEATING and closes it once the list is filled.
    SEATING server;
    server.GOTOP();
    listTheater(server);
    server.CLOSE();
  } else if (name == "COMBOBOX2") {
    NPMODE = std::atol(control<COMBOBOX>(kModes)->VALUE().c_str());
  }
}

void TTPRINTDLG::BUTTONCLICK(const ControlEvent& event) {
  DIALOGWINDOW::BUTTONCLICK(event);
  const std::string name = event.NAME();
  if (name == "PUSHBUTTON1") {
    print();
  } else {
    PRINTDIALOGBUTTON(*this, name, run_, *this);
  }
}

void TTPRINTDLG::print() {
  auto* list = control<LISTVIEW>(kBlocks);
  const std::vector<int> chosen = list->SELECTEDITEMS();
  if (chosen.empty()) {
    WARNINGBOX(this, "No blocks selected", "A seating block must be selected to continue print job.").SHOW();
    return;
  }
  // ABLOCKS is rebuilt from the selection at every Print, so blocks from an earlier, stopped Print
  // do not carry over.
  ABLOCKS.clear();
  for (int row : chosen) {
    // Cells are read by column name, so columns the user dragged elsewhere read the same.
    const std::string useRowI = platform::Trim(list->GETITEMTEXT(row, "USEROWI"));
    ABLOCKS.push_back(SeatBlock{list->GETITEMTEXT(row, "SECTION"), list->GETITEMTEXT(row, "FIRSTROW"),
                                list->GETITEMTEXT(row, "LASTROW"), list->GETITEMTEXT(row, "FIRSTSEAT"),
                                list->GETITEMTEXT(row, "LASTSEAT"), list->GETITEMTEXT(row, "ODDEVENALL"),
                                useRowI == "T"});
  }
  if (!blocksHaveSeats()) return;
  QPointer<PRINTABORT> box;
  // The rebuild creates the box if it shows one; the dialog destroys it right away in every case.
  const std::optional<long> seats = rebuildSeatListUnderAbortBox(run_, ABLOCKS, box);
  if (box) box->DESTROY();
  if (!seats) {
    // Cancel in the abort box: the run ends before anything is printed.
    ENDDIALOG(0);
    return;
  }
  NCARDS = *seats;
  // No seat list (the table could not be written; the error has been reported): nothing to print.
  if (NCARDS <= 0) return;
  // A single copy is set only on the way to result 1.
  run_.COPIES(1);
  ENDDIALOG(1);
}

bool TTPRINTDLG::blocksHaveSeats() {
  std::string empty;
  size_t emptyCount = 0;
  for (const SeatBlock& b : ABLOCKS) {
    if (blockSeatCount(b) > 0) continue;
    ++emptyCount;
    // A block with no seats is named by its trimmed section, rows and seats, plus its parity for
    // "O" or "E", e.g. "A", rows 1 to 5, seats 1 to 20 (odd).
    empty += "\n\"" + platform::Trim(b.section) + "\", rows " + platform::Trim(b.firstRow) + " to " +
             platform::Trim(b.lastRow) + ", seats " + platform::Trim(b.firstSeat) + " to " + platform::Trim(b.lastSeat);
    const std::string choice = platform::Trim(b.oddEvenAll);
    if (choice == "O") empty += " (odd)";
    if (choice == "E") empty += " (even)";
  }
  if (emptyCount == 0) return true;
  const std::string which = emptyCount == 1 ? "This seating block yields no seats:" : "These seating blocks yield no seats:";
  // When every chosen block is empty there is nothing else to print, so only a warning shows and
  // false comes back.
  if (emptyCount == ABLOCKS.size()) {
    const std::string whose = emptyCount == 1 ? "its" : "their";
    WARNINGBOX(this, "Warning", which + empty + "\n\nCorrect " + whose + " rows and seats in the theater setup.").SHOW();
    return false;
  }
  // On OK the empty blocks stay in ABLOCKS; only the user's choice to go on is returned.
  return messageBox(this, "Warning", which + empty + "\n\nPrint the other blocks?", BOXOKCANCEL + BOXICONEXCLAMATION) ==
         BOXREPLYOK;
}
