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

// A reading's accuracy band, cut at 0: a meter reads magnitudes.
struct Band {
  double lo;
  double width;
  Band(double v, double e) : lo(std::max(0.0, v - e)), width(std::max(0.0, v + e - lo)) {}
  double draw(Xoshiro256& rng) const { return lo + width * rng.uniform(); }
};

// The nine cells' values of a solved row in `mode`, the L/C cell in the row's own unit.
std::array<double, kCellCount> CellValues(const engine::ImpedanceResult& s, engine::RowMode mode, bool nanofarads) {
  const double sign = mode == engine::RowMode::Ls ? 1.0 : -1.0;
  double rsp = s.r;
  double lc = s.ls;
  double dq = s.d;
  switch (mode) {
    case engine::RowMode::Ls:
      dq = s.q;
      break;
    case engine::RowMode::Cs:
      lc = nanofarads ? s.cs / 1000 : s.cs;
      break;
    case engine::RowMode::Cp:
      rsp = s.rp;
      lc = s.cp;
      break;
  }
  return {s.zmag, sign * s.angZ, s.r, sign * s.x, rsp, lc, dq, s.swr, s.rho};
}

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

// CentralInterval with the room it works in.
Interval CentralIntervalIn(std::vector<double>& values, std::vector<double>& sample, std::vector<double>& low,
                           std::vector<double>& high) {
  const std::size_t n = values.size();
  constexpr std::size_t kStride = 16;
  if (n < 64 * kStride) {
    return Ordered(Quantile(values.data(), n, kLowerShare), Quantile(values.data(), n, kUpperShare));
  }
  // Cuts a little beyond each quantile, from every 16th value (the draws come in no
  // order); the tails they leave hold both order statistics of each quantile, or the
  // counts say they do not and the whole set is used.
  sample.clear();
  for (std::size_t i = 0; i < n; i += kStride) sample.push_back(values[i]);
  constexpr double kMargin = 0.012;
  const double cutLo = Quantile(sample.data(), sample.size(), kLowerShare + kMargin);
  const double cutHi = Quantile(sample.data(), sample.size(), kUpperShare - kMargin);
  low.clear();
  high.clear();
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

}  // namespace

Interval CentralInterval(std::vector<double>& values) {
  std::vector<double> sample, low, high;
  return CentralIntervalIn(values, sample, low, high);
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

bool HasReadings(const UncertainRow& row) {
  const engine::RowReadings& v = row.readings;
  return v.vrv != engine::kZeroReading || v.vrm != engine::kZeroReading || v.vz != engine::kZeroReading;
}

const Interval& RowUncertainty::of(Cell cell) const {
  return this->*kIntervalCells[static_cast<std::size_t>(cell)].interval;
}

Interval& RowUncertainty::of(Cell cell) { return this->*kIntervalCells[static_cast<std::size_t>(cell)].interval; }

RowUncertainty ComputeRowUncertainty(const UncertainRow& row, const MeterModel& meter, std::size_t samples,
                                     std::uint64_t seed) {
  UncertaintyBuffers buffers;
  return ComputeRowUncertainty(row, meter, buffers, samples, seed);
}

RowUncertainty ComputeRowUncertainty(const UncertainRow& row, const MeterModel& meter, UncertaintyBuffers& buffers,
                                     std::size_t samples, std::uint64_t seed) {
  const engine::RowReadings& v = row.readings;
  const Band vrv(v.vrv, AccuracyBound(meter, v.vrv));
  const Band vrm(v.vrm, AccuracyBound(meter, v.vrm));
  const Band vz(v.vz, AccuracyBound(meter, v.vz));

  RowUncertainty u;
  u.mode = row.mode;
  const engine::ImpedanceResult own = engine::SolveImpedance(v, row.parameters);
  u.lcInNanofarads = row.mode == engine::RowMode::Cs && own.cs > 1000;
  const std::array<double, kCellCount> shown = CellValues(own, row.mode, u.lcInNanofarads);

  std::array<std::vector<double>, kCellCount>& cells = buffers.cells;
  for (std::vector<double>& out : cells) {
    out.clear();
    out.reserve(samples);
  }
  Xoshiro256 rng(seed);
  u.drawn = samples;
  for (std::size_t i = 0; i < samples; ++i) {
    engine::RowReadings drawn{v.freq, 0, 0, 0};
    drawn.vrv = vrv.draw(rng);
    drawn.vrm = vrm.draw(rng);
    drawn.vz = vz.draw(rng);
    const std::array<double, kCellCount> c =
        CellValues(engine::SolveImpedance(drawn, row.parameters), row.mode, u.lcInNanofarads);
    if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2]) || !std::isfinite(c[3])) {
      ++u.leftOut;
      continue;
    }
    for (std::size_t k = 0; k < kCellCount; ++k) {
      if (k < 4 || std::isfinite(c[k])) cells[k].push_back(c[k]);
    }
  }

  for (std::size_t k = 0; k < kCellCount; ++k) {
    const Cell cell = static_cast<Cell>(k);
    Interval& i = u.of(cell);
    i = cells[k].empty() ? Interval{kNaN, kNaN}
                         : CentralIntervalIn(cells[k], buffers.sample, buffers.low, buffers.high);
    u.undetermined[k] = !(i.width() <= std::fabs(shown[k]));
  }
  if (cells[0].empty()) {
    u.illConditioned = true;
    return u;
  }
  bool outside = false;
  for (std::size_t k = 0; k < 4; ++k) {
    const Interval& i = u.of(static_cast<Cell>(k));
    outside = outside || shown[k] < i.lo || shown[k] > i.hi;
  }
  // Readings that fit no triangle have no meaning to move around: such a row is
  // ill-conditioned however narrow its draws come out.
  u.illConditioned = outside || u.angZ.width() > kIllConditionedAngleWidth ||
                     static_cast<double>(u.leftOut) > kIllConditionedLeftOutShare * static_cast<double>(u.drawn) ||
                     engine::SolveMagnitudeAndCosine(v, row.parameters).clamped;
  return u;
}

}  // namespace tav::metrology
