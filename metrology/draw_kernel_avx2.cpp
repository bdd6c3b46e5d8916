// Built with AVX2 and FMA enabled; called only where the processor has them.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "metrology/draw_kernel.hpp"

#if defined(__x86_64__)
#include <immintrin.h>

// glibc's vector routines (libmvec), four lanes.
extern "C" {
__m256d _ZGVdN4v_log(__m256d);
}

namespace tav::metrology::kernel {
namespace {

void VectorLog(double* v) {
  for (std::size_t i = 0; i < kBlock; i += 4) _mm256_store_pd(v + i, _ZGVdN4v_log(_mm256_load_pd(v + i)));
}

}  // namespace

#define KERNEL_NAME SolveBlockAvx2
#define KERNEL_MULADD(a, b, c) std::fma(a, b, c)
#include "metrology/draw_kernel_body.inc"
#undef KERNEL_MULADD
#undef KERNEL_NAME

namespace {

template <int K>
inline __m256i Rotl(__m256i x) {
  return _mm256_or_si256(_mm256_slli_epi64(x, K), _mm256_srli_epi64(x, 64 - K));
}

}  // namespace

// The generator's steps on the four lanes of a vector; the multiplications by 5 and 9 as
// shifts and additions, the conversion to a double exact in two halves below 2^32.
void FillBlockAvx2(LaneStreams& st, std::size_t perLane, const Bands& bands, Block& b) {
  __m256i s0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(st.s[0].data()));
  __m256i s1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(st.s[1].data()));
  __m256i s2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(st.s[2].data()));
  __m256i s3 = _mm256_load_si256(reinterpret_cast<const __m256i*>(st.s[3].data()));
  const __m256i highBits = _mm256_set1_epi64x(0x4530000000000000);
  const __m256i lowBits = _mm256_set1_epi64x(0x4330000000000000);
  const __m256i lowMask = _mm256_set1_epi64x(0xFFFFFFFF);
  const __m256d highBias = _mm256_set1_pd(0x1.0p84), lowBias = _mm256_set1_pd(0x1.0p52);
  const __m256d scale = _mm256_set1_pd(0x1.0p-53);
  std::array<double*, 3> out{b.vrv.data(), b.vrm.data(), b.vz.data()};
  __m256d lo[3], width[3];
  for (std::size_t r = 0; r < 3; ++r) {
    lo[r] = _mm256_set1_pd(bands.lo[r]);
    width[r] = _mm256_set1_pd(bands.width[r]);
  }
  for (std::size_t t = 0; t < perLane; ++t) {
    for (std::size_t r = 0; r < 3; ++r) {
      const __m256i x = _mm256_add_epi64(s1, _mm256_slli_epi64(s1, 2));
      const __m256i rot = Rotl<7>(x);
      const __m256i result = _mm256_add_epi64(rot, _mm256_slli_epi64(rot, 3));
      const __m256i shifted = _mm256_slli_epi64(s1, 17);
      s2 = _mm256_xor_si256(s2, s0);
      s3 = _mm256_xor_si256(s3, s1);
      s1 = _mm256_xor_si256(s1, s2);
      s0 = _mm256_xor_si256(s0, s3);
      s2 = _mm256_xor_si256(s2, shifted);
      s3 = Rotl<45>(s3);
      const __m256i v = _mm256_srli_epi64(result, 11);
      const __m256d high =
          _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(_mm256_srli_epi64(v, 32), highBits)), highBias);
      const __m256d low =
          _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(_mm256_and_si256(v, lowMask), lowBits)), lowBias);
      const __m256d u = _mm256_mul_pd(_mm256_add_pd(high, low), scale);
      _mm256_store_pd(out[r] + 4 * t, _mm256_add_pd(lo[r], _mm256_mul_pd(width[r], u)));
    }
  }
  _mm256_store_si256(reinterpret_cast<__m256i*>(st.s[0].data()), s0);
  _mm256_store_si256(reinterpret_cast<__m256i*>(st.s[1].data()), s1);
  _mm256_store_si256(reinterpret_cast<__m256i*>(st.s[2].data()), s2);
  _mm256_store_si256(reinterpret_cast<__m256i*>(st.s[3].data()), s3);
}

namespace {

// For each mask of four lanes, the 32-bit indices that move the lanes it selects to the
// front, in order.
struct PackTable {
  alignas(32) std::int32_t index[16][8];
  std::uint8_t count[16];
  constexpr PackTable() : index{}, count{} {
    for (int m = 0; m < 16; ++m) {
      int n = 0;
      for (int lane = 0; lane < 4; ++lane) {
        if ((m >> lane & 1) == 0) continue;
        index[m][2 * n] = 2 * lane;
        index[m][2 * n + 1] = 2 * lane + 1;
        ++n;
      }
      count[m] = static_cast<std::uint8_t>(n);
    }
  }
};
constexpr PackTable kPack;

// Four values written at `out`, those of `mask` first; returns how many that is.
inline std::size_t Pack(__m256d x, int mask, double* out) {
  const __m256i index = _mm256_load_si256(reinterpret_cast<const __m256i*>(kPack.index[mask]));
  _mm256_storeu_pd(out, _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(x), index)));
  return kPack.count[mask];
}

// The lanes of x that count: kept (where the flags are looked at) and finite (where that
// is), all bits set in those.
template <bool kCheckKept, bool kCheckFinite>
inline __m256d Counting(__m256d x, const std::uint64_t* kept) {
  __m256d ok = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  if constexpr (kCheckKept) {
    const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kept));
    ok = _mm256_castsi256_pd(_mm256_xor_si256(_mm256_cmpeq_epi64(k, _mm256_setzero_si256()), _mm256_set1_epi64x(-1)));
  }
  if constexpr (kCheckFinite) {
    const __m256d magnitude = _mm256_and_pd(x, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF)));
    ok = _mm256_and_pd(ok, _mm256_cmp_pd(magnitude, _mm256_set1_pd(HUGE_VAL), _CMP_LT_OQ));
  }
  return ok;
}

// Four lanes at a time, without a branch on the values: every group of four is written
// at each tail's end, packed, and the end moves on by as many as belong to the tail. The
// lanes' kept flags and the values' finiteness are looked at only where they can matter.
template <bool kCheckKept, bool kCheckFinite>
std::size_t TailPassAvx2Of(const double* values, const std::uint64_t* kept, std::size_t lanes, double lo, double hi,
                           double* low, std::size_t& nLow, double* high, std::size_t& nHigh) {
  const __m256d vlo = _mm256_set1_pd(lo), vhi = _mm256_set1_pd(hi);
  std::size_t counted = 0, l = nLow, h = nHigh, i = 0;
  for (; i + 4 <= lanes; i += 4) {
    const __m256d x = _mm256_loadu_pd(values + i);
    const __m256d below = _mm256_cmp_pd(x, vlo, _CMP_LE_OQ);
    const __m256d above = _mm256_cmp_pd(x, vhi, _CMP_GE_OQ);
    if constexpr (kCheckKept || kCheckFinite) {
      const __m256d ok = Counting<kCheckKept, kCheckFinite>(x, kept + i);
      counted += kPack.count[_mm256_movemask_pd(ok)];
      l += Pack(x, _mm256_movemask_pd(_mm256_and_pd(ok, below)), low + l);
      h += Pack(x, _mm256_movemask_pd(_mm256_and_pd(ok, above)), high + h);
    } else {
      l += Pack(x, _mm256_movemask_pd(below), low + l);
      h += Pack(x, _mm256_movemask_pd(above), high + h);
    }
  }
  if constexpr (!kCheckKept && !kCheckFinite) counted = i;
  nLow = l;
  nHigh = h;
  return counted;
}

template <bool kCheckKept, bool kCheckFinite>
std::size_t BeyondPassAvx2Of(const double* values, const std::uint64_t* kept, std::size_t lanes, double lo, double hi,
                             double* out, std::size_t& n) {
  const __m256d vlo = _mm256_set1_pd(lo), vhi = _mm256_set1_pd(hi);
  std::size_t counted = 0, o = n, i = 0;
  for (; i + 4 <= lanes; i += 4) {
    const __m256d x = _mm256_loadu_pd(values + i);
    __m256d beyond = _mm256_or_pd(_mm256_cmp_pd(x, vlo, _CMP_LE_OQ), _mm256_cmp_pd(x, vhi, _CMP_GE_OQ));
    if constexpr (kCheckKept || kCheckFinite) {
      const __m256d ok = Counting<kCheckKept, kCheckFinite>(x, kept + i);
      counted += kPack.count[_mm256_movemask_pd(ok)];
      beyond = _mm256_and_pd(ok, beyond);
    }
    o += Pack(x, _mm256_movemask_pd(beyond), out + o);
  }
  if constexpr (!kCheckKept && !kCheckFinite) counted = i;
  n = o;
  return counted;
}

}  // namespace

std::size_t BeyondPassAvx2(const double* values, const std::uint64_t* kept, std::size_t lanes, bool finite, double lo,
                           double hi, double* out, std::size_t& n) {
  const std::size_t whole = lanes / 4 * 4;
  const std::size_t counted =
      kept != nullptr
          ? (finite ? BeyondPassAvx2Of<true, true> : BeyondPassAvx2Of<true, false>)(values, kept, whole, lo, hi, out, n)
          : (finite ? BeyondPassAvx2Of<false, true> : BeyondPassAvx2Of<false, false>)(values, kept, whole, lo, hi, out,
                                                                                      n);
  return counted + BeyondPassSse2(values + whole, kept == nullptr ? nullptr : kept + whole, lanes - whole, finite, lo,
                                  hi, out, n);
}

std::size_t TailPassAvx2(const double* values, const std::uint64_t* kept, std::size_t lanes, bool finite, double lo,
                         double hi, double* low, std::size_t& nLow, double* high, std::size_t& nHigh) {
  const std::size_t whole = lanes / 4 * 4;
  const std::size_t counted =
      kept != nullptr ? (finite ? TailPassAvx2Of<true, true> : TailPassAvx2Of<true, false>)(values, kept, whole, lo, hi,
                                                                                            low, nLow, high, nHigh)
                      : (finite ? TailPassAvx2Of<false, true>
                                : TailPassAvx2Of<false, false>)(values, kept, whole, lo, hi, low, nLow, high, nHigh);
  return counted + TailPassSse2(values + whole, kept == nullptr ? nullptr : kept + whole, lanes - whole, finite, lo, hi,
                                low, nLow, high, nHigh);
}

}  // namespace tav::metrology::kernel
#else
namespace tav::metrology::kernel {
void SolveBlockAvx2(const RowConstants& row, Block& block) { SolveBlockScalar(row, block); }
void FillBlockAvx2(LaneStreams& streams, std::size_t perLane, const Bands& bands, Block& block) {
  FillBlockSse2(streams, perLane, bands, block);
}
std::size_t TailPassAvx2(const double* values, const std::uint64_t* kept, std::size_t lanes, bool finite, double lo,
                         double hi, double* low, std::size_t& nLow, double* high, std::size_t& nHigh) {
  return TailPassSse2(values, kept, lanes, finite, lo, hi, low, nLow, high, nHigh);
}
std::size_t BeyondPassAvx2(const double* values, const std::uint64_t* kept, std::size_t lanes, bool finite, double lo,
                           double hi, double* out, std::size_t& n) {
  return BeyondPassSse2(values, kept, lanes, finite, lo, hi, out, n);
}
}  // namespace tav::metrology::kernel
#endif
