// The analyzer window's own constant search: rows 1 to 4 taken as four reference
// resistors, `Req` and then K2, K3, K1 raised in small steps while the total error does
// not grow. Its button is never shown; the calibration window is the user's way.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/impedance_solver.hpp"
#include "engine/number_text.hpp"
#include "windows/analyzer/analyzer_window.hpp"

namespace tav::analyzer {

namespace {

constexpr double kCosWeight = 140;
constexpr double kRefR1 = 12.5;
constexpr double kRefR2 = 25;
constexpr double kRefR3 = 100.3;
constexpr double kRefR4 = 199.1;

constexpr double kReqStep = 500;
constexpr std::int32_t kReqSteps = 500;
constexpr double kConstantStep = 0.0005;
constexpr std::int32_t kConstantSteps = 10;
constexpr std::int32_t kPasses = 450;

}  // namespace

// The search evaluates rows 1 to 4 thousands of times and only the last evaluation of
// each shows: it solves them on numbers and leaves the rows' cells, and every box it
// writes, to the end. Each trial value of K1 and K3 still goes through its text, since
// the solver reads those constants from their boxes.
struct AnalyzerWindow::SearchInputs {
  struct BoxText {
    std::string text;
    double value = 0;  // as the solver reads it
    void write(double v) {
      text = engine::NumberToText(v);
      value = engine::ParseNumber(text);
    }
  };
  std::array<engine::RowReadings, 4> rows{};
  double rline = 0;
  BoxText kv1, kv3;
};

double AnalyzerWindow::MeasureTotalError(const SearchInputs& in) {
  AnalyzerState& s = state_;
  module1_.Rline = in.rline;
  s.Kv1 = in.kv1.value;
  s.Kv3 = in.kv3.value;
  const engine::SolverParameters p = solverParameters();
  for (std::size_t r = 1; r <= 4; ++r) {
    const engine::MagnitudeAndCosine m = engine::SolveMagnitudeAndCosine(in.rows[r - 1], p);
    s.Zmag[r] = m.zmag;
    module1_.RowCos[r] = m.cosine;
  }
  const store::SlotArray& cos = module1_.RowCos;
  double e = std::fabs(s.Zmag[1] - s.RefR1);
  e += std::fabs(s.Zmag[2] - s.RefR2);
  e += std::fabs(s.Zmag[3] - s.RefR3);
  e += std::fabs(s.Zmag[4] - s.RefR4);
  e += s.CosWeight * std::fabs(cos[1] - 1);
  e += s.CosWeight * std::fabs(cos[2] - 1);
  e += s.CosWeight * std::fabs(cos[3] - 1);
  e += s.CosWeight * std::fabs(cos[4] - 1);
  return e;
}

void AnalyzerWindow::SearchAnalyzerConstants() {
  if (!form_.isOpen()) return;
  AnalyzerState& s = state_;
  auto& progress = form_.get<toolkit::ProgressBar>("ProgressBar1");
  auto& text1 = form_.get<toolkit::TextBox>("Text1");

  SearchInputs in;
  for (std::size_t r = 1; r <= 4; ++r) {
    const Row& row = rows_[r];
    const auto reading = [](const toolkit::TextBox* box) {
      return engine::ZeroSubstituted(engine::ParseNumber(box->text()));
    };
    in.rows[r - 1] = {engine::ParseNumber(row.freq->text()), reading(row.vrv), reading(row.vrm), reading(row.vz)};
  }
  in.rline = engine::ParseNumber(rline_->text());
  in.kv1 = {kv1Txt_->text(), engine::ParseNumber(kv1Txt_->text())};
  in.kv3 = {kv3Txt_->text(), engine::ParseNumber(kv3Txt_->text())};
  std::string kv2Text;

  // Only a strictly greater error ends a walk, so equal errors, and an error that is
  // no number, let it go on; the last step is always taken back.
  const auto walk = [&](double& value, double step, std::int32_t steps, SearchInputs::BoxText* box) {
    for (s.StepIndex = 1; s.StepIndex <= steps; ++s.StepIndex) {
      value = value + step;
      if (box != nullptr) box->write(value);
      s.TotalError = MeasureTotalError(in);
      if (s.TotalError > s.BestError) break;
      s.BestError = s.TotalError;
    }
    value = value - step;
  };

  s.CosWeight = kCosWeight;
  s.RefR1 = kRefR1;
  s.RefR2 = kRefR2;
  s.RefR3 = kRefR3;
  s.RefR4 = kRefR4;
  s.BestError = MeasureTotalError(in);

  // The solver reads the global directly; ReqTxt follows once at the end.
  walk(module1_.Req, kReqStep, kReqSteps, nullptr);

  progress.setMin(1);
  progress.setMax(static_cast<float>(kPasses));
  for (s.PassIndex = 1; s.PassIndex <= kPasses; ++s.PassIndex) {
    s.BestError = MeasureTotalError(in);
    walk(s.Kv2, kConstantStep, kConstantSteps, nullptr);
    // Kv2txt's change event sets Kv2 to the parse of its text.
    kv2Text = engine::NumberToText(s.Kv2);
    s.Kv2 = engine::ParseNumber(kv2Text);

    s.BestError = MeasureTotalError(in);
    walk(s.Kv3, kConstantStep, kConstantSteps, &in.kv3);
    in.kv3.write(s.Kv3);

    s.BestError = MeasureTotalError(in);
    walk(s.Kv1, kConstantStep, kConstantSteps, &in.kv1);
    in.kv1.write(s.Kv1);

    progress.setValue(static_cast<float>(s.PassIndex));
  }

  kv2Txt_->setText(std::move(kv2Text));
  kv3Txt_->setText(std::move(in.kv3.text));
  kv1Txt_->setText(std::move(in.kv1.text));
  text1.setText(engine::FormatNumber(s.TotalError, "#.####0"));
  reqTxt_->setText(engine::NumberToText(module1_.Req));
  for (int i = 1; i <= 4; ++i) EvaluateRow(i);
}

}  // namespace tav::analyzer
