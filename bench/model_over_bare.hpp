// A search through the window model and its bare counterpart, run alternately in every
// iteration so that the ratio of their times sees the same machine.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

template <class Model, class Bare, class Input>
void RunModelOverBare(benchmark::State& state, const Input& input) {
  Model model(input);
  Bare bare(input);
  using Clock = std::chrono::steady_clock;
  Clock::duration modelTime{}, bareTime{};
  for ([[maybe_unused]] auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(model.run());
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(bare.run());
    const auto t2 = Clock::now();
    modelTime += t1 - t0;
    bareTime += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  const double modelMs = std::chrono::duration<double, std::milli>(modelTime).count() / n;
  const double bareMs = std::chrono::duration<double, std::milli>(bareTime).count() / n;
  state.counters["model_ms"] = modelMs;
  state.counters["bare_ms"] = bareMs;
  state.counters["ratio"] = modelMs / bareMs;
}
