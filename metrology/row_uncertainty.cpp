#include "metrology/row_uncertainty.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "metrology/draw_kernel.hpp"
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
};

// lo <= hi even where interpolation rounds the two the other way round.
Interval Ordered(double lo, double hi) { return {std::min(lo, hi), std::max(lo, hi)}; }

// Reorders the n values so that values[k] is the one of rank k, those before it no larger
// and those after no smaller, as std::nth_element does. Partitions without a branch on the
// values (tails of random draws defeat the branch predictor); where a pivot splits badly
// (many equal values), std::nth_element finishes.
void Select(double* values, std::size_t n, std::size_t k) {
  std::size_t first = 0, last = n;  // the rank k lies in [first, last)
  int badSplits = 0;
  while (last - first > 16) {
    const std::size_t mid = first + (last - first) / 2;
    double a = values[first], b = values[mid], c = values[last - 1];
    if (a > b) std::swap(a, b);
    if (b > c) std::swap(b, c);
    if (a > b) std::swap(a, b);
    const double pivot = b;
    // Those below the pivot to the front.
    std::size_t j = first;
    for (std::size_t i = first; i < last; ++i) {
      const double v = values[i];
      values[i] = values[j];
      values[j] = v;
      j += v < pivot ? 1 : 0;
    }
    const std::size_t size = last - first;
    if (8 * std::min(j - first, last - j) < size && ++badSplits > 2) break;
    if (k < j) {
      last = j;
    } else {
      if (j == first) break;  // nothing below the pivot
      first = j;
    }
  }
  std::nth_element(values + first, values + k, values + last);
}

// The value at position h = p (n - 1) of the sorted `values`, interpolated, where the
// elements of ranks floor(h) and floor(h) + 1 are those of ranks `first` and `first + 1`
// of the `size` values of `tail`.
double FromTail(double* tail, std::size_t size, std::size_t first, double h) {
  Select(tail, size, first);
  const double lo = tail[first];
  if (first + 1 >= size) return lo;
  const double hi = *std::min_element(tail + first + 1, tail + size);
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
  return Ordered(FromTail(low.data(), low.size(), rankLo, hLo),
                 FromTail(high.data(), high.size(), rankHi - (n - high.size()), hHi));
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

UncertaintyBuffers::UncertaintyBuffers() = default;
UncertaintyBuffers::~UncertaintyBuffers() = default;
UncertaintyBuffers::UncertaintyBuffers(UncertaintyBuffers&&) noexcept = default;
UncertaintyBuffers& UncertaintyBuffers::operator=(UncertaintyBuffers&&) noexcept = default;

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

namespace {

// The draws of a row, one after another, each as the nine cells' values, solved a block
// at a time.
class Draws {
 public:
  Draws(const UncertainRow& row, const MeterModel& meter, const kernel::RowConstants& constants,
        kernel::SolveBlockFunction solve, kernel::Block& block, std::size_t samples, std::uint64_t seed)
      : constants_(constants), solve_(solve), block_(block), perLane_(samples / 4), rest_(samples % 4) {
    const Band vrv(row.readings.vrv, AccuracyBound(meter, row.readings.vrv));
    const Band vrm(row.readings.vrm, AccuracyBound(meter, row.readings.vrm));
    const Band vz(row.readings.vz, AccuracyBound(meter, row.readings.vz));
    bands_ = {{vrv.lo, vrm.lo, vz.lo}, {vrv.width, vrm.width, vz.width}};
    // Every row of a computation draws the same stream: where its lanes start is found
    // once a thread.
    struct Starts {
      std::uint64_t seed = 0, spacing = 0;
      std::optional<LaneStreams> streams;
    };
    thread_local Starts starts;
    const std::uint64_t spacing = 3 * static_cast<std::uint64_t>(perLane_);
    if (!starts.streams || starts.seed != seed || starts.spacing != spacing) {
      starts = {seed, spacing, LaneStreams::At(seed, spacing)};
    }
    streams_ = *starts.streams;
  }

  // The next draws, solved, in the block's first lanes; returns how many. Only at a
  // block's start. Lane j of the generator gives the draws j n / 4 to (j + 1) n / 4 of
  // the stream's n, and the last lane the n % 4 after them: the draws are those of the
  // stream in turn, in another order.
  std::size_t nextBlock() {
    const std::size_t perLane = std::min(kernel::kBlock / 4, perLane_ - done_);
    fill_(streams_, perLane, bands_, block_);
    done_ += perLane;
    valid_ = 4 * perLane;
    if (done_ == perLane_ && rest_ > 0 && valid_ + rest_ <= kernel::kBlock) {
      Xoshiro256 last = streams_.lane(3);
      for (std::size_t i = valid_; i < valid_ + rest_; ++i) {
        block_.vrv[i] = bands_.lo[0] + bands_.width[0] * last.uniform();
        block_.vrm[i] = bands_.lo[1] + bands_.width[1] * last.uniform();
        block_.vz[i] = bands_.lo[2] + bands_.width[2] * last.uniform();
      }
      valid_ += rest_;
      rest_ = 0;
    }
    solve_(constants_, block_);
    at_ = valid_;
    return valid_;
  }
  const kernel::Block& block() const { return block_; }

  // False for a draw whose |Z|, angle, R or X is not finite: it is left out.
  bool next(std::array<double, kCellCount>& c) {
    if (at_ == valid_) {
      nextBlock();
      at_ = 0;
    }
    for (std::size_t k = 0; k < kCellCount; ++k) c[k] = block_.cells[k][at_];
    ++at_;
    return std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]) && std::isfinite(c[3]);
  }

 private:
  const kernel::RowConstants& constants_;
  kernel::SolveBlockFunction solve_;
  kernel::FillBlockFunction fill_ = kernel::FastestFillBlock();
  kernel::Block& block_;
  kernel::Bands bands_{};
  LaneStreams streams_{};
  std::size_t perLane_, rest_, done_ = 0;
  std::size_t valid_ = 0, at_ = 0;
};

// The next `n` draws into `cells`: |Z|, angle, R and X of every draw with a result, each
// other cell where it is finite. The number of draws left out.
std::size_t TakeDraws(Draws& draws, std::size_t n, std::array<std::vector<double>, kCellCount>& cells) {
  for (std::vector<double>& v : cells) {
    v.clear();
    v.reserve(n);
  }
  std::size_t leftOut = 0;
  std::array<double, kCellCount> c;  // NOLINT: written by next()
  for (std::size_t i = 0; i < n; ++i) {
    if (!draws.next(c)) {
      ++leftOut;
      continue;
    }
    for (std::size_t k = 0; k < kCellCount; ++k) {
      if (k < 4 || std::isfinite(c[k])) cells[k].push_back(c[k]);
    }
  }
  return leftOut;
}

// Every draw kept, and each cell's interval from all of them.
std::size_t IntervalsFromAllDraws(Draws& draws, std::size_t samples, UncertaintyBuffers& buffers,
                                  std::array<Interval, kCellCount>& out) {
  std::array<std::vector<double>, kCellCount>& cells = buffers.cells;
  const std::size_t leftOut = TakeDraws(draws, samples, cells);
  for (std::size_t k = 0; k < kCellCount; ++k) {
    out[k] = cells[k].empty() ? Interval{kNaN, kNaN}
                              : CentralIntervalIn(cells[k], buffers.sample, buffers.low, buffers.high);
  }
  return leftOut;
}

constexpr std::size_t kPilotDraws = 32 * kernel::kBlock;

// The same intervals in one pass that keeps only each cell's two tails: cut points a
// little beyond each quantile from the first draws, then every value beyond a cut kept.
// The order statistics of the tails are those of all draws whenever the tails reach the
// ranks wanted; where they do not (or the first draws are too few), none is given.
std::optional<std::size_t> IntervalsFromTails(Draws& draws, std::size_t samples, UncertaintyBuffers& buffers,
                                              std::array<Interval, kCellCount>& out) {
  std::array<std::vector<double>, kCellCount>& pilot = buffers.cells;
  std::size_t leftOut = TakeDraws(draws, kPilotDraws, pilot);
  // Any cut is sound (the counts decide). These, from every 4th of the first draws,
  // leave about 4.5 % of the draws in each tail and fall short of a quantile's ranks
  // about once in 10,000 rows, which are then computed from all their draws.
  constexpr double kMargin = 0.02;
  constexpr std::size_t kStride = 4;
  std::array<double, kCellCount> cutLo, cutHi;      // NOLINT: set for every cell below
  std::array<std::size_t, kCellCount> count;        // NOLINT: set for every cell below
  std::array<std::size_t, kCellCount> nLow, nHigh;  // NOLINT: set for every cell below
  std::array<std::vector<double>, kCellCount>& low = buffers.lows;
  std::array<std::vector<double>, kCellCount>& high = buffers.highs;
  for (std::size_t k = 0; k < kCellCount; ++k) {
    const std::size_t m = pilot[k].size();
    if (m < 1024 * kStride) return std::nullopt;
    buffers.sample.clear();
    for (std::size_t i = 0; i < m; i += kStride) buffers.sample.push_back(pilot[k][i]);
    const auto at = [&](double share) {
      return buffers.sample.begin() +
             static_cast<std::ptrdiff_t>(share * static_cast<double>(buffers.sample.size() - 1));
    };
    const auto lo = at(kLowerShare + kMargin);
    const auto hi = at(kUpperShare - kMargin);
    Select(buffers.sample.data(), buffers.sample.size(), static_cast<std::size_t>(lo - buffers.sample.begin()));
    Select(&*(lo + 1), static_cast<std::size_t>(buffers.sample.end() - (lo + 1)),
           static_cast<std::size_t>(hi - (lo + 1)));
    cutLo[k] = *lo;
    cutHi[k] = *hi;
    const std::size_t room = m + kernel::kTailRoom;
    if (low[k].size() < room) low[k].resize(room);
    if (high[k].size() < room) high[k].resize(room);
    nLow[k] = 0;
    nHigh[k] = 0;
    for (const double v : pilot[k]) {
      if (v <= cutLo[k]) low[k][nLow[k]++] = v;
      if (v >= cutHi[k]) high[k][nHigh[k]++] = v;
    }
    count[k] = m;
  }
  const kernel::TailPassFunction tailPass = kernel::FastestTailPass();
  alignas(64) std::array<std::uint64_t, kernel::kBlock> kept;  // NOLINT: set for every lane
  for (std::size_t first = kPilotDraws; first < samples;) {
    const std::size_t lanes = draws.nextBlock();
    const kernel::Block& b = draws.block();
    first += lanes;
    for (std::size_t i = 0; i < lanes; ++i) {
      kept[i] = std::isfinite(b.cells[0][i]) && std::isfinite(b.cells[1][i]) && std::isfinite(b.cells[2][i]) &&
                        std::isfinite(b.cells[3][i])
                    ? 1
                    : 0;
      leftOut += 1 - kept[i];
    }
    for (std::size_t k = 0; k < kCellCount; ++k) {
      // Tails grow by doubling, so that a row's buffers soon stop growing.
      if (low[k].size() < nLow[k] + kernel::kTailRoom) low[k].resize(2 * (nLow[k] + kernel::kTailRoom));
      if (high[k].size() < nHigh[k] + kernel::kTailRoom) high[k].resize(2 * (nHigh[k] + kernel::kTailRoom));
      count[k] += tailPass(b.cells[k].data(), kept.data(), lanes, k >= 4, cutLo[k], cutHi[k], low[k].data(), nLow[k],
                           high[k].data(), nHigh[k]);
    }
  }
  for (std::size_t k = 0; k < kCellCount; ++k) {
    const std::size_t n = count[k];
    const double hLo = kLowerShare * static_cast<double>(n - 1);
    const double hHi = kUpperShare * static_cast<double>(n - 1);
    const auto rankLo = static_cast<std::size_t>(std::floor(hLo));
    const auto rankHi = static_cast<std::size_t>(std::floor(hHi));
    if (nLow[k] < rankLo + 2 || nHigh[k] < n - rankHi) return std::nullopt;
    out[k] = Ordered(FromTail(low[k].data(), nLow[k], rankLo, hLo),
                     FromTail(high[k].data(), nHigh[k], rankHi - (n - nHigh[k]), hHi));
  }
  return leftOut;
}

}  // namespace

RowUncertainty ComputeRowUncertainty(const UncertainRow& row, const MeterModel& meter, UncertaintyBuffers& buffers,
                                     std::size_t samples, std::uint64_t seed, DrawSolver solver) {
  RowUncertainty u;
  u.mode = row.mode;
  const engine::ImpedanceResult own = engine::SolveImpedance(row.readings, row.parameters);
  u.lcInNanofarads = row.mode == engine::RowMode::Cs && own.cs > 1000;
  const kernel::RowConstants constants{row.readings.freq, row.parameters, row.mode, u.lcInNanofarads};
  // A meter without error draws the row itself every time: the scalar solver gives it
  // exactly, as it gives the row.
  const bool exact = AccuracyBound(meter, row.readings.vrv) == 0 && AccuracyBound(meter, row.readings.vrm) == 0 &&
                     AccuracyBound(meter, row.readings.vz) == 0;
  const kernel::SolveBlockFunction solve =
      solver == DrawSolver::Scalar || exact ? kernel::SolveBlockScalar : kernel::FastestSolveBlock();
  if (!buffers.block) buffers.block = std::make_unique<kernel::Block>();
  kernel::Block& block = *buffers.block;

  // The row's own values through the same solver as its draws, so that a meter without
  // error draws exactly the row.
  block.vrv.fill(row.readings.vrv);
  block.vrm.fill(row.readings.vrm);
  block.vz.fill(row.readings.vz);
  solve(constants, block);
  std::array<double, kCellCount> shown;  // NOLINT: set for every cell
  for (std::size_t k = 0; k < kCellCount; ++k) shown[k] = block.cells[k][0];

  std::array<Interval, kCellCount> intervals;
  std::optional<std::size_t> leftOut;
  if (samples >= 4 * kPilotDraws) {
    Draws draws(row, meter, constants, solve, block, samples, seed);
    leftOut = IntervalsFromTails(draws, samples, buffers, intervals);
  }
  if (!leftOut) {
    Draws draws(row, meter, constants, solve, block, samples, seed);
    leftOut = IntervalsFromAllDraws(draws, samples, buffers, intervals);
  }
  u.drawn = samples;
  u.leftOut = *leftOut;
  for (std::size_t k = 0; k < kCellCount; ++k) {
    u.of(static_cast<Cell>(k)) = intervals[k];
    u.undetermined[k] = !(intervals[k].width() <= std::fabs(shown[k]));
  }
  if (u.leftOut == u.drawn) {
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
                     own.clamped;
  return u;
}

}  // namespace tav::metrology
