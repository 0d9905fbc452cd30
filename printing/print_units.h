#pragma once
// The units of a print run and every conversion between them, in one place:
// - adjustments as the print dialogs hold them: offsets in 1/32 inch (-64..64, positive to the
//   right and up) and a scale adjustment in percent (-20..20); values outside count as none;
// - inches: sheet positions, paper sizes and the offsets handed to the printer jobs;
// - tenths of a millimetre: paper sizes as the driver takes them;
// - design pixels: element geometry on the designer canvas; one design pixel prints as
//   SCAL / 300 inch at scale 1 (SCAL 1.8 when the format gives none);
// - printer pixels: the page frame, at the job's resolution R (used for both axes).
// Every product of a length with the resolution or the print factor is truncated toward zero
// to whole printer pixels before it is added to anything.

#include <cstdint>

class PrintUnits {
 public:
  // The design scale a format without a SCAL above 0 prints at.
  static constexpr double kDefaultDesignScale = 1.8;

  // resolution: printer pixels per inch; designScale: the format's SCAL (0 or less for the
  // default); scale: the run's size factor (1 without adjustment).
  PrintUnits(int resolution, double designScale, double scale);

  int resolution() const { return resolution_; }
  double scale() const { return scale_; }
  double designScale() const { return designScale_; }
  // Design pixels to printer pixels: scale x R / 300 x SCAL.
  double factor() const { return factor_; }

  // Whole printer pixels of a length in inches, or of design pixels.
  long inchesToPixels(double inches) const;
  long designToPixels(double designPixels) const;

  // The run's size factor from a scale adjustment in percent: 1 + p / 100 for 1 <= |p| <= 20,
  // else exactly 1.
  static double scaleFromPercent(long percent);
  // An offset adjustment in 1/32 inch as inches: n / 32 for 1 <= |n| <= 64, else 0.
  static double inchesFromThirtySeconds(long thirtySeconds);
  // A paper length in inches as the driver takes it: tenths of a millimetre, truncated.
  static long tenthsOfMillimetre(double inches);

  // Truncation toward zero of a product that is meant to be whole when its factors are: a
  // product that falls a rounding error short of a whole number (0.7 x 300 = 209.99...) counts
  // as that number.
  static long truncate(double value);

 private:
  int resolution_;
  double designScale_;
  double scale_;
  double factor_;
};
