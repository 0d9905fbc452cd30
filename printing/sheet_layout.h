#pragma once
// Where a sheet format puts its tickets and how a run fits the paper, from the designer's copy of
// the format record (APRINTS): tickets per sheet, the origin of each ticket position in the page
// frame, the letter-size offsets or the driver's paper size, and the run values that every
// printer job of a run receives.

#include <optional>

#include "printing/print_units.h"
#include "tables/formats_seating/format_records.h"

// Tickets per sheet: slot 26 when it lies within 1..10, else 1.
int ticketsPerSheet(const FormatSlots& aprints);
// The format's font scale: slot 32 when above 0, else 1.
double fontScale(const FormatSlots& aprints);
// The format's design scale, slot 27 (PrintUnits takes 1.8 when it is not above 0).
double designScale(const FormatSlots& aprints);
// A numeric slot, 0 when it holds no number.
double slotNumber(const FormatSlots& aprints, int slot);

// The adjustments of a run as the print dialogs hold them.
// The print dialogs (and the auction print dialog) carry them as their members.
struct PrintAdjustments {
  long NSADJ = 0;  // scale adjustment in percent
  long NHADJ = 0;  // horizontal offset in 1/32 inch, positive to the right
  long NVADJ = 0;  // vertical offset in 1/32 inch, positive upward
};

// The adjustments the format keeps (slots 30, 28 and 29), each cut to a whole number: what a
// print dialog starts from.
PrintAdjustments savedAdjustments(const FormatSlots& aprints);

// What every printer job of a run receives besides the designer: the size factor and the
// offsets of the whole sheet in inches (positive to the right and up).
struct RunGeometry {
  double scale = 1.0;
  double horizontalOffset = 0.0;
  double verticalOffset = 0.0;
};
// The run values of the adjustments alone (out-of-range adjustments count as none).
RunGeometry runGeometry(const PrintAdjustments& adjustments);

// A paper size as the driver takes it, in tenths of a millimetre.
struct DriverPaperSize {
  long length = 0;
  long width = 0;
  bool operator==(const DriverPaperSize&) const = default;
};

// The printer options of a run, as the printer settings held them when the run started: the
// print command reads them once and hands them to the paper fit and to its printer jobs. The
// first three decide how the run meets the paper.
struct PrinterOptions {
  bool setSize = false;          // LPSETSIZ: the format's paper size goes to the driver
  bool edgeFeed = true;          // LPMFEDGE: manual feed edge-justified, else centred
  bool rightEdge = true;         // LRITEDGE: in landscape the right edge leaves the printer first
  bool spool = false;            // LPJSPOOL: one job prints every sheet left, else one sheet a job
  bool reverseRotation = false;  // LPFROT: rotated fields print with the opposite rotation
};

// Fits the run to the paper on a device of that orientation: with setSize, the paper size the
// driver must be given (landscape: FWID long and FHIG wide); otherwise the letter-size offsets
// are added to the run's offsets (stock lower than 11 inches meets the top of the page, narrower
// stock is centred when the feed is centred; in landscape on a right-edge feed the stock meets
// the right and top edges).
std::optional<DriverPaperSize> fitPaper(bool landscape, double paperHeight, double paperWidth,
                                        const PrinterOptions& options, RunGeometry& run);

// The origin of ticket position i (1..10) in the page frame, printer pixels:
//   x = trunc(X_iUP x R) + trunc(horizontal offset x R) - trunc(22 x f), likewise y,
// so that the design point (22, 22) of the ticket lands on the format's position plus offsets.
// An auction card's canvas has its corner at (27, 22): the inset across and up.
struct SheetPoint {
  long x = 0;
  long y = 0;
  bool operator==(const SheetPoint&) const = default;
};
SheetPoint sheetPosition(const FormatSlots& aprints, int position, const PrintUnits& units,
                         const RunGeometry& run, int insetAcross = 22, int insetUp = 22);

// Print mode 2 prints one sheet's worth in copies: the copies for a quantity (quantity divided
// by the tickets per sheet, rounded up); nullopt when slot 26 is outside 1..10 and the rule
// does not apply.
std::optional<long> sheetCopies(const FormatSlots& aprints, long quantity);
