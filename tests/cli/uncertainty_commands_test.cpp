// tavrelle-cli row --meter and calibrate --refine: the JSON without them, then the
// members they add.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "engine/number_text.hpp"
#include "tests/cli/cli_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace tav::cli {
namespace {

using testing::Outcome;
using testing::RunCommand;

// The number after `"name":` (or after `"name":[` for the first of a pair, `,` for the
// second) in `json`, searched from `from`.
double NumberAfter(const std::string& json, const std::string& key, std::size_t from = 0) {
  // The key carries its own quotes and colon, so the number starts right at the end of the match.
  // In {"K1":1.5,"K2":2} the key "K1": leads stod to 1.5, and it stops at the comma by itself.
  const std::size_t at = json.find(key, from);
  EXPECT_NE(at, std::string::npos) << key << " in " << json;
  // EXPECT_NE records a failure but does not leave the function, so it returns here before npos is
  // used as an offset. Not-a-number makes every later EXPECT_LT, EXPECT_GT or EXPECT_EQ on the
  // result fail too, instead of passing by chance.
  if (at == std::string::npos) return std::nan("");
  return std::stod(json.substr(at + key.size()));
}

struct Bounds {
  double lo, hi;
};

// Reads both ends of one interval through NumberAfter, so a missing name is reported there.
Bounds IntervalOf(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\":[";
  // Starting at "uncertainty" skips the members that the row prints without the option.
  const std::size_t at = json.find(key, json.find("\"uncertainty\""));
  const double lo = NumberAfter(json, key, at);
  // The second number follows the first comma after the opening bracket: for "Z":[51.2,51.6] the
  // key leads to 51.2 and that comma to 51.6.
  return {lo, NumberAfter(json, ",", json.find(key, at) + key.size())};
}

// Drops the closing brace and line end of one JSON object.
std::string Open(const std::string& json) { return json.substr(0, json.size() - 2); }

TEST(RowMeterOption, AddsTheIntervalsAroundWhatTheRowShowsAndTheVerdict) {
  for (const char* mode : {"Ls", "Cs", "Cp"}) {
    SCOPED_TRACE(mode);
    const Args row{"--mode", mode, "3.6", "0.3", "0.5", "0.5"};
    Args withMeter{"--meter", "0.5,0.001"};
    // Both runs share the same words and differ only in --meter, so any other difference in the
    // output comes from the option.
    withMeter.insert(withMeter.end(), row.begin(), row.end());
    const Outcome plain = RunCommand("row", row);
    const Outcome o = RunCommand("row", withMeter);
    ASSERT_EQ(o.code, kExitOk) << o.err;
    // rfind with position 0 matches at the very start or not at all: everything the plain row
    // prints must come first, unchanged, with the new members behind it.
    ASSERT_EQ(o.out.rfind(Open(plain.out) + ",\"uncertainty\":{\"Z\":[", 0), 0u) << o.out;
    // The bracket and brace close the last interval and the uncertainty object, so the verdict
    // stands beside that object and not inside it.
    EXPECT_NE(o.out.find("]},\"illConditioned\":false}\n"), std::string::npos) << o.out;

    // The same voltages fit an inductive or a capacitive load. The mode picks the sign: Ls gives a
    // positive angle and reactance, Cs and Cp negative ones.
    const double sign = std::string(mode) == "Ls" ? 1 : -1;
    // The values are rounded, hence a check that the interval encloses them and none for equality.
    // They belong together: 51.4 at 83.85 degrees has a reactance of 51.4 x sin 83.85 = 51.10.
    for (const auto& [name, value] :
         {std::pair{"Z", 51.4}, std::pair{"AngZ", sign * 83.85}, std::pair{"R", 5.505}, std::pair{"X", sign * 51.10}}) {
      const Bounds b = IntervalOf(o.out, name);
      EXPECT_LT(b.lo, value) << name;
      EXPECT_GT(b.hi, value) << name;
    }
  }
}

TEST(RowMeterOption, AResistiveLoadIsIllConditionedAndAPerfectMeterGivesPointIntervals) {
  // 200 ohms on the bridge: Vrv, Vrm and Vz as its detectors read them.
  const Outcome o = RunCommand("row", {"--meter", "0.5,0.001", "3.6", "0.3129", "0.1892", "1.032"});
  EXPECT_NE(o.out.find("\"illConditioned\":true}"), std::string::npos) << o.out;
  // The verdict does not replace the intervals: a flagged row still prints them, and here the
  // lower end of X stays above zero.
  EXPECT_GT(IntervalOf(o.out, "X").lo, 0);

  const Outcome exact = RunCommand("row", {"--meter", "0,0", "3.6", "0.3", "0.5", "0.5"});
  const Bounds z = IntervalOf(exact.out, "Z");
  // Exact equality is meant: with both meter errors zero, the two ends must be the same number and
  // not just close.
  EXPECT_EQ(z.lo, z.hi);
  EXPECT_NEAR(z.lo, 51.4, 1e-9);
}

TEST(RowMeterOption, TakesExactlyTwoPlainNumbersNeitherNegative) {
  // Covers a missing or empty part, a third number, letters, a minus on either side, a space,
  // infinity, a wrong separator and a leading plus. Each must be refused, not read in part.
  for (const char* bad : {"0.5", "0.5,", ",0.001", "0.5,0.001,2", "a,b", "-0.5,0.001", "0.5,-1", "0.5 ,0.001", "inf,0",
                          "0.5;0.001", "+0.5,0.001"}) {
    EXPECT_THROW(RunCommand("row", {"--meter", bad, "3.6", "0.3", "0.5", "0.5"}), UsageError) << bad;
  }
  // Exponents count as plain numbers, with a small or a capital E.
  EXPECT_EQ(RunCommand("row", {"--meter", "1e-1,5E-4", "3.6", "0.3", "0.5", "0.5"}).code, kExitOk);
}

// The built program, which reads the lines on its standard input.
Outcome Batch(const Args& args, const std::string& input) {
  const tav::testing::TempDir temp;
  std::string words = "batch";
  // Each argument is wrapped in single quotes within one string, so an argument must not contain a
  // single quote itself.
  for (const std::string& a : args) words += " '" + a + "'";
  return testing::RunProgram(temp.path(), words, input);
}

// Keeps empty parts and adds the text after the last separator, so "a\nb\n" split at "\n" gives
// "a", "b" and "". The separator must not be empty, or the loop would never move on.
std::vector<std::string> Split(const std::string& text, const std::string& by) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(by, from)) != std::string::npos; from = at + by.size()) {
    parts.push_back(text.substr(from, at - from));
  }
  parts.push_back(text.substr(from));
  return parts;
}

// The uncertainty members as tavrelle-cli row --meter prints them.
std::string RowMembers(const std::vector<std::string>& reading, const char* mode) {
  // The meter values must match those given to Batch in the tests below, which compare the two
  // outputs. The -- ends the options before the reading.
  Args args{"--meter", "0.5,0.001", "--mode", mode, "--"};
  args.insert(args.end(), reading.begin(), reading.end());
  const std::string out = RunCommand("row", args).out;
  // The match includes the leading comma, so the result can be appended directly to an object that
  // has lost its closing brace.
  const std::size_t at = out.find(",\"uncertainty\"");
  return out.substr(at, out.size() - 2 - at);  // up to the closing brace and line end
}

// One line for each mode. The second uses the voltages of the resistive load above, and the third
// has no voltage at all, so the two commands are also compared at the edges.
const std::vector<std::pair<std::vector<std::string>, const char*>> kBatchLines = {
    {{"3.6", "0.3", "0.5", "0.5"}, "Ls"},
    {{"4.2", "0.3129", "0.1892", "1.032"}, "Cs"},
    {{"7.1", "0", "0", "0"}, "Cp"},
};

// Builds lines such as 3.6,0.3,0.5,0.5,Ls in the order of kBatchLines, which the tests rely on to
// match output to input by index.
std::string BatchInput() {
  std::string in;
  for (const auto& [r, mode] : kBatchLines) in += r[0] + "," + r[1] + "," + r[2] + "," + r[3] + "," + mode + "\n";
  return in;
}

TEST(BatchMeterOption, CsvEndsEachLineWithTheRowsIntervalsAndVerdict) {
  const Outcome plain = Batch({}, BatchInput());
  const Outcome o = Batch({"--meter", "0.5,0.001"}, BatchInput());
  ASSERT_EQ(o.code, kExitOk) << o.err;
  const std::vector<std::string> plainLines = Split(plain.out, "\r\n");
  const std::vector<std::string> lines = Split(o.out, "\r\n");
  // Both outputs end with a separator or neither does, so an empty last part counts equally on
  // both sides. The assertion also guards the indexing below.
  ASSERT_EQ(lines.size(), plainLines.size());
  EXPECT_EQ(lines[0], plainLines[0] + ",Z_lo,Z_hi,AngZ_lo,AngZ_hi,R_lo,R_hi,X_lo,X_hi,ill_conditioned");
  for (std::size_t i = 0; i < kBatchLines.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string& line = lines[i + 1];
    ASSERT_EQ(line.rfind(plainLines[i + 1] + ",", 0), 0u) << line;
    const std::vector<std::string> extra = Split(line.substr(plainLines[i + 1].size() + 1), ",");
    // Four intervals with two ends each and one verdict make nine fields.
    ASSERT_EQ(extra.size(), 9u);
    const std::string row = RowMembers(kBatchLines[i].first, kBatchLines[i].second);
    const char* names[] = {"Z", "AngZ", "R", "X"};
    for (std::size_t k = 0; k < 4; ++k) {
      const Bounds b = IntervalOf(row, names[k]);
      // Interval k takes fields 2k and 2k + 1, so AngZ, with k = 1, is in fields 2 and 3. Parsed
      // numbers are compared, so CSV and JSON may write them differently but must not differ in
      // value.
      EXPECT_EQ(std::stod(extra[2 * k]), b.lo) << names[k];
      EXPECT_EQ(std::stod(extra[2 * k + 1]), b.hi) << names[k];
    }
    EXPECT_EQ(extra[8], row.find("\"illConditioned\":true") != std::string::npos ? "1" : "0");
  }
}

TEST(BatchMeterOption, JsonObjectsEndWithTheMembersOfRow) {
  const Outcome plain = Batch({"--format", "json"}, BatchInput());
  const Outcome o = Batch({"--format", "json", "--meter", "0.5,0.001"}, BatchInput());
  ASSERT_EQ(o.code, kExitOk) << o.err;
  const std::vector<std::string> plainLines = Split(plain.out, "\n");
  const std::vector<std::string> lines = Split(o.out, "\n");
  ASSERT_EQ(lines.size(), plainLines.size());
  for (std::size_t i = 0; i < kBatchLines.size(); ++i) {
    SCOPED_TRACE(i);
    std::string before = plainLines[i + 1];
    // The comma between objects has to come off before the brace can. Both go back on in reverse
    // order after the new members.
    const bool comma = before.back() == ',';
    if (comma) before.pop_back();
    before.pop_back();  // its closing brace
    EXPECT_EQ(lines[i + 1],
              before + RowMembers(kBatchLines[i].first, kBatchLines[i].second) + "}" + (comma ? "," : ""));
  }
  // Here the built program runs, so a usage error shows as an exit code and not as the UsageError
  // that RunCommand throws.
  EXPECT_EQ(Batch({"--meter", "1"}, BatchInput()).code, kExitUsage);
}

const Args kReferences{"10,0.772,2.2433,0.4577", "25,0.3945,1.8534,0.8369", "100,0.3619,0.8712,1.8186",
                       "200,0.7442,0.4854,2.2144"};

TEST(CalibrateRefineOption, PrintsTheWalksWindowThenTheRefinedConstantsAndTheirError) {
  const Outcome walk = RunCommand("calibrate", kReferences);
  Args args{"--refine"};
  args.insert(args.end(), kReferences.begin(), kReferences.end());
  const Outcome o = RunCommand("calibrate", args);
  ASSERT_EQ(o.code, kExitOk) << o.err;
  ASSERT_EQ(o.out.rfind(Open(walk.out) + ",\"refined\":{\"RefReq\":", 0), 0u) << o.out;

  // RefReq and TotalError also appear in the walk's part, so the search must start at the refined
  // object to avoid reading the old values.
  const std::size_t refined = o.out.find("\"refined\"");
  const double req = NumberAfter(o.out, "\"RefReq\":", refined);
  const double k1 = NumberAfter(o.out, "\"K1\":", refined);
  const double k2 = NumberAfter(o.out, "\"K2\":", refined);
  const double k3 = NumberAfter(o.out, "\"K3\":", refined);
  const double error = NumberAfter(o.out, "\"TotalError\":", refined);
  // The refinement keeps RefReq as the walk found it and must lower the error strictly; an equal
  // error fails the next check.
  EXPECT_EQ(req, NumberAfter(walk.out, "\"RefReq\":"));
  EXPECT_LT(error, NumberAfter(walk.out, "\"TotalError\":"));

  // A Calculate with exactly those constants shows exactly that error.
  Args calculate{"--req", engine::NumberToText(req), "--k1", engine::NumberToText(k1),
                 "--k2",  engine::NumberToText(k2),  "--k3", engine::NumberToText(k3)};
  calculate.insert(calculate.end(), kReferences.begin(), kReferences.end());
  const Outcome check = RunCommand("calculate", calculate);
  // The comparison has no tolerance, so it also needs the constants to pass through JSON and
  // NumberToText without losing a digit.
  EXPECT_EQ(NumberAfter(check.out, "\"TotalError\":"), error) << check.out;
}

TEST(CalibrateRefineOption, IsAFlagAmongTheOptions) {
  Args args{"--rm", "50", "--refine", "--"};
  args.insert(args.end(), kReferences.begin(), kReferences.end());
  EXPECT_EQ(RunCommand("calibrate", args).code, kExitOk);
  // The option takes no value: the word after it is read as a reference, and "yes" is not one.
  Args valued{"--refine", "yes"};
  valued.insert(valued.end(), kReferences.begin(), kReferences.end());
  EXPECT_THROW(RunCommand("calibrate", valued), UsageError);
  // The option belongs to calibrate alone; calculate must refuse it, not ignore it.
  Args calculate{"--refine"};
  calculate.insert(calculate.end(), kReferences.begin(), kReferences.end());
  EXPECT_THROW(RunCommand("calculate", calculate), UsageError);
}

}  // namespace
}  // namespace tav::cli
