// A calibration refined by bounded least squares: the calibration window's total error
// over its four reference rows, minimised over K1, K2 and K3 from a given start. The
// constants reach the bridge's formulas only as K / Req, so Req stays as it is.
#pragma once

#include <array>

namespace tav::metrology {

// One reference row: the known resistor and its readings after the zero substitution.
struct ReferenceRow {
  double r = 0;  // ohms
  double vrv = 0;
  double vrm = 0;
  double vz = 0;
};

struct ReferenceBridge {
  std::array<ReferenceRow, 4> rows{};
  double rline = 0;  // ohms
  double isat = 0;   // amperes
  double cosWeight = 0;
};

struct CalibrationConstants {
  double req = 0;
  double k1 = 0;  // of the Vz detector
  double k2 = 0;  // of the Vrv detector
  double k3 = 0;  // of the Vrm detector
};

inline constexpr double kRefineLowest = 0.1;
inline constexpr double kRefineHighest = 10;

// The calibration window's total error: the squares of RefZ - R for the four rows, then
// CosWeight * (cosine - 1)^2 for each, with the cosine clamped at -1 and without its
// sign. Not-a-number where a row has no result.
double ReferenceTotalError(const ReferenceBridge& bridge, const CalibrationConstants& c);

struct RefinedCalibration {
  CalibrationConstants constants;  // each K to 7 significant digits, as its box holds it
  double totalError = 0;           // of exactly these constants
  bool improved = false;           // below the start's error; else the start itself
};

// Starts from `start` and fits K1..K3, each within [0.1, 10], keeping Req. When the fit
// does not end below the start's error, the start comes back unchanged.
RefinedCalibration RefineCalibration(const ReferenceBridge& bridge, const CalibrationConstants& start);

}  // namespace tav::metrology
