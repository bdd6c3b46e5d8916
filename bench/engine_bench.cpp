// The number text conversions and the solver, call by call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/impedance_solver.hpp"
#include "engine/number_text.hpp"

namespace {

using namespace tav;

void BM_ParseNumber(benchmark::State& state, const char* text) {
  // The string is built once before the loop, so its construction stays out of the timing.
  const std::string t = text;
  for ([[maybe_unused]] auto _ : state) benchmark::DoNotOptimize(engine::ParseNumber(t));
}
BENCHMARK_CAPTURE(BM_ParseNumber, plain, "51.4");
BENCHMARK_CAPTURE(BM_ParseNumber, exponent, "2.2E-08");
// This text holds no digit, so the case times input that is not a number.
BENCHMARK_CAPTURE(BM_ParseNumber, placeholder, "- - -");

void BM_NumberToText(benchmark::State& state, double value) {
  for ([[maybe_unused]] auto _ : state) {
    // The compiler must assume this changes `value`, so it can neither fold the call below into a
    // constant nor move it out of the loop.
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(engine::NumberToText(value));
  }
}
BENCHMARK_CAPTURE(BM_NumberToText, short, 51.4);
BENCHMARK_CAPTURE(BM_NumberToText, fifteen_digits, 1.0 / 3.0);
BENCHMARK_CAPTURE(BM_NumberToText, scientific, 2.2e-8);

void BM_FormatNumber(benchmark::State& state, double value, const char* pattern) {
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(engine::FormatNumber(value, pattern));
  }
}
BENCHMARK_CAPTURE(BM_FormatNumber, rho, 0.898062, "#0.##0");
BENCHMARK_CAPTURE(BM_FormatNumber, picofarads, 865.087, "###0.#0pF");
BENCHMARK_CAPTURE(BM_FormatNumber, no_leading_zero, 0.5, "##.#0");
// The cost should not follow the magnitude: |Z| near 1e300 has some 300 integer digits.
BENCHMARK_CAPTURE(BM_FormatNumber, magnitude_1e15, 3.3e15 + 0.5, "#.####0");
// From here on the values exceed the unsigned 64-bit range (about 1.8e19) and are whole numbers,
// while 3.3e15 + 0.5 still carries a fraction.
BENCHMARK_CAPTURE(BM_FormatNumber, magnitude_1e20, 1.2345678e20, "##.#0");
BENCHMARK_CAPTURE(BM_FormatNumber, magnitude_1e100, 1.2345678e100, "##.#0");
BENCHMARK_CAPTURE(BM_FormatNumber, magnitude_1e300, 1.2345678e300, "##.#0");
BENCHMARK_CAPTURE(BM_FormatNumber, magnitude_max, 1.7976931348623157e308, "###0.#0pF");
BENCHMARK_CAPTURE(BM_FormatNumber, twelve_decimals, 1.0 / 3.0, "0.00000000000#");

// 256 different values between about 1e270 and the largest double in turn, so that no branch learns
// the digits of one of them.
void BM_FormatNumber_huge_mixed(benchmark::State& state) {
  std::mt19937_64 rng(1);
  std::vector<double> values(256);
  // The shift leaves 53 bits, which a double holds exactly. The exponent runs from 845 to 971, so
  // the largest possible product, (2^53 - 1) * 2^971, is the largest finite double and nothing
  // overflows to infinity.
  for (double& v : values) v = std::ldexp(static_cast<double>(rng() >> 11), 845 + static_cast<int>(rng() % 127));
  std::size_t k = 0;
  for ([[maybe_unused]] auto _ : state) {
    // The index wraps after 256 calls, so the values are reused in the same order.
    benchmark::DoNotOptimize(engine::FormatNumber(values[k++ % values.size()], "##.#0"));
  }
}
BENCHMARK(BM_FormatNumber_huge_mixed);

void BM_SolveImpedance(benchmark::State& state) {
  engine::RowReadings in{3.6, 0.3, 0.5, 0.5};
  // The last entry, 4 * atan(1), is pi.
  const engine::SolverParameters p{51.4, 95000, 1, 1, 1, 2.2e-8, 4 * std::atan(1.0)};
  for ([[maybe_unused]] auto _ : state) {
    // `in` is not const because it is treated as rewritten before each solve.
    benchmark::DoNotOptimize(in);
    benchmark::DoNotOptimize(engine::SolveImpedance(in, p).rp);
  }
}
BENCHMARK(BM_SolveImpedance);

}  // namespace
