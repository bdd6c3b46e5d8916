/*
 * Exports solved analyzer rows as Touchstone text and mostly checks it by reading it back with the
 * tests' separate reader, so the writer is not measured against itself. The fixture solves four
 * rows through the real window before each test; the tests then alter rows or context and compare
 * impedances, header text, marks or the rows left out. The rows are kept in row order but the file
 * is ordered by frequency, so the first point of the file is rows[3].
 */
#include "results/touchstone.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "tests/results/solved_rows.hpp"
#include "tests/results/touchstone_reader.hpp"

namespace tav::results {
namespace {

using testing::ImpedanceOf;
using testing::ReadTouchstone;
using testing::TouchstoneFile;

// The rm given here becomes the file's reference resistance; it need not be the Rm the rows were
// solved with.
ExportContext Context(double rm = 51.4) {
  return {"Tavrelle 1.0.0", "2024-05-01T12:00:00Z", rm, 95000, 1.01, 1.08, 1.04};
}

class TouchstoneTest : public ::testing::Test {
 protected:
  testing::RowSolver solver;
  std::vector<analyzer::RowResult> rows;

  void SetUp() override {
    // Not in frequency order, in all three modes, one folded.
    rows.push_back(solver.solve(1, "Ls", "14.2", "0.3", "0.5", "0.5"));
    rows.push_back(solver.solve(2, "Cs", "3.6", "0.05", "0.5", "0.6"));
    rows.push_back(solver.solve(3, "Cp", "7.1", "0.35", "0.5", "0.3"));
    // The folded row: readings of 0.2, 0.2 and 0.9 cannot be the sides of a triangle, as 0.2 + 0.2
    // is less than 0.9.
    rows.push_back(solver.solve(4, "Ls", "1.8", "0.2", "0.2", "0.9"));
  }
};

TEST_F(TouchstoneTest, FileReadBackGivesTheRowsImpedancesByFrequency) {
  const ExportText out = TouchstoneText(rows, Context());
  ASSERT_TRUE(out.ok) << out.error;
  const TouchstoneFile file = ReadTouchstone(out.text);
  EXPECT_DOUBLE_EQ(file.reference, 51.4);
  ASSERT_EQ(file.points.size(), rows.size());

  // A sorted copy, to match the file's order of rows 4, 2, 3, 1.
  auto sorted = rows;
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.freq < b.freq; });
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(sorted[i].row));
    // Exact, so the writer must not round the frequency in MHz; the reader multiplies by the same
    // 1e6.
    EXPECT_EQ(file.points[i].freqHz, sorted[i].freq * 1e6);
    const auto z = ImpedanceOf(file.points[i].s11, file.reference);
    // The tolerance scales with |Z|, not with the part compared, since one part may be tiny beside
    // the other.
    EXPECT_NEAR(z.real(), sorted[i].r, 1e-9 * sorted[i].zmag);
    EXPECT_NEAR(z.imag(), sorted[i].x, 1e-9 * sorted[i].zmag);
  }
}

TEST_F(TouchstoneTest, CapacitiveRowsComeBackWithNegativeReactance) {
  const TouchstoneFile file = ReadTouchstone(TouchstoneText(rows, Context()).text);
  ASSERT_EQ(file.points.size(), 4u);
  // By frequency: 1.8 Ls, 3.6 Cs, 7.1 Cp, 14.2 Ls.
  EXPECT_GT(ImpedanceOf(file.points[0].s11, file.reference).imag(), 0);
  EXPECT_LT(ImpedanceOf(file.points[1].s11, file.reference).imag(), 0);
  EXPECT_LT(ImpedanceOf(file.points[2].s11, file.reference).imag(), 0);
  EXPECT_GT(ImpedanceOf(file.points[3].s11, file.reference).imag(), 0);
}

TEST_F(TouchstoneTest, ReferenceOtherThanTheRowsRmStillGivesTheirImpedance) {
  const TouchstoneFile file = ReadTouchstone(TouchstoneText(rows, Context(50)).text);
  EXPECT_EQ(file.reference, 50);
  const auto z = ImpedanceOf(file.points[0].s11, file.reference);
  EXPECT_NEAR(z.real(), rows[3].r, 1e-9 * rows[3].zmag);
  EXPECT_NEAR(z.imag(), rows[3].x, 1e-9 * rows[3].zmag);
}

TEST_F(TouchstoneTest, HeaderIsAsciiCommentsThenTheOptionLineAndTheFileEndsWithANewline) {
  ExportContext ctx = Context();
  // Two bytes in UTF-8, hence the two question marks in the expected head: replacement goes byte
  // by byte.
  ctx.program = "Tavrelle \xC2\xB5";  // a byte outside ASCII must not reach the file
  const ExportText out = TouchstoneText(rows, ctx);
  ASSERT_TRUE(out.ok);
  EXPECT_TRUE(
      std::all_of(out.text.begin(), out.text.end(), [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7F); }));
  ASSERT_FALSE(out.text.empty());
  EXPECT_EQ(out.text.back(), '\n');

  // Ending the head with the first data value shows that data follows the option line directly and
  // starts at the lowest frequency.
  const std::string expectedHead =
      "! Tavrelle ?? one-port export\n"
      "! Date: 2024-05-01T12:00:00Z\n"
      "! Rm = 51.4 ohm\n"
      "! Req = 95000 ohm\n"
      "! K1 = 1.01, K2 = 1.08, K3 = 1.04\n"
      "# MHZ S RI R 51.4\n"
      "1.8 ";
  EXPECT_EQ(out.text.substr(0, expectedHead.size()), expectedHead);
}

TEST_F(TouchstoneTest, NumbersIgnoreTheProcessLocale) {
  const std::string inC = TouchstoneText(rows, Context()).text;
  try {
    // The constructor throws when the system lacks the locale, before the global one is changed,
    // so the skip leaves nothing to restore.
    std::locale::global(std::locale("de_DE.UTF-8"));
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "no de_DE.UTF-8 locale here";
  }
  const std::string inGerman = TouchstoneText(rows, Context()).text;
  // Restored before the comparison, so that later tests in this process do not run under German
  // number forms.
  std::locale::global(std::locale::classic());
  // Comparing the whole text catches a decimal comma as well as grouped thousands, such as 95.000
  // for Req.
  EXPECT_EQ(inGerman, inC);
}

TEST_F(TouchstoneTest, RmThatIsNotPositiveWritesNothingAndSaysWhy) {
  // NaN compares false with everything, so a check for rm <= 0 alone would let it through.
  for (const double rm : {0.0, -51.4, std::nan("")}) {
    SCOPED_TRACE(rm);
    const ExportText out = TouchstoneText(rows, Context(rm));
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.text.empty());
    EXPECT_NE(out.error.find("Rm"), std::string::npos) << out.error;
    EXPECT_NE(out.error.find("positive"), std::string::npos) << out.error;
  }
}

TEST_F(TouchstoneTest, RowsNeverEvaluatedOrWithoutFiniteS11AreNotData) {
  std::vector<analyzer::RowResult> some = {rows[0], analyzer::RowResult{},
                                           solver.solve(6, "Cs", "0", "0.3", "0.5", "0.5")};
  // Gives row 6 a resistance from which no finite S11 can be formed. Only row 1, at 14.2 MHz, is
  // left as data.
  some[2].r = std::nan("");
  const TouchstoneFile file = ReadTouchstone(TouchstoneText(some, Context()).text);
  ASSERT_EQ(file.points.size(), 1u);
  EXPECT_EQ(file.points[0].freqHz, 14.2e6);
  EXPECT_TRUE(std::any_of(file.comments.begin(), file.comments.end(),
                          [](const std::string& c) { return c.find("Row 6 left out") != std::string::npos; }));
}

TEST_F(TouchstoneTest, AFoldedRowsLineEndsInAComment) {
  ASSERT_TRUE(rows[3].folded) << "the reading set of row 4 fits no real triangle";
  const ExportText out = TouchstoneText(rows, Context());
  std::istringstream lines(out.text);
  std::string line;
  std::vector<std::string> data;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] != '!' && line[0] != '#') data.push_back(line);
  }
  ASSERT_EQ(data.size(), 4u);
  // By frequency: row 4 (1.8 MHz, folded) first.
  for (std::size_t i = 0; i < data.size(); ++i) {
    // The mark " ! folded" is 9 characters long. The size is tested first because an unsigned
    // subtraction on a shorter line would wrap round.
    const bool marked = data[i].size() > 9 && data[i].compare(data[i].size() - 9, 9, " ! folded") == 0;
    EXPECT_EQ(marked, i == 0) << data[i];
  }
  // A reader that knows comments gets the same numbers as without the mark.
  auto unfolded = rows;
  // Clearing the flag changes only the mark, so both exports must read back to exactly equal S11
  // values.
  for (auto& r : unfolded) r.folded = false;
  const TouchstoneFile a = ReadTouchstone(out.text), b = ReadTouchstone(TouchstoneText(unfolded, Context()).text);
  ASSERT_EQ(a.points.size(), b.points.size());
  for (std::size_t i = 0; i < a.points.size(); ++i) EXPECT_EQ(a.points[i].s11, b.points[i].s11);
}

TEST_F(TouchstoneTest, RowsLeftOutAreNamed) {
  std::vector<analyzer::RowResult> some = rows;
  // Indexes 1 and 2 are rows 2 and 3; leftOut holds row numbers, not indexes. Leaving rows out
  // does not make the export fail.
  some[1].freq = -3.6;
  some[2].x = std::nan("");
  const ExportText out = TouchstoneText(some, Context());
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.leftOut, (std::vector<int>{2, 3}));
  EXPECT_TRUE(TouchstoneText(rows, Context()).leftOut.empty());
}

}  // namespace
}  // namespace tav::results
