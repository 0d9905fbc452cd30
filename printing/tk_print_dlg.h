#pragma once
// The raffle print dialog "Print Raffle Tickets": quantity, starting number as typed (a leading
// "0" asks for zero-padded numbers), consecutive or booklet numbering, the "No. " prefix, the
// print mode and the print adjustments. Print warns when the numbers would outgrow the range the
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
// focus) or the numbers would outgrow the range the starting number implies (start + quantity
// beyond numberRangeLimit) and the user cancels the warning; the dialog then stays open.
void ENDNUMBEREDPRINT(platform::gui::DIALOGWINDOW& dialog, const std::string& start, long quantity, int quantityEdit);

// What the dialogs that number their run share (raffle tickets, auction cards): the numbering
// members, the numbering controls and the answers to the dialog's buttons. The dialog starts from
// the run's quantity and the format's saved adjustments.
class NumberedPrintDialog : public PrintAdjustments {
 public:
  virtual ~NumberedPrintDialog() = default;

  long NCARDS = 0;     // tickets or cards to print
  std::string NSTART;  // starting number as typed, blanks included
  bool LROW = true;    // consecutive numbering, else booklets
  bool LNONO = false;  // numbers without the "No. " prefix

 protected:
  // The ids of the numbering controls on the dialog's form.
  struct NumberingControls {
    int quantity, start, consecutive, booklets, prefix;
  };
  NumberedPrintDialog(platform::gui::DIALOGWINDOW& dialog, PrintRunContext& run, NumberingControls ids);
  // Consecutive numbering with the prefix, the run's quantity shown, the starting number given
  // proposed and focused.
  void startNumbering(const std::string& start);
  // The numbering controls enabled or disabled together (a run without a number field).
  void enableNumbering(bool on);
  // A button of the dialog: the numbering choice shows the quantity of a run numbered that way
  // (five times as many for booklets); Print reads the members and ends the dialog through
  // ENDNUMBEREDPRINT; the others are PRINTDIALOGBUTTON's.
  void numberingButton(const std::string& name);
  // Writes a quantity into the quantity field, as the dialog shows it: right-aligned in the
  // field's width.
  virtual void showQuantity(long quantity) = 0;

 private:
  void print();
  platform::gui::DIALOGWINDOW& dialog_;
  PrintRunContext& run_;
  NumberingControls ids_;
};

class TKPRINTDLG : public TKSTDPRINTDLG, public NumberedPrintDialog {
 public:
  explicit TKPRINTDLG(PrintRunContext& run);

  long NPMODE = 1;       // 1 standard, 3 numbers only, 2 text and images only

  void BUTTONCLICK(const platform::gui::ControlEvent& event) override;
  void LISTBOXSELECT(const platform::gui::ControlEvent& event) override;

  static constexpr const char* kOverflowTitle = "Warning! Overflow will occur";
  static constexpr const char* kOverflowText =
      "Quantity requested will excede number range for specified starting number. Continue print?";

 private:
  void showQuantity(long quantity) override;
  bool numbered_ = false;
};
