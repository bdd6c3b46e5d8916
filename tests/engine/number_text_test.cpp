#include "engine/number_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/decimal_comma_locale.hpp"

namespace tav::engine {
namespace {

// A text and the number its beginning stands for. An expected 0 may mean either a written zero or
// a text with no leading number, since ParseNumber returns 0 for both.
struct ParseCase {
  const char* text;
  double expected;
};

class ParseNumberTest : public ::testing::TestWithParam<ParseCase> {};

// EXPECT_DOUBLE_EQ tolerates four units in the last place, so these rows check which characters
// count; exact results are compared with EXPECT_EQ in later tests. The quotes in the message make
// blanks visible.
TEST_P(ParseNumberTest, ReadsLeadingNumber) {
  EXPECT_DOUBLE_EQ(ParseNumber(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// Blanks are skipped even inside a number, so " 1 2.5 " reads as 12.5 and "1 e 3" as 1000. D and d
// work as exponent letters like E. An exponent without digits is dropped, so "1e-" is 1. A comma,
// a second point or another letter ends the number. Leading zeros of an exponent add nothing to
// its size, however many there are.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseNumberTest,
    ::testing::Values(ParseCase{"51.4", 51.4}, ParseCase{"  -3.5V", -3.5}, ParseCase{"- - -", 0},
                      ParseCase{"- - - ", 0}, ParseCase{"Freq1", 0}, ParseCase{"", 0}, ParseCase{".5", 0.5},
                      ParseCase{"5.", 5}, ParseCase{"1e-3", 0.001}, ParseCase{"2.2E-08", 2.2e-8},
                      ParseCase{"1D3", 1000}, ParseCase{"1d3", 1000}, ParseCase{"1,5", 1}, ParseCase{"+7", 7},
                      ParseCase{"1e", 1}, ParseCase{"1e-", 1}, ParseCase{"--5", 0}, ParseCase{"1.2.3", 1.2},
                      ParseCase{"1 e 3", 1000}, ParseCase{" 1 2.5 ", 12.5}, ParseCase{"\t7\n", 7}, ParseCase{"-", 0},
                      ParseCase{".", 0}, ParseCase{"2.259uH", 2.259}, ParseCase{".50", 0.5}, ParseCase{"-.50", -0.5},
                      ParseCase{"12abc", 12}, ParseCase{"&H10", 0}, ParseCase{"1e0000000000000000000003", 1000},
                      ParseCase{"0.000000000000000000001e21", 1}, ParseCase{"1E+15", 1e15}, ParseCase{"Text5", 0}));

// What a box says of its text: nothing for a text that is all number (or nothing), how
// it was read for any other, with the value ParseNumber gives.
TEST(HowTextIsRead, SaysWhatOfATextWasIgnored) {
  const struct {
    const char* text;
    const char* said;
  } cases[] = {
      {"", ""},
      {"  \t", ""},
      {"51.4", ""},
      {" 1 2.5 ", ""},
      {"1e-3", ""},
      {"1 e 3", ""},
      {"-.50", ""},
      {"1e999", ""},
      {"1,2913", "read as 1 (\",2913\" ignored)"},
      {"1,5 ", "read as 1 (\",5 \" ignored)"},
      {"2.259uH", "read as 2.259 (\"uH\" ignored)"},
      {"1.2.3", "read as 1.2 (\".3\" ignored)"},
      {"1e", "read as 1 (\"e\" ignored)"},
      {"1e-", "read as 1 (\"e-\" ignored)"},
      {"12abc", "read as 12 (\"abc\" ignored)"},
      {"1e3x", "read as 1000 (\"x\" ignored)"},
      {"abc", "read as 0 (no number in \"abc\")"},
      {"- - -", "read as 0 (no number in \"- - -\")"},
      {"--5", "read as 0 (no number in \"--5\")"},
      {".", "read as 0 (no number in \".\")"},
      {"NaN", "read as 0 (no number in \"NaN\")"},
      {"7\x1b[2J", "read as 7 (\"\\x1b[2J\" ignored)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HowTextIsRead(c.text), c.said) << '"' << c.text << '"';
    const std::optional<PartReading> part = ReadInPart(c.text);
    EXPECT_EQ(part.has_value(), *c.said != '\0') << '"' << c.text << '"';
    if (part) {
      EXPECT_EQ(part->value, ParseNumber(c.text)) << '"' << c.text << '"';
    }
  }
  // A long ignored part is cut, as in every message.
  const std::string said = HowTextIsRead("1," + std::string(100, '9'));
  EXPECT_EQ(said, "read as 1 (\"," + std::string(39, '9') + "\u2026\" ignored)");
}

// Overflow gives a signed infinity and underflow gives 0, including for an exponent too long for a
// 64-bit integer. The limit applies to the value, not to its parts: 5000 zeros after the point and
// then 1e5001 make 10^-5001 x 10^5001, which is 1.
TEST(ParseNumber, OutOfRangeMagnitudesStayWithinDoubles) {
  EXPECT_EQ(ParseNumber("1e999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(ParseNumber("-1e999"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(ParseNumber("1e-999"), 0.0);
  EXPECT_EQ(ParseNumber("1e99999999999999999999999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(ParseNumber(std::string(100000, '9')), std::numeric_limits<double>::infinity());
  EXPECT_DOUBLE_EQ(ParseNumber("0." + std::string(5000, '0') + "1e5001"), 1.0);
}

// Texts joined by appending: GCC 12 sees a false overlap in "literal" + std::string at -O3.
std::string Join(std::initializer_list<std::string_view> parts) {
  // The views may point into temporaries of the calling expression, which live until that
  // expression ends. The returned string owns its characters, so it can be kept.
  std::string text;
  for (const auto part : parts) text.append(part);
  return text;
}

// Mantissas far longer than any exponent limit: the digits' count and the exponent
// offset each other.
TEST(ParseNumber, LongMantissasMeetTheirExponent) {
  // A 1 followed by these zeros is 10^1000000, far above the largest double, yet "e-1000000"
  // brings it back to exactly 1. Capping the exponent early, or converting the mantissa to a
  // double first, would break such rows.
  const std::string zeros(1000000, '0');
  const struct {
    std::string text;
    double expected;
  } cases[] = {
      {Join({"1", zeros, "e-1000000"}), 1.0},
      {Join({"-1", zeros, "e-1000000"}), -1.0},
      {Join({"0.", zeros, "1e1000001"}), 1.0},
      {Join({"0.", zeros, "25e1000002"}), 25.0},
      {Join({"123", zeros.substr(0, 200000), "e-200000"}), 123.0},
      {Join({"1", zeros.substr(0, 400000), "e-400010"}), 1e-10},
      {Join({"1", zeros.substr(0, 100001), "D-100001"}), 1.0},
      {Join({"1", zeros, "e-99999999999999999999999"}), 0.0},
      {Join({"0.", zeros, "1e99999999999999999999999"}), std::numeric_limits<double>::infinity()},
      {Join({"1", zeros, "e-999999"}), 10.0},
      {Join({std::string(500, '9'), "e-500"}), 1.0},
  };
  // The message shows only the first 12 characters and the length, because some texts run to a
  // million characters.
  for (const auto& c : cases) {
    EXPECT_EQ(ParseNumber(c.text), c.expected) << c.text.substr(0, 12) << "... (" << c.text.size() << " characters)";
  }
}

// The markers do not survive a round trip: an infinity written as text comes back as 0, while an
// overflowing number such as "1e999" reads as infinity.
TEST(ParseNumber, MarkersOfNonFiniteValuesReadAsZero) {
  EXPECT_EQ(ParseNumber(kNotANumberText), 0.0);
  EXPECT_EQ(ParseNumber(kInfinityText), 0.0);
  EXPECT_EQ(ParseNumber(kNegativeInfinityText), 0.0);
}

struct TextCase {
  double value;
  const char* expected;
};

class NumberToTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(NumberToTextTest, WritesShortestPlainForm) { EXPECT_EQ(NumberToText(GetParam().value), GetParam().expected); }

// At most 15 significant digits are kept, so 0.1 + 0.2, held as 0.30000000000000004, is written
// "0.3". Plain notation covers 0.0001 up to 999999999999999; 0.00001 and 1e15 already take an
// exponent, which has a sign and at least two digits. Negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(Values, NumberToTextTest,
                         ::testing::Values(TextCase{51.4, "51.4"}, TextCase{95000, "95000"},
                                           TextCase{2.2e-8, "2.2E-08"}, TextCase{1.0 / 3, "0.333333333333333"},
                                           TextCase{0.1 + 0.2, "0.3"}, TextCase{-0.0005, "-0.0005"},
                                           TextCase{0.0001, "0.0001"}, TextCase{0.00001, "1E-05"},
                                           TextCase{1e-8, "1E-08"}, TextCase{1e15, "1E+15"},
                                           TextCase{999999999999999, "999999999999999"},
                                           TextCase{1.23456789012345678e18, "1.23456789012346E+18"}, TextCase{0, "0"},
                                           TextCase{-0.0, "0"}, TextCase{0.5, "0.5"}, TextCase{-51.4, "-51.4"},
                                           TextCase{1e300, "1E+300"}, TextCase{4.9e-324, "4.94065645841247E-324"},
                                           TextCase{0.9 + 0.0005 * 3, "0.9015"}, TextCase{1e100, "1E+100"}));

TEST(NumberToText, IntegersAndNonFiniteValues) {
  EXPECT_EQ(NumberToText(std::int32_t{3}), "3");
  EXPECT_EQ(NumberToText(std::int32_t{-1}), "-1");
  EXPECT_EQ(NumberToText(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(NumberToText(std::numeric_limits<double>::infinity()), "Inf");
  EXPECT_EQ(NumberToText(-std::numeric_limits<double>::infinity()), "-Inf");
}

// The 15-digit rounding against printf's exact one, over values of every magnitude and
// over values whose 16th and 17th digits sit near a half.
TEST(NumberToText, RoundsToFifteenDigitsLikeAnExactConversion) {
  // "%.14E" writes one digit before the point and 14 after it, which makes the 15 significant
  // digits. Both sides are compared as numbers read by strtod, so a difference in notation does
  // not matter and ParseNumber plays no part in the result.
  auto reference = [](double v) {
    std::array<char, 64> buf{};
    std::snprintf(buf.data(), buf.size(), "%.14E", v);
    return std::strtod(buf.data(), nullptr);
  };
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int n = 0; n < 200000; ++n) {
    // Random bits taken as a double spread over the whole exponent range, with both signs and
    // subnormals. Patterns that are infinities or NaN are skipped.
    double v = 0;
    const std::uint64_t b = bits(rng);
    std::memcpy(&v, &b, sizeof v);
    if (!std::isfinite(v)) continue;
    if (n % 2 == 1) {
      // 15 digits, then a tail near 50 in the 16th and 17th.
      const double m = 1 + static_cast<double>(b % 900000000000000ULL) * 1e-14;
      // The last kept digit of m is worth 1e-14, and the tail adds 45 to 55 units of 1e-16, so the
      // sum lies close to half of that digit on either side. The power then moves it by 10^-20 to
      // 10^19.
      v = (m + (45 + static_cast<double>(b % 11)) * 1e-16) * std::pow(10.0, static_cast<int>(b % 40) - 20);
    }
    const std::string text = NumberToText(v);
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), reference(v)) << text;
  }
}

struct FormatCase {
  double value;
  const char* pattern;
  const char* expected;
};

class FormatNumberTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatNumberTest, WritesUnderPattern) {
  const auto& c = GetParam();
  EXPECT_EQ(FormatNumber(c.value, c.pattern), c.expected) << c.value << " under " << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatNumberTest,
    ::testing::Values(
        FormatCase{0.0123456, "#.####0", ".01235"}, FormatCase{3.5, "#.####0", "3.50000"},
        FormatCase{0.75, "##.###0", ".7500"}, FormatCase{12.34567, "##.###0", "12.3457"},
        FormatCase{1.2, "####.###0", "1.2000"}, FormatCase{0.05, "####.###0", ".0500"},
        FormatCase{7.14, "####.##0", "7.140"}, FormatCase{0.5, "####.##0", ".500"}, FormatCase{51.4, "###.#0", "51.40"},
        FormatCase{0.25, "###.#0", ".25"}, FormatCase{1234.567, "##.#0", "1234.57"}, FormatCase{0.5, "##.#0", ".50"},
        FormatCase{95000, "###.0", "95000.0"}, FormatCase{0.5, "###.0", ".5"}, FormatCase{0.898062, "#0.##0", "0.898"},
        FormatCase{18.6199, "##0.#0", "18.62"}, FormatCase{0.004, "##0.#0", "0.00"},
        FormatCase{865.087, "###0.#0", "865.09"}, FormatCase{0.107723, "###0.#0", "0.11"},
        FormatCase{51.1043, "#0.#0", "51.10"}, FormatCase{-51.1043, "#0.#0", "-51.10"},
        FormatCase{83.8516, "##0.0", "83.9"}, FormatCase{-83.8516, "##0.0", "-83.9"}, FormatCase{0, "##0.0", "0.0"},
        FormatCase{2.25931, "#0.##0uH", "2.259uH"}, FormatCase{2.118, "###0.#0nF", "2.12nF"},
        FormatCase{865.087, "###0.#0pF", "865.09pF"}, FormatCase{1000, "###0.#0pF", "1000.00pF"},
        FormatCase{-0.5, "##.#0", "-.50"}, FormatCase{0.125, "##0.#0", "0.13"}, FormatCase{-0.25, "##0.0", "-0.3"},
        FormatCase{2.675, "##0.#0", "2.67"},  // 2.675 lies below the half
        FormatCase{0.375, "##0.#0", "0.38"}, FormatCase{-0.375, "##0.#0", "-0.38"},
        FormatCase{99.995, "##0.#0", "100.00"}, FormatCase{-0.0, "#0.#0", "0.00"},
        FormatCase{1e20, "##.#0", "100000000000000000000.00"}));

// The pattern's rounding against the exact decimal expansion printf gives, rounded by
// hand: half away from zero, over every magnitude and over exact halves.
TEST(FormatNumber, RoundsTheExactValueHalfAwayFromZero) {
  // Returns the text expected under the pattern "0." followed by `decimals` zeros, working only on
  // decimal characters so that no binary rounding enters after printf.
  auto reference = [](double v, int decimals) {
    std::vector<char> buf(600);
    std::snprintf(buf.data(), buf.size(), "%.200f", std::fabs(v));  // exact for |v| >= 2^-140; below, all zeros
    std::string exact = buf.data();
    // Needs a locale whose decimal separator is a point, as in the "C" locale a program starts in.
    const std::size_t point = exact.find('.');
    std::string digits = exact.substr(0, point) + exact.substr(point + 1, static_cast<std::size_t>(decimals));
    // One digit decides: 5 or more means the rest is at least a half, and a half goes away from
    // zero, so later digits cannot change the outcome.
    const bool up = exact[point + 1 + static_cast<std::size_t>(decimals)] >= '5';
    if (up) {
      // The digits have no point between them, so a carry crosses from the decimals into the
      // integer part. For 9.96 to one decimal, "99" with a next digit of 6 becomes "00" and then
      // "100".
      std::size_t k = digits.size();
      while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
      if (k == 0)
        digits.insert(digits.begin(), '1');
      else
        ++digits[k - 1];
    }
    // Counted from the right after the carry, since the integer part may have grown: "100" with
    // one decimal splits into "10" and "0", giving "10.0".
    const std::size_t intLen = digits.size() - static_cast<std::size_t>(decimals);
    // A negative value that rounds to zero keeps its minus, so -0.001 to one decimal is "-0.0".
    // Negative zero gets none, because -0.0 < 0 is false.
    std::string out = v < 0 ? "-" : "";
    out.append(digits, 0, intLen).append(".").append(digits, intLen);
    return out;
  };
  std::mt19937_64 rng(5);
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int n = 0; n < 100000; ++n) {
    const std::uint64_t b = bits(rng);
    double v = 0;
    std::memcpy(&v, &b, sizeof v);
    // An odd multiple of 2^-k has exactly k decimals, the last a 5, and so is an exact half at k -
    // 1 decimals: 3/8 = 0.375 at two. With k up to 6, halves occur for each of the one to five
    // decimals tried below.
    if (n % 3 == 1) v = std::ldexp(static_cast<double>(b % 2000001) - 1000000, -static_cast<int>(b % 7));  // halves
    if (n % 3 == 2) v = (static_cast<double>(b % 100000000) - 50000000) * std::pow(10.0, static_cast<int>(b % 24) - 16);
    // The bound keeps the reference inside its buffer: at most 251 integer digits, a point and 200
    // decimals fit in 600 characters.
    if (!std::isfinite(v) || std::fabs(v) > 1e250) continue;
    for (int decimals = 1; decimals <= 5; ++decimals) {
      const std::string pattern = std::string("0.").append(static_cast<std::size_t>(decimals), '0');
      ASSERT_EQ(FormatNumber(v, pattern), reference(v, decimals)) << v;
    }
  }
}

// |v| to `decimals` places from its exact expansion (a double has at most 1074 fraction
// digits, which "%.1100f" writes in full), rounded half away from zero by hand.
std::string ExactlyRounded(double v, int decimals) {
  // The largest double has 309 integer digits; with the point, 1100 decimals and the terminator
  // that makes 1411 characters.
  std::vector<char> buf(1500);
  std::snprintf(buf.data(), buf.size(), "%.1100f", std::fabs(v));
  std::string exact = buf.data();
  const std::size_t point = exact.find('.');
  // The padding guarantees a digit to read behind the last kept one even for 3000 decimals. The
  // added zeros are true digits, as the expansion has ended by then.
  exact.append(static_cast<std::size_t>(std::max(0, decimals)), '0');
  const auto d = static_cast<std::size_t>(decimals);
  std::string digits = exact.substr(0, point) + exact.substr(point + 1, d);
  if (exact[point + 1 + d] >= '5') {
    std::size_t k = digits.size();
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k == 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[k - 1];
    }
  }
  const std::size_t intLen = digits.size() - d;
  // The point is written even with no decimals, which matches a pattern such as "0.".
  return Join({v < 0 ? "-" : "", digits.substr(0, intLen), ".", digits.substr(intLen)});
}

// Exact halves at every number of decimals and magnitude: an adjustment of the value
// before a round-to-nearest conversion moves these by more than half a unit.
TEST(FormatNumber, RoundsExactHalvesAwayFromZeroAtAnyDecimals) {
  // Each pattern has one decimal fewer than its value, so the dropped digit is a lone 5. For
  // example 2^-11 = 0.00048828125 has 11 decimals, and ten places give .0004882813. Patterns that
  // end in the point round to an integer and still write the point.
  const FormatCase cases[] = {
      {-41255402177536.4921875, ".##0##0", "-41255402177536.492188"},
      {17592186044416.0078125, "#.####00", "17592186044416.007813"},      // 2^44 + 2^-7
      {1073741824.00048828125, "0.0000000000", "1073741824.0004882813"},  // 2^30 + 2^-11
      {1099511627776.00146484375, "#0.000000000#", "1099511627776.0014648438"},
      {0.00048828125, "#.##########", ".0004882813"},
      {4.76837158203125e-07, "0.00000000000000000000", "0.00000047683715820313"},  // 2^-21
      {-4.76837158203125e-07, "#.00000000000000000000uH", "-.00000047683715820313uH"},
      {4.470348358154296875e-08, "0.0000000000000000000000000", "0.0000000447034835815429688"},  // 3 x 2^-26
      {8589934592.0000019073486328125, "0.000000000000000000", "8589934592.000001907348632813"},
      {1048576.00000095367431640625, "0.0000000000000000000", "1048576.0000009536743164063"},
      {1000000000000000.375, "##0.#0", "1000000000000000.38"},
      {9.5, "#.", "10."},
      {-12345.5, "0.", "-12346."},
      {0.5, "#.", "1."},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value, c.pattern), c.expected) << c.pattern;
}

// A pattern of any length: every decimal is written, none is read from memory that was
// not written.
TEST(FormatNumber, WritesEveryDecimalOfALongPattern) {
  // Trailing # places are not suppressed: 1.0 under 400 of them gets 400 zeros. The 60-place text
  // of 0.1 shows the 55 decimals of the double itself, followed by five zeros.
  const std::string hashes(400, '#');
  EXPECT_EQ(FormatNumber(1.0, Join({"#.", hashes})), Join({"1.", std::string(400, '0')}));
  EXPECT_EQ(FormatNumber(-2.5, Join({"0.", hashes, "pF"})), Join({"-2.5", std::string(399, '0'), "pF"}));
  EXPECT_EQ(FormatNumber(0.1, Join({"#.", std::string(60, '0')})),
            ".100000000000000005551115123125782702118158340454101562500000");
  EXPECT_EQ(FormatNumber(0.0, Join({"0.", hashes})), Join({"0.", std::string(400, '0')}));
  const std::string max = FormatNumber(std::numeric_limits<double>::max(), Join({"#.", hashes}));
  EXPECT_EQ(max, ExactlyRounded(std::numeric_limits<double>::max(), 400));
  EXPECT_EQ(max.size(), 309 + 1 + 400);
  // The least subnormal has 1074 decimals, the last a 5: a half at 1073.
  const double least = std::numeric_limits<double>::denorm_min();
  // The value is 2^-1074, or 5^1074 / 10^1074, so its decimals end in the digits of 5^1074. The
  // four lengths cover a rounding at the last digit, the exact length, one zero more, and a length
  // beyond the 1100 decimals printf is asked for.
  for (const int decimals : {1073, 1074, 1075, 3000}) {
    const std::string pattern = Join({"0.", std::string(static_cast<std::size_t>(decimals), '0')});
    EXPECT_EQ(FormatNumber(least, pattern), ExactlyRounded(least, decimals)) << decimals;
  }
  // 5^1074 ends in 5625.
  EXPECT_TRUE(FormatNumber(least, Join({"0.", std::string(1073, '0')})).ends_with("563"));
}

// Against the exact expansion over every magnitude up to the largest double, exact
// halves among them, at up to 40 decimals.
TEST(FormatNumber, RoundsTheExactValueAtAnyMagnitudeAndDecimals) {
  std::mt19937_64 rng(13);
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int n = 0; n < 20000; ++n) {
    const std::uint64_t b = bits(rng);
    const int decimals = static_cast<int>((b >> 40) % 41);
    double v = 0;
    std::memcpy(&v, &b, sizeof v);
    if (n % 4 == 1) {
      // A half at `decimals`: an odd multiple of 2^-(decimals+1), of any size that allows it.
      const auto odd = static_cast<double>((b % (std::uint64_t{1} << (52 - decimals % 40))) | 1);
      // The odd factor has at most 52 bits, so the double holds the product exactly. With decimals
      // = 2 and a factor of 3 it is 3 x 2^-3 = 0.375, which must become 0.38. The top bit of b
      // picks the sign.
      v = std::ldexp(odd, -(decimals + 1)) * ((b >> 63) != 0 ? -1 : 1);
    }
    // The 53-bit integer converts without rounding, but the largest shifts can take it past the
    // largest double; the check below drops the infinities that result.
    if (n % 4 == 2) v = std::ldexp(static_cast<double>(b >> 11), static_cast<int>(b % 1000));  // big integers
    if (!std::isfinite(v)) continue;
    const std::string pattern = Join({"0.", std::string(static_cast<std::size_t>(decimals), '#')});
    ASSERT_EQ(FormatNumber(v, pattern), ExactlyRounded(v, decimals)) << v << " to " << decimals;
  }
}

// m x 2^e in decimal, worked out by doubling a string of digits e times.
std::string DigitsByDoubling(std::uint64_t m, int e) {
  // Uses integer steps on characters only, so the expected text does not depend on a
  // floating-point conversion. It needs e to be zero or more.
  std::string digits = std::to_string(m);
  for (int k = 0; k < e; ++k) {
    int carry = 0;
    for (auto d = digits.rbegin(); d != digits.rend(); ++d) {
      // Twice a digit plus the carry is at most 19, so the carry is 0 or 1 and a leftover one is
      // always a single leading '1'. For "96", 6 gives 2 carry 1, 9 gives 9 carry 1, and the
      // result is "192".
      const int twice = 2 * (*d - '0') + carry;
      *d = static_cast<char>('0' + twice % 10);
      carry = twice / 10;
    }
    if (carry != 0) digits.insert(digits.begin(), '1');
  }
  return digits;
}

// Integers from 2^64 up to the largest double, every digit: powers of two at each offset
// from a multiple of 16, mantissas of every length, a column whose quotient estimate is
// one low and a product that ends a limb short of its power of two.
TEST(FormatNumber, WritesEveryDigitOfHugeIntegers) {
  // The largest integer that uses all 53 bits of a double's mantissa. The table's m values stay
  // within 53 bits, so both the cast and ldexp below are exact.
  constexpr std::uint64_t kFullMantissa = (std::uint64_t{1} << 53) - 1;
  const struct {
    std::uint64_t m;
    int e;
  } cases[] = {
      {1, 64},
      {(std::uint64_t{1} << 52) + 1, 12},  // 2^64 + 2^12
      {3, 65},
      {kFullMantissa, 14},
      {kFullMantissa, 15},
      {1, 1020},
      {1, 1021},
      {1, 1022},
      {1, 1023},
      {kFullMantissa, 970},
      {kFullMantissa, 971},  // the largest double
      {0x1d9bb0258d1f21, 661},
      {4925163731004445, 563},
      {6733805510640767, 926},
      {6784389206407735, 62},
      {0x10000000000001, 500},
  };
  for (const auto& c : cases) {
    const double v = std::ldexp(static_cast<double>(c.m), c.e);
    const std::string digits = DigitsByDoubling(c.m, c.e);
    EXPECT_EQ(FormatNumber(v, "#"), digits) << c.m << " x 2^" << c.e;
    EXPECT_EQ(FormatNumber(-v, "###0.#0pF"), Join({"-", digits, ".00pF"})) << c.m << " x 2^" << c.e;
  }
  for (const double v : {1e22, 1e23, 1e100, 1e300, 1.7976931348623157e308}) {
    // This exponent makes the mantissa a 53-bit integer, so v splits exactly into m x 2^e. The
    // expected digits are those of the double, not of the literal: 1e23 is held as
    // 99999999999999991611392.
    const int e = std::ilogb(v) - 52;
    EXPECT_EQ(FormatNumber(v, "0."), Join({DigitsByDoubling(static_cast<std::uint64_t>(std::ldexp(v, -e)), e), "."}))
        << v;
  }
}

// Integers below 2^64 at every number of digits, and on both sides of each power of ten.
TEST(FormatNumber, WritesIntegersOfEveryLength) {
  std::uint64_t ten = 1;
  for (int digits = 1; digits <= 20; ++digits, ten *= 10) {
    std::vector<std::uint64_t> values = {ten, 2 * ten - 1};
    // With one digit, ten - 1 would be 0, whose negation is written without a minus and would not
    // match the negative case below.
    if (digits > 1) values.push_back(ten - 1);
    for (std::uint64_t v : values) {
      // Clears the low bits beyond 53, so the cast to double does not round and std::to_string
      // gives the digits of the very value formatted. A 64-bit number loses its lowest 11 bits;
      // one of 53 bits or fewer is unchanged.
      v &= ~((std::uint64_t{1} << std::max(0, static_cast<int>(std::bit_width(v)) - 53)) - 1);  // held exactly
      const std::string text = std::to_string(v);
      EXPECT_EQ(FormatNumber(static_cast<double>(v), "#"), text);
      EXPECT_EQ(FormatNumber(static_cast<double>(v), "#0.0"), Join({text, ".0"}));
      EXPECT_EQ(FormatNumber(-static_cast<double>(v), "#.#0uH"), Join({"-", text, ".00uH"}));
    }
  }
  // The largest double below 2^64; the next line takes 2^63, the first integer beyond the signed
  // 64-bit range.
  EXPECT_EQ(FormatNumber(18446744073709549568.0, "#"), "18446744073709549568");  // 2^64 - 2^11
  EXPECT_EQ(FormatNumber(9223372036854775808.0, "0.#0"), "9223372036854775808.00");
  EXPECT_EQ(FormatNumber(999999999999999.9, "0."), "1000000000000000.");
  // A bare # still writes the zero, whereas # before a point leaves it out.
  EXPECT_EQ(FormatNumber(0.0, "#"), "0");
  EXPECT_EQ(FormatNumber(7.0, "#"), "7");
}

// The marker replaces the digits only: the suffix of the pattern stays, so infinity under
// "###0.#0pF" reads "InfpF".
TEST(FormatNumber, NonFiniteValuesGiveMarkers) {
  EXPECT_EQ(FormatNumber(std::numeric_limits<double>::quiet_NaN(), "##0.#0"), "NaN");
  EXPECT_EQ(FormatNumber(std::numeric_limits<double>::infinity(), "###0.#0pF"), "InfpF");
  EXPECT_EQ(FormatNumber(-std::numeric_limits<double>::infinity(), "#0.#0"), "-Inf");
  EXPECT_FALSE(FormatNumber(std::numeric_limits<double>::max(), "##.#0").empty());
}

// Without a pattern a number takes the same form as from NumberToText, and a text passes through
// as it is.
TEST(FormatNumber, WithoutPattern) {
  EXPECT_EQ(FormatNumber(51.4), "51.4");
  EXPECT_EQ(FormatNumber(2.2e-8), "2.2E-08");
  EXPECT_EQ(FormatNumber(std::int16_t{3}), "3");
  EXPECT_EQ(FormatNumber(std::string_view(">100")), ">100");
}

// Every text written for a finite value reads back as the value shown.
TEST(NumberText, WrittenTextsParseBackToTheValueShown) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-12, 18);
  const char* patterns[] = {"#.####0", "##.###0", "####.###0", "####.##0", "###.#0", "##.#0",
                            "###.0",   "#0.##0",  "##0.#0",    "###0.#0",  "#0.#0",  "##0.0"};
  for (int n = 0; n < 20000; ++n) {
    const double v = mantissa(rng) * std::pow(10.0, exponent(rng));
    const std::string plain = NumberToText(v);
    ASSERT_EQ(ParseNumber(plain), std::stod(plain)) << plain;
    // Fifteen significant digits leave a relative error of at most 5e-15, which is inside the
    // 1e-14 allowed.
    ASSERT_NEAR(ParseNumber(plain), v, std::fabs(v) * 1e-14) << plain;
    for (const char* p : patterns) {
      const std::string shown = FormatNumber(v, p);
      const double back = ParseNumber(shown);
      // The text of the value read back is the text shown (up to the sign of a zero).
      ASSERT_EQ(ParseNumber(FormatNumber(back, p)), back) << v << " under " << p << ": " << shown;
      // Counts the characters behind the point, which equals the number of decimals only because
      // none of these patterns has a suffix: "##0.#0" gives 6 - 3 - 1 = 2.
      const auto decimals = static_cast<double>(std::string_view(p).size() - std::string_view(p).find('.') - 1);
      // Rounding may move the value by half of the last place, 0.005 for two decimals. The small
      // factor and the term relative to v leave room for floating-point error in the bound and in
      // reading back large values.
      ASSERT_NEAR(back, v, 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + std::fabs(v) * 1e-15) << shown;
    }
  }
}

TEST(NumberText, IgnoresTheProcessLocale) {
  // Has to stay in scope to the end of the test, so that the conversions below run while it
  // exists.
  const tav::testing::DecimalCommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no de_DE.UTF-8 locale here";
  // Confirms that the C library really uses a comma now; without that the expectations below would
  // prove nothing about the locale.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  EXPECT_EQ(ParseNumber("51.4"), 51.4);
  // The comma ends the number here too, although strtod would take it as the decimal separator
  // under this locale.
  EXPECT_EQ(ParseNumber("1,5"), 1.0);
  EXPECT_EQ(NumberToText(51.4), "51.4");
  EXPECT_EQ(NumberToText(2.2e-8), "2.2E-08");
  EXPECT_EQ(FormatNumber(1234.567, "##.#0"), "1234.57");
  EXPECT_EQ(FormatNumber(0.125, "##0.#0"), "0.13");
}

}  // namespace
}  // namespace tav::engine
