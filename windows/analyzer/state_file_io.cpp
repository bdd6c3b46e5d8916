// The analyzer window's side of the state file: which of its variables and boxes each
// item of RFinit comes from and goes to.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/number_text.hpp"
#include "store/file_io.hpp"
#include "store/state_file.hpp"
#include "store/state_path.hpp"
#include "windows/analyzer/analyzer_window.hpp"

namespace tav::analyzer {

namespace {

using engine::FormatNumber;
using engine::ParseNumber;

constexpr std::string_view kReadingPattern = "####.###0";
constexpr std::string_view kFrequencyPattern = "####.##0";

// The file is opened, used and closed within one operation and no other file is open
// meanwhile, so the first free number is always the one taken.
constexpr std::int16_t kFirstFreeFileNumber = 1;

// `value` into its variable, then the variable as text into its box: the box's change
// event runs with the variable already set.
void Load(double& variable, double value, toolkit::TextBox* box) {
  variable = value;
  box->setText(FormatNumber(variable));
}

void Load(double& variable, double value, toolkit::TextBox* box, std::string_view pattern) {
  variable = value;
  box->setText(FormatNumber(variable, pattern));
}

}  // namespace

store::StateFileLocation AnalyzerWindow::chooseStateLocation() const {
  if (!stateFilePath_.empty()) return {stateFilePath_, {}, {}};
  return stateLocation_;
}

void AnalyzerWindow::ReadStateFile() {
  AnalyzerState& s = state_;
  const store::StateFileLocation location = chooseStateLocation();
  const std::filesystem::path& path = location.path;
  s.StatePath = path.string();
  s.StateFileNo = kFirstFreeFileNumber;

  // Every target starts as it stands, so that an item past the end of the file leaves
  // it unchanged. The rows share the working readings Vz, Vrm and Vrv: row 1 starts from
  // them and each later row from the row before, as the reader carries them on.
  store::StateFileValues v;
  v.Rm = module1_.Rline;
  v.Req = module1_.Req;
  v.CalibNumber = s.CalibNumber;
  v.Freq = s.Freq;
  v.Rows[kFirstRow] = {s.Vz, s.Vrm, s.Vrv};
  v.K1 = s.Kv1;
  v.K2 = s.Kv2;
  v.K3 = s.Kv3;
  v.Vos1 = s.Vos1;
  v.Vos2 = s.Vos2;
  v.Vos3 = s.Vos3;
  v.Vs = s.Vs;
  // No file, or one that can't be read, reads as empty: every item keeps its value.
  // Until the user has a file of their own, the one shipped beside the program counts.
  std::error_code ec;
  std::filesystem::path source = path;
  if (path.empty() || (!std::filesystem::exists(path, ec) && !ec)) source = location.seed;
  const std::string bytes = source.empty() ? std::string() : store::ReadStateFileBytes(source);
  // Temporaries of a writer that was killed would stay for ever.
  if (!path.empty()) store::RemoveStaleTemporaries(path);
  store::ParseStateFile(bytes, v, module1_);  // slots 1 to 6 go straight into the table

  // Each value into its variable and then into its box, in file order. The boxes Rline,
  // ReqTxt and Kv2txt set the global Rline, the global Req and Kv2 again from the text
  // shown, through their change events.
  Load(module1_.Rline, v.Rm, rline_);
  Load(module1_.Req, v.Req, reqTxt_);
  s.CalibNumber = v.CalibNumber;
  s.Freq = v.Freq;
  for (int i = kFirstRow; i <= kLastRow; ++i) {
    const auto r = static_cast<std::size_t>(i);
    const Row& row = rows_[r];
    Load(s.Vz, v.Rows[r].Vz, row.vz, kReadingPattern);
    Load(s.Vrm, v.Rows[r].Vrm, row.vrm, kReadingPattern);
    Load(s.Vrv, v.Rows[r].Vrv, row.vrv, kReadingPattern);
  }
  Load(s.Kv1, v.K1, kv1Txt_);
  Load(s.Kv2, v.K2, kv2Txt_);
  Load(s.Kv3, v.K3, kv3Txt_);
  Load(s.Vos1, v.Vos1, vos1Txt_);
  Load(s.Vos2, v.Vos2, vos2Txt_);
  Load(s.Vos3, v.Vos3, vos3Txt_);
  Load(s.Vs, v.Vs, vs1Txt_, kReadingPattern);

  for (int i = kFirstRow; i <= kLastRow; ++i) {
    const auto r = static_cast<std::size_t>(i);
    rows_[r].freq->setText(FormatNumber(s.Freq[r], kFrequencyPattern));
  }
}

void AnalyzerWindow::WriteStateFile() {
  AnalyzerState& s = state_;
  stateFileWritten_ = false;
  const store::StateFileLocation location = chooseStateLocation();
  const std::filesystem::path& path = location.path;
  s.StatePath = path.string();
  s.StateFileNo = kFirstFreeFileNumber;
  stateFileProblem_ = location.problem;
  unloadedValues_.reset();
  attemptedText_.clear();
  // A window without a state file keeps nothing; one without a place for it keeps its
  // entries all the same, for another file.
  if (path.empty() && location.problem.empty()) return;

  // What the boxes show, not the variables behind them: a value typed but never
  // evaluated is saved as typed. The calibration number and the slots are the window's
  // and the table's own.
  store::StateFileValues v;
  v.Rm = ParseNumber(rline_->text());
  v.Req = ParseNumber(reqTxt_->text());
  v.CalibNumber = s.CalibNumber;
  for (int i = kFirstRow; i <= kLastRow; ++i) {
    const auto r = static_cast<std::size_t>(i);
    const Row& row = rows_[r];
    v.Freq[r] = ParseNumber(row.freq->text());
    v.Rows[r] = {ParseNumber(row.vz->text()), ParseNumber(row.vrm->text()), ParseNumber(row.vrv->text())};
  }
  v.K1 = ParseNumber(kv1Txt_->text());
  v.K2 = ParseNumber(kv2Txt_->text());
  v.K3 = ParseNumber(kv3Txt_->text());
  v.Vos1 = ParseNumber(vos1Txt_->text());
  v.Vos2 = ParseNumber(vos2Txt_->text());
  v.Vos3 = ParseNumber(vos3Txt_->text());
  v.Vs = ParseNumber(vs1Txt_->text());
  unloadedValues_ = v;
  unloadedLocation_ = location;
  WriteStateFileAgain();
}

bool AnalyzerWindow::stateChangedSinceWritten() const {
  if (form_.isOpen() || !unloadedValues_) return false;
  if (unloadedLocation_.path.empty() && unloadedLocation_.problem.empty()) return false;
  return store::FormatStateFile(*unloadedValues_, module1_) != attemptedText_;
}

bool AnalyzerWindow::WriteStateFileAgain() {
  stateFileWritten_ = false;
  if (!unloadedValues_) return false;
  attemptedText_ = store::FormatStateFile(*unloadedValues_, module1_);
  const std::filesystem::path& path = unloadedLocation_.path;
  stateFileProblem_ = unloadedLocation_.problem;
  if (path.empty()) return false;
  stateFileWritten_ = store::SaveStateFile(path, *unloadedValues_, module1_, &stateFileProblem_);
  if (stateFileWritten_) stateFileProblem_.clear();
  return stateFileWritten_;
}

bool AnalyzerWindow::SaveStateFileAs(const std::filesystem::path& path, std::string& problem) const {
  if (!unloadedValues_) {
    problem = "the main window is still open";
    return false;
  }
  return store::SaveStateFile(path, *unloadedValues_, module1_, &problem);
}

}  // namespace tav::analyzer
