// The analyzer window's own constant search: rows 1 to 4 taken as four reference
// resistors, `Req` and then K2, K3, K1 raised in small steps while the total error does
// not grow. Its button is never shown; the calibration window is the user's way.
#include <cmath>
#include <cstdint>

#include "windows/analyzer/analyzer_window.hpp"
#include "engine/number_text.hpp"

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

double AnalyzerWindow::MeasureTotalError() {
  for (int i = 1; i <= 4; ++i) EvaluateRow(i);
  const AnalyzerState& s = state_;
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

  // Only a strictly greater error ends a walk, so equal errors, and an error that is
  // no number, let it go on; the last step is always taken back.
  const auto walk = [&](double& value, double step, std::int32_t steps, toolkit::TextBox* box) {
    for (s.StepIndex = 1; s.StepIndex <= steps; ++s.StepIndex) {
      value = value + step;
      if (box != nullptr) box->setText(engine::NumberToText(value));
      s.TotalError = MeasureTotalError();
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
  s.BestError = MeasureTotalError();

  // The solver reads the global directly; ReqTxt follows once at the end.
  walk(module1_.Req, kReqStep, kReqSteps, nullptr);

  progress.setMin(1);
  progress.setMax(static_cast<float>(kPasses));
  for (s.PassIndex = 1; s.PassIndex <= kPasses; ++s.PassIndex) {
    s.BestError = MeasureTotalError();
    walk(s.Kv2, kConstantStep, kConstantSteps, nullptr);
    kv2Txt_->setText(engine::NumberToText(s.Kv2));

    // The solver takes K3 and K1 from their boxes, so every trial goes through them.
    s.BestError = MeasureTotalError();
    walk(s.Kv3, kConstantStep, kConstantSteps, kv3Txt_);
    kv3Txt_->setText(engine::NumberToText(s.Kv3));

    s.BestError = MeasureTotalError();
    walk(s.Kv1, kConstantStep, kConstantSteps, kv1Txt_);
    kv1Txt_->setText(engine::NumberToText(s.Kv1));

    progress.setValue(static_cast<float>(s.PassIndex));
  }

  text1.setText(engine::FormatNumber(s.TotalError, "#.####0"));
  reqTxt_->setText(engine::NumberToText(module1_.Req));
  for (int i = 1; i <= 4; ++i) EvaluateRow(i);
}

}  // namespace tav::analyzer
