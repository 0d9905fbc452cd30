#pragma once
// The theater print dialog "Print theater tickets": a theater, one or more of its seating blocks,
// the print mode and the print adjustments. Print rebuilds the seat list from the chosen blocks
// (through the designer, which holds it for the run) under the abort box and ends with result 1;
// a seat list in use by another copy of the program is reported and the dialog stays open. The
// print command reads ABLOCKS, NCARDS, NPMODE and the adjustments. Cancel in the abort box stops the rebuild and
// ends the dialog with result 0, the seat list as it was. A chosen block that yields no seat is named in a warning, and the
// dialog stays open unless other blocks are chosen and the user prints those. Opening it builds
// the theater index "uplace.ntx" and leaves it in the folder.

#include <vector>

#include "platform/gui/dialog_window.h"
#include "printing/print_run_context.h"
#include "printing/sheet_layout.h"
#include "tables/formats_seating/seat_list.h"

class SEATING;

class TTPRINTDLG : public platform::gui::DIALOGWINDOW, public PrintAdjustments {
 public:
  explicit TTPRINTDLG(PrintRunContext& run);

  std::vector<SeatBlock> ABLOCKS;  // the chosen blocks, in list order
  long NCARDS = 0;                 // tickets per sheet at opening; the seat count after Print
  long NPMODE = 1;                 // 1 standard, 3 seat fields only, 2 text and images only

  void POSTINIT();
  // Adds the server's current record to the block list, unless it is at end of file.
  void GETBLOCK(SEATING& server);
  void LISTBOXSELECT(const platform::gui::ControlEvent& event) override;
  void BUTTONCLICK(const platform::gui::ControlEvent& event) override;

 private:
  void listTheater(SEATING& server);
  void print();
  // TRUE when every chosen block yields seats, or the user prints the others without those
  // that yield none.
  bool blocksHaveSeats();
  PrintRunContext& run_;
};
