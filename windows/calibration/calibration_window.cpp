#include "windows/calibration/calibration_window.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "windows/calibration/calibration_design.hpp"
#include "engine/impedance_solver.hpp"
#include "engine/number_text.hpp"

namespace tav::calibration {

namespace {

using toolkit::CommandButton;
using toolkit::TextBox;

constexpr double kNoResult = std::numeric_limits<double>::quiet_NaN();

constexpr double kReqStart = 1000;
constexpr double kReqStep = 500;
constexpr std::int16_t kReqSteps = 700;
constexpr double kConstantStart = 0.9;
constexpr double kConstantStep = 0.0005;
constexpr std::int16_t kConstantSteps = 10;
constexpr std::int16_t kPasses = 800;

struct RowFields {
  double CalibrationState::*z;
  double CalibrationState::*cos;
  double CalibrationState::*ang;
  double CalibrationState::*r;
};

constexpr std::array<RowFields, kReferenceRows> kRowFields{{
    {&CalibrationState::RefZ1, &CalibrationState::RefCos1, &CalibrationState::RefAng1, &CalibrationState::RefR1},
    {&CalibrationState::RefZ2, &CalibrationState::RefCos2, &CalibrationState::RefAng2, &CalibrationState::RefR2},
    {&CalibrationState::RefZ3, &CalibrationState::RefCos3, &CalibrationState::RefAng3, &CalibrationState::RefR3},
    {&CalibrationState::RefZ4, &CalibrationState::RefCos4, &CalibrationState::RefAng4, &CalibrationState::RefR4},
}};

struct Transfer {
  std::string_view box;
  store::SlotArray store::Module1::*array;
};

// Save and recall both walk this list in this order.
constexpr std::array<Transfer, 22> kTransferList{{
    {"R1txt", &store::Module1::CalR1},     {"R2txt", &store::Module1::CalR2},     {"R3txt", &store::Module1::CalR3},
    {"R4txt", &store::Module1::CalR4},     {"Vrv1txt", &store::Module1::CalVrv1}, {"Vrv2txt", &store::Module1::CalVrv2},
    {"Vrv3txt", &store::Module1::CalVrv3}, {"Vrv4txt", &store::Module1::CalVrv4}, {"Vrm1txt", &store::Module1::CalVrm1},
    {"Vrm2txt", &store::Module1::CalVrm2}, {"Vrm3txt", &store::Module1::CalVrm3}, {"Vrm4txt", &store::Module1::CalVrm4},
    {"Vz1txt", &store::Module1::CalVz1},   {"Vz2txt", &store::Module1::CalVz2},   {"Vz3txt", &store::Module1::CalVz3},
    {"Vz4txt", &store::Module1::CalVz4},   {"Vsgtxt", &store::Module1::CalVsg},   {"MHztxt", &store::Module1::CalMHz},
    {"Reqtxt", &store::Module1::CalReq},   {"K1txt", &store::Module1::CalK1},     {"K2txt", &store::Module1::CalK2},
    {"K3txt", &store::Module1::CalK3},
}};

// The arccosine in the bridge's arctangent form. Its square root is 0 or imaginary
// only for a folded cosine of -1 or below (a cosine of 3 or more): no angle then.
double arcCosine(double x) {
  const double oneMinusSquare = -x * x + 1;
  if (!(oneMinusSquare > 0)) return kNoResult;
  return engine::ArcCosine(x, oneMinusSquare);
}

bool isSlot(std::int16_t k) { return k >= store::kFirstSlot && k <= store::kLastSlot; }

}  // namespace

CalibrationWindow::CalibrationWindow(store::Module1& module) : module_(module), form_(CalibrationDesign()) {
  form_.onCreate = [this] { bindControls(); };
  form_.onLoad = [this] { Load(); };
  form_.onUnload = [this] { releaseControls(); };
}

void CalibrationWindow::bindControls() {
  auto box = [this](std::string_view name) { return &form_.get<TextBox>(name); };
  for (int i = 1; i <= kReferenceRows; ++i) {
    const std::string n = std::to_string(i);
    RowControls& row = rows_[static_cast<std::size_t>(i - 1)];
    row.R = box("R" + n + "txt");
    row.Vrv = box("Vrv" + n + "txt");
    row.Vrm = box("Vrm" + n + "txt");
    row.Vz = box("Vz" + n + "txt");
    row.Z = box("Z" + n + "txt");
    row.Cos = box("Cos" + n + "txt");
    row.Ang = box("Ang" + n + "txt");
    double CalibrationState::*field = kRowFields[static_cast<std::size_t>(i - 1)].r;
    TextBox* r = row.R;
    r->onChange = [this, r, field] { state_.*field = engine::ParseNumber(r->text()); };
  }
  reqTxt_ = box("Reqtxt");
  k1Txt_ = box("K1txt");
  k2Txt_ = box("K2txt");
  k3Txt_ = box("K3txt");
  errorTxt_ = box("Errortxt");
  text6_ = box("Text6");
  progress_ = &form_.get<toolkit::ProgressBar>("ProgressBar1");
  for (std::size_t t = 0; t < kTransferList.size(); ++t) transfer_[t] = box(kTransferList[t].box);

  reqTxt_->onChange = [this] { state_.RefReq = engine::ParseNumber(reqTxt_->text()); };
  k1Txt_->onChange = [this] { state_.K1 = engine::ParseNumber(k1Txt_->text()); };
  k2Txt_->onChange = [this] { state_.K2 = engine::ParseNumber(k2Txt_->text()); };
  k3Txt_->onChange = [this] { state_.K3 = engine::ParseNumber(k3Txt_->text()); };

  form_.get<CommandButton>("btnCalculate").onClick = [this] { Calculate(); };
  form_.get<CommandButton>("btnCalibrate").onClick = [this] { SearchConstants(); };
  for (std::int16_t k = 1; k <= kSlots; ++k) {
    const std::string n = std::to_string(k);
    form_.get<CommandButton>("btnSave" + n).onClick = [this, k] {
      state_.SlotNumber = k;
      SaveSlot();
    };
    form_.get<CommandButton>("btnRecall" + n).onClick = [this, k] {
      state_.SlotNumber = k;
      RecallSlot();
      Calculate();
    };
  }
  form_.get<CommandButton>("btnClose").onClick = [this] { form_.close(); };
}

void CalibrationWindow::releaseControls() {
  rows_ = {};
  reqTxt_ = k1Txt_ = k2Txt_ = k3Txt_ = errorTxt_ = text6_ = nullptr;
  progress_ = nullptr;
  transfer_ = {};
}

void CalibrationWindow::Load() {
  state_.Pi = 4 * std::atan(1.0);
  state_.Isat = engine::kDetectorSaturationCurrent;
  state_.CosWeight = 100000;
  state_.RefReq = 32500;
  state_.K1 = 1;
  state_.K2 = 1;
  state_.K3 = 1;
}

void CalibrationWindow::SolveReference() {
  CalibrationState& s = state_;
  // Isat x RefReq of 0, a logarithm of a non-positive number or a divisor of 0 leaves
  // the row without a result: its boxes show the marker and a search runs on.
  const auto noResult = [&s] {
    s.Zmag = kNoResult;
    s.Cosine = kNoResult;
    s.AngZ = kNoResult;
  };
  if (s.Isat * s.RefReq == 0) {
    noResult();
    return;
  }
  s.Vrv = engine::CorrectForDiodeDrop(s.Vrv, s.K2, s.RefReq, s.Isat);
  s.Vrm = engine::CorrectForDiodeDrop(s.Vrm, s.K3, s.RefReq, s.Isat);
  s.Vz = engine::CorrectForDiodeDrop(s.Vz, s.K1, s.RefReq, s.Isat);
  const double divisor = 2 * s.Vrm * s.Vz;
  if (!std::isfinite(s.Vrv) || !std::isfinite(s.Vrm) || !std::isfinite(s.Vz) || divisor == 0) {
    noResult();
    return;
  }

  s.Zmag = module_.Rline * s.Vz / s.Vrm;
  s.Cosine = ((-4 * (s.Vrv * s.Vrv) + s.Vrm * s.Vrm) + s.Vz * s.Vz) / divisor;
  if (!(s.Cosine >= -1)) s.Cosine = -0.9999999;
  if (s.Cosine < 0) s.Cosine = -s.Cosine;

  double angle = 0;
  if (-s.Cosine * s.Cosine + 1 == 0) {
    angle = 0;
  } else if (s.Cosine > 1) {
    s.CosFolded = 2 - s.Cosine;
    angle = arcCosine(s.CosFolded);
  } else {
    angle = arcCosine(s.Cosine);
  }
  s.AngZ = angle * 180 / s.Pi;
}

void CalibrationWindow::EvaluateRefRow(int i) {
  if (i < 1 || i > kReferenceRows || !bound()) return;
  const RowControls& row = rows_[static_cast<std::size_t>(i - 1)];
  const RowFields& fields = kRowFields[static_cast<std::size_t>(i - 1)];
  CalibrationState& s = state_;

  s.Vrv = engine::ParseNumber(row.Vrv->text());
  if (s.Vrv == 0) s.Vrv = engine::kZeroReading;
  s.Vrm = engine::ParseNumber(row.Vrm->text());
  if (s.Vrm == 0) s.Vrm = engine::kZeroReading;
  s.Vz = engine::ParseNumber(row.Vz->text());
  if (s.Vz == 0) s.Vz = engine::kZeroReading;

  SolveReference();

  s.*fields.z = s.Zmag;
  row.Z->setText(engine::FormatNumber(s.*fields.z, "##.#0"));
  s.*fields.cos = s.Cosine;
  row.Cos->setText(engine::FormatNumber(s.*fields.cos, "##.###0"));
  s.*fields.ang = s.AngZ;
  row.Ang->setText(engine::FormatNumber(s.*fields.ang, "##0.0"));
}

void CalibrationWindow::ComputeTotalError() {
  EvaluateRefRow(1);
  EvaluateRefRow(2);
  EvaluateRefRow(3);
  EvaluateRefRow(4);
  CalibrationState& s = state_;
  const double d1 = s.RefZ1 - s.RefR1;
  const double d2 = s.RefZ2 - s.RefR2;
  const double d3 = s.RefZ3 - s.RefR3;
  const double d4 = s.RefZ4 - s.RefR4;
  s.TotalError = d1 * d1 + d2 * d2 + d3 * d3 + d4 * d4;
  for (const RowFields& f : kRowFields) {
    const double c = s.*f.cos - 1;
    s.TotalError = s.TotalError + s.CosWeight * (c * c);
  }
}

void CalibrationWindow::Calculate() {
  if (!bound()) return;
  ComputeTotalError();
  state_.LastError = state_.TotalError;
  errorTxt_->setText(engine::NumberToText(state_.TotalError));
}

void CalibrationWindow::walk(double& x, double step, std::int16_t count, TextBox* box) {
  CalibrationState& s = state_;
  for (s.StepIndex = 1; s.StepIndex <= count; ++s.StepIndex) {
    x = x + step;
    if (box != nullptr) box->setText(engine::NumberToText(x));
    ComputeTotalError();
    s.LastError = s.TotalError;
    if (s.LastError > s.BestError) break;
    s.BestError = s.LastError;
  }
  x = x - step;
}

void CalibrationWindow::SearchConstants() {
  if (!bound()) return;
  CalibrationState& s = state_;

  s.RefReq = kReqStart;
  reqTxt_->setText(engine::NumberToText(s.RefReq));
  s.K1 = kConstantStart;
  k1Txt_->setText(engine::NumberToText(s.K1));
  s.K2 = kConstantStart;
  k2Txt_->setText(engine::NumberToText(s.K2));
  s.K3 = kConstantStart;
  k3Txt_->setText(engine::NumberToText(s.K3));

  ComputeTotalError();
  s.BestError = s.TotalError;

  walk(s.RefReq, kReqStep, kReqSteps, nullptr);

  progress_->setMin(1.0f);
  progress_->setMax(static_cast<float>(kPasses));
  for (s.PassIndex = 1; s.PassIndex <= kPasses; ++s.PassIndex) {
    walk(s.K2, kConstantStep, kConstantSteps, nullptr);
    walk(s.K3, kConstantStep, kConstantSteps, k3Txt_);
    walk(s.K1, kConstantStep, kConstantSteps, k1Txt_);
    progress_->setValue(static_cast<float>(s.PassIndex));
  }

  errorTxt_->setText(engine::FormatNumber(s.LastError, "#.####0"));
  reqTxt_->setText(engine::NumberToText(s.RefReq));
  EvaluateRefRow(1);
  EvaluateRefRow(2);
  EvaluateRefRow(3);
  EvaluateRefRow(4);
  k1Txt_->setText(engine::NumberToText(s.K1));
  k3Txt_->setText(engine::NumberToText(s.K3));
  k2Txt_->setText(engine::NumberToText(s.K2));
  text6_->setText("Not Saved");
}

void CalibrationWindow::showSlotNumber() { text6_->setText(engine::FormatNumber(state_.SlotNumber)); }

void CalibrationWindow::SaveSlot() {
  const std::int16_t k = state_.SlotNumber;
  if (!bound() || !isSlot(k)) return;
  for (std::size_t t = 0; t < kTransferList.size(); ++t) {
    (module_.*kTransferList[t].array)[static_cast<std::size_t>(k)] = engine::ParseNumber(transfer_[t]->text());
  }
  showSlotNumber();
}

void CalibrationWindow::RecallSlot() {
  const std::int16_t k = state_.SlotNumber;
  if (!bound() || !isSlot(k)) return;
  for (std::size_t t = 0; t < kTransferList.size(); ++t) {
    transfer_[t]->setText(engine::NumberToText((module_.*kTransferList[t].array)[static_cast<std::size_t>(k)]));
  }
  showSlotNumber();
}

}  // namespace tav::calibration
