// The solver over a block of draws at once, phase by phase (the detector corrections,
// the triangle, the circuits), so that each phase runs on vectors. The formulas are the
// solver's own, in its order of operations, but for two things that agree with it to a few
// ulp: the logarithm comes from a vector routine (or a short series about the row's
// reading, NearLog), and the angle's cosine and sine are the folded cosine and its square
// root, what the solver's cosine and sine of its arctangent form give but for the angle's
// rounding. The angle itself is left as its cosine (see Block). The kernel is chosen at run
// time by what the processor offers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/impedance_solver.hpp"
#include "engine/row_mode.hpp"
#include "metrology/random.hpp"
#include "metrology/row_uncertainty.hpp"

namespace tav::metrology::kernel {

inline constexpr std::size_t kBlock = 256;

// Where every draw of a reading v lies close to one value c, its correction's logarithm
// ln(1 + v S), S = K / (Req Isat), is ln(1 + c S) + ln(1 + d) with d = (v - c) S / (1 + c S),
// |d| at most kNearLogReach, and the second term a short series: as exact as a vector
// logarithm, at a fraction of its price.
struct NearLog {
  bool use = false;
  double center = 0;       // c
  double logAtCenter = 0;  // ln(1 + c S)
  double perDistance = 0;  // S / (1 + c S)
  double reach = 0;        // the largest |d| of the draws
};
inline constexpr double kNearLogReach = 0.03;
inline constexpr double kNearLogShortReach = 0.01;  // a shorter series holds

// The near form for draws on [lo, lo + width] of a reading whose detector constant is K,
// where it holds; else one whose `use` is false.
NearLog NearLogOf(double lo, double width, double constant, const engine::SolverParameters& parameters);

struct RowConstants {
  double freq = 0;
  engine::SolverParameters parameters;
  engine::RowMode mode = engine::RowMode::Ls;
  bool nanofarads = false;
  std::array<NearLog, 3> nearLog{};  // vrv, vrm, vz
};

// kBlock draws of the readings in, the nine cells' values of each draw out, in the cells'
// order (as the row uncertainty's cells take them), and whether the draw counts: 1 where
// its |Z|, angle, R and X are finite, else 0. All kBlock lanes are solved. The angle's
// cell holds the folded, clamped cosine the angle comes from, the solver's `cosine`: the
// angle falls as it rises, so the angle's order statistics are those of the cosine turned
// into angles, which spares an arctangent a draw.
struct Block {
  alignas(64) std::array<double, kBlock> vrv, vrm, vz;
  alignas(64) std::array<std::array<double, kBlock>, kCellCount> cells;
  alignas(64) std::array<std::uint64_t, kBlock> kept;
};

using SolveBlockFunction = void (*)(const RowConstants& row, Block& block);

// The scalar solver's own results, draw by draw: the definition the others are held to.
void SolveBlockScalar(const RowConstants& row, Block& block);
// Two lanes at a time, on every x86-64 processor.
void SolveBlockSse2(const RowConstants& row, Block& block);
// Four lanes at a time, where HasAvx2Kernels().
void SolveBlockAvx2(const RowConstants& row, Block& block);

// One cell's tail pass over the first `lanes` values of a block: a value counts where its
// lane is kept (`kept` 1, not 0; every lane where `kept` is null) and, with `finite`, it
// is finite; those that count and lie at or below `lo` are written at low[nLow], nLow
// advanced, and those at or above `hi` at high[nHigh]. Each of low and high must have
// room for kTailRoom values from there. Returns how many counted.
inline constexpr std::size_t kTailRoom = kBlock + 4;
using TailPassFunction = std::size_t (*)(const double* values, const std::uint64_t* kept, std::size_t lanes,
                                         bool finite, double lo, double hi, double* low, std::size_t& nLow,
                                         double* high, std::size_t& nHigh);
std::size_t TailPassSse2(const double* values, const std::uint64_t* kept, std::size_t lanes, bool finite, double lo,
                         double hi, double* low, std::size_t& nLow, double* high, std::size_t& nHigh);
std::size_t TailPassAvx2(const double* values, const std::uint64_t* kept, std::size_t lanes, bool finite, double lo,
                         double hi, double* low, std::size_t& nLow, double* high, std::size_t& nHigh);
TailPassFunction FastestTailPass();

// The same pass with one output for both tails: each value that counts and lies at or
// below `lo` or at or above `hi` is written at out[n], n advanced; `out` must have room for
// kTailRoom values from there. Returns how many counted.
using BeyondPassFunction = std::size_t (*)(const double* values, const std::uint64_t* kept, std::size_t lanes,
                                           bool finite, double lo, double hi, double* out, std::size_t& n);
std::size_t BeyondPassSse2(const double* values, const std::uint64_t* kept, std::size_t lanes, bool finite, double lo,
                           double hi, double* out, std::size_t& n);
std::size_t BeyondPassAvx2(const double* values, const std::uint64_t* kept, std::size_t lanes, bool finite, double lo,
                           double hi, double* out, std::size_t& n);
BeyondPassFunction FastestBeyondPass();

// Each reading's band: a draw is lo + width u, u uniform on [0, 1).
struct Bands {
  std::array<double, 3> lo, width;  // vrv, vrm, vz
};

// `perLane` draws from each of the four lanes into the first 4 perLane draws of the block,
// lane j's t-th at 4 t + j, each draw the three readings from three numbers of its lane in
// turn. perLane at most kBlock / 4.
using FillBlockFunction = void (*)(LaneStreams& streams, std::size_t perLane, const Bands& bands, Block& block);
void FillBlockSse2(LaneStreams& streams, std::size_t perLane, const Bands& bands, Block& block);
void FillBlockAvx2(LaneStreams& streams, std::size_t perLane, const Bands& bands, Block& block);
FillBlockFunction FastestFillBlock();

// Whether this processor runs the Avx2 functions (AVX2 and FMA).
bool HasAvx2Kernels();

// The fastest kernel this processor runs: the scalar one where no vector kernel is built.
SolveBlockFunction FastestSolveBlock();
// Its name: "avx2", "sse2" or "scalar".
const char* FastestSolveBlockName();

}  // namespace tav::metrology::kernel
