// The calibration window's constant search through the window model, against the same
// arithmetic and text conversions on plain strings and doubles, in one run.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>

#include "bench/model_over_bare.hpp"
#include "windows/calibration/calibration_window.hpp"
#include "engine/impedance_solver.hpp"
#include "engine/number_text.hpp"
#include "store/module1.hpp"

namespace {

using tav::engine::FormatNumber;
using tav::engine::NumberToText;
using tav::engine::ParseNumber;

struct Reference {
  const char* r;
  const char* vrv;
  const char* vrm;
  const char* vz;
};
using ReferenceSet = std::array<Reference, 4>;

// Four resistors read off a bridge at 3 V; the search moves every coordinate.
constexpr ReferenceSet kBench{{{"10", "0.8036", "2.2753", "0.3040"},
                               {"27", "0.2859", "1.7377", "0.8227"},
                               {"100", "0.2994", "0.8092", "1.7514"},
                               {"220", "0.7267", "0.3787", "2.1959"}}};
// Resistor values so large that the error never changes: every walk runs its full length.
constexpr ReferenceSet kFlat{{{"1e20", "0.8036", "2.2753", "0.3040"},
                              {"1e20", "0.2859", "1.7377", "0.8227"},
                              {"1e20", "0.2994", "0.8092", "1.7514"},
                              {"1e20", "0.7267", "0.3787", "2.1959"}}};

const ReferenceSet& referenceSet(std::int64_t which) { return which == 0 ? kBench : kFlat; }

// The search with its boxes as plain strings.
class BareSearch {
 public:
  explicit BareSearch(const ReferenceSet& refs) {
    for (std::size_t i = 0; i < 4; ++i) {
      r_[i] = ParseNumber(refs[i].r);
      vrv_[i] = refs[i].vrv;
      vrm_[i] = refs[i].vrm;
      vz_[i] = refs[i].vz;
    }
  }

  double run() {
    req_ = 1000;
    write(reqTxt_, req_);
    k1_ = 0.9;
    write(k1Txt_, k1_);
    k2_ = 0.9;
    write(k2Txt_, k2_);
    k3_ = 0.9;
    write(k3Txt_, k3_);
    best_ = total();
    walk(req_, 500, 700, nullptr);
    for (int pass = 1; pass <= 800; ++pass) {
      walk(k2_, 0.0005, 10, nullptr);
      walk(k3_, 0.0005, 10, &k3Txt_);
      walk(k1_, 0.0005, 10, &k1Txt_);
    }
    errorTxt_ = FormatNumber(last_, "#.####0");
    reqTxt_ = NumberToText(req_);
    for (std::size_t i = 0; i < 4; ++i) row(i);
    write(k1Txt_, k1_);
    write(k3Txt_, k3_);
    write(k2Txt_, k2_);
    return last_;
  }

 private:
  // A box write whose change event sets the variable to the parse of the text written.
  static void write(std::string& text, double& x) {
    text = NumberToText(x);
    x = ParseNumber(text);
  }

  void walk(double& x, double step, int count, std::string* text) {
    for (int k = 1; k <= count; ++k) {
      x += step;
      if (text != nullptr) write(*text, x);
      last_ = total();
      if (last_ > best_) break;
      best_ = last_;
    }
    x -= step;
  }

  static double reading(const std::string& text) {
    const double v = ParseNumber(text);
    return v == 0 ? tav::engine::kZeroReading : v;
  }

  void row(std::size_t i) {
    double vrv = reading(vrv_[i]);
    double vrm = reading(vrm_[i]);
    double vz = reading(vz_[i]);
    vrv = tav::engine::CorrectForDiodeDrop(vrv, k2_, req_, kIsat);
    vrm = tav::engine::CorrectForDiodeDrop(vrm, k3_, req_, kIsat);
    vz = tav::engine::CorrectForDiodeDrop(vz, k1_, req_, kIsat);
    z_[i] = kRline * vz / vrm;
    double c = ((-4 * (vrv * vrv) + vrm * vrm) + vz * vz) / (2 * vrm * vz);
    if (!(c >= -1)) c = -0.9999999;
    if (c < 0) c = -c;
    double angle = 0;
    if (-c * c + 1 != 0) {
      const double x = c > 1 ? 2 - c : c;
      angle = std::atan(-x / std::sqrt(-x * x + 1)) + 2 * std::atan(1.0);
    }
    cos_[i] = c;
    ang_[i] = angle * 180 / kPi;
    zTxt_[i] = FormatNumber(z_[i], "##.#0");
    cosTxt_[i] = FormatNumber(cos_[i], "##.###0");
    angTxt_[i] = FormatNumber(ang_[i], "##0.0");
  }

  double total() {
    for (std::size_t i = 0; i < 4; ++i) row(i);
    double e = 0;
    for (std::size_t i = 0; i < 4; ++i) e += (z_[i] - r_[i]) * (z_[i] - r_[i]);
    for (std::size_t i = 0; i < 4; ++i) e += 100000 * ((cos_[i] - 1) * (cos_[i] - 1));
    return e;
  }

  static constexpr double kIsat = 2.2e-8;
  static constexpr double kRline = 51.4;
  const double kPi = 4 * std::atan(1.0);
  std::array<double, 4> r_{}, z_{}, cos_{}, ang_{};
  std::array<std::string, 4> vrv_, vrm_, vz_, zTxt_, cosTxt_, angTxt_;
  std::string reqTxt_, k1Txt_, k2Txt_, k3Txt_, errorTxt_;
  double req_ = 0, k1_ = 0, k2_ = 0, k3_ = 0, best_ = 0, last_ = 0;
};

class ModelSearch {
 public:
  explicit ModelSearch(const ReferenceSet& refs) : window_(module_) {
    module_.Rline = 51.4;
    window_.show();
    auto& f = window_.form();
    for (std::size_t i = 0; i < 4; ++i) {
      const std::string n = std::to_string(i + 1);
      f.get<tav::toolkit::TextBox>("R" + n + "txt").userEdit(refs[i].r);
      f.get<tav::toolkit::TextBox>("Vrv" + n + "txt").userEdit(refs[i].vrv);
      f.get<tav::toolkit::TextBox>("Vrm" + n + "txt").userEdit(refs[i].vrm);
      f.get<tav::toolkit::TextBox>("Vz" + n + "txt").userEdit(refs[i].vz);
    }
    calibrate_ = &f.get<tav::toolkit::CommandButton>("btnCalibrate");
  }

  double run() {
    calibrate_->click();
    return window_.state().LastError;
  }

 private:
  tav::store::Module1 module_;
  tav::calibration::CalibrationWindow window_;
  tav::toolkit::CommandButton* calibrate_ = nullptr;
};

void BM_SearchThroughModel(benchmark::State& state) {
  ModelSearch search(referenceSet(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(search.run());
}
BENCHMARK(BM_SearchThroughModel)->ArgName("flat")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SearchBare(benchmark::State& state) {
  BareSearch search(referenceSet(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(search.run());
}
BENCHMARK(BM_SearchBare)->ArgName("flat")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Both searches alternately in every iteration, so that the ratio sees the same machine.
void BM_SearchModelOverBare(benchmark::State& state) {
  RunModelOverBare<ModelSearch, BareSearch>(state, referenceSet(state.range(0)));
}
BENCHMARK(BM_SearchModelOverBare)->ArgName("flat")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
