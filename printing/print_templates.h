#pragma once
// Dialog resources of ticket printing: the raffle print dialog "TKStdPrintDlg", the theater
// print dialog "TTPrintDlg", the print adjustments dialog "PrintAdjustDlg" and the abort box
// "PrintAbortDlg" (the last two serve the auction card printing as well).

#include "platform/gui/templates.h"

namespace printing {

extern const platform::gui::DialogTemplate kTKStdPrintDlg;
extern const platform::gui::DialogTemplate kTTPrintDlg;
extern const platform::gui::DialogTemplate kPrintAdjustDlg;
extern const platform::gui::DialogTemplate kPrintAbortDlg;

}  // namespace printing
