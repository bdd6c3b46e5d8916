#include "results/table_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tav::results {
namespace {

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
  for (int i = 1; i <= 8; ++i) {
    const std::string n = std::to_string(i);
    add("Freq" + n, K::TextBox, "Freq" + n);
    add("Vrv" + n + "txt", K::TextBox, "0");
    add("Vrm" + n + "txt", K::TextBox, "0");
    add("Vz" + n + "txt", K::TextBox, "0");
    add("Command" + n, K::CommandButton, "Ls");
    for (const char* cell : {"Z", "AngZ", "R@lab", "X", "Rs"}) {
      std::string name = cell;
      const auto at = name.find('@');
      name = at == std::string::npos ? name + n : name.replace(at, 1, n);
      add(name, K::Label, "- - - ");
    }
    add("Rsp" + n, K::Label, "Rs");
    add("Lsp" + n, K::Label, "Ls ");
    add("QD" + n, K::Label, "Q");
    for (const char* cell : {"LC", "DQ", "SWL", "RO"}) add(cell + n, K::Label, "- - -");
  }
  return d;
}

TEST(ShownTable, HeaderAndEightRowsAsShown) {
  toolkit::Form base(RowsDesign());
  base.show();
  base.get<toolkit::TextBox>("Freq3").setText("5.6");
  base.get<toolkit::CommandButton>("Command3").setCaption("Cs");
  base.get<toolkit::Label>("Lsp3").setCaption("Cs");
  base.get<toolkit::Label>("QD3").setCaption("D");
  base.get<toolkit::Label>("X3").setCaption("-51.10");
  base.get<toolkit::Label>("LC3").setCaption("865.09pF");

  const TextGrid grid = ShownTable(base);
  ASSERT_EQ(grid.size(), 9u);
  for (const auto& line : grid) EXPECT_EQ(line.size(), grid[0].size());
  EXPECT_EQ(grid[0][0], "Z");
  EXPECT_EQ(grid[0][1], "MHz");
  EXPECT_EQ(grid[0][10], "Rs or Rp");
  EXPECT_EQ(grid[0][11], "");
  EXPECT_EQ(grid[3], (std::vector<std::string>{"Z3", "5.6", "0", "0", "0", "Cs", "- - -", "- - -", "- - -", "-51.10",
                                               "Rs", "- - -", "Cs", "865.09pF", "D", "- - -", "- - -", "- - -"}));
  EXPECT_EQ(grid[8][0], "Z8");
  EXPECT_EQ(grid[8][1], "Freq8");
}

}  // namespace
}  // namespace tav::results
