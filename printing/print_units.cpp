#include "printing/print_units.h"

#include <cmath>
#include <cstdlib>

namespace {
// Far above the rounding error of a product of a three-decimal length with a resolution or a
// print factor, far below anything that could be meant as a fraction of a pixel.
constexpr double kWholeTolerance = 1e-6;
}  // namespace

PrintUnits::PrintUnits(int resolution, double designScale, double scale)
    : resolution_(resolution),
      designScale_(designScale > 0 ? designScale : kDefaultDesignScale),
      scale_(scale),
      factor_(scale * resolution / 300.0 * designScale_) {}

long PrintUnits::truncate(double value) {
  if (!std::isfinite(value)) return 0;
  const double nearest = std::round(value);
  if (std::fabs(value - nearest) < kWholeTolerance) return static_cast<long>(nearest);
  return static_cast<long>(std::trunc(value));
}

long PrintUnits::inchesToPixels(double inches) const { return truncate(inches * resolution_); }

long PrintUnits::designToPixels(double designPixels) const { return truncate(designPixels * factor_); }

double PrintUnits::scaleFromPercent(long percent) {
  const long magnitude = std::labs(percent);
  return magnitude >= 1 && magnitude <= 20 ? 1.0 + percent / 100.0 : 1.0;
}

double PrintUnits::inchesFromThirtySeconds(long thirtySeconds) {
  const long magnitude = std::labs(thirtySeconds);
  return magnitude >= 1 && magnitude <= 64 ? thirtySeconds * 0.03125 : 0.0;
}

long PrintUnits::tenthsOfMillimetre(double inches) { return truncate(inches * 254.0); }
