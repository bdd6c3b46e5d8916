// What a row shows of one solved impedance in each mode.
#include "engine/row_display.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tav::engine {
namespace {

// The worked example's values: each differs from the others, so that a value shown in
// the wrong place shows up.
ImpedanceResult Distinct() {
  // The numbers belong to one impedance: r is zmag times cosine, 51.4 * 0.107103 = 5.505, and d is
  // the reciprocal of q, 1 / 9.28308 = 0.107723.
  ImpedanceResult x;
  x.zmag = 51.4;
  x.cosine = 0.107103;
  x.angZ = 83.8516;
  x.r = 5.50511;
  x.x = 51.1043;
  x.rho = 0.898062;
  x.swr = 18.6199;
  x.ls = 2.25931;
  x.q = 9.28308;
  x.cs = 865.087;
  x.d = 0.107723;
  x.cp = 855.164;
  x.rp = 479.911;
  return x;
}

// One mode with its input and two stages of expected output. Only cs goes into the result; the
// doubles and lcPattern are what ShownValuesOf must pick, and texts is what FormatRowCells must
// make of them.
struct ModeCase {
  const char* name;
  RowMode mode;
  double cs;  // the result's Cs, pF
  // What the row shows.
  double angZ, x, rsOrRp, lc, dq;
  const char* lcPattern;
  RowCellTexts texts;
  // GoogleTest finds this overload by argument lookup and prints the case's name in place of its
  // raw bytes.
  friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
};

class ShownValuesTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ShownValuesTest, TakesTheModesValuesFromAnUnchangedResult) {
  const ModeCase& c = GetParam();
  ImpedanceResult x = Distinct();
  // Cs is the one input that varies, because its size decides the unit of the L/C cell in Cs mode.
  x.cs = c.cs;
  // The capacitive modes show angZ and x with the opposite sign, and Cs may be divided by 1000.
  // This copy shows that such changes stay in the returned values and do not leak into the result,
  // which further calls may read.
  const ImpedanceResult before = x;

  const ShownValues shown = ShownValuesOf(x, c.mode);
  // Doubles are compared exactly, so picking a value must not round it; 83.8516 stays whole here
  // and becomes "83.9" only in FormatRowCells.
  EXPECT_EQ(shown.angZ, c.angZ);
  EXPECT_EQ(shown.x, c.x);
  EXPECT_EQ(shown.rsOrRp, c.rsOrRp);
  EXPECT_EQ(shown.lc, c.lc);
  EXPECT_EQ(shown.dq, c.dq);
  EXPECT_EQ(shown.lcPattern, c.lcPattern);
  EXPECT_EQ(x.cs, before.cs);
  EXPECT_EQ(x.angZ, before.angZ);
  EXPECT_EQ(x.x, before.x);

  const RowCellTexts t = FormatRowCells(x, shown);
  EXPECT_EQ(t.z, c.texts.z);
  EXPECT_EQ(t.angZ, c.texts.angZ);
  EXPECT_EQ(t.r, c.texts.r);
  EXPECT_EQ(t.x, c.texts.x);
  EXPECT_EQ(t.rsOrRp, c.texts.rsOrRp);
  EXPECT_EQ(t.lc, c.texts.lc);
  EXPECT_EQ(t.dq, c.texts.dq);
  EXPECT_EQ(t.swr, c.texts.swr);
  EXPECT_EQ(t.rho, c.texts.rho);
}

// In Ls mode the last cells come from ls and q, in the other modes from a capacitance and d. With
// Cs at 2118.04 the row shows 2118.04 / 1000 = 2.11804 as "2.12nF", while Cp mode with the same Cs
// still shows cp, "855.16pF". Names from the last argument must be unique and made of letters,
// digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Modes, ShownValuesTest,
    ::testing::Values(ModeCase{"Ls",
                               RowMode::Ls,
                               865.087,
                               83.8516,
                               51.1043,
                               5.50511,
                               2.25931,
                               9.28308,
                               "#0.##0uH",
                               {"51.40", "83.9", "5.51", "51.10", "5.51", "2.259uH", "9.28", "18.62", "0.898"}},
                      ModeCase{"CsInPicofarads",
                               RowMode::Cs,
                               865.087,
                               -83.8516,
                               -51.1043,
                               5.50511,
                               865.087,
                               0.107723,
                               "###0.#0pF",
                               {"51.40", "-83.9", "5.51", "-51.10", "5.51", "865.09pF", "0.11", "18.62", "0.898"}},
                      // Exactly 1000 pF stays in picofarads; only above it the cell changes unit.
                      ModeCase{"CsOfExactly1000pF",
                               RowMode::Cs,
                               1000,
                               -83.8516,
                               -51.1043,
                               5.50511,
                               1000,
                               0.107723,
                               "###0.#0pF",
                               {"51.40", "-83.9", "5.51", "-51.10", "5.51", "1000.00pF", "0.11", "18.62", "0.898"}},
                      ModeCase{"CsInNanofarads",
                               RowMode::Cs,
                               2118.04,
                               -83.8516,
                               -51.1043,
                               5.50511,
                               2118.04 / 1000,
                               0.107723,
                               "###0.#0nF",
                               {"51.40", "-83.9", "5.51", "-51.10", "5.51", "2.12nF", "0.11", "18.62", "0.898"}},
                      // Cp is shown in picofarads whatever its size, beside Rp.
                      ModeCase{"Cp",
                               RowMode::Cp,
                               2118.04,
                               -83.8516,
                               -51.1043,
                               479.911,
                               855.164,
                               0.107723,
                               "###0.#0pF",
                               {"51.40", "-83.9", "5.51", "-51.10", "479.91", "855.16pF", "0.11", "18.62", "0.898"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit includes 100 itself and is applied before rounding: 99.999 lies below it and is shown
// as "100.00", not as ">100".
TEST(RowCellsTest, SwrFrom100OnIsShownAsMoreThan100) {
  ImpedanceResult x = Distinct();
  const struct {
    double swr;
    const char* text;
  } cases[] = {{100, ">100"}, {9999, ">100"}, {99.999, "100.00"}, {1, "1.00"}};
  for (const auto& c : cases) {
    x.swr = c.swr;
    // The loop goes on after a failed check, so the SWR is printed to tell which case it was.
    EXPECT_EQ(FormatRowCells(x, ShownValuesOf(x, RowMode::Ls)).swr, c.text) << c.swr;
  }
}

// Changing the sign has to work as plain negation for zero, infinity and NaN, with no special case
// that drops the sign or replaces the value.
TEST(RowCellsTest, CapacitiveSignTurnsEvenValuesWithoutANumber) {
  ImpedanceResult x = Distinct();
  x.angZ = 0;
  x.x = std::numeric_limits<double>::infinity();
  x.cs = std::numeric_limits<double>::quiet_NaN();
  const ShownValues shown = ShownValuesOf(x, RowMode::Cs);
  // -0.0 == 0.0 is true, so only the sign bit can tell that the zero was negated.
  EXPECT_TRUE(std::signbit(shown.angZ));
  EXPECT_EQ(shown.x, -std::numeric_limits<double>::infinity());
  // NaN is unequal even to itself, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(shown.lc));
  EXPECT_EQ(shown.lcPattern, "###0.#0pF");  // no number is not above 1000
  EXPECT_EQ(FormatRowCells(x, shown).x, "-Inf");
}

}  // namespace
}  // namespace tav::engine
