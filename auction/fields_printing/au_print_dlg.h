#pragma once
// The auction print dialog "Print Auction Sheets": the number of cards, the starting number as
// typed (digits only; a leading "0" asks for zero-padded numbers), consecutive or booklet
// numbering, the "No. " prefix and the print adjustments, which it can also keep for the auction
// format. Print refuses a quantity below 1 and warns when the numbers would outgrow the width the
// starting number implies. The print command reads the members after result 1.

#include <string>

#include "platform/gui/dialog_window.h"
#include "printing/print_run_context.h"
#include "printing/sheet_layout.h"
#include "printing/tk_print_dlg.h"

// The form: the controls of "AUStdPrintDlg".
class AUSTDPRINTDLG : public platform::gui::DIALOGWINDOW {
 public:
  explicit AUSTDPRINTDLG(platform::gui::Window* owner);
  static const platform::gui::DialogTemplate& RESOURCE();
};

// NCARDS, NSTART, LROW and LNONO are NumberedPrintDialog's.
class AUPRINTDLG : public AUSTDPRINTDLG, public NumberedPrintDialog {
 public:
  // The run's designer owns the dialog; its cards per sheet are the quantity proposed.
  explicit AUPRINTDLG(PrintRunContext& run);

  long NFORM = 0;      // declared, not used
  bool LNOLZ = false;  // declared, not used

  void BUTTONCLICK(const platform::gui::ControlEvent& event) override;

 private:
  void showQuantity(long quantity) override;
};
