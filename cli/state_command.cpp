/*
 * Shows the analyzer window's state after start-up as JSON and can have the window write its state
 * file anew. The arguments and the input file are checked before a window exists; then the window
 * is shown, its boxes, values and calibration slots are read, and the JSON goes out. Only after
 * that, if asked, is the state file path switched to the new file and the window closed, which
 * does the writing.
 */
#include "cli/state_command.hpp"

#include <ostream>
#include <string>
#include <vector>

#include "cli/io.hpp"
#include "cli/json.hpp"
#include "results/printable.hpp"
#include "store/module1.hpp"
#include "windows/analyzer/analyzer_design.hpp"
#include "windows/analyzer/analyzer_window.hpp"

namespace tav::cli {

namespace {

// Every text box of the analyzer window, parameter bar first, then the rows, then the
// hidden boxes.
std::vector<std::string> TextBoxNames() {
  // This order is also the order of the members in "boxes".
  std::vector<std::string> names = {"Rline", "ReqTxt", "CalValtxt", "Vsgtxt", "MHztxt", "Kv1txt", "Kv2txt", "Kv3txt"};
  for (int row = analyzer::kFirstRow; row <= analyzer::kLastRow; ++row) {
    names.push_back(analyzer::RowControlNames(row).freq);
  }
  for (int row = analyzer::kFirstRow; row <= analyzer::kLastRow; ++row) {
    const analyzer::RowNames n = analyzer::RowControlNames(row);
    names.push_back(n.vrv);
    names.push_back(n.vrm);
    names.push_back(n.vz);
  }
  for (const char* hidden : {"Vs1txt", "Vos1txt", "Vos2txt", "Vos3txt"}) names.emplace_back(hidden);
  return names;
}

}  // namespace

int RunState(const Args& args, std::ostream& out, std::ostream& err) {
  const ParsedArgs parsed = ParseArgs(args, {"rewrite"}, {"first-run"});
  const bool firstRun = parsed.has("first-run");
  // The two checks leave exactly one positional argument unless this is a first run, which
  // positional[0] below relies on.
  if (firstRun && !parsed.positional.empty()) throw UsageError{"takes a state FILE or --first-run, not both"};
  if (!firstRun && parsed.positional.size() != 1) {
    throw UsageError{"needs one state FILE (or --first-run), got " + std::to_string(parsed.positional.size())};
  }
  const std::string* rewrite = parsed.option("rewrite");
  if (rewrite != nullptr && rewrite->empty()) throw UsageError{"--rewrite needs a file name"};
  if (!firstRun) {
    const std::string& file = parsed.positional[0];
    // Tried before the window is built, so an unreadable file ends in a message and no JSON.
    if (const std::string why = WhyNotReadable(file); !why.empty()) {
      err << "tavrelle-cli state: cannot read " << results::PrintablePath(file) << ": " << why << "\n";
      return kExitFailure;
    }
  }

  // Declared before the window that is built on it, and so destroyed after it.
  store::Module1 module1;
  analyzer::AnalyzerWindow window(module1);
  // A first run has no state file to start from.
  if (!firstRun) window.setStateFilePath(parsed.positional[0]);
  toolkit::Form& form = window.form();
  form.show();

  JsonWriter json;
  json.beginObject();
  json.key("boxes").beginObject();
  for (const std::string& name : TextBoxNames()) json.key(name).value(form.get<toolkit::TextBox>(name).text());
  json.endObject();

  const analyzer::AnalyzerState& s = window.state();
  json.key("values").beginObject();
  // Rline and Req are read from module1, the K values and CalibNumber from the window's state.
  json.key("Rline").value(module1.Rline);
  json.key("Req").value(module1.Req);
  json.key("Kv1").value(s.Kv1);
  json.key("Kv2").value(s.Kv2);
  json.key("Kv3").value(s.Kv3);
  json.key("CalibNumber").value(static_cast<int>(s.CalibNumber));
  json.endObject();

  json.key("slots").beginObject();
  for (const store::SlotArrayRef& ref : store::kStateFileSlotOrder) {
    // ref.array is a pointer to a member, so the table picks the arrays and their order in the
    // output.
    const store::SlotArray& array = module1.*ref.array;
    json.key(ref.name).beginArray();
    for (int slot = store::kFirstSlot; slot <= store::kLastSlot; ++slot) {
      json.value(array[static_cast<std::size_t>(slot)]);
    }
    json.endArray();
  }
  json.endObject();
  json.endObject();
  out << json.str() << "\n";

  // The JSON has already gone to out, so a rewrite that fails below changes the exit status but
  // not the output.
  if (rewrite == nullptr) return kExitOk;
  // The user closes the window at once: its unload step writes the state file, here
  // into OUT.
  window.setStateFilePath(*rewrite);
  form.close();
  if (!window.stateFileWritten()) {
    // The window's own account says which file and why.
    const std::string& problem = window.stateFileProblem();
    err << "tavrelle-cli state: " << results::PrintablePath(problem.empty() ? "cannot write " + *rewrite : problem)
        << "\n";
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace tav::cli
