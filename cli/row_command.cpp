#include "cli/row_command.hpp"

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "cli/json.hpp"
#include "cli/meter_option.hpp"
#include "cli/row_json.hpp"
#include "engine/number_text.hpp"
#include "engine/row_mode.hpp"
#include "store/module1.hpp"
#include "windows/analyzer/analyzer_window.hpp"

namespace tav::cli {

namespace {

std::string OptionOr(const ParsedArgs& parsed, const std::string& name, std::string fallback) {
  const std::string* v = parsed.option(name);
  return v != nullptr ? *v : fallback;
}

}  // namespace

int RunRow(const Args& args, std::ostream& out, std::ostream& err, std::string_view command) {
  const ParsedArgs parsed = ParseArgs(args, {"rm", "req", "k1", "k2", "k3", "mode", "meter"});
  const std::optional<metrology::MeterModel> meter = MeterOption(parsed);
  const std::string mode = OptionOr(parsed, "mode", std::string(engine::Caption(engine::RowMode::Ls)));
  if (!IsRowMode(mode)) throw UsageError{"mode must be Ls, Cs or Cp, not " + Quoted(mode)};
  if (parsed.positional.size() != 4) {
    throw UsageError{"needs FREQ VRV VRM VZ, got " + std::to_string(parsed.positional.size()) + " values"};
  }

  store::Module1 module1;
  analyzer::AnalyzerWindow window(module1);
  toolkit::Form& form = window.form();
  form.show();
  // The row's uncertainty as the desktop computes it, here at once.
  std::optional<metrology::RowUncertainty> uncertainty;
  if (meter) {
    window.onUncertaintyWanted = [&](const analyzer::AnalyzerWindow::UncertaintyRequest& r) {
      if (r.row != 1) return;  // "Calc All" evaluates the empty rows too
      uncertainty.reset();
      if (!metrology::HasReadings(r.input)) return;
      uncertainty = metrology::ComputeRowUncertainty(r.input, *meter);
      window.showUncertainty(r.row, r.evaluation, *uncertainty);
    };
  }

  struct Typed {
    const char* box;
    const char* field;
    std::string text;
  };
  const std::array<Typed, 9> typed = {{
      {"Rline", "Rm", OptionOr(parsed, "rm", engine::NumberToText(analyzer::kDefaultRline))},
      {"ReqTxt", "Req", OptionOr(parsed, "req", engine::NumberToText(analyzer::kDefaultReq))},
      {"Kv1txt", "K1", OptionOr(parsed, "k1", "1")},
      {"Kv2txt", "K2", OptionOr(parsed, "k2", "1")},
      {"Kv3txt", "K3", OptionOr(parsed, "k3", "1")},
      {"Freq1", "Freq", parsed.positional[0]},
      {"Vrv1txt", "Vrv", parsed.positional[1]},
      {"Vrm1txt", "Vrm", parsed.positional[2]},
      {"Vz1txt", "Vz", parsed.positional[3]},
  }};
  for (const Typed& t : typed) {
    WarnIfReadInPart(err, command, t.field, t.text);
    form.get<toolkit::TextBox>(t.box).userEdit(t.text);
  }

  // A fresh row is in mode "Ls": the user evaluates it with "Calc All". For the other
  // modes the last click of the mode button leaves the row evaluated in the mode asked.
  if (ClickModeButtonTo(form, 1, mode) == 0) form.get<toolkit::CommandButton>("btnCalcAll").click();

  JsonWriter json;
  WriteRowJson(json, window, 1, meter ? &uncertainty : nullptr);
  out << json.str() << "\n";
  return kExitOk;
}

}  // namespace tav::cli
