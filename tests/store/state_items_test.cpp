/*
 * Checks how bytes are cut into items and how an item becomes a double or a 32-bit integer.
 * StateItemReader moves forward by one item per read() and returns false when none is left, which
 * is what ends the loops here. RoundToInt32 is tested by itself at the edges of its range, and the
 * reader's integer items must follow the same rules.
 */
#include "store/state_items.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace tav::store {
namespace {

// Every item of `bytes`, read as doubles until the reader reports the end.
std::vector<double> ReadAll(std::string_view bytes) {
  StateItemReader in(bytes);
  std::vector<double> out;
  double v = 0;
  while (in.read(v)) out.push_back(v);
  return out;
}

struct ItemCase {
  // Becomes the last part of the test's name, so it must be unique in the list and made of letters
  // and digits.
  const char* name;
  // A std::string and not a char pointer, so that a case can hold a NUL byte.
  std::string bytes;
  std::vector<double> items;
};

class StateItemReaderTest : public ::testing::TestWithParam<ItemCase> {};

TEST_P(StateItemReaderTest, ReadsItemsInSequence) { EXPECT_EQ(ReadAll(GetParam().bytes), GetParam().items); }

// CR LF is one line end, but LF CR is two: in 1, LF, CR, 2 the LF ends the 1 and the CR ends an
// empty item, read as 0. A number counts as far as it can be read, so 12V gives 12. The NUL case
// passes its length, 4, because the string would otherwise stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Separators, StateItemReaderTest,
    ::testing::Values(ItemCase{"CrLfLines", "1\r\n2\r\n3\r\n", {1, 2, 3}},
                      ItemCase{"CommasAndCrLf", "1,2,3\r\n4,5,6\r\n", {1, 2, 3, 4, 5, 6}},
                      ItemCase{"LfOnly", "1\n2\n3,4\n", {1, 2, 3, 4}}, ItemCase{"CrOnly", "1\r2\r3,4\r", {1, 2, 3, 4}},
                      ItemCase{"NoLineEndAtTheEnd", "1,2", {1, 2}},
                      // A line end after the last item ends that item; it starts none.
                      ItemCase{"LineEndDoesNotAddAnItem", "7\r\n", {7}},
                      ItemCase{"LfCrIsTwoLineEnds", "1\n\r2", {1, 0, 2}},
                      ItemCase{"CrCrLfIsTwoLineEnds", "1\r\r\n2", {1, 0, 2}},
                      ItemCase{"TwoCommasGiveAnEmptyItem", "1,,2", {1, 0, 2}},
                      ItemCase{"BlankLineIsAnEmptyItem", "1\r\n\r\n2\r\n", {1, 0, 2}},
                      ItemCase{"CommaThenLineEnd", "1,\r\n2", {1, 0, 2}}, ItemCase{"LeadingComma", ",5", {0, 5}},
                      ItemCase{"BlanksAroundNumbers", "  1.5 ,\t-2\t\r\n 3 ", {1.5, -2, 3}},
                      ItemCase{"BlanksOnlyItem", "1,   ,2", {1, 0, 2}},
                      ItemCase{"NotANumberIsZero", "abc,NaN,Inf,-Inf,- - -,12V", {0, 0, 0, 0, 0, 12}},
                      ItemCase{"SignsExponentsAndBarePoint",
                               "+5,-5,.5,-.5,2.2E-08,1e3,1E+2,3e-1",
                               {5, -5, 0.5, -0.5, 2.2e-8, 1000, 100, 0.3}},
                      ItemCase{"NulByteInsideAnItem", std::string("1\0,2", 4), {1, 2}}, ItemCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StateItemReader, ReadPastTheEndLeavesTargetUnchanged) {
  StateItemReader in("4\r\n");
  double d = 0;
  ASSERT_TRUE(in.read(d));
  EXPECT_EQ(d, 4);
  // The line end went with the 4, so the end is known before a read fails.
  EXPECT_TRUE(in.atEnd());

  // 99 and the -7 below are marks: a failed read must not write to its target, so a caller can set
  // a default first and read over it.
  d = 99;
  EXPECT_FALSE(in.read(d));
  EXPECT_EQ(d, 99);
  std::int32_t i = -7;
  EXPECT_FALSE(in.read(i));
  EXPECT_EQ(i, -7);
  // The two failed reads are not counted.
  EXPECT_EQ(in.itemsRead(), 1u);
}

TEST(StateItemReader, IntegerItemsAreRoundedDoubles) {
  StateItemReader in("2,2.5,3.5,-40,1e999,NaN,-2.5,abc,2147483647,2147483648,-2147483648");
  std::vector<std::int32_t> got;
  std::int32_t v = 123;
  while (in.read(v)) got.push_back(v);
  // v still holds -2 when abc is read, so the 0 after it shows that such an item is stored as 0
  // and not skipped. 2147483647 is the largest value that fits, and one more gives 0.
  EXPECT_EQ(got, (std::vector<std::int32_t>{2, 2, 4, -40, 0, 0, -2, 0, 2147483647, 0, -2147483648}));
}

struct RoundCase {
  double value;
  std::int32_t expected;
};

void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.value << " -> " << c.expected; }

class RoundToInt32Test : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundToInt32Test, RoundsHalfToEvenAndRejectsOutOfRange) {
  EXPECT_EQ(RoundToInt32(GetParam().value), GetParam().expected) << GetParam().value;
}

constexpr double kInf = std::numeric_limits<double>::infinity();

// 0.49999999999999994 is the largest double below 0.5. Adding 0.5 and cutting off the fraction
// would make it 1, because the sum itself rounds up to 1.
INSTANTIATE_TEST_SUITE_P(Values, RoundToInt32Test,
                         ::testing::Values(RoundCase{0, 0}, RoundCase{-0.0, 0}, RoundCase{2, 2}, RoundCase{-40, -40},
                                           RoundCase{2.4, 2}, RoundCase{2.6, 3}, RoundCase{-2.6, -3}, RoundCase{0.5, 0},
                                           RoundCase{1.5, 2}, RoundCase{2.5, 2}, RoundCase{3.5, 4}, RoundCase{-0.5, 0},
                                           RoundCase{-1.5, -2}, RoundCase{-2.5, -2}, RoundCase{0.49999999999999994, 0},
                                           RoundCase{2147483647.0, 2147483647}, RoundCase{2147483647.4, 2147483647},
                                           RoundCase{2147483647.5, 0}, RoundCase{2147483648.0, 0},
                                           RoundCase{-2147483648.0, -2147483648}, RoundCase{-2147483648.5, -2147483648},
                                           RoundCase{-2147483648.6, 0}, RoundCase{-2147483649.0, 0},
                                           RoundCase{1e300, 0}, RoundCase{-1e300, 0}, RoundCase{kInf, 0},
                                           RoundCase{-kInf, 0}, RoundCase{std::numeric_limits<double>::quiet_NaN(), 0},
                                           RoundCase{4503599627370497.0, 0}));

}  // namespace
}  // namespace tav::store
