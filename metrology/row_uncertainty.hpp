// How far a row's results can be trusted, given the meter's accuracy: each of the three
// readings is drawn uniformly from its accuracy band, independently, and solved by the
// row's own solver; each result's interval runs from the 2.5th to the 97.5th percentile
// of what comes out (propagation of distributions by Monte Carlo, a probabilistically
// symmetric 95 % interval). Readings are magnitudes: the band of a reading V with
// accuracy e is [max(0, V - e), V + e].
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/impedance_solver.hpp"
#include "engine/row_mode.hpp"
#include "metrology/meter_model.hpp"

namespace tav::metrology {

// 100,000 draws put each bound within a few per cent of the interval's width from the
// exact percentile; 20,000 do not.
inline constexpr std::size_t kUncertaintySamples = 100000;
inline constexpr std::uint64_t kUncertaintySeed = 0x7A5E11E5EEDull;

// A row as its evaluation solved it: the readings after the zero substitution (before
// the detector correction), the parameters and the mode.
struct UncertainRow {
  engine::RowReadings readings;
  engine::SolverParameters parameters;
  engine::RowMode mode = engine::RowMode::Ls;
};

// A row without readings has nothing to be uncertain about and gets no interval: its
// three readings are all the zero stand-in, as empty boxes and boxes reading 0 give them.
bool HasReadings(const UncertainRow& row);

struct Interval {
  double lo = 0;
  double hi = 0;
  double width() const { return hi - lo; }
};

// The numeric result cells of a row, in the order of kIntervalCells.
enum class Cell : std::size_t { Z, AngZ, R, X, Rsp, LC, DQ, SWL, RO };
inline constexpr std::size_t kCellCount = 9;

struct RowUncertainty {
  Interval z;       // |Z|, ohms
  Interval angZ;    // degrees, with the sign the row shows in its mode
  Interval r;       // ohms (the R cell)
  Interval x;       // ohms, with the sign the row shows in its mode
  Interval rsOrRp;  // ohms: Rp in mode Cp, R otherwise
  Interval lc;      // in the unit of the row's L/C cell: uH, pF, or nF where the row shows nF
  Interval dq;      // Q in mode Ls, D otherwise
  Interval swr;
  Interval rho;
  engine::RowMode mode = engine::RowMode::Ls;
  bool lcInNanofarads = false;  // mode Cs with the row's own Cs above 1000 pF
  std::size_t drawn = 0;
  std::size_t leftOut = 0;  // draws whose |Z|, angle, R or X is not finite
  // An angle interval over 10 degrees, over 1 % left out, the row's own |Z|, angle, R
  // or X outside its interval, or readings that fit no triangle.
  bool illConditioned = false;
  // Cells whose interval is wider than the magnitude of the row's own value, or that
  // have no interval at all: no draw had a finite value.
  std::array<bool, kCellCount> undetermined{};

  const Interval& of(Cell cell) const;
  Interval& of(Cell cell);
  bool isUndetermined(Cell cell) const { return undetermined[static_cast<std::size_t>(cell)]; }
};

// Every interval of a row under the key of the result cell it belongs to, in the order
// of the row's cells: what tables and exports go through.
struct IntervalCell {
  std::string_view key;
  Interval RowUncertainty::*interval;
};
inline constexpr std::array<IntervalCell, kCellCount> kIntervalCells{{
    {"Z", &RowUncertainty::z},
    {"AngZ", &RowUncertainty::angZ},
    {"R", &RowUncertainty::r},
    {"X", &RowUncertainty::x},
    {"Rsp", &RowUncertainty::rsOrRp},
    {"LC", &RowUncertainty::lc},
    {"DQ", &RowUncertainty::dq},
    {"SWL", &RowUncertainty::swr},
    {"RO", &RowUncertainty::rho},
}};

// The key of `cell`, as tavrelle-cli names the cell.
constexpr std::string_view KeyOf(Cell cell) { return kIntervalCells[static_cast<std::size_t>(cell)].key; }

inline constexpr double kIllConditionedAngleWidth = 10;      // degrees
inline constexpr double kIllConditionedLeftOutShare = 0.01;  // of the draws

// Without any finite draw every interval is not-a-number and the row ill-conditioned. A
// cell's interval is taken over the draws the four of |Z|, angle, R and X keep, where the
// cell's own value is finite.
RowUncertainty ComputeRowUncertainty(const UncertainRow& row, const MeterModel& meter,
                                     std::size_t samples = kUncertaintySamples, std::uint64_t seed = kUncertaintySeed);

namespace kernel {
struct Block;
}

// What a computation works in, kept by a caller that computes row after row so that its
// memory is taken once.
struct UncertaintyBuffers {
  UncertaintyBuffers();
  ~UncertaintyBuffers();
  UncertaintyBuffers(UncertaintyBuffers&&) noexcept;
  UncertaintyBuffers& operator=(UncertaintyBuffers&&) noexcept;
  std::array<std::vector<double>, kCellCount> cells;
  std::array<std::vector<double>, kCellCount> lows, highs;
  std::vector<double> sample, low, high;
  std::array<std::vector<double>, 3> rooms;  // for finding ranks
  std::unique_ptr<kernel::Block> block;
};

// How the draws are solved: by the fastest kernel of the processor, or one by one by the
// scalar solver, the definition the kernels are held to.
enum class DrawSolver { Fastest, Scalar };

// The same, in `buffers`.
RowUncertainty ComputeRowUncertainty(const UncertainRow& row, const MeterModel& meter, UncertaintyBuffers& buffers,
                                     std::size_t samples = kUncertaintySamples, std::uint64_t seed = kUncertaintySeed,
                                     DrawSolver solver = DrawSolver::Fastest);

// The p-quantile (0 <= p <= 1) of `values` by linear interpolation between order
// statistics at p * (n - 1); reorders `values`. Not-a-number for none.
double Quantile(double* values, std::size_t n, double p);

// The 2.5 % and 97.5 % quantiles of `values` as Quantile gives them, lo <= hi; reorders
// `values`. Large sets are first cut to their two tails.
Interval CentralInterval(std::vector<double>& values);

}  // namespace tav::metrology
