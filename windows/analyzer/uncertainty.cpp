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

std::string Note(std::string_view name, const metrology::Interval& i, std::string_view pattern, std::string_view unit,
                 bool ill) {
  std::string text(name);
  if (i.lo <= i.hi) {
    text.append(" ")
        .append(engine::FormatNumber(i.lo, pattern))
        .append(" \u2026 ")
        .append(engine::FormatNumber(i.hi, pattern))
        .append(unit)
        .append(", 95 %");
  } else {
    text.append(": no draw within the meter's accuracy has a result");
  }
  if (ill) text.append(kIllConditioned);
  return text;
}

}  // namespace

UncertaintyNotes NotesOf(const metrology::RowUncertainty& u) {
  const bool ill = u.illConditioned;
  return {Note("|Z|", u.z, "##.#0", " \u03A9", ill), Note("Angle", u.angZ, "##0.0", "\u00B0", ill),
          Note("R", u.r, "##0.#0", " \u03A9", ill), Note("X", u.x, "#0.#0", " \u03A9", ill)};
}

metrology::UncertainRow UncertainRowOf(const RowEvaluation& e) {
  return {{e.freq, engine::ZeroSubstituted(e.vrv), engine::ZeroSubstituted(e.vrm), engine::ZeroSubstituted(e.vz)},
          e.parameters,
          e.mode.value_or(engine::RowMode::Ls)};
}

void AnalyzerWindow::requestUncertainty(int i) {
  RowUncertaintyState& row = uncertainty_[static_cast<std::size_t>(i)];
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
    if (!row.input) continue;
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
  const std::array<std::pair<toolkit::Label*, std::string*>, 9> cells = {{{row.z, &notes.z},
                                                                          {row.angZ, &notes.angZ},
                                                                          {row.r, &notes.r},
                                                                          {row.x, &notes.x},
                                                                          {row.rs, nullptr},
                                                                          {row.lc, nullptr},
                                                                          {row.dq, nullptr},
                                                                          {row.swl, nullptr},
                                                                          {row.ro, nullptr}}};
  for (const auto& [cell, note] : cells) {
    std::string text = note != nullptr ? std::move(*note) : std::string();
    if (clamped) text.append(text.empty() ? "" : ". ").append(kNoTriangleNote);
    cell->setNote(std::move(text));
  }
  const bool ill = clamped || (u != nullptr && u->illConditioned);
  for (toolkit::Label* cell : {row.z, row.r, row.x}) {
    const toolkit::Color back = ill ? toolkit::Color::fromRgb(kIllConditionedRgb) : cell->design().back;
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
