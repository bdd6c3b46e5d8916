#include "cli/rows_command.hpp"

#include <array>
#include <cstddef>
#include <ostream>
#include <string>

#include "cli/io.hpp"
#include "cli/json.hpp"
#include "cli/row_json.hpp"
#include "engine/row_mode.hpp"
#include "results/printable.hpp"
#include "store/module1.hpp"
#include "windows/analyzer/analyzer_design.hpp"
#include "windows/analyzer/analyzer_window.hpp"

namespace tav::cli {

namespace {

constexpr std::size_t kRowCount = analyzer::kLastRow - analyzer::kFirstRow + 1;

// "Ls,Cs,..." with exactly one valid mode per row.
std::array<std::string, kRowCount> ParseModes(const std::string& list) {
  std::array<std::string, kRowCount> modes;
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    const std::string mode = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!IsRowMode(mode)) throw UsageError{"mode must be Ls, Cs or Cp, not \"" + Quoted(mode) + "\""};
    if (count == kRowCount) throw UsageError{"--modes needs 8 modes, got more"};
    modes[count++] = mode;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (count != kRowCount) throw UsageError{"--modes needs 8 modes, got " + std::to_string(count)};
  return modes;
}

}  // namespace

int RunRows(const Args& args, std::ostream& out, std::ostream& err) {
  const ParsedArgs parsed = ParseArgs(args, {"state", "modes"});
  if (!parsed.positional.empty()) throw UsageError{"unexpected argument " + Quoted(parsed.positional.front())};
  const std::string* statePath = parsed.option("state");
  std::array<std::string, kRowCount> modes;
  modes.fill(std::string(engine::Caption(engine::RowMode::Ls)));
  if (const std::string* list = parsed.option("modes")) modes = ParseModes(*list);
  if (statePath != nullptr) {
    if (const std::string why = WhyNotReadable(*statePath); !why.empty()) {
      err << "tavrelle-cli rows: cannot read " << results::PrintablePath(*statePath) << ": " << why << "\n";
      return kExitFailure;
    }
  }

  store::Module1 module1;
  analyzer::AnalyzerWindow window(module1);
  // Without a state file the window starts as on a first run.
  if (statePath != nullptr) window.setStateFilePath(*statePath);
  toolkit::Form& form = window.form();
  form.show();

  // Rows start in mode "Ls": those that stay there are evaluated by "Calc All". Each
  // other row is then brought to its mode by its button, whose last click evaluates it
  // there; an evaluation reads only the boxes and the parameters, so the earlier ones
  // leave no trace.
  bool anyLs = false;
  for (const std::string& mode : modes) anyLs = anyLs || mode == engine::Caption(engine::RowMode::Ls);
  if (anyLs) form.get<toolkit::CommandButton>("btnCalcAll").click();
  for (int row = analyzer::kFirstRow; row <= analyzer::kLastRow; ++row) {
    ClickModeButtonTo(form, row, modes[static_cast<std::size_t>(row - analyzer::kFirstRow)]);
  }

  JsonWriter json;
  json.beginArray();
  for (int row = analyzer::kFirstRow; row <= analyzer::kLastRow; ++row) WriteRowJson(json, window, row);
  json.endArray();
  out << json.str() << "\n";
  return kExitOk;
}

}  // namespace tav::cli
