/*
 * Reads a form's controls into a grid of strings and, as a separate step, flattens a grid into
 * text. ShownTable passes box texts on as they stand, so a tab or line break in one is dealt with
 * only in TabSeparated.
 */
#include "results/table_text.hpp"

#include "results/results_book.hpp"
#include "results/row_cells.hpp"

namespace tav::results {
namespace {

// Strips the blank character alone, not tabs; an empty or all-blank caption gives an empty cell.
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
      // One blank per replaced character, so "a\r\nb" comes out with two blanks between the
      // letters.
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
  // The first six titles stand over the six cells that start each row below, the other twelve over
  // the kRowCells labels, so a change in that table's order must be matched here.
  grid.push_back({"Z", "MHz", "Vrv", "Vrm", "Vz", "Calc", "Z", "AngZ", "R", "X", "Rs or Rp", "", "L or C", "", "D or Q",
                  "", "SWR", "Rho"});
  for (int i = kFirstRow; i <= kLastRow; ++i) {
    const std::string n = std::to_string(i);
    auto box = [&](const std::string& name) { return base.get<toolkit::TextBox>(name).text(); };
    auto label = [&](const std::string& name) { return Trimmed(base.get<toolkit::Label>(name).caption()); };
    const analyzer::RowNames names = analyzer::RowControlNames(i);
    std::vector<std::string> line = {"Z" + n,        box(names.freq),
                                     box(names.vrv), box(names.vrm),
                                     box(names.vz),  base.get<toolkit::CommandButton>(names.mode).caption()};
    for (const RowCell& cell : kRowCells) line.push_back(label(names.*cell.label));
    grid.push_back(std::move(line));
  }
  return grid;
}

}  // namespace tav::results
