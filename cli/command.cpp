#include "cli/command.hpp"

#include <algorithm>
#include <optional>
#include <ostream>

#include "engine/number_text.hpp"
#include "results/printable.hpp"

namespace tav::cli {

std::string Quoted(const std::string& arg) { return results::Printable(arg); }

void WarnIfReadInPart(std::ostream& err, std::string_view command, std::string_view field, std::string_view text) {
  const std::optional<engine::PartReading> part = engine::ReadInPart(text);
  if (!part) return;
  err << "tavrelle-cli " << command << ": " << field << " \"" << results::Printable(text) << "\" is read as "
      << engine::NumberToText(part->value) << "\n";
}

// Null means not given. The pointer refers into options, so it must not outlive them or a change
// to that vector.
const std::string* ParsedArgs::option(const std::string& name) const {
  const std::string* found = nullptr;
  for (const auto& [k, v] : options) {
    if (k == name) found = &v;  // the last one given wins
  }
  return found;
}

ParsedArgs ParseArgs(const Args& args, const std::vector<std::string>& valued, const std::vector<std::string>& flags) {
  ParsedArgs out;
  // "--help" anywhere among the options wins over any error in them.
  std::optional<UsageError> error;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!optionsEnded && a == "-h") throw HelpRequest{};
    // A lone "-" and single-dash texts such as "-5" are positional.
    if (optionsEnded || a.size() < 2 || a[0] != '-' || a[1] != '-') {
      out.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    if (a == "--help") throw HelpRequest{};
    const std::string name = a.substr(2);
    if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
      out.options.emplace_back(name, "");
    } else if (std::find(valued.begin(), valued.end(), name) == valued.end()) {
      if (!error) error = UsageError{"unknown option " + Quoted(a)};
    } else if (i + 1 >= args.size()) {
      if (!error) error = UsageError{"option " + a + " needs a value"};
    } else {
      // The next argument is taken whatever it looks like, so "--rm -5" stores "-5".
      out.options.emplace_back(name, args[++i]);
    }
  }
  if (error) throw *error;
  return out;
}

}  // namespace tav::cli
