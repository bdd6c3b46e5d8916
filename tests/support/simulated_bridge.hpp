// A bridge with known detector constants measuring known resistors: the readings its
// meter would show, made by inverting the detector correction, with optional noise.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "engine/number_text.hpp"

namespace tav::testing {

struct DetectorConstants {
  double req = 0;
  double k1 = 0;  // Vz detector
  double k2 = 0;  // Vrv detector
  double k3 = 0;  // Vrm detector
};

inline constexpr double kSimIsat = 2.2e-8;

// The reading whose correction V + 0.026 ln(1 + V K / (Req Isat)) is `corrected`.
inline double UncorrectedReading(double corrected, double k, double req) {
  double lo = 0, hi = corrected;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    const double c = mid + 0.026 * std::log(1 + mid * k / (req * kSimIsat));
    (c < corrected ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

struct SimulatedReadings {
  double vrv = 0, vrm = 0, vz = 0;
};

// Z = R + jX in series with Rm, driven by `drive` volts: the three true voltages
// (Vrv half the magnitude of Vrm - Vz as phasors), as the meter reads them through the
// detectors, each multiplied by (1 + noise * n) with n standard normal.
inline SimulatedReadings SimulateReadings(double rline, double r, double x, double drive, const DetectorConstants& k,
                                          double noise = 0, std::mt19937_64* rng = nullptr) {
  const double denRe = rline + r;
  const double den = std::hypot(denRe, x);
  const double vrm = drive * rline / den;
  const double vz = drive * std::hypot(r, x) / den;
  // Phasors relative to the current: Vrm real, Vz at the angle of Z.
  const double vzRe = vz * r / std::hypot(r, x);
  const double vzIm = vz * x / std::hypot(r, x);
  const double vrv = std::hypot(vrm - vzRe, vzIm) / 2;
  SimulatedReadings out{UncorrectedReading(vrv, k.k2, k.req), UncorrectedReading(vrm, k.k3, k.req),
                        UncorrectedReading(vz, k.k1, k.req)};
  if (noise > 0 && rng != nullptr) {
    std::normal_distribution<double> n(0, 1);
    out.vrv *= 1 + noise * n(*rng);
    out.vrm *= 1 + noise * n(*rng);
    out.vz *= 1 + noise * n(*rng);
  }
  return out;
}

}  // namespace tav::testing
