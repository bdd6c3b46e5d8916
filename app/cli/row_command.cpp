#include "app/cli/row_command.hpp"

#include <array>
#include <ostream>
#include <string>
#include <utility>

#include "analyzer/analyzer_window.hpp"
#include "app/cli/json.hpp"
#include "store/module1.hpp"

namespace tav::cli {

namespace {

// The mode cycle has three steps, so at most two clicks reach any other mode.
constexpr int kModeCount = 3;

std::string OptionOr(const ParsedArgs& parsed, const std::string& name, const char* fallback) {
  const std::string* v = parsed.option(name);
  return v != nullptr ? *v : std::string(fallback);
}

}  // namespace

int RunRow(const Args& args, std::ostream& out, std::ostream& /*err*/) {
  const ParsedArgs parsed = ParseArgs(args, {"rm", "req", "k1", "k2", "k3", "mode"});
  const std::string mode = OptionOr(parsed, "mode", "Ls");
  if (mode != "Ls" && mode != "Cs" && mode != "Cp") throw UsageError{"mode must be Ls, Cs or Cp, not " + mode};
  if (parsed.positional.size() != 4) {
    throw UsageError{"needs FREQ VRV VRM VZ, got " + std::to_string(parsed.positional.size()) + " values"};
  }

  store::Module1 module1;
  analyzer::AnalyzerWindow window(module1);
  toolkit::Form& form = window.form();
  form.show();

  const std::array<std::pair<const char*, std::string>, 9> typed = {{
      {"Rline", OptionOr(parsed, "rm", "51.4")},
      {"ReqTxt", OptionOr(parsed, "req", "95000")},
      {"Kv1txt", OptionOr(parsed, "k1", "1")},
      {"Kv2txt", OptionOr(parsed, "k2", "1")},
      {"Kv3txt", OptionOr(parsed, "k3", "1")},
      {"Freq1", parsed.positional[0]},
      {"Vrv1txt", parsed.positional[1]},
      {"Vrm1txt", parsed.positional[2]},
      {"Vz1txt", parsed.positional[3]},
  }};
  for (const auto& [box, text] : typed) form.get<toolkit::TextBox>(box).userEdit(text);

  // A fresh row is in mode "Ls": the user evaluates it with "Calc All". Each click of the
  // mode button cycles the mode and evaluates the row, so for the other modes the last
  // click leaves the row evaluated in the requested mode.
  auto& button = form.get<toolkit::CommandButton>("Command1");
  if (button.caption() == mode) {
    form.get<toolkit::CommandButton>("btnCalcAll").click();
  } else {
    int clicks = 0;
    while (button.caption() != mode && clicks < kModeCount) {
      button.click();
      ++clicks;
    }
  }

  JsonWriter json;
  json.beginObject();
  const std::array<std::pair<const char*, const char*>, 12> cells = {{
      {"Z", "Z1"},
      {"AngZ", "AngZ1"},
      {"R", "R1lab"},
      {"X", "X1"},
      {"Rsp", "Rsp1"},
      {"Rs", "Rs1"},
      {"Lsp", "Lsp1"},
      {"LC", "LC1"},
      {"QD", "QD1"},
      {"DQ", "DQ1"},
      {"SWL", "SWL1"},
      {"RO", "RO1"},
  }};
  for (const auto& [key, label] : cells) json.key(key).value(form.get<toolkit::Label>(label).caption());
  json.key("mode").value(button.caption());
  json.key("angleColor").value(toolkit::toString(form.get<toolkit::Label>("AngZ1").backColor()));
  json.endObject();
  out << json.str() << "\n";
  return kExitOk;
}

}  // namespace tav::cli
