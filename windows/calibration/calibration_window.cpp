#include "windows/calibration/calibration_window.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "engine/impedance_solver.hpp"
#include "engine/number_text.hpp"
#include "metrology/refine.hpp"
#include "windows/calibration/calibration_design.hpp"

namespace tav::calibration {

namespace {

using toolkit::CommandButton;
using toolkit::TextBox;

// NaN marks a row without a result. It spreads through sums, so one such row makes the whole total
// error NaN.
constexpr double kNoResult = std::numeric_limits<double>::quiet_NaN();

// The walks only step upward, so they start low. From 1000 in steps of 500, 700 steps reach at
// most 351000.
constexpr double kReqStart = 1000;
constexpr double kReqStep = 500;
constexpr std::int16_t kReqSteps = 700;
// One walk tries at most 10 x 0.0005 = 0.005 above where it began, so a constant climbs in small
// shares while the other two get their turns in between.
constexpr double kConstantStart = 0.9;
constexpr double kConstantStep = 0.0005;
constexpr std::int16_t kConstantSteps = 10;
constexpr std::int16_t kPasses = 800;

// Member pointers let a loop reach the separately named state variables of a row. Entry 0 belongs
// to row 1, hence the i - 1 where a row number becomes an index.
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

// Pairs a box name with a slot array of the module, so one index serves both the copy into a slot
// and the copy back.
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

// Holds raw or corrected readings. Corrected returns a new set, so the raw one survives for the
// next trial.
struct Readings {
  double vrv = 0, vrm = 0, vz = 0;
};

// A row's magnitude and its cosine, clamped at -1 and without its sign, from the
// corrected readings; false where they give none.
bool MagnitudeAndCosine(const Readings& v, double rline, double& zmag, double& cosine) {
  const double divisor = 2 * v.vrm * v.vz;
  // Refused before either output is written, so on false the caller must supply the no-result
  // values itself.
  if (!std::isfinite(v.vrv) || !std::isfinite(v.vrm) || !std::isfinite(v.vz) || divisor == 0) return false;
  zmag = rline * v.vz / v.vrm;
  // The law of cosines, with twice Vrv as the side opposite the angle. For Vrv 0.5, Vrm 1 and Vz 1
  // the numerator is -1 + 1 + 1 = 1 and the divisor 2, giving 0.5; the magnitude is then Rline
  // itself.
  cosine = ((-4 * (v.vrv * v.vrv) + v.vrm * v.vrm) + v.vz * v.vz) / divisor;
  // The negated comparison also catches a NaN. A cosine of -1.2 becomes -0.9999999 and, without
  // its sign, 0.9999999; exactly -1 passes and ends as 1.
  if (!(cosine >= -1)) cosine = -0.9999999;
  if (cosine < 0) cosine = -cosine;
  return true;
}

// A cosine above 1 takes its angle from 2 - cosine, which the window keeps in CosFolded.
bool FoldsBack(double cosine) { return -cosine * cosine + 1 != 0 && cosine > 1; }

// The readings corrected for the detector drop with the window's constants: K2 goes
// with Vrv, K3 with Vrm, K1 with Vz.
Readings Corrected(const CalibrationState& s, const Readings& raw) {
  return {engine::CorrectForDiodeDrop(raw.vrv, s.K2, s.RefReq, s.Isat),
          engine::CorrectForDiodeDrop(raw.vrm, s.K3, s.RefReq, s.Isat),
          engine::CorrectForDiodeDrop(raw.vz, s.K1, s.RefReq, s.Isat)};
}

bool isSlot(std::int16_t k) { return k >= store::kFirstSlot && k <= store::kLastSlot; }

}  // namespace

CalibrationWindow::CalibrationWindow(store::Module1& module) : module_(module), form_(CalibrationDesign()) {
  form_.onCreate = [this] { bindControls(); };
  form_.onLoad = [this] { Load(); };
  form_.onUnload = [this] { releaseControls(); };
  form_.onKey = [this](toolkit::Key key, toolkit::Control*) { return KeyDown(key); };
}

bool CalibrationWindow::KeyDown(toolkit::Key key) {
  switch (key) {
    case toolkit::Key::F9:
      Calculate();
      return true;
    case toolkit::Key::Escape:
    case toolkit::Key::CtrlW:
      form_.close();
      return true;
    default:
      return false;
  }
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
  for (std::size_t t = 0; t < kTransferList.size(); ++t) {
    transfer_[t] = box(kTransferList[t].box);
    // The boxes that are read as numbers; one read only in part says how.
    transfer_[t]->setTextWarning(engine::HowTextIsRead);
  }

  reqTxt_->onChange = [this] { state_.RefReq = engine::ParseNumber(reqTxt_->text()); };
  k1Txt_->onChange = [this] { state_.K1 = engine::ParseNumber(k1Txt_->text()); };
  k2Txt_->onChange = [this] { state_.K2 = engine::ParseNumber(k2Txt_->text()); };
  k3Txt_->onChange = [this] { state_.K3 = engine::ParseNumber(k3Txt_->text()); };

  form_.get<CommandButton>("btnCalculate").onClick = [this] { Calculate(); };
  form_.get<CommandButton>("btnCalibrate").onClick = [this] { SearchConstants(); };
  form_.get<CommandButton>("btnRefine").onClick = [this] { RefineConstants(); };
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
  form_.menu("keyReadIntoRow").onClick = [this] {
    if (onReadIntoRow) onReadIntoRow();
  };
}

// Clearing errorTxt_ turns bound() false, and methods that need the boxes then return early. The
// state is left as it is.
void CalibrationWindow::releaseControls() {
  rows_ = {};
  reqTxt_ = k1Txt_ = k2Txt_ = k3Txt_ = errorTxt_ = text6_ = nullptr;
  progress_ = nullptr;
  transfer_ = {};
}

// Writes the state only, no box. With this CosWeight a cosine off by 0.01 adds 100000 x 0.0001 =
// 10 to the error, about as much as a magnitude off by 3.2.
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
  const Readings v = Corrected(s, {s.Vrv, s.Vrm, s.Vz});
  // The corrected readings replace the raw ones, so Vrv, Vrm and Vz must be loaded again before
  // the next call; otherwise the correction would be applied twice.
  s.Vrv = v.vrv;
  s.Vrm = v.vrm;
  s.Vz = v.vz;
  if (!MagnitudeAndCosine(v, module_.Rline, s.Zmag, s.Cosine)) {
    noResult();
    return;
  }

  double angle = 0;
  // A cosine of exactly 1 has the angle 0 and must not reach arcCosine, which would give no result
  // for it.
  if (-s.Cosine * s.Cosine + 1 == 0) {
    angle = 0;
  } else if (FoldsBack(s.Cosine)) {
    // A cosine of 1.02 takes the angle of 0.98, about 11.5 degrees. Cosine itself keeps 1.02,
    // which is what the error sum sees.
    s.CosFolded = 2 - s.Cosine;
    angle = arcCosine(s.CosFolded);
  } else {
    angle = arcCosine(s.Cosine);
  }
  s.AngZ = angle * 180 / s.Pi;
}

void CalibrationWindow::EvaluateRefRow(int i) {
  // A row number out of range, or a window without bound controls, leaves state and boxes
  // untouched.
  if (i < 1 || i > kReferenceRows || !bound()) return;
  const RowControls& row = rows_[static_cast<std::size_t>(i - 1)];
  const RowFields& fields = kRowFields[static_cast<std::size_t>(i - 1)];
  CalibrationState& s = state_;

  s.Vrv = engine::ZeroSubstituted(engine::ParseNumber(row.Vrv->text()));
  s.Vrm = engine::ZeroSubstituted(engine::ParseNumber(row.Vrm->text()));
  s.Vz = engine::ZeroSubstituted(engine::ParseNumber(row.Vz->text()));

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
  SumTotalError();
}

// A row with magnitude 52 against a resistor of 50 adds 4, and its cosine of 0.99 adds 10 at a
// weight of 100000, so it contributes 14. Squaring makes deviations on either side count alike.
void CalibrationWindow::SumTotalError() {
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

// The search's trials evaluate the four rows on numbers: the rows' reading boxes do not
// change while it runs, and what the rows and the constant boxes would show in between
// is overwritten before anyone sees it. Each trial value of K1 and K3 still goes
// through its text, as the box's change event would take it back.
struct CalibrationWindow::SearchReadings {
  std::array<Readings, kReferenceRows> rows{};
};

void CalibrationWindow::ComputeTrialError(const SearchReadings& in) {
  CalibrationState& s = state_;
  // Isat and Req are the same for the four rows of a trial, so one test covers them.
  const bool solvable = s.Isat * s.RefReq != 0;
  for (std::size_t i = 0; i < kRowFields.size(); ++i) {
    double z = kNoResult;
    double cosine = kNoResult;
    if (solvable && MagnitudeAndCosine(Corrected(s, in.rows[i]), module_.Rline, z, cosine)) {
      // Keeps CosFolded in step with what SolveReference would store; the angle itself is not
      // needed for the error and is skipped.
      if (FoldsBack(cosine)) s.CosFolded = 2 - cosine;
    } else {
      z = kNoResult;
      cosine = kNoResult;
    }
    s.*kRowFields[i].z = z;
    s.*kRowFields[i].cos = cosine;
  }
  SumTotalError();
}

// Works on the state's own variable through x, so each trial is evaluated with the new value in
// place. With BestError 10 and Req 1000, errors of 9, 8 and 8.5 at 1500, 2000 and 2500 stop the
// walk, and Req goes back to 2000.
void CalibrationWindow::walk(double& x, double step, std::int16_t count, bool throughText, const SearchReadings& in) {
  CalibrationState& s = state_;
  for (s.StepIndex = 1; s.StepIndex <= count; ++s.StepIndex) {
    x = x + step;
    if (throughText) x = engine::ParseNumber(engine::NumberToText(x));
    ComputeTrialError(in);
    s.LastError = s.TotalError;
    // A NaN total never compares greater, so trials without a result do not end the walk.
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

  SearchReadings in;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const RowControls& row = rows_[i];
    in.rows[i] = {engine::ZeroSubstituted(engine::ParseNumber(row.Vrv->text())),
                  engine::ZeroSubstituted(engine::ParseNumber(row.Vrm->text())),
                  engine::ZeroSubstituted(engine::ParseNumber(row.Vz->text()))};
  }

  ComputeTrialError(in);
  // The bound carries over from walk to walk: each one is measured against the error reached so
  // far, not against its own starting point.
  s.BestError = s.TotalError;

  walk(s.RefReq, kReqStep, kReqSteps, false, in);

  progress_->setMin(1.0f);
  progress_->setMax(static_cast<float>(kPasses));
  for (s.PassIndex = 1; s.PassIndex <= kPasses; ++s.PassIndex) {
    // Each walk moves one constant with the others held. Req was walked once before the passes and
    // stays put here.
    walk(s.K2, kConstantStep, kConstantSteps, false, in);
    walk(s.K3, kConstantStep, kConstantSteps, true, in);
    walk(s.K1, kConstantStep, kConstantSteps, true, in);
    progress_->setValue(static_cast<float>(s.PassIndex));
  }

  errorTxt_->setText(engine::FormatNumber(s.LastError, "#.####0"));
  reqTxt_->setText(engine::NumberToText(s.RefReq));
  // The last trial may belong to a step that was taken back, so the rows are solved again with the
  // constants kept. This also fills in the angles, which the trials leave out.
  EvaluateRefRow(1);
  EvaluateRefRow(2);
  EvaluateRefRow(3);
  EvaluateRefRow(4);
  k1Txt_->setText(engine::NumberToText(s.K1));
  k3Txt_->setText(engine::NumberToText(s.K3));
  k2Txt_->setText(engine::NumberToText(s.K2));
  text6_->setText("Not Saved");
}

void CalibrationWindow::RefineConstants() {
  if (!bound()) return;
  CalibrationState& s = state_;
  metrology::ReferenceBridge bridge;
  bridge.rline = module_.Rline;
  bridge.isat = s.Isat;
  bridge.cosWeight = s.CosWeight;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const RowControls& row = rows_[i];
    // The resistor comes first, then Vrv, Vrm and Vz, parsed as in EvaluateRefRow so that the fit
    // and the window work on the same numbers.
    bridge.rows[i] = {s.*kRowFields[i].r, engine::ZeroSubstituted(engine::ParseNumber(row.Vrv->text())),
                      engine::ZeroSubstituted(engine::ParseNumber(row.Vrm->text())),
                      engine::ZeroSubstituted(engine::ParseNumber(row.Vz->text()))};
  }
  const metrology::CalibrationConstants start{s.RefReq, s.K1, s.K2, s.K3};
  const metrology::RefinedCalibration fit = metrology::RefineCalibration(bridge, start);

  // The window's own evaluation has the last word: the walk's error W against the fit's.
  ComputeTotalError();
  const double walkError = s.TotalError;
  bool refined = false;
  if (fit.improved) {
    s.K1 = fit.constants.k1;
    s.K2 = fit.constants.k2;
    s.K3 = fit.constants.k3;
    ComputeTotalError();
    // Strictly lower: an equal error, or a NaN on either side, counts as no improvement and brings
    // the old constants back.
    refined = s.TotalError < walkError;
    if (refined) {
      k1Txt_->setText(engine::NumberToText(s.K1));
      k2Txt_->setText(engine::NumberToText(s.K2));
      k3Txt_->setText(engine::NumberToText(s.K3));
    } else {
      s.K1 = start.k1;
      s.K2 = start.k2;
      s.K3 = start.k3;
      // The rows still show the rejected fit, so they are evaluated again with the restored
      // constants. The constant boxes were not written and need no reset.
      ComputeTotalError();
    }
  }
  s.LastError = s.TotalError;
  errorTxt_->setText(engine::NumberToText(s.TotalError));
  if (refined) text6_->setText("Not Saved");
}

void CalibrationWindow::showSlotNumber() { text6_->setText(engine::FormatNumber(state_.SlotNumber)); }

void CalibrationWindow::SaveSlot() {
  const std::int16_t k = state_.SlotNumber;
  // SlotNumber is reachable from outside through state(), so it is checked before it indexes the
  // arrays. The slot number is the index itself, with no shift.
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
    // Shows the stored number's text, which need not be spelled as it was typed before the save.
    transfer_[t]->setText(engine::NumberToText((module_.*kTransferList[t].array)[static_cast<std::size_t>(k)]));
  }
  showSlotNumber();
}

int CalibrationWindow::MeterRow() const {
  if (!bound()) return 0;
  if (const toolkit::Control* focused = form_.focused()) {
    for (int i = 1; i <= kReferenceRows; ++i) {
      const RowControls& row = rows_[static_cast<std::size_t>(i - 1)];
      const std::array<const toolkit::Control*, 7> own{row.R, row.Vrv, row.Vrm, row.Vz, row.Z, row.Cos, row.Ang};
      if (std::find(own.begin(), own.end(), focused) != own.end()) return i;
    }
  }
  for (int i = 1; i <= kReferenceRows; ++i) {
    const RowControls& row = rows_[static_cast<std::size_t>(i - 1)];
    if (engine::ParseNumber(row.Vrv->text()) == 0 && engine::ParseNumber(row.Vrm->text()) == 0 &&
        engine::ParseNumber(row.Vz->text()) == 0) {
      return i;
    }
  }
  return 0;
}

void CalibrationWindow::TakeReadings(int i, const readings::RowReadings& texts) {
  if (!bound() || i < 1 || i > kReferenceRows) return;
  const RowControls& row = rows_[static_cast<std::size_t>(i - 1)];
  const std::array<std::pair<readings::Reading, TextBox*>, 3> boxes{
      {{readings::Reading::Vrv, row.Vrv}, {readings::Reading::Vrm, row.Vrm}, {readings::Reading::Vz, row.Vz}}};
  for (const auto& [reading, box] : boxes) {
    if (const auto& text = texts[reading]) box->setText(*text);
  }
  if (i < kReferenceRows && bound()) rows_[static_cast<std::size_t>(i)].R->setFocus();
}

}  // namespace tav::calibration
