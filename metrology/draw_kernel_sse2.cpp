#include <bit>
#include <cmath>
#include <utility>

#include "metrology/draw_kernel.hpp"

#if defined(__x86_64__)
#include <immintrin.h>

// glibc's vector routines (libmvec), two lanes.
extern "C" {
__m128d _ZGVbN2v_log(__m128d);
}
#endif

namespace tav::metrology::kernel {

#if defined(__x86_64__)
namespace {

void VectorLog(double* v) {
  for (std::size_t i = 0; i < kBlock; i += 2) _mm_store_pd(v + i, _ZGVbN2v_log(_mm_load_pd(v + i)));
}

}  // namespace

#define KERNEL_NAME SolveBlockSse2
#define FILL_NAME FillBlockSse2
#define KERNEL_MULADD(a, b, c) ((a) * (b) + (c))
#include "metrology/draw_kernel_body.inc"
#undef KERNEL_MULADD
#undef FILL_NAME
#undef KERNEL_NAME

#else
// Elsewhere the same phases with the scalar routines, for the compiler to vectorise what
// it can.
namespace {

void VectorLog(double* v) {
  for (std::size_t i = 0; i < kBlock; ++i) v[i] = std::log(v[i]);
}

}  // namespace

#define KERNEL_NAME SolveBlockSse2
#define FILL_NAME FillBlockSse2
#define KERNEL_MULADD(a, b, c) ((a) * (b) + (c))
#include "metrology/draw_kernel_body.inc"
#undef KERNEL_MULADD
#undef FILL_NAME
#undef KERNEL_NAME
#endif

// Without a branch on the values: each is written to both tails, and each tail's end
// moves on only where the value belongs to it.
std::size_t TailPassSse2(const double* values, const std::uint64_t* kept, std::size_t lanes, bool finite, double lo,
                         double hi, double* low, std::size_t& nLow, double* high, std::size_t& nHigh) {
  std::size_t counted = 0, l = nLow, h = nHigh;
  for (std::size_t i = 0; i < lanes; ++i) {
    const double x = values[i];
    const std::size_t ok = (kept == nullptr ? 1u : kept[i]) & (finite && !std::isfinite(x) ? 0u : 1u);
    low[l] = x;
    l += ok & (x <= lo ? 1u : 0u);
    high[h] = x;
    h += ok & (x >= hi ? 1u : 0u);
    counted += ok;
  }
  nLow = l;
  nHigh = h;
  return counted;
}

std::size_t BeyondPassSse2(const double* values, const std::uint64_t* kept, std::size_t lanes, bool finite, double lo,
                           double hi, double* out, std::size_t& n) {
  std::size_t counted = 0, o = n;
  for (std::size_t i = 0; i < lanes; ++i) {
    const double x = values[i];
    const std::size_t ok = (kept == nullptr ? 1u : kept[i]) & (finite && !std::isfinite(x) ? 0u : 1u);
    out[o] = x;
    o += ok & (x <= lo || x >= hi ? 1u : 0u);
    counted += ok;
  }
  n = o;
  return counted;
}

NearLog NearLogOf(double lo, double width, double constant, const engine::SolverParameters& parameters) {
  NearLog near;
  const double scale = constant / (parameters.req * parameters.isat);
  const double center = lo + width / 2;
  near.center = center;
  near.logAtCenter = std::log(1 + center * scale);
  near.perDistance = scale / (1 + center * scale);
  // Draws cut at 0, and constants without a finite positive S, keep the logarithm.
  near.reach = width / 2 * near.perDistance;
  near.use = lo > 0 && scale > 0 && std::isfinite(scale) && std::isfinite(near.logAtCenter) &&
             std::isfinite(near.perDistance) && near.reach <= kNearLogReach;
  return near;
}

void SolveBlockScalar(const RowConstants& row, Block& b) {
  for (std::size_t i = 0; i < kBlock; ++i) {
    const engine::ImpedanceResult s = engine::SolveImpedance({row.freq, b.vrv[i], b.vrm[i], b.vz[i]}, row.parameters);
    const double sign = row.mode == engine::RowMode::Ls ? 1.0 : -1.0;
    b.cells[0][i] = s.zmag;
    b.cells[1][i] = s.cosine;
    b.cells[2][i] = s.r;
    b.cells[3][i] = sign * s.x;
    b.cells[4][i] = row.mode == engine::RowMode::Cp ? s.rp : s.r;
    b.cells[5][i] = row.mode == engine::RowMode::Ls   ? s.ls
                    : row.mode == engine::RowMode::Cp ? s.cp
                    : row.nanofarads                  ? s.cs / 1000
                                                      : s.cs;
    b.cells[6][i] = row.mode == engine::RowMode::Ls ? s.q : s.d;
    b.cells[7][i] = s.swr;
    b.cells[8][i] = s.rho;
    b.kept[i] = std::isfinite(s.zmag) && std::isfinite(s.angZ) && std::isfinite(s.r) && std::isfinite(s.x) ? 1 : 0;
  }
}

bool HasAvx2Kernels() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

SolveBlockFunction FastestSolveBlock() {
#if defined(__x86_64__)
  static const SolveBlockFunction chosen = HasAvx2Kernels() ? SolveBlockAvx2 : SolveBlockSse2;
  return chosen;
#else
  return SolveBlockScalar;
#endif
}

FillBlockFunction FastestFillBlock() {
  static const FillBlockFunction chosen = HasAvx2Kernels() ? FillBlockAvx2 : FillBlockSse2;
  return chosen;
}

TailPassFunction FastestTailPass() {
  static const TailPassFunction chosen = HasAvx2Kernels() ? TailPassAvx2 : TailPassSse2;
  return chosen;
}

BeyondPassFunction FastestBeyondPass() {
  static const BeyondPassFunction chosen = HasAvx2Kernels() ? BeyondPassAvx2 : BeyondPassSse2;
  return chosen;
}

const char* FastestSolveBlockName() {
  const SolveBlockFunction f = FastestSolveBlock();
  return f == SolveBlockAvx2 ? "avx2" : f == SolveBlockSse2 ? "sse2" : "scalar";
}

}  // namespace tav::metrology::kernel
