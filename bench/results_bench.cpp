// The price of taking each row evaluation into the results book, against the same
// evaluation with nothing listening: the hidden search evaluates rows by the ten
// thousand, and the desktop program always listens.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "results/csv_export.hpp"
#include "results/results_book.hpp"
#include "results/touchstone.hpp"
#include "store/module1.hpp"
#include "windows/analyzer/analyzer_window.hpp"

namespace {

using namespace tav;

// Members are built in declaration order, so module1 has to stay above window, whose initializer
// takes it.
struct Window {
  store::Module1 module1;
  analyzer::AnalyzerWindow window{module1};
  results::ResultsBook book;

  explicit Window(bool recorded) {
    window.form().show();
    auto type = [&](const std::string& name, const char* text) {
      window.form().get<toolkit::TextBox>(name).userEdit(text);
    };
    for (const auto& [box, text] :
         {std::pair{"Rline", "51.4"}, {"ReqTxt", "95000"}, {"Kv1txt", "1"}, {"Kv2txt", "1"}, {"Kv3txt", "1"}}) {
      type(box, text);
    }
    // All eight rows get the same three readings, so the work per row hardly depends on which row
    // is evaluated.
    for (int i = 1; i <= 8; ++i) {
      const std::string n = std::to_string(i);
      type("Vrv" + n + "txt", "0.3");
      type("Vrm" + n + "txt", "0.5");
      type("Vz" + n + "txt", "0.5");
    }
    // Recording is attached after the typing, so anything the typing sets off stays out of the
    // book.
    if (recorded) results::RecordEvaluations(window, book);
  }
};

// Both windows are timed inside one loop, a batch each in turn, so a change in machine speed falls
// on both sums. The benchmark's own time covers both batches; the counter holds the ratio, for
// example 1.2 when 6 ms recorded stand against 5 ms bare.
void BM_EvaluateRowRecordedOverBare(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  // Spreads the cost of a clock reading over 256 evaluations; 1 + k % 4 visits rows 1 to 4, 64
  // times each.
  constexpr int kBatch = 256;
  Window recorded(true);
  Window bare(false);
  Clock::duration recordedTime{};
  Clock::duration bareTime{};
  for ([[maybe_unused]] auto _ : state) {
    const auto t0 = Clock::now();
    for (int k = 0; k < kBatch; ++k) recorded.window.EvaluateRow(1 + k % 4);
    const auto t1 = Clock::now();
    for (int k = 0; k < kBatch; ++k) bare.window.EvaluateRow(1 + k % 4);
    const auto t2 = Clock::now();
    recordedTime += t1 - t0;
    bareTime += t2 - t1;
  }
  benchmark::DoNotOptimize(recorded.book.row(1).swr);
  state.counters["recorded_over_bare"] =
      std::chrono::duration<double>(recordedTime).count() / std::chrono::duration<double>(bareTime).count();
}
BENCHMARK(BM_EvaluateRowRecordedOverBare);

// The exports of the eight rows, for scale against one evaluation.
void BM_ExportEightRows(benchmark::State& state) {
  Window w(true);
  // The rows are evaluated and collected before the loop, so only the building of the two texts is
  // timed.
  w.window.btnCalcAll_Click();
  const auto rows = w.book.evaluatedByFrequency();
  const results::ExportContext ctx{"Tavrelle", "2024-05-01T12:00:00Z", 51.4, 95000, 1, 1, 1};
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(results::CsvText(rows));
    benchmark::DoNotOptimize(results::TouchstoneText(rows, ctx));
  }
}
BENCHMARK(BM_ExportEightRows);

}  // namespace
