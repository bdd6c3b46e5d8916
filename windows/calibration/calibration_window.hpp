// The calibration window: four reference resistors with their readings, their
// evaluation with the window's constants, the constant search, and the six slots.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "store/module1.hpp"
#include "toolkit/toolkit.hpp"
#include "windows/calibration/calibration_state.hpp"
#include "windows/readings/row_readings.hpp"

namespace tav::calibration {

class CalibrationWindow {
 public:
  // The window reads the module's Rline and writes its slot table; nothing else of it.
  explicit CalibrationWindow(store::Module1& module);
  CalibrationWindow(const CalibrationWindow&) = delete;
  CalibrationWindow& operator=(const CalibrationWindow&) = delete;

  toolkit::Form& form() { return form_; }
  const toolkit::Form& form() const { return form_; }
  CalibrationState& state() { return state_; }
  const CalibrationState& state() const { return state_; }

  void show() { form_.show(); }
  void close() { form_.close(); }

  // Solves the row being evaluated from the raw readings in Vrv, Vrm, Vz.
  void SolveReference();
  // Reads, solves and shows reference row i (1 to 4).
  void EvaluateRefRow(int i);
  void ComputeTotalError();
  // What the Calculate button and every Recall button run.
  void Calculate();
  void SearchConstants();
  // The Click of btnRefine: the total error minimised by least squares over K1, K2 and
  // K3 from the constants the window holds (after a search, the walk's), Req kept. The
  // constants change only when the error ends lower.
  void RefineConstants();
  // Both move the 22 boxes of the transfer list to or from slot SlotNumber (1 to 6).
  void SaveSlot();
  void RecallSlot();

  // Beyond the window's design: Ctrl+R, readings from the bench meters.
  std::function<void()> onReadIntoRow;
  // The reference row (1 to 4) that readings go into: the one with a box that has the
  // keyboard focus, else the first whose Vrv, Vrm and Vz all read 0; 0 when there is none
  // or the window is closed.
  int MeterRow() const;
  // Puts the readings into reference row i's Vrv, Vrm and Vz boxes as typing would (a
  // reading without a text keeps its box) and gives the next row's resistor box the
  // focus; nothing is evaluated.
  void TakeReadings(int i, const readings::RowReadings& texts);

 private:
  struct RowControls {
    toolkit::TextBox* R = nullptr;
    toolkit::TextBox* Vrv = nullptr;
    toolkit::TextBox* Vrm = nullptr;
    toolkit::TextBox* Vz = nullptr;
    toolkit::TextBox* Z = nullptr;
    toolkit::TextBox* Cos = nullptr;
    toolkit::TextBox* Ang = nullptr;
  };
  static constexpr std::size_t kTransferCount = 22;

  void bindControls();
  void releaseControls();
  void Load();
  // F9 is Calculate; Escape and Ctrl+W close the window as its Close button does.
  bool KeyDown(toolkit::Key key);
  struct SearchReadings;
  // The total error of the fields' results.
  void SumTotalError();
  // ComputeTotalError for a trial of the search.
  void ComputeTrialError(const SearchReadings& in);
  // Steps `x` up by `step` while the total error does not rise; `throughText` sets `x`
  // at each trial to the parse of its text, as its box would.
  void walk(double& x, double step, std::int16_t count, bool throughText, const SearchReadings& in);
  void showSlotNumber();
  bool bound() const { return errorTxt_ != nullptr; }

  store::Module1& module_;
  CalibrationState state_;
  std::array<RowControls, 4> rows_{};
  toolkit::TextBox* reqTxt_ = nullptr;
  toolkit::TextBox* k1Txt_ = nullptr;
  toolkit::TextBox* k2Txt_ = nullptr;
  toolkit::TextBox* k3Txt_ = nullptr;
  toolkit::TextBox* errorTxt_ = nullptr;
  toolkit::TextBox* text6_ = nullptr;
  toolkit::ProgressBar* progress_ = nullptr;
  std::array<toolkit::TextBox*, kTransferCount> transfer_{};
  // Last, so that its controls, whose handlers point into this object, go first.
  toolkit::Form form_;
};

}  // namespace tav::calibration
