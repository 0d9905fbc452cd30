/*
 * Turns the designer's format copy (APRINTS) into numbers a print run uses: tickets per sheet,
 * scales, the saved adjustments, each position's origin and the copy count. Every reader goes
 * through slotNumber, so an absent slot reads as 0 and falls back to that function's default.
 * fitPaper adds to the offsets of the RunGeometry that runGeometry built. It therefore has to run
 * before sheetPosition reads those offsets.
 */
#include "printing/sheet_layout.h"

#include <cmath>

namespace {

// Inclusive bounds; an absent slot reads 0 and fails, so both callers fall back.
bool withinOneToTen(double value) { return value >= 1 && value <= 10; }

}  // namespace

double slotNumber(const FormatSlots& aprints, int slot) {
  return aprints.has(slot) ? platform::asNumber(aprints[slot]) : 0.0;
}

PrintAdjustments savedAdjustments(const FormatSlots& aprints) {
  // trunc cuts toward zero: 2.9 gives 2 and -2.9 gives -2. Slots 30, 28 and 29 fill scale,
  // horizontal and vertical in that order.
  const auto whole = [&aprints](int slot) { return static_cast<long>(std::trunc(slotNumber(aprints, slot))); };
  return PrintAdjustments{whole(30), whole(28), whole(29)};
}

int ticketsPerSheet(const FormatSlots& aprints) {
  const double n = slotNumber(aprints, 26);
  // A fraction such as 3.7 passes the range test and becomes 3 positions.
  return withinOneToTen(n) ? static_cast<int>(n) : 1;
}

double fontScale(const FormatSlots& aprints) {
  const double scale = slotNumber(aprints, 32);
  return scale > 0 ? scale : 1.0;
}

double designScale(const FormatSlots& aprints) { return slotNumber(aprints, 27); }

RunGeometry runGeometry(const PrintAdjustments& adjustments) {
  return RunGeometry{PrintUnits::scaleFromPercent(adjustments.NSADJ),
                     PrintUnits::inchesFromThirtySeconds(adjustments.NHADJ),
                     PrintUnits::inchesFromThirtySeconds(adjustments.NVADJ)};
}

std::optional<DriverPaperSize> fitPaper(bool landscape, double paperHeight, double paperWidth,
                                        const PrinterOptions& options, RunGeometry& run) {
  constexpr double kLetterLong = 11.0;
  constexpr double kLetterShort = 8.5;
  if (landscape) {
    if (options.setSize)
      return DriverPaperSize{PrintUnits::tenthsOfMillimetre(paperWidth), PrintUnits::tenthsOfMillimetre(paperHeight)};
    // In landscape the long side is 11 inches: stock 7 inches wide on a right-edge feed adds 4
    // inches so it meets the right edge.
    if (paperWidth > 0 && paperWidth < kLetterLong && options.rightEdge) run.horizontalOffset += kLetterLong - paperWidth;
    if (options.edgeFeed) {
      if (options.rightEdge && paperHeight > 0 && paperHeight < kLetterShort)
        run.verticalOffset += kLetterShort - paperHeight;
    } else if (paperHeight > 0 && paperHeight < kLetterShort) {
      // A centred feed splits the gap: height 5.5 adds (8.5 - 5.5) / 2 = 1.5 inches.
      run.verticalOffset += (kLetterShort - paperHeight) / 2;
    }
    return std::nullopt;
  }
  if (options.setSize)
    return DriverPaperSize{PrintUnits::tenthsOfMillimetre(paperHeight), PrintUnits::tenthsOfMillimetre(paperWidth)};
  // With y up, stock 7 inches high adds 4 inches so it meets the top of the page.
  if (paperHeight > 0 && paperHeight < kLetterLong) run.verticalOffset += kLetterLong - paperHeight;
  if (!options.edgeFeed && paperWidth > 0 && paperWidth < kLetterShort)
    run.horizontalOffset += (kLetterShort - paperWidth) / 2;
  return std::nullopt;
}

SheetPoint sheetPosition(const FormatSlots& aprints, int position, const PrintUnits& units, const RunGeometry& run,
                         int insetAcross, int insetUp) {
  // Position i reads slots 2i-1 for x and 2i for y, so position 3 uses slots 5 and 6. Each term is
  // converted separately.
  return SheetPoint{units.inchesToPixels(slotNumber(aprints, 2 * position - 1)) +
                        units.inchesToPixels(run.horizontalOffset) - units.designToPixels(insetAcross),
                    units.inchesToPixels(slotNumber(aprints, 2 * position)) + units.inchesToPixels(run.verticalOffset) -
                        units.designToPixels(insetUp)};
}

std::optional<long> sheetCopies(const FormatSlots& aprints, long quantity) {
  const double n = slotNumber(aprints, 26);
  if (!withinOneToTen(n)) return std::nullopt;
  const long perSheet = static_cast<long>(n);
  // Ceiling division: quantity 25 at 4 per sheet gives (25 + 3) / 4 = 7 copies; quantity 0 gives
  // 0.
  return (quantity + perSheet - 1) / perSheet;
}
