#include "windows/analyzer/analyzer_window.hpp"

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/impedance_solver.hpp"
#include "engine/number_text.hpp"

namespace tav::analyzer {

namespace {

using engine::FormatNumber;
using engine::NumberToText;
using engine::ParseNumber;

constexpr std::array<double, kLastRow + 1> kDefaultFreq = {0, 3.6, 4.2, 5.6, 6.34, 7.12, 8.55, 14.89, 21.5};

constexpr double kDefaultRline = 51.4;
constexpr double kDefaultReq = 95000;
constexpr double kDefaultIsat = 2.2e-8;
constexpr double kReqForZero = 0.01;

constexpr toolkit::Color kFoldedColor = toolkit::Color::fromRgb(kFoldedRgb);
constexpr toolkit::Color kUnfoldedColor = toolkit::Color::fromRgb(kWhiteRgb);

struct ModeStep {
  std::string_view from, to, rsp, qd;
};
constexpr std::array<ModeStep, 3> kModeCycle = {{
    {"Ls", "Cs", "Rs", "D"},
    {"Cs", "Cp", "Rp", "D"},
    {"Cp", "Ls", "Rs", "Q"},
}};

double Reading(const toolkit::TextBox& box) {
  const double v = ParseNumber(box.text());
  return v == 0 ? engine::kZeroReading : v;
}

}  // namespace

AnalyzerWindow::AnalyzerWindow(store::Module1& module1) : module1_(module1), form_(AnalyzerDesign()) {
  form_.onCreate = [this] { Form_Create(); };
  form_.onLoad = [this] { Form_Load(); };
  form_.onUnload = [this] { Form_Unload(); };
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
}

void AnalyzerWindow::releaseControls() {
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

void AnalyzerWindow::EvaluateRow(int i) {
  if (!isRow(i) || !form_.isOpen()) return;
  const Row& row = rows_[static_cast<std::size_t>(i)];
  AnalyzerState& s = state_;
  const auto r = static_cast<std::size_t>(i);

  s.RowIndex = i;
  s.Freq[r] = ParseNumber(row.freq->text());
  s.Vrm = Reading(*row.vrm);
  s.Vz = Reading(*row.vz);
  s.Vrv = Reading(*row.vrv);
  engine::SolveImpedance(s, module1_, rline_->text(), kv1Txt_->text(), kv3Txt_->text());

  row.angZ->setBackColor(s.AngleFolded == 1 ? kFoldedColor : kUnfoldedColor);

  const std::string& mode = row.mode->caption();
  if (mode == "Ls") {
    row.lc->setCaption(FormatNumber(s.Ls, "#0.##0uH"));
    row.rs->setCaption(FormatNumber(s.Rpart[r], "###0.#0"));
    row.dq->setCaption(FormatNumber(s.Q, "###0.#0"));
  } else if (mode == "Cs") {
    if (s.Cs > 1000) {
      s.Cs = s.Cs / 1000;
      row.lc->setCaption(FormatNumber(s.Cs, "###0.#0nF"));
    } else {
      row.lc->setCaption(FormatNumber(s.Cs, "###0.#0pF"));
    }
    row.dq->setCaption(FormatNumber(s.D, "###0.#0"));
    row.rs->setCaption(FormatNumber(s.Rpart[r], "###0.#0"));
    s.AngZ[r] = -s.AngZ[r];
    s.Xpart[r] = -s.Xpart[r];
  } else if (mode == "Cp") {
    row.rs->setCaption(FormatNumber(s.Rp, "###0.#0"));
    row.lc->setCaption(FormatNumber(s.Cp, "###0.#0pF"));
    row.dq->setCaption(FormatNumber(s.D, "###0.#0"));
    s.AngZ[r] = -s.AngZ[r];
    s.Xpart[r] = -s.Xpart[r];
  }

  row.z->setCaption(FormatNumber(s.Zmag[r], "##.#0"));
  row.angZ->setCaption(FormatNumber(s.AngZ[r], "##0.0"));
  row.r->setCaption(FormatNumber(s.Rpart[r], "##0.#0"));
  row.x->setCaption(FormatNumber(s.Xpart[r], "#0.#0"));
  row.ro->setCaption(FormatNumber(s.Rho, "#0.##0"));
  row.swl->setCaption(s.SWR >= 100 ? std::string(">100") : FormatNumber(s.SWR, "##0.#0"));
  if (onRowEvaluated) onRowEvaluated(i);
}

AnalyzerWindow::RowTexts AnalyzerWindow::rowTexts(int i) const {
  if (!isRow(i) || rows_[static_cast<std::size_t>(i)].mode == nullptr) {
    throw std::out_of_range("no open row " + std::to_string(i));
  }
  const Row& row = rows_[static_cast<std::size_t>(i)];
  return {row.mode->caption(), row.vrv->text(), row.vrm->text(), row.vz->text()};
}

void AnalyzerWindow::CycleRowMode(int i) {
  if (!isRow(i) || !form_.isOpen()) return;
  const Row& row = rows_[static_cast<std::size_t>(i)];
  for (const ModeStep& step : kModeCycle) {
    if (row.mode->caption() != step.from) continue;
    row.mode->setCaption(std::string(step.to));
    row.lsp->setCaption(std::string(step.to));
    row.rsp->setCaption(std::string(step.rsp));
    row.qd->setCaption(std::string(step.qd));
    EvaluateRow(i);
    return;
  }
}

void AnalyzerWindow::btnCalcAll_Click() {
  for (int i = kFirstRow; i <= kLastRow; ++i) EvaluateRow(i);
}

void AnalyzerWindow::SelectNextCalibration() {
  if (!form_.isOpen()) return;
  // Widened so that no stored number can overflow; a number that is no slot, as a
  // hand-edited state file can hold, selects the empty slot 0.
  std::int64_t next = static_cast<std::int64_t>(state_.CalibNumber) + 1;
  if (next == 7) next = 1;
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
  s.Isat = kDefaultIsat;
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
  releaseControls();
  if (!stateFileWritten_ && !stateFileProblem_.empty() && onStateFileNotSaved) onStateFileNotSaved(stateFileProblem_);
}

}  // namespace tav::analyzer
