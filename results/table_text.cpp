#include "results/table_text.hpp"

#include "results/results_book.hpp"

namespace tav::results {
namespace {

std::string Trimmed(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

}  // namespace

std::string TabSeparated(const TextGrid& grid) {
  std::string out;
  for (const auto& line : grid) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (i > 0) out.push_back('\t');
      for (const char c : line[i]) out.push_back(c == '\t' || c == '\r' || c == '\n' ? ' ' : c);
    }
    out.push_back('\n');
  }
  return out;
}

TextGrid ShownTable(const toolkit::Form& base) {
  TextGrid grid;
  std::vector<std::string> parameters;
  for (const auto& [name, box] :
       {std::pair{"Rm", "Rline"}, {"Req", "ReqTxt"}, {"K1", "Kv1txt"}, {"K2", "Kv2txt"}, {"K3", "Kv3txt"}}) {
    parameters.push_back(name);
    parameters.push_back(base.get<toolkit::TextBox>(box).text());
  }
  grid.push_back(std::move(parameters));
  grid.push_back({"Z", "MHz", "Vrv", "Vrm", "Vz", "Calc", "Z", "AngZ", "R", "X", "Rs or Rp", "", "L or C", "", "D or Q",
                  "", "SWR", "Rho"});
  for (int i = kFirstRow; i <= kLastRow; ++i) {
    const std::string n = std::to_string(i);
    auto box = [&](const std::string& name) { return base.get<toolkit::TextBox>(name).text(); };
    auto label = [&](const std::string& name) { return Trimmed(base.get<toolkit::Label>(name).caption()); };
    grid.push_back({"Z" + n, box("Freq" + n), box("Vrv" + n + "txt"), box("Vrm" + n + "txt"), box("Vz" + n + "txt"),
                    base.get<toolkit::CommandButton>("Command" + n).caption(), label("Z" + n), label("AngZ" + n),
                    label("R" + n + "lab"), label("X" + n), label("Rsp" + n), label("Rs" + n), label("Lsp" + n),
                    label("LC" + n), label("QD" + n), label("DQ" + n), label("SWL" + n), label("RO" + n)});
  }
  return grid;
}

}  // namespace tav::results
