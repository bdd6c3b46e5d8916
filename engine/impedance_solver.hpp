// The impedance solver: one row's three detector readings to |Z|, angle, R, X, the
// equivalent circuits, Rho and SWR.
//
// It works on the analyzer window's state and the program's shared module, which live
// in layers above this one; any types with the fields used below will do.
#pragma once

#include <cmath>
#include <string_view>

#include "engine/number_text.hpp"

namespace tav::engine {

inline constexpr double kThermalVoltage = 0.026;  // volts
inline constexpr double kDetectorSaturationCurrent = 2.2e-8;  // amperes
inline constexpr double kZeroReading = 0.0000001;  // stands in for a reading of exactly 0

// A reading corrected for the forward drop of its detector diode.
inline double CorrectForDiodeDrop(double reading, double constant, double req, double isat) {
  return reading + kThermalVoltage * std::log(1 + reading * constant / (req * isat));
}

// arccos(c) for c in 0..1 in the arctangent form the bridge's formulas use.
inline double ArcCosine(double c, double oneMinusSquare) {
  return std::atan(-c / std::sqrt(oneMinusSquare)) + 2 * std::atan(1.0);
}

// Solves row `s.RowIndex` from the readings loaded into `s.Vrv`, `s.Vrm`, `s.Vz` (which it
// replaces by their corrected values) and the texts of the boxes Rline, Kv1txt, Kv3txt.
template <class State, class Globals>
void SolveImpedance(State& s, Globals& g, std::string_view rlineText, std::string_view kv1Text,
                    std::string_view kv3Text) {
  const int r = s.RowIndex;
  const double f = s.Freq[r];

  g.Rline = ParseNumber(rlineText);
  s.Vrv = CorrectForDiodeDrop(s.Vrv, s.Kv2, g.Req, s.Isat);
  s.Kv3 = ParseNumber(kv3Text);
  s.Vrm = CorrectForDiodeDrop(s.Vrm, s.Kv3, g.Req, s.Isat);
  s.Kv1 = ParseNumber(kv1Text);
  s.Vz = CorrectForDiodeDrop(s.Vz, s.Kv1, g.Req, s.Isat);

  s.Zmag[r] = g.Rline * s.Vz / s.Vrm;

  double c = (s.Vrm * s.Vrm + s.Vz * s.Vz - 4 * (s.Vrv * s.Vrv)) / (2 * s.Vrm * s.Vz);
  s.AngleFolded = 0;
  if (c > 1) {
    c = 2 - c;
    s.AngleFolded = 1;
  }
  if (c < -1) c = -0.9999999;
  if (c < 0) c = -c;
  g.RowCos[r] = c;

  const double oneMinusSquare = 1 - c * c;
  const double theta = oneMinusSquare == 0 ? 0.0 : ArcCosine(c, oneMinusSquare);

  s.Rpart[r] = s.Zmag[r] * std::cos(theta);
  s.Xpart[r] = s.Zmag[r] * std::sin(theta);
  s.AngZ[r] = theta * 180 / s.Pi;

  const double R = s.Rpart[r];
  const double X = s.Xpart[r];
  const double below = g.Rline - R;
  const double above = g.Rline + R;
  s.Rho = std::sqrt((below * below + X * X) / (above * above + X * X));
  s.SWR = s.Rho == 1 ? 9999.0 : (1 + s.Rho) / (1 - s.Rho);

  const double omega = 2 * s.Pi * f;
  s.Ls = X / omega;
  s.Q = omega * s.Ls / R;
  s.Cs = 1e6 / (omega * X);
  s.D = omega * s.Cs * R * 1e-6;
  s.Cp = s.Cs / (s.D * s.D + 1);
  s.Rp = (s.D * s.D + 1) * R / (s.D * s.D);
}

}  // namespace tav::engine
