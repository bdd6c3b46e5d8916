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
Interval Ordered(double lo, double hi) { return {std::min(lo, hi), std::max(lo, hi)}; }

// The value at position h = p (n - 1) of the sorted `values`, interpolated, where the
// elements of ranks floor(h) and floor(h) + 1 are those of ranks `first` and `first + 1`
// of `tail`.
double FromTail(std::vector<double>& tail, std::size_t first, double h) {
  std::nth_element(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(first), tail.end());
  const double lo = tail[first];
  if (first + 1 >= tail.size()) return lo;
  const double hi = *std::min_element(tail.begin() + static_cast<std::ptrdiff_t>(first) + 1, tail.end());
  return lo + (h - std::floor(h)) * (hi - lo);
}

}  // namespace

Interval CentralInterval(std::vector<double>& values) {
  const std::size_t n = values.size();
  constexpr std::size_t kStride = 16;
  if (n < 64 * kStride) {
    return Ordered(Quantile(values.data(), n, kLowerShare), Quantile(values.data(), n, kUpperShare));
  }
  // Cuts a little beyond each quantile, from every 16th value (the draws come in no
  // order); the tails they leave hold both order statistics of each quantile, or the
  // counts say they do not and the whole set is used.
  std::vector<double> sample;
  sample.reserve(n / kStride + 1);
  for (std::size_t i = 0; i < n; i += kStride) sample.push_back(values[i]);
  constexpr double kMargin = 0.012;
  const double cutLo = Quantile(sample.data(), sample.size(), kLowerShare + kMargin);
  const double cutHi = Quantile(sample.data(), sample.size(), kUpperShare - kMargin);
  std::vector<double> low, high;
  low.reserve(n / 20);
  high.reserve(n / 20);
  for (const double v : values) {
    if (v <= cutLo) low.push_back(v);
    if (v >= cutHi) high.push_back(v);
  }
  const double hLo = kLowerShare * static_cast<double>(n - 1);
  const double hHi = kUpperShare * static_cast<double>(n - 1);
  const auto rankLo = static_cast<std::size_t>(std::floor(hLo));
  const auto rankHi = static_cast<std::size_t>(std::floor(hHi));
  // The low tail must reach rank rankLo + 1, the high one down to rank rankHi.
  if (low.size() < rankLo + 2 || high.size() < n - rankHi) {
    return Ordered(Quantile(values.data(), n, kLowerShare), Quantile(values.data(), n, kUpperShare));
  }
  return Ordered(FromTail(low, rankLo, hLo), FromTail(high, rankHi - (n - high.size()), hHi));
}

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
  u.z = CentralInterval(z);
  u.angZ = CentralInterval(angZ);
  u.r = CentralInterval(r);
  u.x = CentralInterval(x);
  // Readings that fit no triangle have no meaning to move around: such a row is
  // ill-conditioned however narrow its draws come out.
  u.illConditioned = u.angZ.width() > kIllConditionedAngleWidth ||
                     static_cast<double>(u.leftOut) > kIllConditionedLeftOutShare * static_cast<double>(u.drawn) ||
                     engine::SolveMagnitudeAndCosine(v, row.parameters).clamped;
  return u;
}

}  // namespace tav::metrology
