#include "cli/calibration_commands.hpp"

#include <array>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/json.hpp"
#include "engine/number_text.hpp"
#include "store/module1.hpp"
#include "windows/analyzer/analyzer_window.hpp"
#include "windows/calibration/calibration_window.hpp"

namespace tav::cli {

namespace {

using toolkit::TextBox;

// "R,VRV,VRM,VZ": the texts of one reference row's four entry boxes.
std::array<std::string, 4> SplitReference(const std::string& ref) {
  // Starting with one empty part keeps empty fields: "50,,1,2" gives four parts, the second empty,
  // while "50,1,2" gives three and is refused. Whether a part is a number is not checked here.
  std::vector<std::string> parts(1);
  for (const char c : ref) {
    if (c == ',') {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  if (parts.size() != 4) throw UsageError{"reference \"" + Quoted(ref) + "\" must be R,VRV,VRM,VZ"};
  return {parts[0], parts[1], parts[2], parts[3]};
}

std::vector<std::array<std::string, 4>> References(const ParsedArgs& parsed) {
  if (parsed.positional.size() != 4) throw UsageError{"needs four references REF1 REF2 REF3 REF4"};
  std::vector<std::array<std::string, 4>> refs;
  for (const auto& p : parsed.positional) refs.push_back(SplitReference(p));
  return refs;
}

void TypeReferences(calibration::CalibrationWindow& window, const std::vector<std::array<std::string, 4>>& refs,
                    std::string_view command, std::ostream& err) {
  auto& form = window.form();
  for (std::size_t i = 0; i < refs.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    const std::array<std::string, 4> fields = {"R" + n, "Vrv" + n, "Vrm" + n, "Vz" + n};
    for (std::size_t k = 0; k < fields.size(); ++k) {
      WarnIfReadInPart(err, command, fields[k], refs[i][k]);
      form.get<TextBox>(fields[k] + "txt").userEdit(refs[i][k]);
    }
  }
}

// The window's boxes and fields as members of the object being written.
void WriteWindow(const calibration::CalibrationWindow& window, JsonWriter& json) {
  // The caller must have begun the object and must end it. Box contents go out as the texts shown;
  // the members after "rows" come straight from the window's state.
  const auto& form = window.form();
  const auto text = [&form](const std::string& name) -> const std::string& { return form.get<TextBox>(name).text(); };
  for (const char* name : {"Reqtxt", "K1txt", "K2txt", "K3txt", "Errortxt", "Text6"}) json.key(name).value(text(name));
  json.key("rows").beginArray();
  for (int i = 1; i <= 4; ++i) {
    const std::string n = std::to_string(i);
    json.beginObject();
    json.key("Z").value(text("Z" + n + "txt"));
    json.key("Cos").value(text("Cos" + n + "txt"));
    json.key("Ang").value(text("Ang" + n + "txt"));
    json.endObject();
  }
  json.endArray();
  const auto& s = window.state();
  json.key("RefReq").value(s.RefReq);
  json.key("K1").value(s.K1);
  json.key("K2").value(s.K2);
  json.key("K3").value(s.K3);
  json.key("TotalError").value(s.TotalError);
  json.key("LastError").value(s.LastError);
  json.key("BestError").value(s.BestError);
}

// `--rline` is the older name of `--rm`; whichever comes last counts.
ParsedArgs RmAsOneOption(ParsedArgs parsed) {
  // Renaming in place keeps the order of the options, so the last-one-wins lookup spans both
  // names: "--rm 50 --rline 52" gives 52.
  for (auto& [name, value] : parsed.options) {
    if (name == "rline") name = "rm";
  }
  return parsed;
}

struct TypedOption {
  const char* option;
  const char* box;
  const char* field;
};

// Opens the window beside an analyzer whose Rm box holds `--rm` (or its default), types the options'
// texts into their boxes and the references into their rows, and clicks `button`.
int Run(const ParsedArgs& parsed, std::span<const TypedOption> typed, const char* button, std::string_view command,
        std::ostream& out, std::ostream& err) {
  const auto refs = References(parsed);
  store::Module1 module;
  const std::string* rm = parsed.option("rm");
  if (rm != nullptr) WarnIfReadInPart(err, command, "Rm", *rm);
  module.Rline = rm != nullptr ? engine::ParseNumber(*rm) : analyzer::kDefaultRline;

  calibration::CalibrationWindow window(module);
  window.show();
  for (const TypedOption& t : typed) {
    if (const std::string* v = parsed.option(t.option)) {
      WarnIfReadInPart(err, command, t.field, *v);
      window.form().get<TextBox>(t.box).userEdit(*v);
    }
  }
  TypeReferences(window, refs, command, err);
  window.form().get<toolkit::CommandButton>(button).click();
  JsonWriter json;
  json.beginObject();
  WriteWindow(window, json);
  // The window as the click left it, and then what a click of Refine makes of it.
  if (parsed.option("refine") != nullptr) {
    window.form().get<toolkit::CommandButton>("btnRefine").click();
    const auto& s = window.state();
    json.key("refined").beginObject();
    json.key("RefReq").value(s.RefReq);
    json.key("K1").value(s.K1);
    json.key("K2").value(s.K2);
    json.key("K3").value(s.K3);
    json.key("TotalError").value(s.TotalError);
    json.endObject();
  }
  json.endObject();
  out << json.str() << '\n';
  return kExitOk;
}

// A flag is stored with an empty value, so Run tests "refine" for presence, not for its text.
ParsedArgs ParseCalibrateArgs(const Args& args) { return RmAsOneOption(ParseArgs(args, {"rm", "rline"}, {"refine"})); }

}  // namespace

int RunCalculate(const Args& args, std::ostream& out, std::ostream& err) {
  const ParsedArgs parsed = RmAsOneOption(ParseArgs(args, {"rm", "rline", "req", "k1", "k2", "k3"}));
  static constexpr std::array<TypedOption, 4> kTyped{
      {{"req", "Reqtxt", "Req"}, {"k1", "K1txt", "K1"}, {"k2", "K2txt", "K2"}, {"k3", "K3txt", "K3"}}};
  return Run(parsed, kTyped, "btnCalculate", "calculate", out, err);
}

int RunCalibrate(const Args& args, std::ostream& out, std::ostream& err) {
  return Run(ParseCalibrateArgs(args), {}, "btnCalibrate", "calibrate", out, err);
}

// Shares its parsing and reference check with RunCalibrate, so the two accept the same arguments;
// the parsed references are dropped.
void CheckCalibrateArgs(const Args& args) { References(ParseCalibrateArgs(args)); }

}  // namespace tav::cli
