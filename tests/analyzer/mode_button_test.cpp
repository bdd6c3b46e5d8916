// The rows' mode buttons: each click moves the row to the next equivalent circuit,
// relabels its captions and evaluates that row alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/number_text.hpp"
#include "tests/analyzer/analyzer_fixture.hpp"

namespace tav::analyzer::testing {
namespace {

// Drives the mode buttons through clicks and reads back what the window shows. One click moves the
// row on through Ls, Cs, Cp and back to Ls with matching captions, and evaluates that row from the
// readings typed before it. The captions helper covers the labels of one row, while snapshotOfRow
// gathers its boxes, cells, colours and stored numbers so that two moments can be compared.
class ModeButtonTest : public AnalyzerWindowTest {
 protected:
  struct Captions {
    std::string mode, lsp, rsp, qd;
    friend bool operator==(const Captions&, const Captions&) = default;
    // The bars make a trailing space visible in a failure message: the start captions print as
    // {Ls|Ls |Rs|Q}.
    friend void PrintTo(const Captions& c, std::ostream* os) {
      *os << "{" << c.mode << "|" << c.lsp << "|" << c.rsp << "|" << c.qd << "}";
    }
  };
  Captions captions(int row) {
    const std::string d = std::to_string(row);
    return {modeButton(row).caption(), label("Lsp" + d).caption(), label("Rsp" + d).caption(),
            label("QD" + d).caption()};
  }

  // Everything a row shows and holds, to tell whether anything of it changed.
  std::vector<std::string> snapshotOfRow(int row) {
    const std::string d = std::to_string(row);
    std::vector<std::string> out;
    for (const std::string& n : {"Freq" + d, "Vrv" + d + "txt", "Vrm" + d + "txt", "Vz" + d + "txt"}) {
      out.push_back(n + "=" + box(n).text());
    }
    out.push_back(modeButton(row).caption());
    for (const std::string& n : {"Z" + d, "AngZ" + d, "R" + d + "lab", "X" + d, "Rsp" + d, "Rs" + d, "Lsp" + d,
                                 "LC" + d, "QD" + d, "DQ" + d, "SWL" + d, "RO" + d}) {
      out.push_back(n + "=" + label(n).caption() + "@" + toolkit::toString(label(n).backColor()));
    }
    const auto r = static_cast<std::size_t>(row);
    const AnalyzerState& s = window.state();
    // These come from per-row storage. Single fields such as Ls, Q and SWR stay out, because
    // evaluating another row overwrites them and a comparison across clicks would fail.
    for (double v : {s.Freq[r], s.Zmag[r], s.Rpart[r], s.Xpart[r], s.AngZ[r], module1.RowCos[r]}) {
      out.push_back(engine::NumberToText(v));
    }
    return out;
  }
};

TEST_F(ModeButtonTest, ClicksCycleLsCsCpAndBack) {
  EXPECT_EQ(captions(4), (Captions{"Ls", "Ls ", "Rs", "Q"}));
  const Captions expected[] = {
      {"Cs", "Cs", "Rs", "D"},
      {"Cp", "Cp", "Rp", "D"},
      {"Ls", "Ls", "Rs", "Q"},  // without the designer's trailing space
      {"Cs", "Cs", "Rs", "D"},
  };
  for (const Captions& c : expected) {
    modeButton(4).click();
    EXPECT_EQ(captions(4), c);
  }
}

TEST_F(ModeButtonTest, EachClickEvaluatesItsRowInTheNewMode) {
  typeWorkedParameters();
  typeRow(2, "3.6", "0.3", "0.5", "0.5");
  modeButton(2).click();
  // With 51.10 ohms of reactance at 3.6 MHz the series capacitance is 1 / (2 * pi * 3.6e6 *
  // 51.10), about 865 pF, and D is 5.51 / 51.10 = 0.11.
  EXPECT_EQ(label("LC2").caption(), "865.09pF");
  EXPECT_EQ(label("DQ2").caption(), "0.11");
  EXPECT_EQ(label("R2lab").caption(), "5.51");
  EXPECT_EQ(label("AngZ2").caption(), "-83.9");
  EXPECT_EQ(label("X2").caption(), "-51.10");

  // New readings show at the next click, already in the next mode.
  typeRow(2, "3.6", "0.05", "0.5", "0.6");
  EXPECT_EQ(label("LC2").caption(), "865.09pF");
  modeButton(2).click();
  EXPECT_EQ(label("Rsp2").caption(), "Rp");
  EXPECT_NE(label("LC2").caption(), "865.09pF");
  EXPECT_EQ(window.state().RowIndex, 2);
}

TEST_F(ModeButtonTest, AClickTouchesNoOtherRow) {
  typeWorkedParameters();
  for (int row = 1; row <= 8; ++row) typeRow(row, "3.6", "0.3", "0." + std::to_string(row), "0.5");
  modeButton(5).click();
  button("btnCalcAll").click();
  std::vector<std::vector<std::string>> before;
  for (int row = 1; row <= 8; ++row) before.push_back(snapshotOfRow(row));

  for (int k = 0; k < 3; ++k) modeButton(3).click();

  for (int row = 1; row <= 8; ++row) {
    if (row == 3) continue;
    EXPECT_EQ(snapshotOfRow(row), before[static_cast<std::size_t>(row - 1)]) << "row " << row;
  }
  // Three clicks bring row 3 back to Ls with the same readings, so its numbers return too. What
  // differs is the Lsp3 caption: btnCalcAll left the designer's "Ls " and the clicks wrote "Ls".
  EXPECT_NE(snapshotOfRow(3), before[2]);  // row 3 itself was relabelled and evaluated
}

}  // namespace
}  // namespace tav::analyzer::testing
