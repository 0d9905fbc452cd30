#pragma once
// What the ticket and the auction designer's print commands do alike around their dialogs: the
// start of a run (its printing device and the designer's count) and the fitting of the run to the
// paper under the shell's printer options.

#include <memory>

#include "printing/sheet_layout.h"

class DesignerWindow;

namespace platform::printing {
class PRINTINGDEVICE;
}

// The printing device of a new run of the designer, turned as its format lies (landscape when
// slot 21 holds "L"), with the designer's NCARDS set to one sheet's worth, which the dialogs offer
// as the quantity. None while a run of the designer is under way (OPRNTR holds its job).
std::shared_ptr<platform::printing::PRINTINGDEVICE> startPrintRun(DesignerWindow& designer);

// A run's scale and offsets, and the printer options its jobs print with.
struct FittedRun {
  RunGeometry geometry;
  PrinterOptions options;
};
// The dialog's adjustments as the run's scale and offsets, fitted to the paper under the shell's
// printer options as they are now; the exit edge the driver gave is kept in the shell's settings.
FittedRun fitRunToPaper(platform::printing::PRINTINGDEVICE& device, const FormatSlots& aprints,
                        const PrintAdjustments& adjustments);
