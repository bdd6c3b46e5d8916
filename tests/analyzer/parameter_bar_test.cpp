// The load step, the parameter bar's change events and the calibration selection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/number_text.hpp"
#include "tests/analyzer/analyzer_fixture.hpp"

namespace tav::analyzer::testing {
namespace {

using ParameterBarTest = AnalyzerWindowTest;

// Types into the parameter boxes, presses CalSelect and the menu items, and checks where the
// values arrive: in the window's state, in module1 or in other boxes. Rline, ReqTxt and Kv2txt
// take effect on each change, while Kv1txt and Kv3txt are read when a row is evaluated; neither
// kind of edit refreshes a row's cells by itself. CalSelect steps CalibNumber and copies that slot
// of module1's calibration arrays into the boxes, so slot data has to be in place before the click
// that selects it.
TEST_F(ParameterBarTest, FirstStartWithoutStateFileShowsDefaultsAndTheEmptySlot) {
  EXPECT_EQ(box("Rline").text(), "51.4");
  EXPECT_DOUBLE_EQ(module1.Rline, 51.4);
  const char* freqs[] = {"3.600", "4.200", "5.600", "6.340", "7.120", "8.550", "14.890", "21.500"};
  for (int row = 1; row <= 8; ++row) {
    const std::string d = std::to_string(row);
    SCOPED_TRACE("row " + d);
    EXPECT_EQ(box("Freq" + d).text(), freqs[row - 1]);
    EXPECT_EQ(box("Vz" + d + "txt").text(), "1.0000");
    EXPECT_EQ(box("Vrm" + d + "txt").text(), "3.0000");
    EXPECT_EQ(box("Vrv" + d + "txt").text(), "4.0000");
    EXPECT_EQ(modeButton(row).caption(), "Ls");
    EXPECT_EQ(label("Z" + d).caption(), "- - - ");  // nothing is evaluated at start
    EXPECT_EQ(label("SWL" + d).caption(), "- - -");
  }
  for (const char* name : {"CalValtxt", "Vsgtxt", "MHztxt", "ReqTxt", "Kv1txt", "Kv2txt", "Kv3txt"}) {
    EXPECT_EQ(box(name).text(), "0") << name;
  }
  EXPECT_EQ(box("Vs1txt").text(), "2.0000");
  for (const char* name : {"Vos1txt", "Vos2txt", "Vos3txt"}) EXPECT_EQ(box(name).text(), "0") << name;

  const AnalyzerState& s = window.state();
  EXPECT_EQ(s.CalibNumber, 0);
  // ReqTxt shows "0" here, yet Req holds 0.01, because a zero is replaced before it is stored.
  EXPECT_DOUBLE_EQ(module1.Req, 0.01);
  EXPECT_EQ(s.Kv2, 0);
  // K1 and K3 keep their defaults until a row reads their boxes.
  EXPECT_EQ(s.Kv1, 1);
  EXPECT_EQ(s.Kv3, 1);
  EXPECT_DOUBLE_EQ(s.Pi, 3.14159265358979323846);
  EXPECT_DOUBLE_EQ(s.Isat, 2.2e-8);
  // Rows count from 1, so index 7 is row 7 with its "14.890". The frequencies are stored at load
  // without an evaluation, which is why RowIndex is still 0.
  EXPECT_EQ(s.Freq[7], 14.89);
  EXPECT_EQ(s.RowIndex, 0);
}

// Slots 1 to 6 hold distinct values; 7 to 10, which the program never writes, hold
// poison so that a stray read shows.
class CalibrationSelectionTest : public AnalyzerWindowTest {
 protected:
  // Fills the slots before the base set-up runs, so that its steps already find them in module1.
  // Slot 2, for example, gets Vsg 2.5, MHz 2.5, Req 2000 and K values 2.01, 2.02 and 2.03, while a
  // read of slot 7 would show Req 777000. Index 0, the empty slot, is left untouched.
  void SetUp() override {
    for (std::size_t k = 1; k <= 10; ++k) {
      const double base = k <= 6 ? static_cast<double>(k) : 777;
      module1.CalVsg[k] = base + 0.5;
      module1.CalMHz[k] = base * 1.25;
      module1.CalReq[k] = base * 1000;
      module1.CalK1[k] = base + 0.01;
      module1.CalK2[k] = base + 0.02;
      module1.CalK3[k] = base + 0.03;
    }
    AnalyzerWindowTest::SetUp();
  }

  // Compares parsed numbers, so the way a box writes a value does not matter. Of the K factors
  // only Kv2 is checked in the state, since Kv1 and Kv3 wait for an evaluation. Slot 0 is the one
  // case where Req differs from the stored entry: its zero becomes 0.01.
  void expectSlotShown(int slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    const auto k = static_cast<std::size_t>(slot);
    EXPECT_EQ(window.state().CalibNumber, slot);
    EXPECT_EQ(box("CalValtxt").text(), std::to_string(slot));
    EXPECT_EQ(engine::ParseNumber(box("Vsgtxt").text()), module1.CalVsg[k]);
    EXPECT_EQ(engine::ParseNumber(box("MHztxt").text()), module1.CalMHz[k]);
    EXPECT_EQ(engine::ParseNumber(box("ReqTxt").text()), module1.CalReq[k]);
    EXPECT_EQ(engine::ParseNumber(box("Kv1txt").text()), module1.CalK1[k]);
    EXPECT_EQ(engine::ParseNumber(box("Kv2txt").text()), module1.CalK2[k]);
    EXPECT_EQ(engine::ParseNumber(box("Kv3txt").text()), module1.CalK3[k]);
    EXPECT_EQ(window.state().Kv2, module1.CalK2[k]);
    EXPECT_EQ(module1.Req, slot == 0 ? 0.01 : module1.CalReq[k]);
  }
};

TEST_F(CalibrationSelectionTest, ClicksWalkTheSixSlotsAndWrap) {
  expectSlotShown(0);
  for (int slot : {1, 2, 3, 4, 5, 6, 1, 2}) {
    button("CalSelect").click();
    expectSlotShown(slot);
  }
  EXPECT_EQ(box("ReqTxt").text(), "2000");
  EXPECT_EQ(box("Kv2txt").text(), "2.02");
}

TEST_F(CalibrationSelectionTest, SelectingLeavesTheRowsAsTheyWere) {
  typeWorkedParameters();
  typeRow(1, "3.6", "0.3", "0.5", "0.5");
  button("btnCalcAll").click();
  const RowTexts before = read(1);
  // This changes Req and Kv2, both inputs of the evaluation, but the cells keep the results of the
  // last btnCalcAll.
  button("CalSelect").click();
  EXPECT_EQ(read(1), before);
}

TEST_F(CalibrationSelectionTest, ASlotSavedLaterShowsOnlyWhenSelectedAgain) {
  button("CalSelect").click();
  module1.CalReq[1] = 47000;
  EXPECT_EQ(box("ReqTxt").text(), "1000");
  // From slot 1, six clicks visit 2, 3, 4, 5, 6 and then 1 again, which copies the new 47000.
  for (int k = 0; k < 6; ++k) button("CalSelect").click();
  EXPECT_EQ(box("ReqTxt").text(), "47000");
  EXPECT_EQ(module1.Req, 47000);
}

struct StoredNumberCase {
  std::int32_t before;  // CalibNumber as the load step leaves it: the stored number less 1
  int shown;
  friend void PrintTo(const StoredNumberCase& c, std::ostream* os) { *os << c.before << " -> slot " << c.shown; }
};

class CalibrationNumberRangeTest : public CalibrationSelectionTest,
                                   public ::testing::WithParamInterface<StoredNumberCase> {};

// A click adds one and then decides: 5 becomes 6, 6 would become 7 and wraps to 1, and 7 would
// become 8 and gives slot 0. The inherited poison in slots 7 to 10 exposes a read there. The
// second click shows that CalibNumber was left at a regular slot number, from which the walk goes
// on as usual.
TEST_P(CalibrationNumberRangeTest, ANumberThatIsNoSlotSelectsTheEmptySlot) {
  window.state().CalibNumber = GetParam().before;
  button("CalSelect").click();
  expectSlotShown(GetParam().shown);
  button("CalSelect").click();
  expectSlotShown(GetParam().shown == 6 ? 1 : GetParam().shown + 1);
}

// The last two cases are the ends of the 32-bit range. At the maximum, adding one has no valid
// signed result, so the expected outcome is the empty slot and not a wrapped number.
INSTANTIATE_TEST_SUITE_P(StoredNumbers, CalibrationNumberRangeTest,
                         ::testing::Values(StoredNumberCase{-1, 0},   // stored 0
                                           StoredNumberCase{0, 1},    // stored 1
                                           StoredNumberCase{5, 6},    // stored 6
                                           StoredNumberCase{6, 1},    // stored 7 wraps to slot 1
                                           StoredNumberCase{7, 0},    // stored 8
                                           StoredNumberCase{8, 0},    // stored 9
                                           StoredNumberCase{9, 0},    // stored 10
                                           StoredNumberCase{10, 0},   // stored 11
                                           StoredNumberCase{999, 0},  // stored 1000
                                           StoredNumberCase{-2, 0},   // stored -1
                                           StoredNumberCase{-41, 0},  // stored -40
                                           StoredNumberCase{std::numeric_limits<std::int32_t>::max(), 0},
                                           StoredNumberCase{std::numeric_limits<std::int32_t>::min(), 0}));

struct ReqCase {
  const char* text;
  double req;
  friend void PrintTo(const ReqCase& c, std::ostream* os) { *os << '"' << c.text << "\" -> " << c.req; }
};

class ReqTextTest : public AnalyzerWindowTest, public ::testing::WithParamInterface<ReqCase> {};

TEST_P(ReqTextTest, ChangeSetsReqWithZeroReplaced) {
  type("ReqTxt", GetParam().text);
  EXPECT_DOUBLE_EQ(module1.Req, GetParam().req);
}

// Text without a leading number parses as 0 and so gives 0.01, as does "-0", which compares equal
// to zero. Only zero is replaced: "-3" stays negative. "47k" yields 47 because parsing stops at
// the first character that does not belong to the number.
INSTANTIATE_TEST_SUITE_P(Texts, ReqTextTest,
                         ::testing::Values(ReqCase{"", 0.01}, ReqCase{"0", 0.01}, ReqCase{"abc", 0.01},
                                           ReqCase{"- - -", 0.01}, ReqCase{"-0", 0.01}, ReqCase{"0.5", 0.5},
                                           ReqCase{"33000", 33000}, ReqCase{"-3", -3}, ReqCase{"1e3", 1000},
                                           ReqCase{"47k", 47}));

// Typing 0.5 passes through "0" and "0.", and deleting it passes through them again. At each of
// these stops Req must be 0.01, never 0.
TEST_F(ParameterBarTest, ReqFollowsEveryKeystroke) {
  const std::pair<const char*, double> keystrokes[] = {
      {"0", 0.01}, {"0.", 0.01}, {"0.5", 0.5}, {"0.", 0.01}, {"", 0.01}};
  for (const auto& [text, req] : keystrokes) {
    type("ReqTxt", text);
    EXPECT_DOUBLE_EQ(module1.Req, req) << '"' << text << '"';
  }
}

TEST_F(ParameterBarTest, RlineAndKv2FollowTheirBoxesAtOnceButEvaluateNothing) {
  typeWorkedParameters();
  typeRow(1, "3.6", "0.3", "0.5", "0.5");
  button("btnCalcAll").click();
  const RowTexts before = read(1);

  type("Rline", "75");
  EXPECT_EQ(module1.Rline, 75);
  type("Rline", "x");
  // Unlike Req, Rline has no replacement for zero, so unreadable text really stores 0.
  EXPECT_EQ(module1.Rline, 0);
  type("Kv2txt", "1.3");
  EXPECT_EQ(window.state().Kv2, 1.3);
  type("Kv2txt", "");
  EXPECT_EQ(window.state().Kv2, 0);
  type("Kv2txt", "-2");
  EXPECT_EQ(window.state().Kv2, -2);
  EXPECT_EQ(read(1), before);
}

TEST_F(ParameterBarTest, Kv1AndKv3EditsWaitForTheNextEvaluation) {
  typeWorkedParameters();
  typeRow(1, "3.6", "0.3", "0.5", "0.5");
  button("btnCalcAll").click();
  const RowTexts before = read(1);
  type("Kv1txt", "2");
  type("Kv3txt", "3");
  // The worked parameters leave both factors at 1, and the typed 2 and 3 stay in their boxes until
  // btnCalcAll reads them.
  EXPECT_EQ(window.state().Kv1, 1);
  EXPECT_EQ(window.state().Kv3, 1);
  EXPECT_EQ(read(1), before);
  button("btnCalcAll").click();
  EXPECT_EQ(window.state().Kv1, 2);
  EXPECT_EQ(window.state().Kv3, 3);
  EXPECT_NE(read(1), before);
}

TEST_F(ParameterBarTest, DisplayOnlyBoxesChangeNothing) {
  typeWorkedParameters();
  const std::int32_t calibNumber = window.state().CalibNumber;
  const double req = module1.Req;
  type("CalValtxt", "5");
  type("Vsgtxt", "9");
  type("MHztxt", "9");
  EXPECT_EQ(window.state().CalibNumber, calibNumber);
  EXPECT_EQ(module1.Req, req);
  button("CalSelect").click();
  // The click counts from CalibNumber, which is still 0, and not from the typed "5"; counting from
  // the box would have given 6.
  EXPECT_EQ(box("CalValtxt").text(), "1");
}

TEST_F(ParameterBarTest, ResultsMenuItemsRunTheirCommands) {
  std::vector<std::string> ran;
  window.onMenuSmithChart = [&] { ran.push_back("smith"); };
  window.onMenuExportTouchstone = [&] { ran.push_back("s1p"); };
  window.onMenuExportCsv = [&] { ran.push_back("csv"); };
  window.onMenuCopyTable = [&] { ran.push_back("copy"); };
  // The handlers are set before the window is closed and shown again, and must still be reached
  // afterwards. Since the final list holds each command once, reopening must not connect a menu
  // item twice.
  window.form().close();
  window.form().show();
  for (const char* item : {"menuCopyTable", "menuExportCsv", "menuExportTouchstone", "menuSmithChart"}) {
    window.form().menu(item).click();
  }
  window.form().menu("menuResults").click();  // only opens its submenu
  EXPECT_EQ(ran, (std::vector<std::string>{"copy", "csv", "s1p", "smith"}));
}

}  // namespace
}  // namespace tav::analyzer::testing
