// The analyzer window's hidden constant search through the window model, against the
// same arithmetic and text conversions on plain strings and doubles, in one run.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "windows/analyzer/analyzer_window.hpp"
#include "bench/model_over_bare.hpp"
#include "engine/impedance_solver.hpp"
#include "engine/number_text.hpp"
#include "store/module1.hpp"

namespace {

using tav::engine::FormatNumber;
using tav::engine::NumberToText;
using tav::engine::ParseNumber;

struct Row {
  const char* freq;
  const char* vrv;
  const char* vrm;
  const char* vz;
};
using RowSet = std::array<Row, 4>;

// The four reference resistors read to a tenth of a millivolt by a detector that the bar
// does not match: the walks move, and end early.
constexpr RowSet kBench{{{"3.6", "0.772", "2.2433", "0.4577"},
                         {"4.2", "0.3945", "1.8534", "0.8369"},
                         {"5.6", "0.3619", "0.8712", "1.8186"},
                         {"6.34", "0.7442", "0.4854", "2.2144"}}};
// The same readings 1e18 times larger: the detector's correction is lost below their last
// digit, the error never changes and every walk runs its full length, 15351 measurements.
constexpr RowSet kFlat{{{"3.6", "7.72E+17", "2.2433E+18", "4.577E+17"},
                        {"4.2", "3.945E+17", "1.8534E+18", "8.369E+17"},
                        {"5.6", "3.619E+17", "8.712E+17", "1.8186E+18"},
                        {"6.34", "7.442E+17", "4.854E+17", "2.2144E+18"}}};

const RowSet& rowSet(std::int64_t which) { return which == 0 ? kBench : kFlat; }

constexpr const char* kRline = "51.4";
// Strings, not literals: assigning a short literal to a string trips a false -Wrestrict
// of GCC 12 at -O3.
const std::string kStartReq = "95000";
const std::string kStartK = "1";

// The search with the window's boxes and cells as plain strings, every row in mode Ls.
class BareSearch {
 public:
  explicit BareSearch(const RowSet& rows) : rows_(rows) {
    s_.Pi = 4 * std::atan(1.0);
    s_.Isat = 2.2e-8;
    g_.Rline = ParseNumber(kRline);
  }

  double run() {
    reqTxt_ = kStartReq;
    g_.Req = ParseNumber(reqTxt_);
    kv1Txt_ = kStartK;
    kv2Txt_ = kStartK;
    kv3Txt_ = kStartK;
    s_.Kv2 = ParseNumber(kv2Txt_);

    best_ = measure();
    walk(g_.Req, 500, 500, nullptr);
    for (int pass = 1; pass <= 450; ++pass) {
      best_ = measure();
      walk(s_.Kv2, 0.0005, 10, nullptr);
      kv2Txt_ = NumberToText(s_.Kv2);
      s_.Kv2 = ParseNumber(kv2Txt_);
      best_ = measure();
      walk(s_.Kv3, 0.0005, 10, &kv3Txt_);
      kv3Txt_ = NumberToText(s_.Kv3);
      best_ = measure();
      walk(s_.Kv1, 0.0005, 10, &kv1Txt_);
      kv1Txt_ = NumberToText(s_.Kv1);
      progress_ = pass;
    }
    text1_ = FormatNumber(total_, "#.####0");
    reqTxt_ = NumberToText(g_.Req);
    g_.Req = ParseNumber(reqTxt_);
    for (int r = 1; r <= 4; ++r) evaluate(r);
    return g_.Req;
  }

 private:
  void walk(double& v, double step, int n, std::string* text) {
    for (int k = 1; k <= n; ++k) {
      v += step;
      if (text != nullptr) *text = NumberToText(v);
      total_ = measure();
      if (total_ > best_) break;
      best_ = total_;
    }
    v -= step;
  }

  double measure() {
    for (int r = 1; r <= 4; ++r) evaluate(r);
    const double ref[] = {12.5, 25, 100.3, 199.1};
    double e = 0;
    for (std::size_t r = 1; r <= 4; ++r) e += std::fabs(s_.Zmag[r] - ref[r - 1]);
    for (std::size_t r = 1; r <= 4; ++r) e += 140 * std::fabs(g_.RowCos[r] - 1);
    return e;
  }

  static double reading(const char* text) {
    const double v = ParseNumber(text);
    return v == 0 ? tav::engine::kZeroReading : v;
  }

  void evaluate(int r) {
    const auto i = static_cast<std::size_t>(r);
    const Row& row = rows_[i - 1];
    s_.RowIndex = r;
    s_.Freq[i] = ParseNumber(row.freq);
    s_.Vrm = reading(row.vrm);
    s_.Vz = reading(row.vz);
    s_.Vrv = reading(row.vrv);
    tav::engine::SolveImpedance(s_, g_, kRline, kv1Txt_, kv3Txt_);
    std::array<std::string, 9>& c = cells_[i - 1];
    c[0] = FormatNumber(s_.Ls, "#0.##0uH");
    c[1] = FormatNumber(s_.Rpart[i], "###0.#0");
    c[2] = FormatNumber(s_.Q, "###0.#0");
    c[3] = FormatNumber(s_.Zmag[i], "##.#0");
    c[4] = FormatNumber(s_.AngZ[i], "##0.0");
    c[5] = FormatNumber(s_.Rpart[i], "##0.#0");
    c[6] = FormatNumber(s_.Xpart[i], "#0.#0");
    c[7] = FormatNumber(s_.Rho, "#0.##0");
    c[8] = s_.SWR >= 100 ? std::string(">100") : FormatNumber(s_.SWR, "##0.#0");
  }

  const RowSet& rows_;
  tav::analyzer::AnalyzerState s_;
  tav::store::Module1 g_;
  std::string reqTxt_, kv1Txt_, kv2Txt_, kv3Txt_, text1_;
  std::array<std::array<std::string, 9>, 4> cells_;
  double best_ = 0, total_ = 0;
  int progress_ = 0;
};

class ModelSearch {
 public:
  explicit ModelSearch(const RowSet& rows) : window_(module_) {
    window_.form().show();
    type("Rline", kRline);
    for (std::size_t i = 0; i < 4; ++i) {
      const std::string n = std::to_string(i + 1);
      type("Freq" + n, rows[i].freq);
      type("Vrv" + n + "txt", rows[i].vrv);
      type("Vrm" + n + "txt", rows[i].vrm);
      type("Vz" + n + "txt", rows[i].vz);
    }
    calibrate_ = &window_.form().get<tav::toolkit::CommandButton>("Calibrate");
  }

  // A search from the same start each time: a second one would go on from the first.
  double run() {
    type("ReqTxt", kStartReq);
    type("Kv1txt", kStartK);
    type("Kv2txt", kStartK);
    type("Kv3txt", kStartK);
    calibrate_->click();
    return module_.Req;
  }

 private:
  void type(const std::string& name, const std::string& text) {
    window_.form().get<tav::toolkit::TextBox>(name).userEdit(text);
  }

  tav::store::Module1 module_;
  tav::analyzer::AnalyzerWindow window_;
  tav::toolkit::CommandButton* calibrate_ = nullptr;
};

void BM_HiddenSearchThroughModel(benchmark::State& state) {
  ModelSearch search(rowSet(state.range(0)));
  for ([[maybe_unused]] auto _ : state) benchmark::DoNotOptimize(search.run());
}
BENCHMARK(BM_HiddenSearchThroughModel)->ArgName("flat")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HiddenSearchBare(benchmark::State& state) {
  BareSearch search(rowSet(state.range(0)));
  for ([[maybe_unused]] auto _ : state) benchmark::DoNotOptimize(search.run());
}
BENCHMARK(BM_HiddenSearchBare)->ArgName("flat")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Both searches alternately in every iteration, so that the ratio sees the same machine.
void BM_HiddenSearchModelOverBare(benchmark::State& state) {
  RunModelOverBare<ModelSearch, BareSearch>(state, rowSet(state.range(0)));
}
BENCHMARK(BM_HiddenSearchModelOverBare)->ArgName("flat")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
