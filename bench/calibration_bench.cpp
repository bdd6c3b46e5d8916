// The calibration window's constant search through the window model, against its floor:
// the same walk on doubles, with only the text round trips whose results show (each
// trial value of K1 and K3 through its text, the final texts and the four rows' boxes at
// the end), in one run.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>

#include "bench/model_over_floor.hpp"
#include "engine/number_text.hpp"
#include "store/module1.hpp"
#include "windows/calibration/calibration_window.hpp"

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

struct SearchInput {
  double rline;
  std::array<Reference, 4> refs;
};

// Four resistors read off a bridge at 3 V; the search moves every coordinate.
constexpr SearchInput kBench{51.4,
                             {{{"10", "0.8036", "2.2753", "0.3040"},
                               {"27", "0.2859", "1.7377", "0.8227"},
                               {"100", "0.2994", "0.8092", "1.7514"},
                               {"220", "0.7267", "0.3787", "2.1959"}}}};
// Resistor values so large that the error never changes: every walk runs its full length.
constexpr SearchInput kFlat{51.4,
                            {{{"1e20", "0.8036", "2.2753", "0.3040"},
                              {"1e20", "0.2859", "1.7377", "0.8227"},
                              {"1e20", "0.2994", "0.8092", "1.7514"},
                              {"1e20", "0.7267", "0.3787", "2.1959"}}}};
// The bench's readings on an Rm of 1e299: every |Z| lies near 1e299, its box would show
// 300 digits, and the error, beyond the range of doubles, never changes.
constexpr SearchInput kHuge{1e299, kBench.refs};

const SearchInput& inputSet(std::int64_t which) {
  switch (which) {
    case 0:
      return kBench;
    case 1:
      return kFlat;
    default:
      return kHuge;
  }
}

// The floor: the search's steps on doubles, written out here on their own.
class FloorSearch {
 public:
  explicit FloorSearch(const SearchInput& in) : rline_(in.rline) {
    for (std::size_t i = 0; i < 4; ++i) {
      r_[i] = ParseNumber(in.refs[i].r);
      vrv_[i] = reading(in.refs[i].vrv);
      vrm_[i] = reading(in.refs[i].vrm);
      vz_[i] = reading(in.refs[i].vz);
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
    walk(req_, 500, 700, false);
    for (int pass = 1; pass <= 800; ++pass) {
      walk(k2_, 0.0005, 10, false);
      walk(k3_, 0.0005, 10, true);
      walk(k1_, 0.0005, 10, true);
      progress_ = pass;
    }
    errorTxt_ = FormatNumber(last_, "#.####0");
    reqTxt_ = NumberToText(req_);
    for (std::size_t i = 0; i < 4; ++i) showRow(i);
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

  static double reading(const char* text) {
    const double v = ParseNumber(text);
    return v == 0 ? 0.0000001 : v;
  }

  double correct(double v, double k) const { return v + 0.026 * std::log(1 + (v * k) / (kIsat * req_)); }

  // |Z| and the cosine of row i; false where the readings give none.
  bool solve(std::size_t i) {
    const double vrv = correct(vrv_[i], k2_);
    const double vrm = correct(vrm_[i], k3_);
    const double vz = correct(vz_[i], k1_);
    const double divisor = 2 * vrm * vz;
    if (!std::isfinite(vrv) || !std::isfinite(vrm) || !std::isfinite(vz) || divisor == 0) {
      z_[i] = cos_[i] = std::nan("");
      return false;
    }
    z_[i] = rline_ * vz / vrm;
    double c = ((-4 * (vrv * vrv) + vrm * vrm) + vz * vz) / divisor;
    if (!(c >= -1)) c = -0.9999999;
    if (c < 0) c = -c;
    if (-c * c + 1 != 0 && c > 1) cosFolded_ = 2 - c;
    cos_[i] = c;
    return true;
  }

  double total() {
    for (std::size_t i = 0; i < 4; ++i) solve(i);
    double e = 0;
    for (std::size_t i = 0; i < 4; ++i) e += (z_[i] - r_[i]) * (z_[i] - r_[i]);
    for (std::size_t i = 0; i < 4; ++i) e += 100000 * ((cos_[i] - 1) * (cos_[i] - 1));
    return e;
  }

  void walk(double& x, double step, int count, bool throughText) {
    for (int k = 1; k <= count; ++k) {
      x += step;
      if (throughText) x = ParseNumber(NumberToText(x));
      last_ = total();
      if (last_ > best_) break;
      best_ = last_;
    }
    x -= step;
  }

  void showRow(std::size_t i) {
    double angle = std::nan("");
    if (solve(i)) {
      const double c = cos_[i];
      const double x = c > 1 ? 2 - c : c;
      angle = -c * c + 1 == 0 ? 0 : std::atan(-x / std::sqrt(-x * x + 1)) + 2 * std::atan(1.0);
    }
    zTxt_[i] = FormatNumber(z_[i], "##.#0");
    cosTxt_[i] = FormatNumber(cos_[i], "##.###0");
    angTxt_[i] = FormatNumber(angle * 180 / kPi, "##0.0");
  }

  static constexpr double kIsat = 2.2e-8;
  const double kPi = 4 * std::atan(1.0);
  double rline_;
  std::array<double, 4> r_{}, vrv_{}, vrm_{}, vz_{}, z_{}, cos_{};
  std::array<std::string, 4> zTxt_, cosTxt_, angTxt_;
  std::string reqTxt_, k1Txt_, k2Txt_, k3Txt_, errorTxt_;
  double req_ = 0, k1_ = 0, k2_ = 0, k3_ = 0, best_ = 0, last_ = 0, cosFolded_ = 0;
  int progress_ = 0;
};

class ModelSearch {
 public:
  explicit ModelSearch(const SearchInput& in) : window_(module_) {
    module_.Rline = in.rline;
    window_.show();
    auto& f = window_.form();
    for (std::size_t i = 0; i < 4; ++i) {
      const std::string n = std::to_string(i + 1);
      f.get<tav::toolkit::TextBox>("R" + n + "txt").userEdit(in.refs[i].r);
      f.get<tav::toolkit::TextBox>("Vrv" + n + "txt").userEdit(in.refs[i].vrv);
      f.get<tav::toolkit::TextBox>("Vrm" + n + "txt").userEdit(in.refs[i].vrm);
      f.get<tav::toolkit::TextBox>("Vz" + n + "txt").userEdit(in.refs[i].vz);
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
  ModelSearch search(inputSet(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(search.run());
}
BENCHMARK(BM_SearchThroughModel)->ArgName("set")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_SearchFloor(benchmark::State& state) {
  FloorSearch search(inputSet(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(search.run());
}
BENCHMARK(BM_SearchFloor)->ArgName("set")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Both searches alternately in every iteration, so that the ratio sees the same machine.
// Sets: 0 realistic readings, 1 a flat error, 2 |Z| near 1e299.
void BM_SearchModelOverFloor(benchmark::State& state) {
  RunModelOverFloor<ModelSearch, FloorSearch>(state, inputSet(state.range(0)));
}
BENCHMARK(BM_SearchModelOverFloor)->ArgName("set")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
