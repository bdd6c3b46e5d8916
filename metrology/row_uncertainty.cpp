#include "metrology/row_uncertainty.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "metrology/random.hpp"

namespace tav::metrology {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLowerShare = 0.025;
constexpr double kUpperShare = 0.975;

struct Band {
  double centre;
  double halfWidth;
  double draw(Xoshiro256& rng) const { return centre + halfWidth * (2 * rng.uniform() - 1); }
};

// lo <= hi even where interpolation rounds the two the other way round.
Interval IntervalOf(std::vector<double>& values) {
  const double lo = Quantile(values.data(), values.size(), kLowerShare);
  const double hi = Quantile(values.data(), values.size(), kUpperShare);
  return {std::min(lo, hi), std::max(lo, hi)};
}

}  // namespace

double Quantile(double* values, std::size_t n, double p) {
  if (n == 0) return kNaN;
  const double h = p * static_cast<double>(n - 1);
  const auto below = static_cast<std::size_t>(std::floor(h));
  std::nth_element(values, values + below, values + n);
  const double a = values[below];
  if (below + 1 >= n) return a;
  const double b = *std::min_element(values + below + 1, values + n);
  return a + (h - static_cast<double>(below)) * (b - a);
}

RowUncertainty ComputeRowUncertainty(const UncertainRow& row, const MeterModel& meter, std::size_t samples,
                                     std::uint64_t seed) {
  const engine::RowReadings& v = row.readings;
  const Band vrv{v.vrv, AccuracyBound(meter, v.vrv)};
  const Band vrm{v.vrm, AccuracyBound(meter, v.vrm)};
  const Band vz{v.vz, AccuracyBound(meter, v.vz)};
  const double sign = row.mode == engine::RowMode::Ls ? 1.0 : -1.0;

  std::vector<double> z, angZ, r, x;
  for (std::vector<double>* out : {&z, &angZ, &r, &x}) out->reserve(samples);
  Xoshiro256 rng(seed);
  RowUncertainty u;
  u.drawn = samples;
  for (std::size_t i = 0; i < samples; ++i) {
    engine::RowReadings drawn{v.freq, 0, 0, 0};
    drawn.vrv = vrv.draw(rng);
    drawn.vrm = vrm.draw(rng);
    drawn.vz = vz.draw(rng);
    const engine::ImpedanceResult s = engine::SolveImpedance(drawn, row.parameters);
    const double shownAngle = sign * s.angZ;
    const double shownX = sign * s.x;
    if (!std::isfinite(s.zmag) || !std::isfinite(shownAngle) || !std::isfinite(s.r) || !std::isfinite(shownX)) {
      ++u.leftOut;
      continue;
    }
    z.push_back(s.zmag);
    angZ.push_back(shownAngle);
    r.push_back(s.r);
    x.push_back(shownX);
  }

  if (z.empty()) {
    u.z = u.angZ = u.r = u.x = {kNaN, kNaN};
    u.illConditioned = true;
    return u;
  }
  u.z = IntervalOf(z);
  u.angZ = IntervalOf(angZ);
  u.r = IntervalOf(r);
  u.x = IntervalOf(x);
  u.illConditioned = u.angZ.width() > kIllConditionedAngleWidth ||
                     static_cast<double>(u.leftOut) > kIllConditionedLeftOutShare * static_cast<double>(u.drawn);
  return u;
}

}  // namespace tav::metrology
