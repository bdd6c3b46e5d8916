#include "windows/analyzer/analyzer_window.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "engine/impedance_solver.hpp"
#include "engine/number_text.hpp"
#include "engine/row_display.hpp"
#include "engine/row_mode.hpp"

namespace tav::analyzer {

namespace {

using engine::FormatNumber;
using engine::NumberToText;
using engine::ParseNumber;

// Indexed by row number, so element 0 is only a filler.
constexpr std::array<double, kLastRow + 1> kDefaultFreq = {0, 3.6, 4.2, 5.6, 6.34, 7.12, 8.55, 14.89, 21.5};

// Used by ReqTxt_Change in place of a Req of 0.
constexpr double kReqForZero = 0.01;

constexpr toolkit::Color kFoldedColor = toolkit::Color::fromRgb(kFoldedRgb);
constexpr toolkit::Color kUnfoldedColor = toolkit::Color::fromRgb(kWhiteRgb);

}  // namespace

AnalyzerWindow::AnalyzerWindow(store::Module1& module1) : module1_(module1), form_(AnalyzerDesign()) {
  form_.onCreate = [this] { Form_Create(); };
  form_.onLoad = [this] { Form_Load(); };
  form_.onUnload = [this] { Form_Unload(); };
  form_.onKey = [this](toolkit::Key key, toolkit::Control* focus) { return Form_KeyDown(key, focus); };
}

bool AnalyzerWindow::Form_KeyDown(toolkit::Key key, const toolkit::Control* focus) {
  if (key == toolkit::Key::F9) {
    btnCalcAll_Click();
    return true;
  }
  if (key != toolkit::Key::Enter || focus == nullptr) return false;
  // Enter evaluates the row being typed into, in the mode it has.
  for (int i = kFirstRow; i <= kLastRow; ++i) {
    const Row& row = rows_[static_cast<std::size_t>(i)];
    if (focus == row.freq || focus == row.vrv || focus == row.vrm || focus == row.vz) {
      EvaluateRow(i);
      return true;
    }
  }
  return false;
}

void AnalyzerWindow::Form_Create() {
  for (int i = kFirstRow; i <= kLastRow; ++i) {
    const RowNames n = RowControlNames(i);
    Row& row = rows_[static_cast<std::size_t>(i)];
    row.freq = &form_.get<toolkit::TextBox>(n.freq);
    row.vrv = &form_.get<toolkit::TextBox>(n.vrv);
    row.vrm = &form_.get<toolkit::TextBox>(n.vrm);
    row.vz = &form_.get<toolkit::TextBox>(n.vz);
    row.mode = &form_.get<toolkit::CommandButton>(n.mode);
    row.z = &form_.get<toolkit::Label>(n.z);
    row.angZ = &form_.get<toolkit::Label>(n.angZ);
    row.r = &form_.get<toolkit::Label>(n.r);
    row.x = &form_.get<toolkit::Label>(n.x);
    row.rsp = &form_.get<toolkit::Label>(n.rsp);
    row.rs = &form_.get<toolkit::Label>(n.rs);
    row.lsp = &form_.get<toolkit::Label>(n.lsp);
    row.lc = &form_.get<toolkit::Label>(n.lc);
    row.qd = &form_.get<toolkit::Label>(n.qd);
    row.dq = &form_.get<toolkit::Label>(n.dq);
    row.swl = &form_.get<toolkit::Label>(n.swl);
    row.ro = &form_.get<toolkit::Label>(n.ro);
    row.mode->onClick = [this, i] { CycleRowMode(i); };
    for (toolkit::TextBox* reading : {row.vrv, row.vrm, row.vz}) {
      reading->onChange = [this, i] { readingsWritten_[static_cast<std::size_t>(i)] = true; };
    }
  }
  rline_ = &form_.get<toolkit::TextBox>("Rline");
  calSelect_ = &form_.get<toolkit::CommandButton>("CalSelect");
  calValTxt_ = &form_.get<toolkit::TextBox>("CalValtxt");
  vsgTxt_ = &form_.get<toolkit::TextBox>("Vsgtxt");
  mhzTxt_ = &form_.get<toolkit::TextBox>("MHztxt");
  reqTxt_ = &form_.get<toolkit::TextBox>("ReqTxt");
  kv1Txt_ = &form_.get<toolkit::TextBox>("Kv1txt");
  kv2Txt_ = &form_.get<toolkit::TextBox>("Kv2txt");
  kv3Txt_ = &form_.get<toolkit::TextBox>("Kv3txt");
  calcAll_ = &form_.get<toolkit::CommandButton>("btnCalcAll");
  vs1Txt_ = &form_.get<toolkit::TextBox>("Vs1txt");
  vos1Txt_ = &form_.get<toolkit::TextBox>("Vos1txt");
  vos2Txt_ = &form_.get<toolkit::TextBox>("Vos2txt");
  vos3Txt_ = &form_.get<toolkit::TextBox>("Vos3txt");

  // Every box is read as a number: one read only in part says how.
  for (const auto& control : form_.controls()) {
    if (auto* box = dynamic_cast<toolkit::TextBox*>(control.get())) box->setTextWarning(engine::HowTextIsRead);
  }

  rline_->onChange = [this] { Rline_Change(); };
  reqTxt_->onChange = [this] { ReqTxt_Change(); };
  kv2Txt_->onChange = [this] { Kv2txt_Change(); };
  calSelect_->onClick = [this] { SelectNextCalibration(); };
  calcAll_->onClick = [this] { btnCalcAll_Click(); };
  form_.get<toolkit::CommandButton>("Calibrate").onClick = [this] { SearchAnalyzerConstants(); };

  form_.menu("menuSmithChart").onClick = [this] {
    if (onMenuSmithChart) onMenuSmithChart();
  };
  form_.menu("menuExportTouchstone").onClick = [this] {
    if (onMenuExportTouchstone) onMenuExportTouchstone();
  };
  form_.menu("menuExportCsv").onClick = [this] {
    if (onMenuExportCsv) onMenuExportCsv();
  };
  form_.menu("menuCopyTable").onClick = [this] {
    if (onMenuCopyTable) onMenuCopyTable();
  };
  form_.menu("menuMeterAccuracy").onClick = [this] {
    if (onMenuMeterAccuracy) onMenuMeterAccuracy();
  };
  form_.menu("menuReadIntoRow").onClick = [this] {
    if (onMenuReadIntoRow) onMenuReadIntoRow();
  };
  form_.menu("menuMetersSetUp").onClick = [this] {
    if (onMenuMetersSetUp) onMenuMetersSetUp();
  };
  forgetUncertainties();
}

// Nulls the pointers so that none outlasts its control. rowTexts relies on this: a null mode
// pointer tells it the window is closed.
void AnalyzerWindow::releaseControls() {
  forgetUncertainties();
  rows_ = {};
  rline_ = nullptr;
  calSelect_ = nullptr;
  calValTxt_ = nullptr;
  vsgTxt_ = nullptr;
  mhzTxt_ = nullptr;
  reqTxt_ = nullptr;
  kv1Txt_ = nullptr;
  kv2Txt_ = nullptr;
  kv3Txt_ = nullptr;
  calcAll_ = nullptr;
  vs1Txt_ = nullptr;
  vos1Txt_ = nullptr;
  vos2Txt_ = nullptr;
  vos3Txt_ = nullptr;
}

engine::SolverParameters AnalyzerWindow::solverParameters() const {
  const AnalyzerState& s = state_;
  // The order must match the fields of SolverParameters; two swapped numbers would still compile.
  return {module1_.Rline, module1_.Req, s.Kv1, s.Kv2, s.Kv3, s.Isat, s.Pi};
}

void AnalyzerWindow::EvaluateRow(int i) {
  if (!isRow(i) || !form_.isOpen()) return;
  const Row& row = rows_[static_cast<std::size_t>(i)];
  AnalyzerState& s = state_;
  const auto r = static_cast<std::size_t>(i);
  RowEvaluation& e = lastEvaluation_;

  s.RowIndex = i;
  s.Freq[r] = ParseNumber(row.freq->text());
  e.row = i;
  e.freq = s.Freq[r];
  e.vrm = ParseNumber(row.vrm->text());
  e.vz = ParseNumber(row.vz->text());
  e.vrv = ParseNumber(row.vrv->text());
  s.Vrm = engine::ZeroSubstituted(e.vrm);
  s.Vz = engine::ZeroSubstituted(e.vz);
  s.Vrv = engine::ZeroSubstituted(e.vrv);
  // Rm, K1 and K3 come from their boxes at every evaluation.
  module1_.Rline = ParseNumber(rline_->text());
  s.Kv3 = ParseNumber(kv3Txt_->text());
  s.Kv1 = ParseNumber(kv1Txt_->text());
  e.rline = module1_.Rline;
  e.parameters = solverParameters();

  const engine::ImpedanceResult& x = e.result = engine::SolveImpedance({s.Freq[r], s.Vrv, s.Vrm, s.Vz}, e.parameters);
  s.Vrv = x.vrv;
  s.Vrm = x.vrm;
  s.Vz = x.vz;
  s.Zmag[r] = x.zmag;
  module1_.RowCos[r] = x.cosine;
  s.AngleFolded = x.folded ? 1 : 0;
  s.Rpart[r] = x.r;
  s.Xpart[r] = x.x;
  s.AngZ[r] = x.angZ;
  s.Rho = x.rho;
  s.SWR = x.swr;
  s.Ls = x.ls;
  s.Q = x.q;
  s.Cs = x.cs;
  s.D = x.d;
  s.Cp = x.cp;
  s.Rp = x.rp;

  row.angZ->setBackColor(x.folded ? kFoldedColor : kUnfoldedColor);

  // The fields keep what the row shows: the capacitive sign, and Cs in nF where it is
  // shown so.
  e.mode = engine::RowModeOf(row.mode->caption());
  engine::ShownValues shown{x.angZ, x.x, x.r, 0, {}, 0};
  if (e.mode) {
    shown = engine::ShownValuesOf(x, *e.mode);
    s.AngZ[r] = shown.angZ;
    s.Xpart[r] = shown.x;
    if (*e.mode == engine::RowMode::Cs) s.Cs = shown.lc;
  }
  engine::RowCellTexts t = engine::FormatRowCells(x, shown);
  if (e.mode) {
    row.lc->setCaption(std::move(t.lc));
    row.rs->setCaption(std::move(t.rsOrRp));
    row.dq->setCaption(std::move(t.dq));
  }
  row.z->setCaption(std::move(t.z));
  row.angZ->setCaption(std::move(t.angZ));
  row.r->setCaption(std::move(t.r));
  row.x->setCaption(std::move(t.x));
  row.ro->setCaption(std::move(t.rho));
  row.swl->setCaption(std::move(t.swr));
  rowEvaluations_[r] = e;
  markRow(i, nullptr);
  if (onRowEvaluated) onRowEvaluated(i);
  requestUncertainty(i);
}

const RowEvaluation* AnalyzerWindow::rowEvaluation(int i) const {
  if (!isRow(i)) return nullptr;
  const std::optional<RowEvaluation>& e = rowEvaluations_[static_cast<std::size_t>(i)];
  return e ? &*e : nullptr;
}

AnalyzerWindow::RowTexts AnalyzerWindow::rowTexts(int i) const {
  // The row is checked first, so a wrong number never indexes rows_.
  if (!isRow(i) || rows_[static_cast<std::size_t>(i)].mode == nullptr) {
    throw std::out_of_range("no open row " + std::to_string(i));
  }
  const Row& row = rows_[static_cast<std::size_t>(i)];
  return {row.mode->caption(), row.vrv->text(), row.vrm->text(), row.vz->text()};
}

int AnalyzerWindow::MeterRow() const {
  if (!form_.isOpen()) return 0;
  if (const toolkit::Control* focused = form_.focused()) {
    for (int i = kFirstRow; i <= kLastRow; ++i) {
      const Row& row = rows_[static_cast<std::size_t>(i)];
      const std::array<const toolkit::Control*, 5> own{row.freq, row.vrv, row.vrm, row.vz, row.mode};
      if (std::find(own.begin(), own.end(), focused) != own.end()) return i;
    }
  }
  for (int i = kFirstRow; i <= kLastRow; ++i) {
    const Row& row = rows_[static_cast<std::size_t>(i)];
    const bool zero =
        ParseNumber(row.vrv->text()) == 0 && ParseNumber(row.vrm->text()) == 0 && ParseNumber(row.vz->text()) == 0;
    if (zero || !readingsWritten_[static_cast<std::size_t>(i)]) return i;
  }
  return 0;
}

void AnalyzerWindow::TakeReadings(int i, const readings::RowReadings& texts) {
  if (!isRow(i) || !form_.isOpen()) return;
  const Row& row = rows_[static_cast<std::size_t>(i)];
  const std::array<std::pair<readings::Reading, toolkit::TextBox*>, 3> boxes{
      {{readings::Reading::Vrv, row.vrv}, {readings::Reading::Vrm, row.vrm}, {readings::Reading::Vz, row.vz}}};
  for (const auto& [reading, box] : boxes) {
    if (const auto& text = texts[reading]) box->setText(*text);
  }
  EvaluateRow(i);
  if (isRow(i + 1) && form_.isOpen()) rows_[static_cast<std::size_t>(i + 1)].freq->setFocus();
}

// Moves the row to its next mode. The caption is the only record of the mode used here, and an
// unknown one leaves the row alone.
void AnalyzerWindow::CycleRowMode(int i) {
  if (!isRow(i) || !form_.isOpen()) return;
  const Row& row = rows_[static_cast<std::size_t>(i)];
  const std::optional<engine::RowMode> mode = engine::RowModeOf(row.mode->caption());
  if (!mode) return;
  const engine::RowModeCaptions& next = engine::CaptionsOf(engine::NextRowMode(*mode));
  row.mode->setCaption(std::string(next.caption));
  row.lsp->setCaption(std::string(next.caption));
  row.rsp->setCaption(std::string(next.resistance));
  row.qd->setCaption(std::string(next.factor));
  // Has to come after the captions, because EvaluateRow reads the new mode from the button.
  EvaluateRow(i);
}

// Afterwards the last evaluation is that of row 8.
void AnalyzerWindow::btnCalcAll_Click() {
  for (int i = kFirstRow; i <= kLastRow; ++i) EvaluateRow(i);
}

void AnalyzerWindow::SelectNextCalibration() {
  if (!form_.isOpen()) return;
  // Widened so that no stored number can overflow; a number that is no slot, as a
  // hand-edited state file can hold, selects the empty slot 0.
  std::int64_t next = static_cast<std::int64_t>(state_.CalibNumber) + 1;
  // After slot 6 comes slot 1, so clicking through the slots passes over slot 0.
  if (next == 7) next = 1;
  // A stored -5 gives -4 and so slot 0. This also keeps the index into the calibration arrays
  // within range.
  if (next < 0 || next > store::kLastSlot) next = 0;
  state_.CalibNumber = static_cast<std::int32_t>(next);

  const auto k = static_cast<std::size_t>(state_.CalibNumber);
  calValTxt_->setText(NumberToText(state_.CalibNumber));
  vsgTxt_->setText(NumberToText(module1_.CalVsg[k]));
  mhzTxt_->setText(NumberToText(module1_.CalMHz[k]));
  reqTxt_->setText(NumberToText(module1_.CalReq[k]));
  kv1Txt_->setText(NumberToText(module1_.CalK1[k]));
  kv2Txt_->setText(NumberToText(module1_.CalK2[k]));
  kv3Txt_->setText(NumberToText(module1_.CalK3[k]));
}

void AnalyzerWindow::Rline_Change() { module1_.Rline = ParseNumber(rline_->text()); }

void AnalyzerWindow::ReqTxt_Change() {
  module1_.Req = ParseNumber(reqTxt_->text());
  if (module1_.Req == 0) module1_.Req = kReqForZero;
}

void AnalyzerWindow::Kv2txt_Change() { state_.Kv2 = ParseNumber(kv2Txt_->text()); }

void AnalyzerWindow::Form_Load() {
  AnalyzerState& s = state_;
  s.Pi = 4 * std::atan(1.0);
  module1_.Rline = kDefaultRline;
  rline_->setText(FormatNumber(module1_.Rline, "###.#0"));
  module1_.Req = kDefaultReq;
  reqTxt_->setText(FormatNumber(module1_.Req, "###.0"));
  s.CalibNumber = 0;
  s.Isat = engine::kDetectorSaturationCurrent;
  s.Kv1 = 1;
  s.Kv2 = 1;
  s.Kv3 = 1;
  s.Vos1 = 0;
  s.Vos2 = 0;
  s.Vos3 = 0;
  for (int i = kFirstRow; i <= kLastRow; ++i) {
    const auto r = static_cast<std::size_t>(i);
    s.Freq[r] = kDefaultFreq[r];
    rows_[r].freq->setText(NumberToText(s.Freq[r]));
  }
  s.Vz = 1;
  s.Vs = 2;
  s.Vrm = 3;
  s.Vrv = 4;

  // A state file that can't be read leaves the defaults; nothing is reported.
  try {
    ReadStateFile();
  } catch (const std::exception&) {
  }
  if (s.CalibNumber > std::numeric_limits<std::int32_t>::min()) s.CalibNumber = s.CalibNumber - 1;
  SelectNextCalibration();
  readingsWritten_ = {};
}

void AnalyzerWindow::Form_Unload() {
  // The window closes whatever happens to its state file; whoever runs it hears of a
  // failure.
  try {
    WriteStateFile();
  } catch (const std::exception& e) {
    stateFileWritten_ = false;
    stateFileProblem_ = "cannot write " + state_.StatePath + ": " + e.what();
  }
  // Comes after the write, so the controls are still reachable while the state is saved.
  releaseControls();
  // Runs last, when the control pointers are already cleared; a listener that calls rowTexts here
  // gets an exception.
  if (!stateFileWritten_ && !stateFileProblem_.empty() && onStateFileNotSaved) onStateFileNotSaved(stateFileProblem_);
}

}  // namespace tav::analyzer
