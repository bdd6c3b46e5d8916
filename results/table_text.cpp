#include "results/table_text.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/number_text.hpp"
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

using engine::FormatNumber;

// The heading and number form of each interval's columns, by the key of its cell.
struct IntervalColumn {
  std::string_view key;
  std::string_view heading;
  std::string_view unit;
  std::string_view pattern;
};
constexpr IntervalColumn kIntervalColumns[] = {
    {"Z", "|Z|", "ohm", "##.#0"},    {"AngZ", "Angle", "deg", "##0.0"},     {"R", "R", "ohm", "##0.#0"},
    {"X", "X", "ohm", "#0.#0"},      {"Rsp", "Rs or Rp", "ohm", "###0.#0"}, {"LC", "L or C", "uH or pF", ""},
    {"DQ", "Q or D", "", "###0.#0"}, {"SWL", "SWR", "", "##0.#0"},          {"RO", "Rho", "", "#0.##0"},
};

const IntervalColumn* IntervalColumnOf(std::string_view key) {
  for (const IntervalColumn& c : kIntervalColumns) {
    if (c.key == key) return &c;
  }
  return nullptr;
}

// A bound in the form of its cell. The L/C cell's bounds come in the unit the cell
// shows, nanofarads for a big Cs; the table has C in picofarads only.
std::string BoundText(const IntervalColumn* column, const analyzer::RowResult& r, double bound) {
  if (column == nullptr) return engine::NumberToText(bound);
  if (column->key != "LC") return FormatNumber(bound, column->pattern);
  if (r.mode == engine::RowMode::Ls) return FormatNumber(bound, "#0.##0");
  return FormatNumber(r.uncertainty && r.uncertainty->lcInNanofarads ? bound * 1000 : bound, "###0.#0");
}

std::string ParametersLineValue(double v) { return engine::NumberToText(v); }

}  // namespace

std::vector<std::string> ResultsTableHeader(bool withIntervals) {
  std::vector<std::string> h = {"Row",       "MHz",         "Vrv (V)", "Vrm (V)", "Vz (V)",   "Mode",
                                "|Z| (ohm)", "Angle (deg)", "R (ohm)", "X (ohm)", "Rs (ohm)", "Rp (ohm)",
                                "L (uH)",    "C (pF)",      "Q",       "D",       "SWR",      "Rho"};
  if (withIntervals) {
    for (const metrology::IntervalCell& cell : metrology::kIntervalCells) {
      const IntervalColumn* c = IntervalColumnOf(cell.key);
      const std::string name = c != nullptr ? std::string(c->heading) : std::string(cell.key);
      const std::string unit = c != nullptr && !c->unit.empty() ? " (" + std::string(c->unit) + ")" : "";
      h.push_back(name + " low" + unit);
      h.push_back(name + " high" + unit);
    }
  }
  h.push_back("note");
  return h;
}

std::vector<std::string> ResultsTableLine(const analyzer::RowResult& r, bool withIntervals, const std::string& note) {
  using engine::RowMode;
  auto plain = [](double v) { return std::isfinite(v) ? engine::NumberToText(v) : std::string(); };
  const bool ls = r.mode == RowMode::Ls;
  const bool cp = r.mode == RowMode::Cp;
  std::vector<std::string> line = {
      std::to_string(r.row),
      plain(r.freq),
      plain(r.vrv),
      plain(r.vrm),
      plain(r.vz),
      std::string(engine::Caption(r.mode)),
      FormatNumber(r.zmag, "##.#0"),
      FormatNumber(r.angZ, "##0.0"),
      FormatNumber(r.r, "##0.#0"),
      FormatNumber(r.x, "#0.#0"),
      cp ? "" : FormatNumber(r.rsOrRp, "###0.#0"),
      cp ? FormatNumber(r.rp, "###0.#0") : "",
      ls ? FormatNumber(r.ls, "#0.##0") : "",
      ls ? "" : FormatNumber(cp ? r.cp : r.cs, "###0.#0"),
      ls ? FormatNumber(r.q, "###0.#0") : "",
      ls ? "" : FormatNumber(r.d, "###0.#0"),
      // The window shows ">100" from 100 on; a spreadsheet gets the number that says.
      r.swr >= 100 ? std::string("100") : FormatNumber(r.swr, "##0.#0"),
      FormatNumber(r.rho, "#0.##0"),
  };
  if (withIntervals) {
    for (const metrology::IntervalCell& cell : metrology::kIntervalCells) {
      if (!r.uncertainty) {
        line.insert(line.end(), 2, "");
        continue;
      }
      const metrology::Interval& i = (*r.uncertainty).*cell.interval;
      const IntervalColumn* c = IntervalColumnOf(cell.key);
      line.push_back(BoundText(c, r, i.lo));
      line.push_back(BoundText(c, r, i.hi));
    }
  }
  line.push_back(note);
  return line;
}

std::string UncertaintyNote(const analyzer::RowResult& r) {
  if (!r.uncertainty) return {};
  std::string note = r.uncertainty->illConditioned ? "ill-conditioned" : "";
  std::string cells;
  for (std::size_t k = 0; k < metrology::kIntervalCells.size(); ++k) {
    if (!r.uncertainty->undetermined[k]) continue;
    const IntervalColumn* c = IntervalColumnOf(metrology::kIntervalCells[k].key);
    cells += (cells.empty() ? "" : ", ") + std::string(c != nullptr ? c->heading : metrology::kIntervalCells[k].key);
  }
  if (!cells.empty()) note += (note.empty() ? "undetermined: " : "; undetermined: ") + cells;
  return note;
}

bool AnyIntervals(const std::vector<analyzer::RowResult>& rows) {
  return std::any_of(rows.begin(), rows.end(), [](const analyzer::RowResult& r) { return r.uncertainty.has_value(); });
}

TextGrid CopiedTable(const toolkit::Form& base, const ResultsBook& book) {
  const TextGrid shown = ShownTable(base);
  std::vector<analyzer::RowResult> evaluated;
  for (int i = kFirstRow; i <= kLastRow; ++i) {
    if (book.row(i).evaluated) evaluated.push_back(book.row(i));
  }
  const bool intervals = AnyIntervals(evaluated);
  TextGrid grid;
  const int last = book.lastEvaluated();
  std::optional<RowParameters> first;
  if (last != 0) {
    first = ParametersOf(book.row(last));
    grid.push_back({"Rm", ParametersLineValue(first->rm), "Req", ParametersLineValue(first->req), "K1",
                    ParametersLineValue(first->k1), "K2", ParametersLineValue(first->k2), "K3",
                    ParametersLineValue(first->k3)});
  } else {
    grid.push_back(shown[0]);
  }
  grid.push_back(ResultsTableHeader(intervals));
  for (int i = kFirstRow; i <= kLastRow; ++i) {
    const analyzer::RowResult& r = book.row(i);
    if (!r.evaluated) {
      const auto& cells = shown[static_cast<std::size_t>(i + 1)];
      std::vector<std::string> line(grid[1].size());
      line[0] = std::to_string(i);
      std::copy(cells.begin() + 1, cells.begin() + 6, line.begin() + 1);
      line.back() = "not evaluated";
      grid.push_back(std::move(line));
      continue;
    }
    std::vector<std::string> notes;
    if (book.edited(i)) notes.emplace_back("edited");
    if (!(ParametersOf(r) == *first)) notes.push_back("evaluated with " + ParametersText(ParametersOf(r)));
    if (const std::string u = UncertaintyNote(r); !u.empty()) notes.push_back(u);
    std::string note;
    for (const auto& n : notes) note += (note.empty() ? "" : "; ") + n;
    grid.push_back(ResultsTableLine(r, intervals, note));
  }
  return grid;
}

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
