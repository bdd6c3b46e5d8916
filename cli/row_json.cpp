#include "cli/row_json.hpp"

#include <array>
#include <string>
#include <utility>

#include "windows/analyzer/analyzer_design.hpp"

namespace tav::cli {

namespace {

// The mode cycle has three steps, so at most two clicks reach any other mode.
constexpr int kModeCount = 3;

}  // namespace

bool IsRowMode(std::string_view text) { return text == "Ls" || text == "Cs" || text == "Cp"; }

int ClickModeButtonTo(toolkit::Form& analyzer, int row, std::string_view mode) {
  auto& button = analyzer.get<toolkit::CommandButton>(analyzer::RowControlNames(row).mode);
  int clicks = 0;
  while (button.caption() != mode && clicks < kModeCount) {
    button.click();
    ++clicks;
  }
  return clicks;
}

void WriteRowJson(JsonWriter& json, const toolkit::Form& analyzer, int row) {
  const analyzer::RowNames n = analyzer::RowControlNames(row);
  const std::array<std::pair<const char*, const std::string*>, 12> cells = {{
      {"Z", &n.z},
      {"AngZ", &n.angZ},
      {"R", &n.r},
      {"X", &n.x},
      {"Rsp", &n.rsp},
      {"Rs", &n.rs},
      {"Lsp", &n.lsp},
      {"LC", &n.lc},
      {"QD", &n.qd},
      {"DQ", &n.dq},
      {"SWL", &n.swl},
      {"RO", &n.ro},
  }};
  json.beginObject();
  for (const auto& [key, label] : cells) json.key(key).value(analyzer.get<toolkit::Label>(*label).caption());
  json.key("mode").value(analyzer.get<toolkit::CommandButton>(n.mode).caption());
  json.key("angleColor").value(toolkit::toString(analyzer.get<toolkit::Label>(n.angZ).backColor()));
  json.endObject();
}

}  // namespace tav::cli
