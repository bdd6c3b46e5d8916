// The impedance solver: one row's three detector readings to |Z|, angle, R, X, the
// equivalent circuits, Rho and SWR. Plain values in, plain values out.
#pragma once

#include <cmath>

namespace tav::engine {

inline constexpr double kThermalVoltage = 0.026;              // volts
inline constexpr double kDetectorSaturationCurrent = 2.2e-8;  // amperes, Isat of the detector diodes
inline constexpr double kZeroReading = 0.0000001;             // stands in for a reading of exactly 0

// The reading the solver is given for one typed: kZeroReading for exactly 0.
constexpr double ZeroSubstituted(double reading) { return reading == 0 ? kZeroReading : reading; }

// A reading corrected for the forward drop of its detector diode.
inline double CorrectForDiodeDrop(double reading, double constant, double req, double isat) {
  return reading + kThermalVoltage * std::log(1 + reading * constant / (req * isat));
}

// arccos(c) for c in 0..1 in the arctangent form the bridge's formulas use.
inline double ArcCosine(double c, double oneMinusSquare) {
  return std::atan(-c / std::sqrt(oneMinusSquare)) + 2 * std::atan(1.0);
}

// The angle, in radians, of a folded cosine c whose 1 - c^2 is `oneMinusSquare`: 0 where
// that is exactly 0.
inline double AngleOfCosine(double c, double oneMinusSquare) {
  return oneMinusSquare == 0 ? 0.0 : ArcCosine(c, oneMinusSquare);
}

// Radians to degrees with the caller's pi, as the bridge's formulas do.
inline double Degrees(double radians, double pi) { return radians * 180 / pi; }

// One row's frequency and readings. The caller has put kZeroReading for a reading of
// exactly 0 (ZeroSubstituted), so that Vrm and Vz are never 0.
struct RowReadings {
  double freq = 0;  // MHz
  double vrv = 0;   // volts
  double vrm = 0;
  double vz = 0;
};

struct SolverParameters {
  double rline = 0;  // Rm, ohms; also the reference of the reflection coefficient
  double req = 0;    // the detectors' equivalent resistance, ohms
  double kv1 = 0;    // constant of the Vz detector
  double kv2 = 0;    // of the Vrv detector
  double kv3 = 0;    // of the Vrm detector
  double isat = 0;   // amperes
  double pi = 0;     // as the caller computes it
};

// How the readings met the triangle of the bridge's voltages: they fit it, the cosine
// came out above 1 and was folded back below it, or it came out below -1 (2 Vrv above
// Vrm + Vz: no triangle fits) and was clamped.
enum class Triangle { Fits, Folded, Clamped };

// "fits", "folded", "clamped".
constexpr const char* TriangleName(Triangle t) {
  return t == Triangle::Fits ? "fits" : t == Triangle::Folded ? "folded" : "clamped";
}

// What the constant searches need of a row: its magnitude and its cosine.
struct MagnitudeAndCosine {
  double vrv = 0;  // the readings corrected for the detector drop
  double vrm = 0;
  double vz = 0;
  double zmag = 0;       // ohms
  double cosine = 0;     // folded into 0..1
  bool folded = false;   // the cosine came out above 1 and was reflected below it
  bool clamped = false;  // the cosine, folded or not, came out below -1 and was clamped
  // A clamp wins over a fold: the values then come from the clamped cosine.
  Triangle triangle() const { return clamped ? Triangle::Clamped : folded ? Triangle::Folded : Triangle::Fits; }
};

struct ImpedanceResult : MagnitudeAndCosine {
  double angZ = 0;  // degrees, 0 to 90
  double r = 0;     // ohms
  double x = 0;     // ohms, 0 or more
  double rho = 0;
  double swr = 0;  // 9999 where Rho is exactly 1
  double ls = 0;   // microhenries
  double q = 0;
  double cs = 0;  // picofarads
  double d = 0;
  double cp = 0;  // picofarads
  double rp = 0;  // ohms
};

inline MagnitudeAndCosine SolveMagnitudeAndCosine(const RowReadings& in, const SolverParameters& p) {
  MagnitudeAndCosine out;
  out.vrv = CorrectForDiodeDrop(in.vrv, p.kv2, p.req, p.isat);
  out.vrm = CorrectForDiodeDrop(in.vrm, p.kv3, p.req, p.isat);
  out.vz = CorrectForDiodeDrop(in.vz, p.kv1, p.req, p.isat);
  out.zmag = p.rline * out.vz / out.vrm;

  double c = (out.vrm * out.vrm + out.vz * out.vz - 4 * (out.vrv * out.vrv)) / (2 * out.vrm * out.vz);
  if (c > 1) {
    c = 2 - c;
    out.folded = true;
  }
  if (c < -1) {
    c = -0.9999999;
    out.clamped = true;
  }
  if (c < 0) c = -c;
  out.cosine = c;
  return out;
}

// Nothing is checked: inputs without a finite result (f = 0, X = 0, R = 0, a logarithm
// of a non-positive number) give infinities or not-a-number. The only guards are the
// fold of the cosine, an angle of 0 where 1 - c^2 is exactly 0, and the SWR of Rho 1.
inline ImpedanceResult SolveImpedance(const RowReadings& in, const SolverParameters& p) {
  ImpedanceResult out;
  static_cast<MagnitudeAndCosine&>(out) = SolveMagnitudeAndCosine(in, p);
  const double c = out.cosine;
  const double oneMinusSquare = 1 - c * c;
  const double theta = AngleOfCosine(c, oneMinusSquare);

  out.r = out.zmag * std::cos(theta);
  out.x = out.zmag * std::sin(theta);
  out.angZ = Degrees(theta, p.pi);

  const double R = out.r;
  const double X = out.x;
  const double below = p.rline - R;
  const double above = p.rline + R;
  out.rho = std::sqrt((below * below + X * X) / (above * above + X * X));
  out.swr = out.rho == 1 ? 9999.0 : (1 + out.rho) / (1 - out.rho);

  const double omega = 2 * p.pi * in.freq;
  out.ls = X / omega;
  out.q = omega * out.ls / R;
  out.cs = 1e6 / (omega * X);
  out.d = omega * out.cs * R * 1e-6;
  out.cp = out.cs / (out.d * out.d + 1);
  out.rp = (out.d * out.d + 1) * R / (out.d * out.d);
  return out;
}

}  // namespace tav::engine
