#pragma once
// The raffle print dialog "Print Raffle Tickets": quantity, starting number as typed (a leading
// "0" asks for zero-padded numbers), consecutive or booklet numbering, the "No. " prefix, the
// print mode and the print adjustments. Print warns when the numbers would outgrow the width the
// starting number implies. The print command reads the members after result 1.

#include <string>

#include "platform/gui/dialog_window.h"
#include "printing/print_run_context.h"
#include "printing/sheet_layout.h"

// The form: the controls of "TKStdPrintDlg" with their text limits.
class TKSTDPRINTDLG : public platform::gui::DIALOGWINDOW {
 public:
  explicit TKSTDPRINTDLG(platform::gui::Window* owner);
};

// Print of a dialog that numbers its run (raffle tickets, auction cards): ends the dialog with
// result 1, unless the quantity is below 1 (a warning says so and the quantity edit gets the
// focus) or the numbers would outgrow the width the starting number implies (start + quantity
// beyond numberRangeLimit) and the user cancels the warning; the dialog then stays open.
void ENDNUMBEREDPRINT(platform::gui::DIALOGWINDOW& dialog, const std::string& start, long quantity, int quantityEdit);

class TKPRINTDLG : public TKSTDPRINTDLG, public PrintAdjustments {
 public:
  explicit TKPRINTDLG(PrintRunContext& run);

  long NCARDS = 0;       // tickets to print
  std::string NSTART;    // starting number as typed, blanks included
  bool LROW = true;      // consecutive numbering, else booklets
  bool LNONO = false;    // numbers without the "No. " prefix
  long NPMODE = 1;       // 1 standard, 3 numbers only, 2 text and images only

  void BUTTONCLICK(const platform::gui::ControlEvent& event) override;
  void LISTBOXSELECT(const platform::gui::ControlEvent& event) override;

  static constexpr const char* kOverflowTitle = "Warning! Overflow will occur";
  static constexpr const char* kOverflowText =
      "Quantity requested will excede number range for specified starting number. Continue print?";

 private:
  void showQuantity(long quantity);
  void enableNumbering(bool on);
  void print();
  PrintRunContext& run_;
  bool numbered_ = false;
};
