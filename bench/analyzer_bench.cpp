// One row evaluation through the analyzer window model against the same parse, solve
// and format calls made directly on bare strings: the price of the model's controls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/impedance_solver.hpp"
#include "engine/number_text.hpp"
#include "engine/row_display.hpp"
#include "engine/row_mode.hpp"
#include "store/module1.hpp"
#include "windows/analyzer/analyzer_window.hpp"

namespace {

using namespace tav;
using engine::FormatNumber;
using engine::ParseNumber;

struct ModelRow {
  store::Module1 module1;
  // Built from module1, so it must stay declared after it: members are initialised in declaration
  // order.
  analyzer::AnalyzerWindow window{module1};

  ModelRow() {
    window.form().show();
    auto type = [&](const char* name, const char* text) { window.form().get<toolkit::TextBox>(name).userEdit(text); };
    type("Rline", "51.4");
    type("ReqTxt", "95000");
    type("Kv1txt", "1");
    type("Kv2txt", "1");
    type("Kv3txt", "1");
    type("Freq1", "3.6");
    type("Vrv1txt", "0.3");
    type("Vrm1txt", "0.5");
    type("Vz1txt", "0.5");
  }
  void evaluate() { window.EvaluateRow(1); }
};

// The same steps on plain strings, in mode Ls.
struct DirectRow {
  std::string freq = "3.6", vrv = "0.3", vrm = "0.5", vz = "0.5", rline = "51.4", kv1 = "1", kv3 = "1";
  std::string mode{engine::Caption(engine::RowMode::Ls)};
  engine::RowCellTexts cells;

  static double reading(const std::string& text) {
    // A reading that parses to exactly 0 is replaced by kZeroReading before it reaches the solver.
    // The frequency and the parameters are parsed without this substitution.
    const double v = ParseNumber(text);
    return v == 0 ? engine::kZeroReading : v;
  }

  void evaluate() {
    // The texts are parsed again on every call, so that the direct path pays for parsing too.
    const engine::RowReadings in{ParseNumber(freq), reading(vrv), reading(vrm), reading(vz)};
    // The 95000 and the 1 between kv1 and kv3 go in as numbers, so their parsing is not part of
    // the direct cost. 4 * atan(1) is pi.
    const engine::SolverParameters p{ParseNumber(rline), 95000,  ParseNumber(kv1),  1,
                                     ParseNumber(kv3),   2.2e-8, 4 * std::atan(1.0)};
    const engine::ImpedanceResult x = engine::SolveImpedance(in, p);
    // RowModeOf's result is dereferenced unchecked, so mode must remain a caption that it
    // recognises.
    cells = engine::FormatRowCells(x, engine::ShownValuesOf(x, *engine::RowModeOf(mode)));
  }
};

void BM_EvaluateRowThroughModel(benchmark::State& state) {
  // Construction and typing happen before the loop and stay out of the measured time.
  ModelRow row;
  for ([[maybe_unused]] auto _ : state) row.evaluate();
  benchmark::DoNotOptimize(row.window.form().get<toolkit::Label>("SWL1").caption());
}
BENCHMARK(BM_EvaluateRowThroughModel);

void BM_EvaluateRowDirect(benchmark::State& state) {
  DirectRow row;
  for ([[maybe_unused]] auto _ : state) {
    row.evaluate();
    // The cells are otherwise unused, so without this the compiler could drop the work being
    // timed.
    benchmark::DoNotOptimize(row.cells.swr);
  }
}
BENCHMARK(BM_EvaluateRowDirect);

// Both in alternating batches within one run, so that the ratio holds on a busy machine.
void BM_EvaluateRowModelOverDirect(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  // One clock reading covers 256 evaluations, which keeps the cost of the clock itself small
  // beside them.
  constexpr int kBatch = 256;
  ModelRow model;
  DirectRow direct;
  Clock::duration modelTime{};
  Clock::duration directTime{};
  for ([[maybe_unused]] auto _ : state) {
    const auto t0 = Clock::now();
    for (int k = 0; k < kBatch; ++k) model.evaluate();
    const auto t1 = Clock::now();
    for (int k = 0; k < kBatch; ++k) {
      direct.evaluate();
      benchmark::DoNotOptimize(direct.cells.swr);
    }
    const auto t2 = Clock::now();
    modelTime += t1 - t0;
    directTime += t2 - t1;
  }
  // Divides summed times rather than averaging the ratios of single batches: 300 ms against 200 ms
  // in total gives 1.5.
  state.counters["model_over_direct"] =
      std::chrono::duration<double>(modelTime).count() / std::chrono::duration<double>(directTime).count();
}
BENCHMARK(BM_EvaluateRowModelOverDirect);

}  // namespace
