// Built with AVX2 enabled; called only where the processor has it.
#include <cmath>
#include <utility>

#include "metrology/draw_kernel.hpp"

#if defined(__x86_64__)
#include <immintrin.h>

// glibc's vector routines (libmvec), four lanes.
extern "C" {
__m256d _ZGVdN4v_log(__m256d);
__m256d _ZGVdN4v_atan(__m256d);
__m256d _ZGVdN4v_sin(__m256d);
__m256d _ZGVdN4v_cos(__m256d);
}

namespace tav::metrology::kernel {
namespace {

template <__m256d (*F)(__m256d)>
void InPlace(double* v) {
  for (std::size_t i = 0; i < kBlock; i += 4) _mm256_store_pd(v + i, F(_mm256_load_pd(v + i)));
}
void VectorLog(double* v) { InPlace<_ZGVdN4v_log>(v); }
void VectorAtan(double* v) { InPlace<_ZGVdN4v_atan>(v); }
void VectorSin(double* v) { InPlace<_ZGVdN4v_sin>(v); }
void VectorCos(double* v) { InPlace<_ZGVdN4v_cos>(v); }

}  // namespace

#define KERNEL_NAME SolveBlockAvx2
#define TAIL_NAME TailPassAvx2
#include "metrology/draw_kernel_body.inc"
#undef TAIL_NAME
#undef KERNEL_NAME

}  // namespace tav::metrology::kernel
#else
namespace tav::metrology::kernel {
void SolveBlockAvx2(const RowConstants& row, Block& block) { SolveBlockScalar(row, block); }
std::size_t TailPassAvx2(const double* values, const std::uint64_t* kept, std::size_t lanes, bool finite, double lo,
                         double hi, std::vector<double>& low, std::vector<double>& high) {
  return TailPassSse2(values, kept, lanes, finite, lo, hi, low, high);
}
}  // namespace tav::metrology::kernel
#endif
