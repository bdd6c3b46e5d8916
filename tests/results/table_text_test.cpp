/*
 * Checks how a form's shown texts become a grid of cells, and how such a grid becomes
 * tab-separated lines. The line format is tested on literal grids. For the grid, a helper
 * describes a form with the control names of the analyzer's rows, so no analyzer window is needed;
 * the test changes some controls after showing the form and expects the changed texts back.
 */
#include "results/table_text.hpp"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace tav::results
