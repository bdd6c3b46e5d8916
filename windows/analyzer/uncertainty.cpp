// The analyzer window's rows beyond their design: each evaluation asks for the row's
// uncertainty, and the answer is shown on the row's cells if nothing has replaced it.
#include <string>
#include <string_view>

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
  // False for an interval whose ends are reversed, and also when either end is not a number, so
  // both cases get the text without numbers.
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
  const Row& row = rows_[static_cast<std::size_t>(i)];
  UncertaintyNotes notes = NotesOf(u);
  row.z->setNote(std::move(notes.z));
  row.angZ->setNote(std::move(notes.angZ));
  row.r->setNote(std::move(notes.r));
  row.x->setNote(std::move(notes.x));
  // The angle cell gets a note but no colour here, as its background is used to mark a folded
  // cosine.
  for (toolkit::Label* cell : {row.z, row.r, row.x}) {
    cell->setBackColor(u.illConditioned ? toolkit::Color::fromRgb(kIllConditionedRgb) : cell->design().back);
  }
  state.shown = true;
  return true;
}

void AnalyzerWindow::clearUncertainty(int i) {
  const Row& row = rows_[static_cast<std::size_t>(i)];
  for (toolkit::Label* cell : {row.z, row.angZ, row.r, row.x}) cell->setNote({});
  for (toolkit::Label* cell : {row.z, row.r, row.x}) cell->setBackColor(cell->design().back);
  uncertainty_[static_cast<std::size_t>(i)].shown = false;
}

// Gives every entry a fresh number, the unused index 0 included, so an answer asked for before a
// close can't match after the window is opened again. From a counter of 0 the nine entries get 1
// to 9 and the next evaluation gets 10. No control is touched, so this works with the row pointers
// null.
void AnalyzerWindow::forgetUncertainties() {
  for (RowUncertaintyState& row : uncertainty_) {
    row.evaluation = ++evaluations_;
    row.input.reset();
    row.shown = false;
  }
}

}  // namespace tav::analyzer
