// The analyzer window's rows beyond their design: each evaluation asks for the row's
// uncertainty, and the answer is shown on the row's cells if nothing has replaced it.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/impedance_solver.hpp"
#include "engine/number_text.hpp"
#include "windows/analyzer/analyzer_window.hpp"
#include "windows/analyzer/uncertainty_notes.hpp"

namespace tav::analyzer {

namespace {

constexpr std::string_view kIllConditioned =
    ". Ill-conditioned: readings within the meter's accuracy move this row's results widely.";
constexpr std::string_view kUndetermined = ". Undetermined: the interval is wider than the value.";

// An end of an interval as the cell would show it; the SWR cell shows ">100" from 100 on.
std::string Bound(double v, std::string_view pattern) {
  if (pattern.empty()) return v >= 100 ? std::string(">100") : engine::FormatNumber(v, "##0.#0");
  return engine::FormatNumber(v, pattern);
}

std::string Note(const metrology::RowUncertainty& u, metrology::Cell cell, std::string_view name,
                 std::string_view pattern, std::string_view unit) {
  const metrology::Interval& i = u.of(cell);
  std::string text(name);
  if (i.lo <= i.hi) {
    text.append(" ").append(Bound(i.lo, pattern)).append(" \u2026 ").append(Bound(i.hi, pattern));
    text.append(unit).append(", 95 %");
  } else {
    text.append(": no draw within the meter's accuracy has a result");
  }
  if (u.isUndetermined(cell) && i.lo <= i.hi) text.append(kUndetermined);
  if (u.illConditioned) text.append(kIllConditioned);
  return text;
}

}  // namespace

UncertaintyNotes NotesOf(const metrology::RowUncertainty& u) {
  using metrology::Cell;
  const engine::RowModeCaptions& captions = engine::CaptionsOf(u.mode);
  std::string_view lcPattern = "###0.#0";
  std::string_view lcUnit = " pF";
  if (u.mode == engine::RowMode::Ls) {
    lcPattern = "#0.##0";
    lcUnit = " uH";
  } else if (u.lcInNanofarads) {
    lcUnit = " nF";
  }
  return {Note(u, Cell::Z, "|Z|", "##.#0", " \u03A9"),
          Note(u, Cell::AngZ, "Angle", "##0.0", "\u00B0"),
          Note(u, Cell::R, "R", "##0.#0", " \u03A9"),
          Note(u, Cell::X, "X", "#0.#0", " \u03A9"),
          Note(u, Cell::Rsp, captions.resistance, "###0.#0", " \u03A9"),
          Note(u, Cell::LC, captions.caption, lcPattern, lcUnit),
          Note(u, Cell::DQ, captions.factor, "###0.#0", ""),
          Note(u, Cell::SWL, "SWR", "", ""),
          Note(u, Cell::RO, "Rho", "#0.##0", "")};
}

metrology::UncertainRow UncertainRowOf(const RowEvaluation& e) {
  return {{e.freq, engine::ZeroSubstituted(e.vrv), engine::ZeroSubstituted(e.vrm), engine::ZeroSubstituted(e.vz)},
          e.parameters,
          e.mode.value_or(engine::RowMode::Ls)};
}

// Precondition: lastEvaluation_ already describes row i, because the request is built from it and
// not from the row's boxes.
void AnalyzerWindow::requestUncertainty(int i) {
  RowUncertaintyState& row = uncertainty_[static_cast<std::size_t>(i)];
  // The counter is shared by all rows and only goes up, so no number is used twice. Taking the new
  // number before the callback is checked means that a late answer to the row's previous
  // evaluation is refused even when nothing is asked this time.
  row.evaluation = ++evaluations_;
  if (row.shown) clearUncertainty(i);
  if (!onUncertaintyWanted) return;
  row.input = UncertainRowOf(lastEvaluation_);
  onUncertaintyWanted({i, row.evaluation, *row.input});
}

void AnalyzerWindow::requestUncertaintyAgain() {
  if (!onUncertaintyWanted || !form_.isOpen()) return;
  for (int i = kFirstRow; i <= kLastRow; ++i) {
    RowUncertaintyState& row = uncertainty_[static_cast<std::size_t>(i)];
    // A row without input has had no request since forgetUncertainties last ran, so there is
    // nothing to repeat.
    if (!row.input) continue;
    // A new number for the same input turns away answers still being computed for the old meter
    // model. Notes already shown stay until the new answer replaces them.
    row.evaluation = ++evaluations_;
    onUncertaintyWanted({i, row.evaluation, *row.input});
  }
}

bool AnalyzerWindow::showUncertainty(int i, std::uint64_t evaluation, const metrology::RowUncertainty& u) {
  if (!isRow(i) || !form_.isOpen()) return false;
  RowUncertaintyState& state = uncertainty_[static_cast<std::size_t>(i)];
  if (state.evaluation != evaluation) return false;
  markRow(i, &u);
  state.shown = true;
  return true;
}

void AnalyzerWindow::clearUncertainty(int i) {
  markRow(i, nullptr);
  uncertainty_[static_cast<std::size_t>(i)].shown = false;
}

void AnalyzerWindow::markRow(int i, const metrology::RowUncertainty* u) {
  const Row& row = rows_[static_cast<std::size_t>(i)];
  const RowEvaluation* e = rowEvaluation(i);
  const bool clamped = e != nullptr && e->result.clamped;
  // Readings that fit no triangle are reason enough; the meter's part is left unsaid.
  std::optional<metrology::RowUncertainty> shown;
  if (u != nullptr) {
    shown = *u;
    if (clamped) shown->illConditioned = false;
  }
  UncertaintyNotes notes = shown ? NotesOf(*shown) : UncertaintyNotes{};
  const std::array<std::pair<toolkit::Label*, std::string*>, metrology::kCellCount> cells{{
      {row.z, &notes.z},
      {row.angZ, &notes.angZ},
      {row.r, &notes.r},
      {row.x, &notes.x},
      {row.rs, &notes.rsOrRp},
      {row.lc, &notes.lc},
      {row.dq, &notes.dq},
      {row.swl, &notes.swr},
      {row.ro, &notes.rho},
  }};
  const bool ill = clamped || (u != nullptr && u->illConditioned);
  const toolkit::Color amber = toolkit::Color::fromRgb(kIllConditionedRgb);
  for (std::size_t k = 0; k < cells.size(); ++k) {
    toolkit::Label* cell = cells[k].first;
    std::string text = std::move(*cells[k].second);
    if (clamped) text.append(text.empty() ? "" : text.back() == '.' ? " " : ". ").append(kNoTriangleNote);
    cell->setNote(std::move(text));
    // The angle cell's colours say whether the cosine folded, and nothing else: its
    // note says what its interval determines.
    if (cell == row.angZ) continue;
    const bool undetermined = u != nullptr && u->undetermined[k];
    const bool marked = undetermined || (ill && (cell == row.z || cell == row.r || cell == row.x));
    const toolkit::Color back = marked ? amber : cell->design().back;
    if (!(cell->backColor() == back)) cell->setBackColor(back);
  }
}

void AnalyzerWindow::forgetUncertainties() {
  rowEvaluations_ = {};
  for (RowUncertaintyState& row : uncertainty_) {
    row.evaluation = ++evaluations_;
    row.input.reset();
    row.shown = false;
  }
}

}  // namespace tav::analyzer
