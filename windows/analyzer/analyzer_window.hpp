// The analyzer window `Base`: eight measurement rows, their mode buttons, the parameter
// bar and the calibration selection, with its load and unload steps.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "metrology/row_uncertainty.hpp"
#include "store/module1.hpp"
#include "store/state_file.hpp"
#include "store/state_path.hpp"
#include "toolkit/toolkit.hpp"
#include "windows/analyzer/analyzer_design.hpp"
#include "windows/analyzer/analyzer_state.hpp"
#include "windows/analyzer/row_evaluation.hpp"
#include "windows/readings/row_readings.hpp"

namespace tav::analyzer {

// What the load step puts into Rm and Req.
inline constexpr double kDefaultRline = 51.4;
inline constexpr double kDefaultReq = 95000;

class AnalyzerWindow {
 public:
  explicit AnalyzerWindow(store::Module1& module1);
  AnalyzerWindow(const AnalyzerWindow&) = delete;
  AnalyzerWindow& operator=(const AnalyzerWindow&) = delete;

  toolkit::Form& form() { return form_; }
  const toolkit::Form& form() const { return form_; }
  AnalyzerState& state() { return state_; }
  const AnalyzerState& state() const { return state_; }
  store::Module1& module1() { return module1_; }

  // Where the state file is read and written (store::LocateStateFile gives it for a
  // program). Empty, as it starts, means the window has no state file: the load step
  // finds none and the unload step writes none.
  void setStateLocation(store::StateFileLocation location) { stateLocation_ = std::move(location); }
  const store::StateFileLocation& stateLocation() const { return stateLocation_; }
  // A state file named outright, read and written instead of the location's: for tools
  // that work on a given file. Empty, as it starts, leaves the location in charge.
  void setStateFilePath(std::filesystem::path path) { stateFilePath_ = std::move(path); }
  const std::filesystem::path& stateFilePath() const { return stateFilePath_; }
  // Whether the last unload step replaced its state file whole, and if not, why (which
  // file and the system's reason; empty when the window has no state file). The window
  // closes all the same; it tells no one itself but calls onStateFileNotSaved.
  bool stateFileWritten() const { return stateFileWritten_; }
  const std::string& stateFileProblem() const { return stateFileProblem_; }
  std::function<void(const std::string& problem)> onStateFileNotSaved;
  // After the window has closed, what its unload step wrote stays: the window's
  // entries as they were then, the slot table as it is now. Whether that differs from
  // what the last write tried to put in the state file (a slot saved in the calibration
  // window since); false while the window is open or has no state file.
  bool stateChangedSinceWritten() const;
  // Writes that state to the state file again; stateFileWritten and stateFileProblem
  // say how it went.
  bool WriteStateFileAgain();
  // Writes the same state, in the same format, to the file at `path` instead; false,
  // with `problem` saying which file and why, when it cannot.
  bool SaveStateFileAs(const std::filesystem::path& path, std::string& problem) const;

  // The Results menu's commands. They survive the closing of the window; the items
  // themselves exist while it is open. (Calibrate and Help belong to the program,
  // which binds them.)
  std::function<void()> onMenuSmithChart;
  std::function<void()> onMenuExportTouchstone;
  std::function<void()> onMenuExportCsv;
  std::function<void()> onMenuCopyTable;
  // The Options menu's "Meter Accuracy...".
  std::function<void()> onMenuMeterAccuracy;
  // The Meters menu's "Read Into Row" (Ctrl+R) and "Set Up...".
  std::function<void()> onMenuReadIntoRow;
  std::function<void()> onMenuMetersSetUp;

  // The row that readings from the bench meters go into: the row one of whose boxes or
  // whose mode button has the keyboard focus, else the first row without readings (none
  // typed or read into its Vrv, Vrm and Vz since the window opened, or all three read 0);
  // 0 when there is none or the window is closed.
  int MeterRow() const;
  // Puts the readings into row i's Vrv, Vrm and Vz boxes as typing would (a reading
  // without a text keeps its box), evaluates the row as its mode button does but in the
  // mode it has, and gives the next row's frequency box the focus. A row that is not
  // open takes nothing.
  void TakeReadings(int i, const readings::RowReadings& texts);

  // Runs at the end of every evaluation of a row, with its number, while the solver's
  // values for the row are still in the state and lastEvaluation() is the row's.
  std::function<void(int row)> onRowEvaluated;
  const RowEvaluation& lastEvaluation() const { return lastEvaluation_; }
  // Row i's latest evaluation since the window opened; null for none (or no row i).
  const RowEvaluation* rowEvaluation(int i) const;

  // Beyond the window's design, a row's uncertainty. When set, this is asked after every
  // evaluation of a row, once its cells are written, for an uncertainty that is computed
  // elsewhere (later, or on another thread) and handed to showUncertainty.
  struct UncertaintyRequest {
    int row = 0;
    std::uint64_t evaluation = 0;  // tells this evaluation of the row from every other
    metrology::UncertainRow input;
  };
  std::function<void(const UncertaintyRequest&)> onUncertaintyWanted;
  // Shows `u` on row i's Z, angle, R and X cells as their notes and marks an
  // ill-conditioned row, if `evaluation` is still the row's latest while the window is
  // open; false (nothing shown) when it is not.
  bool showUncertainty(int i, std::uint64_t evaluation, const metrology::RowUncertainty& u);
  // Asks again for every row evaluated since the window opened (for a new meter model).
  void requestUncertaintyAgain();

  // The texts of row i's mode button and reading boxes while the window is open.
  struct RowTexts {
    const std::string& mode;
    const std::string& vrv;
    const std::string& vrm;
    const std::string& vz;
  };
  RowTexts rowTexts(int i) const;

  // Rows 1 to 8; another number, or a closed window, does nothing.
  void EvaluateRow(int i);
  void CycleRowMode(int i);
  void btnCalcAll_Click();
  void SelectNextCalibration();
  // The Click of the hidden button Calibrate: fits Req, K2, K3 and K1 to rows 1 to 4 as
  // four reference resistors.
  void SearchAnalyzerConstants();

 private:
  // Bound to the window's events while it is open.
  void Form_Create();
  void Form_Load();
  void Form_Unload();
  // F9 is Calc All; Enter in a row's frequency or reading box evaluates that row.
  bool Form_KeyDown(toolkit::Key key, const toolkit::Control* focus);
  void Rline_Change();
  void ReqTxt_Change();
  void Kv2txt_Change();

  // The hidden search's inputs, read once: rows 1 to 4 and the Rm box do not change
  // while it runs, and K1 and K3 act only through the texts it writes into their boxes.
  struct SearchInputs;
  double MeasureTotalError(const SearchInputs& in);
  engine::SolverParameters solverParameters() const;

  void ReadStateFile();
  void WriteStateFile();
  store::StateFileLocation chooseStateLocation() const;

  struct Row {
    toolkit::TextBox* freq = nullptr;
    toolkit::TextBox* vrv = nullptr;
    toolkit::TextBox* vrm = nullptr;
    toolkit::TextBox* vz = nullptr;
    toolkit::CommandButton* mode = nullptr;
    toolkit::Label* z = nullptr;
    toolkit::Label* angZ = nullptr;
    toolkit::Label* r = nullptr;
    toolkit::Label* x = nullptr;
    toolkit::Label* rsp = nullptr;
    toolkit::Label* rs = nullptr;
    toolkit::Label* lsp = nullptr;
    toolkit::Label* lc = nullptr;
    toolkit::Label* qd = nullptr;
    toolkit::Label* dq = nullptr;
    toolkit::Label* swl = nullptr;
    toolkit::Label* ro = nullptr;
  };

  void releaseControls();
  static bool isRow(int i) { return i >= kFirstRow && i <= kLastRow; }
  void requestUncertainty(int i);
  void clearUncertainty(int i);
  // The notes and marks of row i's value cells: its uncertainty where one is given, and
  // the warning of readings that fit no triangle.
  void markRow(int i, const metrology::RowUncertainty* u);
  // Forgets every evaluation's uncertainty: the controls come or go.
  void forgetUncertainties();

  store::Module1& module1_;
  AnalyzerState state_;
  store::StateFileLocation stateLocation_;
  std::filesystem::path stateFilePath_;
  bool stateFileWritten_ = false;
  std::string stateFileProblem_;
  // What the last unload step wrote (or tried to): the entries, where to, and the text.
  std::optional<store::StateFileValues> unloadedValues_;
  store::StateFileLocation unloadedLocation_;
  std::string attemptedText_;
  RowEvaluation lastEvaluation_;
  std::uint64_t evaluations_ = 0;
  struct RowUncertaintyState {
    std::uint64_t evaluation = 0;  // the row's latest evaluation
    std::optional<metrology::UncertainRow> input;
    bool shown = false;
  };
  std::array<RowUncertaintyState, kLastRow + 1> uncertainty_{};
  std::array<std::optional<RowEvaluation>, kLastRow + 1> rowEvaluations_{};
  toolkit::Form form_;

  // Bound while the window is open, null while it is closed.
  std::array<Row, kLastRow + 1> rows_{};  // index r is row r
  // Whether row r's readings were typed or read since the window opened (its load step
  // writes them from the state file).
  std::array<bool, kLastRow + 1> readingsWritten_{};
  toolkit::TextBox* rline_ = nullptr;
  toolkit::CommandButton* calSelect_ = nullptr;
  toolkit::TextBox* calValTxt_ = nullptr;
  toolkit::TextBox* vsgTxt_ = nullptr;
  toolkit::TextBox* mhzTxt_ = nullptr;
  toolkit::TextBox* reqTxt_ = nullptr;
  toolkit::TextBox* kv1Txt_ = nullptr;
  toolkit::TextBox* kv2Txt_ = nullptr;
  toolkit::TextBox* kv3Txt_ = nullptr;
  toolkit::CommandButton* calcAll_ = nullptr;
  toolkit::TextBox* vs1Txt_ = nullptr;
  toolkit::TextBox* vos1Txt_ = nullptr;
  toolkit::TextBox* vos2Txt_ = nullptr;
  toolkit::TextBox* vos3Txt_ = nullptr;
};

}  // namespace tav::analyzer
