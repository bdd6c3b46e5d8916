/*
 * Checks that the text of the state file and the values in memory (StateFileValues plus the slot
 * arrays of Module1) turn into each other. Parsing fills both objects in file order and returns
 * how many items it read, at most kStateFileItemCount; formatting walks the same order and writes
 * 64 lines ending in CR LF. Tests about missing items start from Defaults(), so that an untouched
 * field shows by its default. The StateFileOnDisk tests then put the load and save functions
 * around the same pair, with files in a temporary directory.
 */
#include "store/state_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>

#include "engine/number_text.hpp"
#include "tests/support/file_size_limit.hpp"
#include "tests/support/state_files.hpp"
#include "tests/support/temp_dir.hpp"

namespace tav::store {
namespace {

using tav::testing::kWorkedExample;
using tav::testing::TempDir;
using tav::testing::WriteBytes;

// The values of the load step's defaults, as the window hands them to the reader.
StateFileValues Defaults() {
  // Fields not set here keep the zeros of a default-constructed StateFileValues: Vos1 to Vos3 and
  // Freq[0], Freq[9] and Freq[10].
  StateFileValues v;
  v.Rm = 51.4;
  v.Req = 95000;
  v.CalibNumber = 0;
  const double freqs[] = {3.6, 4.2, 5.6, 6.34, 7.12, 8.55, 14.89, 21.5};
  // Freq and Rows count from 1, the local array from 0, hence freqs[r - 1]. A row is Vz, Vrm, Vrv,
  // the order of its three lines in the file.
  for (int r = 1; r <= 8; ++r) {
    v.Freq[r] = freqs[r - 1];
    v.Rows[r] = {1, 3, 4};
  }
  v.K1 = v.K2 = v.K3 = 1;
  v.Vs = 2;
  return v;
}

TEST(StateFile, WorkedExampleReadsBackEveryValue) {
  StateFileValues v = Defaults();
  Module1 m;
  // The count is 174: 42 single values (3, then 8 frequencies, 8 rows of 3, 6 and 1), then 22
  // arrays with 6 numbers each, which is 132.
  EXPECT_EQ(ParseStateFile(kWorkedExample, v, m), kStateFileItemCount);

  EXPECT_EQ(v.Rm, 51.4);
  EXPECT_EQ(v.Req, 33000);
  EXPECT_EQ(v.CalibNumber, 2);
  // Elements 0, 9 and 10 have no line in the file. Comparing the whole array also catches values
  // stored one place off.
  const std::array<double, 11> freqs{0, 3.6, 4.2, 5.6, 6.34, 7.12, 8.55, 14.89, 21.5, 0, 0};
  EXPECT_EQ(v.Freq, freqs);
  const StateFileRow rows[] = {{1.25, 2.1, 3.05}, {1.3, 2.05, 3.1},  {1.4, 2, 3.15},   {1.45, 1.95, 3.2},
                               {1.5, 1.9, 3.25},  {1.55, 1.85, 3.3}, {1.6, 1.8, 3.35}, {1.65, 1.75, 3.4}};
  for (int r = 1; r <= 8; ++r) EXPECT_EQ(v.Rows[r], rows[r - 1]) << "row " << r;
  EXPECT_EQ(v.K1, 1.01);
  EXPECT_EQ(v.K2, 1.08);
  EXPECT_EQ(v.K3, 1.04);
  EXPECT_EQ(v.Vos1, 0);
  EXPECT_EQ(v.Vos2, 0);
  EXPECT_EQ(v.Vos3, 0);
  EXPECT_EQ(v.Vs, 2);

  // Both lists follow kStateFileSlotOrder, one number per array. The loop below indexes them by
  // the size of that table without a check, so an array added to the table needs a number in each
  // list.
  const double slot1[] = {3,   2,   32500, 1.02, 1.1, 1.05, 10, 51,  100, 200, 2.45,
                          2.6, 2.7, 2.8,   2.2,  1.6, 1.2,  1,  1.1, 1.9, 2.3, 2.6};
  const double slot2[] = {3,    7.1,  33000, 1.01, 1.08, 1.04, 10,   51,   100,  200,  2.4,
                          2.55, 2.65, 2.75,  2.15, 1.55, 1.15, 1.05, 1.05, 1.85, 2.25, 2.55};
  for (std::size_t a = 0; a < kStateFileSlotOrder.size(); ++a) {
    const SlotArray& array = m.*kStateFileSlotOrder[a].array;
    const std::string_view name = kStateFileSlotOrder[a].name;
    EXPECT_EQ(array[1], slot1[a]) << name;
    EXPECT_EQ(array[2], slot2[a]) << name;
    // Slots 3 to 6 are in the file as zeros. Slots 0 and 7 to 10 are not in it and would show a
    // number stored outside 1 to 6.
    for (int k : {0, 3, 4, 5, 6, 7, 8, 9, 10}) EXPECT_EQ(array[k], 0) << name << " slot " << k;
  }
  EXPECT_EQ(m.CalMHz[2], 7.1);  // the array order itself, not only the table above
  EXPECT_EQ(m.CalVz4[1], 2.6);
  // The reader leaves the globals to the window, which sets them through its boxes.
  EXPECT_EQ(m.Rline, 0);
  // v.Req is 33000 by now, so the 0 shows that parsing did not copy it across.
  EXPECT_EQ(m.Req, 0);
}

// Pins down what comparing values cannot: the line ends, the grouping by six and the spelling of
// each number.
TEST(StateFile, WorkedExampleIsWrittenBackByteForByte) {
  StateFileValues v = Defaults();
  Module1 m;
  ParseStateFile(kWorkedExample, v, m);
  EXPECT_EQ(FormatStateFile(v, m), kWorkedExample);
}

// Started without a state file and closed at once: Rm from "51.40", the empty slot's 0
// in ReqTxt and the K boxes, the readings and frequencies as their boxes showed them.
TEST(StateFile, FirstRunClosedAtOnceWritesTheDefaults) {
  // Built by hand because Defaults() has 95000 for Req and 1 for K1 to K3, while here these must
  // be 0.
  StateFileValues v;
  v.Rm = 51.4;
  v.Req = 0;
  v.CalibNumber = 0;
  const double freqs[] = {3.6, 4.2, 5.6, 6.34, 7.12, 8.55, 14.89, 21.5};
  for (int r = 1; r <= 8; ++r) {
    v.Freq[r] = freqs[r - 1];
    v.Rows[r] = {1, 3, 4};
  }
  v.Vs = 2;
  Module1 m;

  std::string expected = "51.4\r\n0\r\n0\r\n3.6\r\n4.2\r\n5.6\r\n6.34\r\n7.12\r\n8.55\r\n14.89\r\n21.5\r\n";
  for (int r = 0; r < 8; ++r) expected += "1\r\n3\r\n4\r\n";
  for (int line = 36; line <= 41; ++line) expected += "0\r\n";
  expected += "2\r\n";
  for (int line = 43; line <= 64; ++line) expected += "0,0,0,0,0,0\r\n";
  EXPECT_EQ(FormatStateFile(v, m), expected);
}

TEST(StateFile, WriterUsesNumberTextAndIntegerCalibrationNumber) {
  StateFileValues v;
  // The values cover the number forms: -0.0005 stays plain with its leading zero, 2.2e-8 and 1e15
  // get an exponent with a sign and two digits, and 1/3 stops at 15 significant digits.
  v.Rm = -0.0005;
  v.Req = 2.2e-8;
  v.CalibNumber = -1;
  v.Freq[1] = 1e15;
  v.Freq[2] = 1.0 / 3;
  v.Rows[8].Vrv = 95000;
  Module1 m;
  // CalVsg is the first array in the file and CalVz4 the last. Slot 6 must end its line, with the
  // zeros of CalMHz on the next, and slot 1 must start the last line.
  m.CalVsg[6] = 0.5;
  m.CalVz4[1] = -1.25;
  const std::string text = FormatStateFile(v, m);
  EXPECT_TRUE(text.starts_with("-0.0005\r\n2.2E-08\r\n-1\r\n1E+15\r\n0.333333333333333\r\n0\r\n")) << text;
  // Vrv of row 8 is the last reading, so the 0 after it is K1.
  EXPECT_NE(text.find("\r\n95000\r\n0\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n0,0,0,0,0,0.5\r\n0,0,0,0,0,0\r\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\r\n-1.25,0,0,0,0,0\r\n"));
}

// "NaN" or "Inf" would read back as 0 anyway; writing 0 keeps the file plain numbers.
TEST(StateFile, NonFiniteValuesAreWrittenAsZero) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  StateFileValues v = Defaults();
  v.Rm = nan;
  v.Req = inf;
  v.K1 = -inf;
  Module1 m;
  m.CalReq[3] = inf;
  m.CalK1[1] = nan;
  const std::string text = FormatStateFile(v, m);
  EXPECT_TRUE(text.starts_with("0\r\n0\r\n0\r\n3.6\r\n"));
  // E is the only letter in the set, so a NaN or Inf spelled out in any line fails here, slot
  // arrays included.
  EXPECT_EQ(text.find_first_not_of("0123456789.-+E,\r\n"), std::string::npos) << text;

  StateFileValues back = Defaults();
  Module1 mBack;
  EXPECT_EQ(ParseStateFile(text, back, mBack), kStateFileItemCount);
  // The default of K1 is 1, so 0 shows that the written zero was read and stored.
  EXPECT_EQ(back.K1, 0);
  EXPECT_EQ(mBack.CalReq[3], 0);
  EXPECT_EQ(mBack.CalK1[1], 0);
}

TEST(StateFile, WriteThenReadGivesBackEveryValue) {
  std::mt19937_64 rng(1234);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-12, 12);
  // Values with at most 15 significant digits survive the text form exactly.
  auto value = [&] { return engine::ParseNumber(engine::NumberToText(mantissa(rng) * std::pow(10.0, exponent(rng)))); };

  StateFileValues v;
  v.Rm = value();
  v.Req = value();
  v.CalibNumber = -123456;
  for (int r = 1; r <= 8; ++r) {
    v.Freq[r] = value();
    v.Rows[r] = {value(), value(), value()};
  }
  v.K1 = value(), v.K2 = value(), v.K3 = value(), v.Vos1 = value(), v.Vos2 = value(), v.Vos3 = value();
  v.Vs = value();
  Module1 m;
  // Only slots 1 to 6 go to the file. A value in slot 7 or above would be missing from mBack and
  // break the last comparison.
  for (const SlotArrayRef& ref : kStateFileSlotOrder) {
    for (int k = 1; k <= 6; ++k) (m.*ref.array)[k] = value();
  }

  StateFileValues back;
  Module1 mBack;
  EXPECT_EQ(ParseStateFile(FormatStateFile(v, m), back, mBack), kStateFileItemCount);
  EXPECT_EQ(back, v);
  for (const SlotArrayRef& ref : kStateFileSlotOrder) EXPECT_EQ(mBack.*ref.array, m.*ref.array) << ref.name;
}

TEST(StateFile, AllItemsOnOneLineReadLikeTheFile) {
  std::string joined;
  // Turns each CR LF into one comma, except the last pair, which is dropped. After the inner ++i,
  // i is on the LF, so i + 1 is past the end only for that last pair.
  for (std::size_t i = 0; i < kWorkedExample.size(); ++i) {
    if (kWorkedExample[i] == '\r') {
      ++i;  // the LF
      if (i + 1 < kWorkedExample.size()) joined.push_back(',');
    } else {
      joined.push_back(kWorkedExample[i]);
    }
  }
  ASSERT_EQ(joined.find('\n'), std::string::npos);

  StateFileValues expected = Defaults(), got = Defaults();
  Module1 mExpected, mGot;
  ParseStateFile(kWorkedExample, expected, mExpected);
  EXPECT_EQ(ParseStateFile(joined, got, mGot), kStateFileItemCount);
  EXPECT_EQ(got, expected);
  for (const SlotArrayRef& ref : kStateFileSlotOrder) EXPECT_EQ(mGot.*ref.array, mExpected.*ref.array) << ref.name;
}

TEST(StateFile, LoneCrOrLfLineEndsReadLikeCrLf) {
  StateFileValues expected = Defaults();
  Module1 mExpected;
  ParseStateFile(kWorkedExample, expected, mExpected);
  for (const char* end : {"\r", "\n"}) {
    std::string text;
    for (std::size_t i = 0; i < kWorkedExample.size(); ++i) {
      if (kWorkedExample[i] == '\r') {
        text += end;
        // Skips the LF, since the pair as a whole is replaced by one character.
        ++i;
      } else {
        text.push_back(kWorkedExample[i]);
      }
    }
    StateFileValues got = Defaults();
    Module1 mGot;
    EXPECT_EQ(ParseStateFile(text, got, mGot), kStateFileItemCount);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(mGot.CalVz4, mExpected.CalVz4);
    // Text read with lone CR or LF line ends is written with CR LF again.
    EXPECT_EQ(FormatStateFile(got, mGot), kWorkedExample);
  }
}

TEST(StateFile, EmptyFileChangesNothing) {
  StateFileValues v = Defaults();
  Module1 m;
  EXPECT_EQ(ParseStateFile("", v, m), 0u);
  // This covers the rows too: with no reading to carry on, they keep their defaults and do not
  // become 0.
  EXPECT_EQ(v, Defaults());
  for (const SlotArrayRef& ref : kStateFileSlotOrder) EXPECT_EQ(m.*ref.array, SlotArray{}) << ref.name;
}

TEST(StateFile, TwoLineFileSetsOnlyRmAndReq) {
  StateFileValues v = Defaults();
  Module1 m;
  EXPECT_EQ(ParseStateFile("51.4\r\n33000\r\n", v, m), 2u);
  StateFileValues expected = Defaults();
  expected.Req = 33000;
  EXPECT_EQ(v, expected);
}

TEST(StateFile, RowsPastTheEndShowTheLastReadingsRead) {
  // Ends after Vz of row 2: row 2's Vrm and Vrv and all later rows carry on what was read.
  std::string text = "51.4\r\n33000\r\n2\r\n";
  for (int r = 1; r <= 8; ++r) text += "1\r\n";
  text += "1.25\r\n2.1\r\n3.05\r\n1.3\r\n";
  StateFileValues v = Defaults();
  Module1 m;
  // 3 + 8 items, 3 readings of row 1 and 1 of row 2 make 15. Rows filled by carrying on are not
  // counted.
  EXPECT_EQ(ParseStateFile(text, v, m), 15u);
  EXPECT_EQ(v.Rows[1], (StateFileRow{1.25, 2.1, 3.05}));
  // 1.3 is row 2's own Vz, while 2.1 and 3.05 come from row 1. Rows the file never reached lose
  // their defaults, unlike K1 and Vs below.
  for (int r = 2; r <= 8; ++r) EXPECT_EQ(v.Rows[r], (StateFileRow{1.3, 2.1, 3.05})) << "row " << r;
  EXPECT_EQ(v.K1, 1);
  EXPECT_EQ(v.Vs, 2);
}

TEST(StateFile, SixNumberLineCutShortFillsTheFirstSlots) {
  // The CalMHz line starts with 2,7.1, so the cut leaves the 42 single values and the whole CalVsg
  // line.
  std::string text = kWorkedExample.substr(0, kWorkedExample.find("2,7.1"));
  text += "5,6.5";  // CalMHz of slots 1 and 2 only, then the end
  StateFileValues v = Defaults();
  Module1 m;
  m.CalMHz[3] = 9;  // whatever the table held before
  EXPECT_EQ(ParseStateFile(text, v, m), 42u + 6 + 2);
  EXPECT_EQ(m.CalVsg, (SlotArray{0, 3, 3, 0, 0, 0, 0}));
  // Slots are stored one by one and the array is not cleared first, so slot 3 keeps its 9 because
  // no number came for it.
  EXPECT_EQ(m.CalMHz, (SlotArray{0, 5, 6.5, 9, 0, 0, 0}));
  EXPECT_EQ(m.CalReq, SlotArray{});
}

TEST(StateFile, ExtraNumbersShiftLaterItemsAndTheRestIsIgnored) {
  // One number too many on line 1 shifts every later item by one.
  std::string text = "51.4,7\r\n" + kWorkedExample.substr(kWorkedExample.find('\n') + 1);
  StateFileValues v = Defaults();
  Module1 m;
  EXPECT_EQ(ParseStateFile(text + "1,2,3\r\n", v, m), kStateFileItemCount);
  // Items are taken by position and not by line: 7 lands in Req, 33000 in CalibNumber and 2 in
  // Freq[1]. At the far end, 2.6 moves from slot 1 of CalVz4 to slot 2.
  EXPECT_EQ(v.Req, 7);
  EXPECT_EQ(v.CalibNumber, 33000);
  EXPECT_EQ(v.Freq[1], 2);
  // The last line now starts with CalVz3(6), and the file's last six items are never reached.
  EXPECT_EQ(m.CalVz4, (SlotArray{0, 0, 2.6, 2.55, 0, 0, 0}));
}

TEST(StateFile, NumbersInAnyAcceptedForm) {
  StateFileValues v = Defaults();
  Module1 m;
  // D works as an exponent letter like E, so 7D2 is 700. The line with just a comma gives two
  // empty items, Freq[6] and Freq[7], and the blank line gives Freq[8]; each reads as 0.
  ParseStateFile(" +51.4 , 3.3e4\r\n+2\r\n.5\r\n-.25\r\n1E+1\r\n2e-1\r\n7D2\r\n,\r\n\r\nabc\r\n", v, m);
  EXPECT_EQ(v.Rm, 51.4);
  EXPECT_EQ(v.Req, 33000);
  EXPECT_EQ(v.CalibNumber, 2);
  const std::array<double, 11> freqs{0, 0.5, -0.25, 10, 0.2, 700, 0, 0, 0, 0, 0};
  EXPECT_EQ(v.Freq, freqs);
  // Item 12 is Vz of row 1. Text that is no number counts as an item with value 0, so it replaces
  // the default 1.
  EXPECT_EQ(v.Rows[1], (StateFileRow{0, 3, 4}));  // "abc", then the end
}

struct CalibCase {
  const char* text;
  std::int32_t expected;
};

// GoogleTest finds this by the argument type and prints a failing case with it, instead of the raw
// bytes of the struct.
void PrintTo(const CalibCase& c, std::ostream* os) { *os << '"' << c.text << "\" -> " << c.expected; }

// The leading :: is needed: inside tav::store, a plain testing means tav::testing, the namespace
// of the helpers.
class CalibrationNumberTest : public ::testing::TestWithParam<CalibCase> {};

TEST_P(CalibrationNumberTest, IsMadeAnIntegerSafely) {
  StateFileValues v = Defaults();
  // No case expects 99, so one that expects 0 fails if the reader leaves the field alone.
  v.CalibNumber = 99;
  Module1 m;
  ParseStateFile(std::string("51.4\r\n33000\r\n") + GetParam().text + "\r\n", v, m);
  EXPECT_EQ(v.CalibNumber, GetParam().expected) << GetParam().text;
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. What is infinite, no number or out
// of range (3000000000 is above 2147483647) gives 0, and so does the empty text, since its blank
// line is still an item.
INSTANTIATE_TEST_SUITE_P(Texts, CalibrationNumberTest,
                         ::testing::Values(CalibCase{"2", 2}, CalibCase{"2.5", 2}, CalibCase{"3.5", 4},
                                           CalibCase{"2.6", 3}, CalibCase{"-40", -40}, CalibCase{"-0.5", 0},
                                           CalibCase{"1e999", 0}, CalibCase{"-1e999", 0}, CalibCase{"NaN", 0},
                                           CalibCase{"3000000000", 0}, CalibCase{"", 0}, CalibCase{"7", 7}));

TEST(StateFile, BinaryGarbageReadsWithoutHarm) {
  std::mt19937 rng(42);
  // The type is int because the standard does not allow character types for this distribution.
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 200; ++round) {
    // Lengths grow by 37 from 0 to 2997 in round 81, then start again at 34, so empty input is
    // covered as well.
    std::string bytes(static_cast<std::size_t>(round * 37 % 3000), '\0');
    for (char& c : bytes) c = static_cast<char>(byte(rng));
    StateFileValues v = Defaults();
    Module1 m;
    const std::size_t n = ParseStateFile(bytes, v, m);
    EXPECT_LE(n, kStateFileItemCount);
    // Whatever came in, the written form is the 64 lines of numbers.
    const std::string text = FormatStateFile(v, m);
    EXPECT_EQ(text.find_first_not_of("0123456789.-+E,\r\n"), std::string::npos);
    StateFileValues again = Defaults();
    Module1 mAgain;
    EXPECT_EQ(ParseStateFile(text, again, mAgain), kStateFileItemCount);
  }
}

TEST(StateFile, HugeValuesAndMarkersDoNotStopTheReader) {
  StateFileValues v = Defaults();
  Module1 m;
  std::string text = "1e999\r\nNaN\r\n-1e999\r\n" + std::string(100000, '9') + "\r\nInf\r\n";
  // Numbers too large become infinity in a double, but the words NaN and Inf are no numbers and
  // become 0. CalibNumber is an integer, so -1e999 gives 0 there.
  EXPECT_EQ(ParseStateFile(text, v, m), 5u);
  EXPECT_TRUE(std::isinf(v.Rm));  // beyond the double range: the box shows it as such
  EXPECT_EQ(v.Req, 0);
  EXPECT_EQ(v.CalibNumber, 0);
  EXPECT_TRUE(std::isinf(v.Freq[1]));
  EXPECT_EQ(v.Freq[2], 0);
  // The infinities are written as 0. The sixth line is Freq[3], the first item the text did not
  // reach, still at its default 5.6.
  EXPECT_TRUE(FormatStateFile(v, m).starts_with("0\r\n0\r\n0\r\n0\r\n0\r\n5.6\r\n"));
}

class StateFileOnDisk : public ::testing::Test {
 protected:
  // dir must stand before path, because members are initialised in the order of declaration and
  // path is built from dir.
  TempDir dir;
  std::filesystem::path path = dir / "RFinit";
};

TEST_F(StateFileOnDisk, SaveThenLoadGivesTheWorkedExample) {
  StateFileValues v = Defaults();
  Module1 m;
  ParseStateFile(kWorkedExample, v, m);
  ASSERT_TRUE(SaveStateFile(path, v, m));
  EXPECT_EQ(testing::ReadBytes(path), kWorkedExample);

  StateFileValues back = Defaults();
  Module1 mBack;
  EXPECT_EQ(LoadStateFile(path, back, mBack), kStateFileItemCount);
  EXPECT_EQ(back, v);
  EXPECT_EQ(mBack.CalK3, m.CalK3);
}

TEST_F(StateFileOnDisk, MissingFileOrDirectoryReadsNothing) {
  StateFileValues v = Defaults();
  Module1 m;
  EXPECT_EQ(LoadStateFile(path, v, m), 0u);
  std::filesystem::create_directory(path);
  // A directory in place of the file gives the same 0 as a missing or an empty file, so the count
  // does not tell these apart.
  EXPECT_EQ(LoadStateFile(path, v, m), 0u);
  EXPECT_EQ(v, Defaults());
}

TEST_F(StateFileOnDisk, AFailedSaveSaysWhichFileAndWhyAndKeepsTheOldOne) {
  StateFileValues v = Defaults();
  Module1 m;
  std::string reason;
  // Written before the limit is set, because the example is longer than 100 bytes itself.
  testing::WriteBytes(path, kWorkedExample);
  {
    const testing::FileSizeLimit full(100);  // as a disk that fills up
    EXPECT_FALSE(SaveStateFile(path, v, m, &reason));
  }
  EXPECT_EQ(reason, "cannot write " + path.string() + ": " + std::strerror(EFBIG));
  // The old content must be complete, which rules out a save that empties the file before the new
  // text is fully written.
  EXPECT_EQ(testing::ReadBytes(path), kWorkedExample);

  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  // reason still holds the first message. The whole string is compared, so a failed save must
  // replace it and not append to it.
  EXPECT_FALSE(SaveStateFile(path, v, m, &reason));
  EXPECT_EQ(reason, "cannot write " + path.string() + ": " + std::strerror(EISDIR));

  const std::filesystem::path underFile = dir / "plain" / "tavrelle" / "RFinit";
  // plain is a file, so the directories that underFile needs cannot be made below it.
  testing::WriteBytes(dir / "plain", "x");
  EXPECT_FALSE(SaveStateFile(underFile, v, m, &reason));
  EXPECT_EQ(reason, "cannot write " + underFile.string() + ": " + std::strerror(ENOTDIR));
  // These are RFinit and plain. A third entry would be something a failed save left behind.
  EXPECT_EQ(testing::CountEntries(dir.path()), 2u);
}

TEST_F(StateFileOnDisk, SaveCreatesTheMissingDirectory) {
  const std::filesystem::path nested = dir / "share" / "tavrelle" / "RFinit";
  StateFileValues v = Defaults();
  Module1 m;
  ASSERT_TRUE(SaveStateFile(nested, v, m));
  // Starts without the defaults, so being equal to v needs the values from the file. The save had
  // to create two levels, share and tavrelle.
  StateFileValues back;
  EXPECT_EQ(LoadStateFile(nested, back, m), kStateFileItemCount);
  EXPECT_EQ(back, v);
}

TEST_F(StateFileOnDisk, HugeLineIsReadOnlyUpToTheBound) {
  // A first item followed by far more blanks than the bound: the next item lies past it.
  std::string bytes = "51.4";
  // Blanks may follow a number, so the first item is still 51.4. The comma and 33000 lie past
  // kMaxStateFileBytes and are not loaded, which leaves Req at its default.
  bytes.append(8 * kMaxStateFileBytes, ' ');
  bytes += ",33000\r\n";
  WriteBytes(path, bytes);
  StateFileValues v = Defaults();
  Module1 m;
  EXPECT_EQ(LoadStateFile(path, v, m), 1u);
  EXPECT_EQ(v.Rm, 51.4);
  EXPECT_EQ(v.Req, 95000);
  EXPECT_LE(ReadStateFileBytes(path).size(), kMaxStateFileBytes);
}

TEST_F(StateFileOnDisk, LongFileOfItemsReadsTheFirst174) {
  std::string bytes;
  // Makes 2,000,000 bytes, of which the first 348 already hold 174 items of two bytes. The last of
  // them is CalVz4[6].
  for (int i = 0; i < 1000000; ++i) bytes += "3,";
  WriteBytes(path, bytes);
  StateFileValues v;
  Module1 m;
  EXPECT_EQ(LoadStateFile(path, v, m), kStateFileItemCount);
  EXPECT_EQ(v.Rm, 3);
  EXPECT_EQ(m.CalVz4[6], 3);
}

}  // namespace
}  // namespace tav::store
