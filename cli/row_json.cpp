#include "cli/row_json.hpp"

#include <string>

#include "cli/meter_option.hpp"
#include "engine/row_display.hpp"
#include "engine/row_mode.hpp"
#include "results/row_cells.hpp"
#include "windows/analyzer/analyzer_design.hpp"

namespace tav::cli {

namespace {

// The mode cycle has three steps, so at most two clicks reach any other mode.
constexpr int kModeCount = 3;

}  // namespace

bool IsRowMode(std::string_view text) { return engine::RowModeOf(text).has_value(); }

int ClickModeButtonTo(toolkit::Form& analyzer, int row, std::string_view mode) {
  auto& button = analyzer.get<toolkit::CommandButton>(analyzer::RowControlNames(row).mode);
  int clicks = 0;
  // The caption is checked before each click, so a row already in the mode gets none. The limit
  // ends the loop should the caption never match.
  while (button.caption() != mode && clicks < kModeCount) {
    button.click();
    ++clicks;
  }
  return clicks;
}

void WriteRowJson(JsonWriter& json, const analyzer::AnalyzerWindow& window, int row,
                  const std::optional<metrology::RowUncertainty>* uncertainty) {
  const toolkit::Form& analyzer = window.form();
  const analyzer::RowNames n = analyzer::RowControlNames(row);
  json.beginObject();
  for (const results::RowCell& cell : results::kRowCells) {
    json.key(cell.key).value(analyzer.get<toolkit::Label>(n.*cell.label).caption());
  }
  json.key("mode").value(analyzer.get<toolkit::CommandButton>(n.mode).caption());
  json.key("angleColor").value(toolkit::toString(analyzer.get<toolkit::Label>(n.angZ).backColor()));
  if (const analyzer::RowEvaluation* e = window.rowEvaluation(row)) {
    json.key("triangle").value(engine::TriangleName(e->result.triangle()));
    if (e->mode) {
      // The number behind each value cell, in the cell's unit.
      const engine::ImpedanceResult& x = e->result;
      const engine::ShownValues v = engine::ShownValuesOf(x, *e->mode);
      json.key("values").beginObject();
      json.key("Z").value(x.zmag).key("AngZ").value(v.angZ).key("R").value(x.r).key("X").value(v.x);
      json.key("Rs").value(v.rsOrRp).key("LC").value(v.lc).key("DQ").value(v.dq);
      json.key("SWL").value(x.swr).key("RO").value(x.rho);
      json.endObject();
    }
  }
  if (uncertainty != nullptr) WriteUncertaintyMembers(json, *uncertainty);
  json.endObject();
}

}  // namespace tav::cli
