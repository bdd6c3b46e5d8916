#include "metrology/row_uncertainty.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "metrology/draw_kernel.hpp"
#include "metrology/random.hpp"
#include "metrology/rank_finder.hpp"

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

constexpr std::size_t kAngle = static_cast<std::size_t>(Cell::AngZ);

// The angle cell's value, as the row's mode shows it, of a draw whose folded cosine is c
// (what the kernels leave in that cell): the solver's own angle of it.
struct AngleOfDraw {
  double sign, pi;
  AngleOfDraw(const engine::SolverParameters& p, engine::RowMode mode)
      : sign(mode == engine::RowMode::Ls ? 1.0 : -1.0), pi(p.pi) {}
  double operator()(double c) const { return sign * engine::Degrees(engine::AngleOfCosine(c, 1 - c * c), pi); }
  // Whether the shown angle rises with the cosine (the angle itself falls).
  bool rising() const { return sign < 0; }
};

// One tail of a set of values: `stored` values, and `ties` more that all equal `tie`,
// which lie after the stored ones in a low tail and before them in a high one.
struct Tail {
  double* stored;
  std::size_t size;
  double tie = 0;
  std::size_t ties = 0;
  bool tiesFirst = false;
};

// The tail's values of ranks `first` and `first + 1` (the second the first where that is
// past the tail's end).
std::pair<double, double> AroundRank(const Tail& tail, std::size_t first, RankFinder& ranks) {
  const std::size_t storedFirst = tail.tiesFirst ? tail.ties : 0;  // the stored values' first rank
  const auto isTie = [&](std::size_t rank) { return rank < storedFirst || rank >= storedFirst + tail.size; };
  double lo = tail.tie, hi = tail.tie;
  if (!isTie(first)) {
    // Past the last stored value come the ties of a low tail.
    const double after = tail.tiesFirst || tail.ties == 0 ? HUGE_VAL : tail.tie;
    std::tie(lo, hi) = ranks.at(tail.stored, tail.size, first - storedFirst, after);
  } else if (!isTie(first + 1)) {
    hi = *std::min_element(tail.stored, tail.stored + tail.size);
  }
  if (first + 1 >= tail.size + tail.ties) hi = lo;
  return {lo, hi};
}

// The value at position h = p (n - 1) of the sorted values, interpolated, where the
// elements of ranks floor(h) and floor(h) + 1 are those of ranks `first` and `first + 1`
// of the tail.
double FromTail(const Tail& tail, std::size_t first, double h, RankFinder& ranks) {
  const auto [lo, hi] = AroundRank(tail, first, ranks);
  return lo + (h - std::floor(h)) * (hi - lo);
}

// CentralInterval with the room it works in.
Interval CentralIntervalIn(std::vector<double>& values, std::vector<double>& sample, std::vector<double>& low,
                           std::vector<double>& high, RankFinder& ranks) {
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
  return Ordered(FromTail({low.data(), low.size()}, rankLo, hLo, ranks),
                 FromTail({high.data(), high.size()}, rankHi - (n - high.size()), hHi, ranks));
}

}  // namespace

Interval CentralInterval(std::vector<double>& values) {
  std::vector<double> sample, low, high;
  std::array<std::vector<double>, 3> rooms;
  RankFinder ranks(rooms);
  return CentralIntervalIn(values, sample, low, high, ranks);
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

  // The next draws, solved, in the block's first lanes; returns how many. Lane j of the
  // generator gives the draws j n / 4 to (j + 1) n / 4 of the stream's n, and the last
  // lane the n % 4 after them: the draws are those of the stream in turn, in another order.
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
    return valid_;
  }
  const kernel::Block& block() const { return block_; }
  engine::RowMode mode() const { return constants_.mode; }
  AngleOfDraw angle() const { return {constants_.parameters, constants_.mode}; }

 private:
  const kernel::RowConstants& constants_;
  kernel::SolveBlockFunction solve_;
  kernel::FillBlockFunction fill_ = kernel::FastestFillBlock();
  kernel::Block& block_;
  kernel::Bands bands_{};
  LaneStreams streams_{};
  std::size_t perLane_, rest_, done_ = 0;
  std::size_t valid_ = 0;
};

// The lanes of a block that count, or null where all do, and how many do not.
std::pair<const std::uint64_t*, std::size_t> KeptLanes(const kernel::Block& b, std::size_t lanes) {
  std::size_t leftOut = 0;
  for (std::size_t i = 0; i < lanes; ++i) leftOut += 1 - b.kept[i];
  return {leftOut == 0 ? nullptr : b.kept.data(), leftOut};
}

// The next `n` draws (whole blocks) into `cells`: |Z|, angle, R and X of every draw that
// counts, each other cell where it is finite. The number of draws left out.
std::size_t TakeDraws(Draws& draws, std::size_t n, std::array<std::vector<double>, kCellCount>& cells) {
  for (std::vector<double>& v : cells) {
    if (v.size() < n + kernel::kTailRoom) v.resize(n + kernel::kTailRoom);
  }
  // A pass keeping what lies below +infinity or above NaN keeps every value that counts,
  // in order.
  const kernel::BeyondPassFunction pass = kernel::FastestBeyondPass();
  std::array<std::size_t, kCellCount> size{};
  std::size_t leftOut = 0;
  for (std::size_t taken = 0; taken < n;) {
    const std::size_t lanes = draws.nextBlock();
    taken += lanes;
    const auto [kept, blockLeftOut] = KeptLanes(draws.block(), lanes);
    leftOut += blockLeftOut;
    for (std::size_t k = 0; k < kCellCount; ++k) {
      pass(draws.block().cells[k].data(), kept, lanes, k >= 4, HUGE_VAL, kNaN, cells[k].data(), size[k]);
    }
  }
  for (std::size_t k = 0; k < kCellCount; ++k) cells[k].resize(size[k]);
  return leftOut;
}

// Every draw kept, and each cell's interval from all of them.
std::size_t IntervalsFromAllDraws(Draws& draws, std::size_t samples, UncertaintyBuffers& buffers,
                                  std::array<Interval, kCellCount>& out) {
  std::array<std::vector<double>, kCellCount>& cells = buffers.cells;
  const std::size_t leftOut = TakeDraws(draws, samples, cells);
  const AngleOfDraw angle = draws.angle();
  for (double& c : cells[kAngle]) c = angle(c);
  RankFinder ranks(buffers.rooms);
  for (std::size_t k = 0; k < kCellCount; ++k) {
    out[k] = cells[k].empty() ? Interval{kNaN, kNaN}
                              : CentralIntervalIn(cells[k], buffers.sample, buffers.low, buffers.high, ranks);
  }
  return leftOut;
}

// The values at most `cut` (`low`) or at least `cut` moved to the front, in no order;
// returns how many.
std::size_t KeepBeyond(double* values, std::size_t n, double cut, bool low) {
  std::size_t j = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double v = values[i];
    values[i] = values[j];
    values[j] = v;
    j += (low ? v <= cut : v >= cut) ? 1 : 0;
  }
  return j;
}

// Beyond each quantile's share, where the cuts are moved in to from the first draws:
// about 4 of its standard errors there, so that a row falls short about once in 2,000.
constexpr double kNarrowMargin = 0.007;

// Whole blocks, so that the tail pass begins at a block.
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
  std::array<bool, kCellCount> single;              // NOLINT: set for every cell below
  std::array<std::vector<double>, kCellCount>& low = buffers.lows;
  std::array<std::vector<double>, kCellCount>& high = buffers.highs;
  const kernel::TailPassFunction tailPass = kernel::FastestTailPass();
  RankFinder ranks(buffers.rooms);
  // Rs/Rp is R itself outside mode Cp: its draws, and so its interval, are R's.
  const std::size_t rsp = static_cast<std::size_t>(Cell::Rsp);
  const bool rspIsR = draws.mode() != engine::RowMode::Cp;
  const AngleOfDraw angle = draws.angle();
  const auto own = [&](std::size_t k) { return k != rsp || !rspIsR; };
  for (std::size_t k = 0; k < kCellCount; ++k) {
    if (!own(k)) continue;
    const std::size_t m = pilot[k].size();
    if (m < 1024 * kStride) return std::nullopt;
    buffers.sample.clear();
    for (std::size_t i = 0; i < m; i += kStride) buffers.sample.push_back(pilot[k][i]);
    const auto sampleCut = [&](double share) {
      const auto rank = static_cast<std::size_t>(share * static_cast<double>(buffers.sample.size() - 1));
      return ranks.at(buffers.sample.data(), buffers.sample.size(), rank).first;
    };
    cutLo[k] = sampleCut(kLowerShare + kMargin);
    cutHi[k] = sampleCut(kUpperShare - kMargin);
    // A cell that is one value in the middle of its draws (the angle of readings that
    // fit no triangle) keeps only the values on either side of it, and counts that value's
    // draws instead of holding them in both tails.
    single[k] = cutLo[k] == cutHi[k] && cutLo[k] != 0 && std::isfinite(cutLo[k]);
    if (single[k]) {
      cutLo[k] = std::nextafter(cutLo[k], -HUGE_VAL);
      cutHi[k] = std::nextafter(cutHi[k], HUGE_VAL);
    }
    const std::size_t room = m + kernel::kTailRoom;
    if (low[k].size() < room) low[k].resize(room);
    if (high[k].size() < room) high[k].resize(room);
    nLow[k] = 0;
    nHigh[k] = 0;
    tailPass(pilot[k].data(), nullptr, m, false, cutLo[k], cutHi[k], low[k].data(), nLow[k], high[k].data(), nHigh[k]);
    count[k] = m;
    // The cuts move in to about 4 standard errors of the quantiles from all the first
    // draws, taken from their tails: the tails of all draws come out a quarter smaller.
    if (!single[k]) {
      const auto rankAt = [&](double share) { return static_cast<std::size_t>(share * static_cast<double>(m - 1)); };
      const std::size_t lowRank = rankAt(kLowerShare + kNarrowMargin);
      if (lowRank < nLow[k]) {
        cutLo[k] = ranks.at(low[k].data(), nLow[k], lowRank).first;
        nLow[k] = KeepBeyond(low[k].data(), nLow[k], cutLo[k], true);
      }
      const std::size_t highRank = rankAt(kUpperShare - kNarrowMargin);
      if (highRank >= m - nHigh[k]) {
        cutHi[k] = ranks.at(high[k].data(), nHigh[k], highRank - (m - nHigh[k])).first;
        nHigh[k] = KeepBeyond(high[k].data(), nHigh[k], cutHi[k], false);
      }
    }
  }
  // The values beyond either cut of all draws after the first, in one buffer a cell (the
  // first draws' own, no longer needed): one pass writes one place.
  std::array<std::vector<double>, kCellCount>& beyond = pilot;
  std::array<std::size_t, kCellCount> nBeyond{};
  const kernel::BeyondPassFunction beyondPass = kernel::FastestBeyondPass();
  for (std::size_t first = kPilotDraws; first < samples;) {
    const std::size_t lanes = draws.nextBlock();
    const kernel::Block& b = draws.block();
    first += lanes;
    const auto [keptLanes, blockLeftOut] = KeptLanes(b, lanes);
    leftOut += blockLeftOut;
    for (std::size_t k = 0; k < kCellCount; ++k) {
      if (!own(k)) continue;
      // Grows by doubling, so that a row's buffers soon stop growing.
      if (beyond[k].size() < nBeyond[k] + kernel::kTailRoom) beyond[k].resize(2 * (nBeyond[k] + kernel::kTailRoom));
      count[k] +=
          beyondPass(b.cells[k].data(), keptLanes, lanes, k >= 4, cutLo[k], cutHi[k], beyond[k].data(), nBeyond[k]);
    }
  }
  // The values beyond the cuts, to their tails.
  for (std::size_t k = 0; k < kCellCount; ++k) {
    if (!own(k)) continue;
    const std::size_t room = nBeyond[k] + kernel::kTailRoom;
    if (low[k].size() < nLow[k] + room) low[k].resize(nLow[k] + room);
    if (high[k].size() < nHigh[k] + room) high[k].resize(nHigh[k] + room);
    tailPass(beyond[k].data(), nullptr, nBeyond[k], false, cutLo[k], cutHi[k], low[k].data(), nLow[k], high[k].data(),
             nHigh[k]);
  }
  for (std::size_t k = 0; k < kCellCount; ++k) {
    if (!own(k)) {
      out[k] = out[static_cast<std::size_t>(Cell::R)];
      continue;
    }
    const std::size_t n = count[k];
    const double hLo = kLowerShare * static_cast<double>(n - 1);
    const double hHi = kUpperShare * static_cast<double>(n - 1);
    const auto rankLo = static_cast<std::size_t>(std::floor(hLo));
    const auto rankHi = static_cast<std::size_t>(std::floor(hHi));
    // The one value's draws: those in neither tail.
    const std::size_t ties = single[k] ? n - nLow[k] - nHigh[k] : 0;
    const double tie = std::nextafter(cutLo[k], HUGE_VAL);
    const Tail lowTail{low[k].data(), nLow[k], tie, ties, false};
    const Tail highTail{high[k].data(), nHigh[k], tie, ties, true};
    const std::size_t inLow = nLow[k] + ties, inHigh = nHigh[k] + ties;
    // The angle's cell holds its cosine: its ends are the cosine's order statistics turned
    // into angles. Where the angle falls as the cosine rises, its ranks r and r + 1 are the
    // cosine's n - 1 - r and n - 2 - r: its low end comes from the cosine's high tail, its
    // high end from the low one.
    const bool isAngle = k == kAngle;
    const bool falling = isAngle && !angle.rising();
    const auto end = [&](const Tail& tail, std::size_t first, double h) {
      auto [below, above] = AroundRank(tail, first, ranks);
      if (falling) std::swap(below, above);
      const double a = isAngle ? angle(below) : below;
      const double b = isAngle ? angle(above) : above;
      return a + (h - std::floor(h)) * (b - a);
    };
    if (falling) {
      if (inHigh < rankLo + 2 || inLow < n - rankHi || rankHi + 2 > n) return std::nullopt;
      out[k] = Ordered(end(highTail, inHigh - 2 - rankLo, hLo), end(lowTail, n - 2 - rankHi, hHi));
    } else {
      if (inLow < rankLo + 2 || inHigh < n - rankHi) return std::nullopt;
      out[k] = Ordered(end(lowTail, rankLo, hLo), end(highTail, rankHi - (n - inHigh), hHi));
    }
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
  kernel::RowConstants constants{row.readings.freq, row.parameters, row.mode, u.lcInNanofarads};
  {
    const std::array<double, 3> readings{row.readings.vrv, row.readings.vrm, row.readings.vz};
    const std::array<double, 3> detector{row.parameters.kv2, row.parameters.kv3, row.parameters.kv1};
    for (std::size_t r = 0; r < 3; ++r) {
      const Band band(readings[r], AccuracyBound(meter, readings[r]));
      constants.nearLog[r] = kernel::NearLogOf(band.lo, band.width, detector[r], row.parameters);
    }
  }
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
  shown[kAngle] = AngleOfDraw(row.parameters, row.mode)(shown[kAngle]);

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
