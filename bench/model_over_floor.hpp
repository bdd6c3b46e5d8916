// A search through the window model and its floor (the same walk on doubles), run
// alternately in every iteration so that the ratio of their times sees the same machine.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

template <class Model, class Floor, class Input>
void RunModelOverFloor(benchmark::State& state, const Input& input) {
  Model model(input);
  Floor floor(input);
  // The two must end alike, or the ratio compares different work.
  const double modelResult = model.run();
  const double floorResult = floor.run();
  if (!(modelResult == floorResult || (std::isnan(modelResult) && std::isnan(floorResult)))) {
    state.SkipWithError("the model and its floor end apart");
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration modelTime{}, floorTime{};
  for ([[maybe_unused]] auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(model.run());
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(floor.run());
    const auto t2 = Clock::now();
    modelTime += t1 - t0;
    floorTime += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  const double modelMs = std::chrono::duration<double, std::milli>(modelTime).count() / n;
  const double floorMs = std::chrono::duration<double, std::milli>(floorTime).count() / n;
  state.counters["model_ms"] = modelMs;
  state.counters["floor_ms"] = floorMs;
  state.counters["ratio"] = modelMs / floorMs;
}
