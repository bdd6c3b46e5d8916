#include "results/table_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "results/results_book.hpp"
#include "tests/results/solved_rows.hpp"

namespace tav::results {
namespace {

// A tab or line break inside a cell would shift the columns or split the row, so each such
// character becomes one space: "c\r\nd" comes out with two. An empty grid gives no text at all,
// not even a newline.
TEST(TabSeparated, OneLinePerRowAndCellsNeverSplit) {
  EXPECT_EQ(TabSeparated({{"Z", "MHz"}, {"Z1", "3.6"}, {"a\tb", "c\r\nd"}}), "Z\tMHz\nZ1\t3.6\na b\tc  d\n");
  EXPECT_EQ(TabSeparated({}), "");
}

// A window with the controls of the analyzer's rows, under their names.
toolkit::FormDesign RowsDesign() {
  toolkit::FormDesign d;
  d.name = "Base";
  auto add = [&](std::string name, toolkit::ControlKind kind, std::string text) {
    toolkit::ControlDesign c;
    c.name = std::move(name);
    c.kind = kind;
    c.text = std::move(text);
    d.controls.push_back(std::move(c));
  };
  using K = toolkit::ControlKind;
  add("Rline", K::TextBox, "51.4");
  add("ReqTxt", K::TextBox, "95000");
  add("Kv1txt", K::TextBox, "1.01");
  add("Kv2txt", K::TextBox, "1.08");
  add("Kv3txt", K::TextBox, "1.04");
  for (int i = 1; i <= 8; ++i) {
    const std::string n = std::to_string(i);
    // The box's text is its own name, so a grid cell tells which box it was read from; the last
    // check on row 8 relies on this.
    add("Freq" + n, K::TextBox, "Freq" + n);
    add("Vrv" + n + "txt", K::TextBox, "0");
    add("Vrm" + n + "txt", K::TextBox, "0");
    add("Vz" + n + "txt", K::TextBox, "0");
    add("Command" + n, K::CommandButton, "Ls");
    // The "@" marks where the row number goes when it is not at the end: for row 3, "R@lab"
    // becomes "R3lab" while "Z" becomes "Z3".
    for (const char* cell : {"Z", "AngZ", "R@lab", "X", "Rs"}) {
      std::string name = cell;
      const auto at = name.find('@');
      name = at == std::string::npos ? name + n : name.replace(at, 1, n);
      // The trailing space is deliberate input: the grid is expected to hold "- - -" without it.
      add(name, K::Label, "- - - ");
    }
    add("Rsp" + n, K::Label, "Rs");
    add("Lsp" + n, K::Label, "Ls ");
    add("QD" + n, K::Label, "Q");
    for (const char* cell : {"LC", "DQ", "SWL", "RO"}) add(cell + n, K::Label, "- - -");
  }
  return d;
}

TEST(ShownTable, ParametersThenHeaderAndEightRowsAsShown) {
  toolkit::Form base(RowsDesign());
  base.show();
  base.get<toolkit::TextBox>("Kv2txt").setText("1.0815");
  base.get<toolkit::TextBox>("Freq3").setText("5.6");
  base.get<toolkit::CommandButton>("Command3").setCaption("Cs");
  base.get<toolkit::Label>("Lsp3").setCaption("Cs");
  base.get<toolkit::Label>("QD3").setCaption("D");
  base.get<toolkit::Label>("X3").setCaption("-51.10");
  base.get<toolkit::Label>("LC3").setCaption("865.09pF");

  const TextGrid grid = ShownTable(base);
  // One line of parameters, one header and eight rows, so row n stands at index n + 1 and row 3 is
  // grid[4].
  ASSERT_EQ(grid.size(), 10u);
  // The boxes' texts as shown, not their values: what the rows were computed with.
  EXPECT_EQ(grid[0],
            (std::vector<std::string>{"Rm", "51.4", "Req", "95000", "K1", "1.01", "K2", "1.0815", "K3", "1.04"}));
  // Rows must have as many cells as the header or the columns would not line up. The parameter
  // line at index 0 has its own ten cells and is not compared.
  for (std::size_t i = 2; i < grid.size(); ++i) EXPECT_EQ(grid[i].size(), grid[1].size());
  EXPECT_EQ(grid[1][0], "Z");
  EXPECT_EQ(grid[1][1], "MHz");
  EXPECT_EQ(grid[1][10], "Rs or Rp");
  // Column 10 holds the caption that says Rs or Rp and column 11 the value belonging to it, which
  // has no heading of its own.
  EXPECT_EQ(grid[1][11], "");
  EXPECT_EQ(grid[4], (std::vector<std::string>{"Z3", "5.6", "0", "0", "0", "Cs", "- - -", "- - -", "- - -", "-51.10",
                                               "Rs", "- - -", "Cs", "865.09pF", "D", "- - -", "- - -", "- - -"}));
  EXPECT_EQ(grid[9][0], "Z8");
  EXPECT_EQ(grid[9][1], "Freq8");
}

// Each cell a number a spreadsheet reads, in the unit of its heading, rounded as the
// window rounds it; the cells the row's mode does not show are empty.
TEST(ResultsTable, PlainNumbersUnderTheHeadingsUnitsAndOnlyTheModesOwnCells) {
  testing::RowSolver solver;
  struct Case {
    const char* what;
    const char* mode;
    const char* vrv;
    const char* vrm;
    const char* vz;
    std::vector<std::string> filled;  // of Rs, Rp, L, C, Q, D
  } cases[] = {
      {"series L", "Ls", "0.3", "0.5", "0.5", {"Rs (ohm)", "L (uH)", "Q"}},
      {"series C in pF", "Cs", "0.3", "0.5", "0.5", {"Rs (ohm)", "C (pF)", "D"}},
      {"series C the window shows in nF", "Cs", "0.05", "0.5", "0.6", {"Rs (ohm)", "C (pF)", "D"}},
      {"parallel C", "Cp", "0.3", "0.5", "0.5", {"Rp (ohm)", "C (pF)", "D"}},
      {"SWR beyond 100", "Ls", "0.25", "0.5", "0.26", {"Rs (ohm)", "L (uH)", "Q"}},
  };
  const std::vector<std::string> header = ResultsTableHeader(false);
  const std::string modeCells[] = {"Rs (ohm)", "Rp (ohm)", "L (uH)", "C (pF)", "Q", "D"};
  auto column = [&](const std::string& heading) {
    const auto at = std::find(header.begin(), header.end(), heading);
    EXPECT_NE(at, header.end()) << heading;
    return static_cast<std::size_t>(at - header.begin());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const analyzer::RowResult r = solver.solve(4, c.mode, "3.6", c.vrv, c.vrm, c.vz);
    const std::vector<std::string> line = ResultsTableLine(r, false, "a note");
    ASSERT_EQ(line.size(), header.size());
    EXPECT_EQ(line[column("Row")], "4");
    EXPECT_EQ(line[column("Mode")], c.mode);
    EXPECT_EQ(line.back(), "a note");
    const double cs = r.mode == engine::RowMode::Cp ? r.cp : r.cs;
    const std::pair<const char*, double> values[] = {
        {"MHz", 3.6},     {"Vrv (V)", r.vrv}, {"Vz (V)", r.vz},  {"|Z| (ohm)", r.zmag}, {"Angle (deg)", r.angZ},
        {"R (ohm)", r.r}, {"X (ohm)", r.x},   {"Rs (ohm)", r.r}, {"Rp (ohm)", r.rp},    {"L (uH)", r.ls},
        {"C (pF)", cs},   {"Q", r.q},         {"D", r.d},        {"SWR", r.swr},        {"Rho", r.rho},
    };
    for (const auto& [heading, value] : values) {
      const std::string& cell = line[column(heading)];
      const bool modeCell = std::find(std::begin(modeCells), std::end(modeCells), heading) != std::end(modeCells);
      if (modeCell && std::find(c.filled.begin(), c.filled.end(), heading) == c.filled.end()) {
        EXPECT_EQ(cell, "") << heading;
        continue;
      }
      std::size_t used = 0;
      const double read = std::stod(cell, &used);
      EXPECT_EQ(used, cell.size()) << heading << " \"" << cell << "\" is not a plain number";
      if (std::string_view(heading) == "SWR" && value >= 100) {
        EXPECT_EQ(cell, "100");
        continue;
      }
      EXPECT_NEAR(read, value, std::string_view(heading) == "Angle (deg)" ? 0.051 : 0.0051) << heading;
    }
  }
  EXPECT_GE(solver.solve(1, "Ls", "3.6", "0.25", "0.5", "0.26").swr, 100)
      << "the SWR case must reach the window's >100";
}

TEST(ResultsTable, IntervalColumnsOnlyWhenAskedAndEmptyForARowWithout) {
  testing::RowSolver solver;
  analyzer::RowResult r = solver.solve(1, "Ls", "3.6", "0.3", "0.5", "0.5");
  const auto plain = ResultsTableHeader(false);
  const auto with = ResultsTableHeader(true);
  ASSERT_EQ(with.size(), plain.size() + 2 * metrology::kIntervalCells.size());
  EXPECT_EQ(with[plain.size() - 1], "|Z| low (ohm)");
  EXPECT_EQ(with[plain.size()], "|Z| high (ohm)");
  EXPECT_EQ(with.back(), "note");
  const auto without = ResultsTableLine(r, true, "");
  ASSERT_EQ(without.size(), with.size());
  for (std::size_t i = plain.size() - 1; i + 1 < with.size(); ++i) EXPECT_EQ(without[i], "") << with[i];
  metrology::RowUncertainty u;
  u.z = {51.314, 51.486};
  u.angZ = {83.61, 84.07};
  u.r = {5.1, 5.93};
  u.x = {50.96, 51.24};
  r.uncertainty = u;
  const auto line = ResultsTableLine(r, true, "");
  const auto at = [&](const char* heading) {
    return line[static_cast<std::size_t>(std::find(with.begin(), with.end(), heading) - with.begin())];
  };
  EXPECT_EQ(at("|Z| low (ohm)"), "51.31");
  EXPECT_EQ(at("|Z| high (ohm)"), "51.49");
  EXPECT_EQ(at("Angle low (deg)"), "83.6");
  EXPECT_EQ(at("R high (ohm)"), "5.93");
  EXPECT_EQ(at("X low (ohm)"), "50.96");
}

// The L/C interval comes in the unit its cell shows; the table's C is in pF only.
TEST(ResultsTable, TheLcIntervalOfABigCsIsInPicofaradsAsTheCColumn) {
  testing::RowSolver solver;
  analyzer::RowResult r = solver.solve(1, "Cs", "3.6", "0.05", "0.5", "0.6");
  ASSERT_GT(r.cs, 1000);
  metrology::RowUncertainty u;
  u.mode = engine::RowMode::Cs;
  u.lcInNanofarads = true;
  u.of(metrology::Cell::LC) = {2.05, 2.19};
  r.uncertainty = u;
  const auto header = ResultsTableHeader(true);
  const auto line = ResultsTableLine(r, true, "");
  const auto at = [&](const char* heading) {
    const auto i = std::find(header.begin(), header.end(), heading);
    EXPECT_NE(i, header.end()) << heading;
    return line[static_cast<std::size_t>(i - header.begin())];
  };
  EXPECT_EQ(at("L or C low (uH or pF)"), "2050.00");
  EXPECT_EQ(at("L or C high (uH or pF)"), "2190.00");
  u.lcInNanofarads = false;
  r.uncertainty = u;
  EXPECT_EQ(ResultsTableLine(r, true, "")[static_cast<std::size_t>(
                std::find(header.begin(), header.end(), "L or C low (uH or pF)") - header.begin())],
            "2.05");
}

TEST(UncertaintyNote, IllConditionedAndTheUndeterminedCellsByTheirHeadings) {
  analyzer::RowResult r;
  EXPECT_EQ(UncertaintyNote(r), "") << "no intervals yet";
  metrology::RowUncertainty u;
  struct Case {
    bool ill;
    std::vector<metrology::Cell> undetermined;
    const char* note;
  } cases[] = {
      {false, {}, ""},
      {true, {}, "ill-conditioned"},
      {false, {metrology::Cell::R, metrology::Cell::Rsp}, "undetermined: R, Rs or Rp"},
      {true, {metrology::Cell::X}, "ill-conditioned; undetermined: X"},
  };
  for (const Case& c : cases) {
    u.illConditioned = c.ill;
    u.undetermined = {};
    for (const auto cell : c.undetermined) u.undetermined[static_cast<std::size_t>(cell)] = true;
    r.uncertainty = u;
    EXPECT_EQ(UncertaintyNote(r), c.note);
  }
}

}  // namespace
}  // namespace tav::results
