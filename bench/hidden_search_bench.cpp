// The analyzer window's hidden constant search through the window model, against its
// floor: the same walk on doubles, with only the text round trips whose results show
// (each trial value of K1 and K3 through its text, K2's once a pass, the final texts and
// the four rows' cells at the end), in one run.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "bench/model_over_floor.hpp"
#include "engine/number_text.hpp"
#include "store/module1.hpp"
#include "windows/analyzer/analyzer_window.hpp"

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

struct SearchInput {
  const char* rline;
  std::array<Row, 4> rows;
};

// The four reference resistors read to a tenth of a millivolt by a detector that the bar
// does not match: the walks move, and end early.
constexpr SearchInput kBench{"51.4",
                             {{{"3.6", "0.772", "2.2433", "0.4577"},
                               {"4.2", "0.3945", "1.8534", "0.8369"},
                               {"5.6", "0.3619", "0.8712", "1.8186"},
                               {"6.34", "0.7442", "0.4854", "2.2144"}}}};
// The same readings 1e18 times larger: the detector's correction is lost below their last
// digit, the error never changes and every walk runs its full length, 15351 measurements.
constexpr SearchInput kFlat{"51.4",
                            {{{"3.6", "7.72E+17", "2.2433E+18", "4.577E+17"},
                              {"4.2", "3.945E+17", "1.8534E+18", "8.369E+17"},
                              {"5.6", "3.619E+17", "8.712E+17", "1.8186E+18"},
                              {"6.34", "7.442E+17", "4.854E+17", "2.2144E+18"}}}};
// The bench's readings on an Rm of 1e299: every |Z| lies near 1e299, and so the texts
// of the cells showing it run to 300 digits.
constexpr SearchInput kHuge{"1e299", kBench.rows};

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

// Strings, not literals: assigning a short literal to a string trips a false -Wrestrict
// of GCC 12 at -O3.
const std::string kStartReq = "95000";
const std::string kStartK = "1";

// The floor: the search's steps on doubles, written out here on their own.
class FloorSearch {
 public:
  explicit FloorSearch(const SearchInput& in) : rlineText_(in.rline) {
    for (std::size_t i = 0; i < 4; ++i) {
      freq_[i] = ParseNumber(in.rows[i].freq);
      vrv_[i] = reading(in.rows[i].vrv);
      vrm_[i] = reading(in.rows[i].vrm);
      vz_[i] = reading(in.rows[i].vz);
    }
  }

  double run() {
    rline_ = ParseNumber(rlineText_);
    req_ = ParseNumber(kStartReq);
    kv1Text_ = kStartK;
    kv3Text_ = kStartK;
    kv1_ = ParseNumber(kv1Text_);
    kv2_ = ParseNumber(kStartK);
    kv3_ = ParseNumber(kv3Text_);

    best_ = measure();
    walk(req_, 500, 500, nullptr);
    for (int pass = 1; pass <= 450; ++pass) {
      best_ = measure();
      walk(kv2_, 0.0005, 10, nullptr);
      kv2Text_ = NumberToText(kv2_);
      kv2_ = ParseNumber(kv2Text_);
      best_ = measure();
      walk(kv3_, 0.0005, 10, &kv3Text_);
      roundTrip(kv3Text_, kv3_);
      best_ = measure();
      walk(kv1_, 0.0005, 10, &kv1Text_);
      roundTrip(kv1Text_, kv1_);
      progress_ = pass;
    }
    text1_ = FormatNumber(total_, "#.####0");
    reqText_ = NumberToText(req_);
    req_ = ParseNumber(reqText_);
    for (std::size_t i = 0; i < 4; ++i) showRow(i);
    return req_;
  }

 private:
  static double reading(const char* text) {
    const double v = ParseNumber(text);
    return v == 0 ? 0.0000001 : v;
  }

  double correct(double v, double k) const { return v + 0.026 * std::log(1 + v * k / (req_ * 2.2e-8)); }

  // |Z| and the folded cosine of row i.
  void solve(std::size_t i) {
    const double vrv = correct(vrv_[i], kv2_);
    const double vrm = correct(vrm_[i], kv3_);
    const double vz = correct(vz_[i], kv1_);
    z_[i] = rline_ * vz / vrm;
    double c = (vrm * vrm + vz * vz - 4 * (vrv * vrv)) / (2 * vrm * vz);
    if (c > 1) c = 2 - c;
    if (c < -1) c = -0.9999999;
    if (c < 0) c = -c;
    cos_[i] = c;
  }

  double measure() {
    for (std::size_t i = 0; i < 4; ++i) solve(i);
    const double ref[] = {12.5, 25, 100.3, 199.1};
    double e = 0;
    for (std::size_t i = 0; i < 4; ++i) e += std::fabs(z_[i] - ref[i]);
    for (std::size_t i = 0; i < 4; ++i) e += 140 * std::fabs(cos_[i] - 1);
    return e;
  }

  static void roundTrip(std::string& text, double& value) {
    text = NumberToText(value);
    value = ParseNumber(text);
  }

  // A trial value of K1 or K3 acts through its box's text.
  void walk(double& v, double step, int n, std::string* text) {
    for (int k = 1; k <= n; ++k) {
      v += step;
      if (text != nullptr) roundTrip(*text, v);
      total_ = measure();
      if (total_ > best_) break;
      best_ = total_;
    }
    v -= step;
  }

  // The row as it ends, in mode Ls.
  void showRow(std::size_t i) {
    solve(i);
    const double c = cos_[i];
    const double oneMinusSquare = 1 - c * c;
    const double theta = oneMinusSquare == 0 ? 0.0 : std::atan(-c / std::sqrt(oneMinusSquare)) + 2 * std::atan(1.0);
    const double r = z_[i] * std::cos(theta);
    const double x = z_[i] * std::sin(theta);
    const double pi = 4 * std::atan(1.0);
    const double rho = std::sqrt(((rline_ - r) * (rline_ - r) + x * x) / ((rline_ + r) * (rline_ + r) + x * x));
    const double swr = rho == 1 ? 9999.0 : (1 + rho) / (1 - rho);
    const double omega = 2 * pi * freq_[i];
    std::array<std::string, 9>& t = cells_[i];
    t[0] = FormatNumber(x / omega, "#0.##0uH");
    t[1] = FormatNumber(r, "###0.#0");
    t[2] = FormatNumber(x / r, "###0.#0");
    t[3] = FormatNumber(z_[i], "##.#0");
    t[4] = FormatNumber(theta * 180 / pi, "##0.0");
    t[5] = FormatNumber(r, "##0.#0");
    t[6] = FormatNumber(x, "#0.#0");
    t[7] = FormatNumber(rho, "#0.##0");
    t[8] = swr >= 100 ? std::string(">100") : FormatNumber(swr, "##0.#0");
  }

  std::string rlineText_;
  std::array<double, 4> freq_{}, vrv_{}, vrm_{}, vz_{}, z_{}, cos_{};
  double rline_ = 0, req_ = 0, kv1_ = 0, kv2_ = 0, kv3_ = 0, best_ = 0, total_ = 0;
  std::string reqText_, kv1Text_, kv2Text_, kv3Text_, text1_;
  std::array<std::array<std::string, 9>, 4> cells_;
  int progress_ = 0;
};

class ModelSearch {
 public:
  explicit ModelSearch(const SearchInput& in) : window_(module_) {
    window_.form().show();
    type("Rline", in.rline);
    for (std::size_t i = 0; i < 4; ++i) {
      const std::string n = std::to_string(i + 1);
      type("Freq" + n, in.rows[i].freq);
      type("Vrv" + n + "txt", in.rows[i].vrv);
      type("Vrm" + n + "txt", in.rows[i].vrm);
      type("Vz" + n + "txt", in.rows[i].vz);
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
  ModelSearch search(inputSet(state.range(0)));
  for ([[maybe_unused]] auto _ : state) benchmark::DoNotOptimize(search.run());
}
BENCHMARK(BM_HiddenSearchThroughModel)->ArgName("set")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_HiddenSearchFloor(benchmark::State& state) {
  FloorSearch search(inputSet(state.range(0)));
  for ([[maybe_unused]] auto _ : state) benchmark::DoNotOptimize(search.run());
}
BENCHMARK(BM_HiddenSearchFloor)->ArgName("set")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Both alternately in every iteration, so that the ratio sees the same machine.
// Sets: 0 realistic readings, 1 a flat error, 2 |Z| near 1e299.
void BM_HiddenSearchModelOverFloor(benchmark::State& state) {
  RunModelOverFloor<ModelSearch, FloorSearch>(state, inputSet(state.range(0)));
}
BENCHMARK(BM_HiddenSearchModelOverFloor)->ArgName("set")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
