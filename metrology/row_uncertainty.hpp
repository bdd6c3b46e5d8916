// How far a row's results can be trusted, given the meter's accuracy: each of the three
// readings is drawn uniformly from its accuracy band, independently, and solved by the
// row's own solver; each result's interval runs from the 2.5th to the 97.5th percentile
// of what comes out (propagation of distributions by Monte Carlo, a probabilistically
// symmetric 95 % interval).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

struct Interval {
  double lo = 0;
  double hi = 0;
  double width() const { return hi - lo; }
};

struct RowUncertainty {
  Interval z;     // |Z|, ohms
  Interval angZ;  // degrees, with the sign the row shows in its mode
  Interval r;     // ohms (the R cell)
  Interval x;     // ohms, with the sign the row shows in its mode
  std::size_t drawn = 0;
  std::size_t leftOut = 0;  // draws with a result that is not finite
  // An angle interval over 10 degrees, over 1 % left out, or readings that fit no triangle.
  bool illConditioned = false;
};

// Every interval of a row under the key of the result cell it belongs to, in the order
// of the row's cells: what tables and exports go through.
struct IntervalCell {
  std::string_view key;
  Interval RowUncertainty::*interval;
};
inline constexpr std::array<IntervalCell, 4> kIntervalCells{{
    {"Z", &RowUncertainty::z},
    {"AngZ", &RowUncertainty::angZ},
    {"R", &RowUncertainty::r},
    {"X", &RowUncertainty::x},
}};

inline constexpr double kIllConditionedAngleWidth = 10;      // degrees
inline constexpr double kIllConditionedLeftOutShare = 0.01;  // of the draws

// Without any finite draw every interval is not-a-number and the row ill-conditioned.
RowUncertainty ComputeRowUncertainty(const UncertainRow& row, const MeterModel& meter,
                                     std::size_t samples = kUncertaintySamples, std::uint64_t seed = kUncertaintySeed);

// The p-quantile (0 <= p <= 1) of `values` by linear interpolation between order
// statistics at p * (n - 1); reorders `values`. Not-a-number for none.
double Quantile(double* values, std::size_t n, double p);

// The 2.5 % and 97.5 % quantiles of `values` as Quantile gives them, lo <= hi; reorders
// `values`. Large sets are first cut to their two tails.
Interval CentralInterval(std::vector<double>& values);

}  // namespace tav::metrology
