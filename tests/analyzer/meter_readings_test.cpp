// Readings from the bench meters into a row: which row takes them, and what taking them
// does to the row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/analyzer/analyzer_fixture.hpp"

namespace tav::analyzer {
namespace {

using readings::RowReadings;
using testing::AnalyzerWindowTest;

class MeterReadingsTest : public AnalyzerWindowTest {
 protected:
  void typeReadings(int row) {
    const std::string d = std::to_string(row);
    type("Vrv" + d + "txt", "0.9");
    type("Vrm" + d + "txt", "0.4");
    type("Vz" + d + "txt", "0.7");
  }
};

struct RowCase {
  const char* what;
  const char* focused;    // the control with the focus; empty for none
  std::vector<int> read;  // rows that already hold readings
  int expected;
};

class MeterRowTest : public MeterReadingsTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(MeterRowTest, TakesTheFocusedRowElseTheFirstWithoutReadings) {
  const RowCase& c = GetParam();
  for (int row : c.read) typeReadings(row);
  if (*c.focused != '\0') window.form().find(c.focused)->setFocus();
  EXPECT_EQ(window.MeterRow(), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Rows, MeterRowTest,
                         ::testing::Values(RowCase{"focus in row 3's Vrm", "Vrm3txt", {1, 2, 3, 4}, 3},
                                           RowCase{"focus in row 6's frequency", "Freq6", {}, 6},
                                           RowCase{"focus on row 5's mode button", "Command5", {}, 5},
                                           RowCase{"no focus", "", {1, 2}, 3},
                                           RowCase{"focus outside the rows", "Rline", {1}, 2},
                                           RowCase{"a fresh window", "", {}, 1},
                                           RowCase{"every row read, no focus", "", {1, 2, 3, 4, 5, 6, 7, 8}, 0}));

TEST_F(MeterReadingsTest, ARowHasReadingsOnceOneIsTypedOrReadUntilAllReadZero) {
  type("Vz1txt", "0.2");
  window.TakeReadings(2, RowReadings{{"0.9", "0.4", "0.7"}});
  EXPECT_EQ(window.form().focused(), window.form().find("Freq3"));
  window.form().noteFocus(nullptr);
  EXPECT_EQ(window.MeterRow(), 3);
  for (const char* name : {"Vrv1txt", "Vrm1txt", "Vz1txt"}) type(name, "0");
  EXPECT_EQ(window.MeterRow(), 1);
}

TEST_F(MeterReadingsTest, ReadingsEvaluateTheRowInItsModeAndMoveOn) {
  typeWorkedParameters();
  clickMode(3, 1);  // Cs
  type("Freq3", "7.1");
  box("Vz3txt").setFocus();
  const std::string captionBefore = modeButton(3).caption();

  window.TakeReadings(3, RowReadings{{"1.2345", "0.5", "0.01234"}});

  EXPECT_EQ(box("Vrv3txt").text(), "1.2345");
  EXPECT_EQ(box("Vrm3txt").text(), "0.5");
  EXPECT_EQ(box("Vz3txt").text(), "0.01234");
  EXPECT_EQ(modeButton(3).caption(), captionBefore);
  EXPECT_EQ(window.form().focused(), window.form().find("Freq4"));

  // The same row typed by hand and evaluated by a full turn of its mode button.
  store::Module1 otherModule;
  AnalyzerWindow typed{otherModule};
  typed.form().show();
  auto typeInto = [&](const char* name, std::string text) { typed.form().get<toolkit::TextBox>(name).userEdit(text); };
  typeInto("Rline", "51.4");
  typeInto("ReqTxt", "95000");
  typeInto("Kv1txt", "1");
  typeInto("Kv2txt", "1");
  typeInto("Kv3txt", "1");
  typed.CycleRowMode(3);
  typeInto("Freq3", "7.1");
  typeInto("Vrv3txt", "1.2345");
  typeInto("Vrm3txt", "0.5");
  typeInto("Vz3txt", "0.01234");
  for (int k = 0; k < 3; ++k) typed.CycleRowMode(3);
  auto cells = [](const AnalyzerWindow& w) {
    std::vector<std::string> out;
    for (const char* name : {"Z3", "AngZ3", "R3lab", "X3", "Rs3", "LC3", "DQ3", "SWL3", "RO3"}) {
      out.push_back(w.form().get<toolkit::Label>(name).caption());
    }
    return out;
  };
  EXPECT_EQ(cells(window), cells(typed));
  EXPECT_NE(label("Z3").caption(), window.form().find("Z3")->design().text);  // evaluated
}

TEST_F(MeterReadingsTest, AReadingWithoutTextKeepsItsBox) {
  type("Vrm2txt", "0.333");
  window.TakeReadings(2, RowReadings{{"0.9", std::nullopt, "0.7"}});
  EXPECT_EQ(box("Vrv2txt").text(), "0.9");
  EXPECT_EQ(box("Vrm2txt").text(), "0.333");
  EXPECT_EQ(box("Vz2txt").text(), "0.7");
}

TEST_F(MeterReadingsTest, TheLastRowKeepsTheFocusWhereItIs) {
  box("Vrv8txt").setFocus();
  window.TakeReadings(8, RowReadings{{"0.9", "0.4", "0.7"}});
  EXPECT_EQ(box("Vz8txt").text(), "0.7");
  EXPECT_EQ(window.form().focused(), window.form().find("Vrv8txt"));
}

TEST_F(MeterReadingsTest, AClosedWindowTakesNothing) {
  window.form().close();
  EXPECT_EQ(window.MeterRow(), 0);
  window.TakeReadings(1, RowReadings{{"0.9", "0.4", "0.7"}});
  window.form().show();
  EXPECT_EQ(box("Vrv1txt").text(), "4.0000");  // the first run's working reading, as loaded
}

}  // namespace
}  // namespace tav::analyzer
