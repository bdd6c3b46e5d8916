#include "cli/calibration_commands.hpp"

#include <gtest/gtest.h>

#include <string>

#include "cli/commands.hpp"
#include "tests/cli/cli_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace tav::cli {
namespace {

using testing::Outcome;
using testing::RunCommand;

// Equal rows make the error four times that of one row, so it can be worked out by hand.
const Args kSameRowFourTimes{"50,0.25,1,1", "50,0.25,1,1", "50,0.25,1,1", "50,0.25,1,1"};

TEST(CalculateCommand, KnownCaseWithoutDetectorCorrection) {
  // With all three at 0 the detector correction drops out, and the results follow from the rows
  // and Rm alone.
  Args args{"--k1", "0", "--k2", "0", "--k3", "0"};
  args.insert(args.end(), kSameRowFourTimes.begin(), kSameRowFourTimes.end());
  const Outcome o = RunCommand("calculate", args);
  EXPECT_EQ(o.code, kExitOk);
  // |Z| = 51.4 x 1 / 1, cosine (-4 x 0.0625 + 1 + 1) / 2; error 4 x 1.4^2 + 4 x 100000 x 0.125^2.
  // Req was not typed: the box shows 22000, the window works with 32500.
  EXPECT_EQ(
      o.out,
      "{\"Reqtxt\":\"22000\",\"K1txt\":\"0\",\"K2txt\":\"0\",\"K3txt\":\"0\",\"Errortxt\":\"6257.84\","
      "\"Text6\":\"Not Saved\",\"rows\":["
      "{\"Z\":\"51.40\",\"Cos\":\".8750\",\"Ang\":\"29.0\"},{\"Z\":\"51.40\",\"Cos\":\".8750\",\"Ang\":\"29.0\"},"
      "{\"Z\":\"51.40\",\"Cos\":\".8750\",\"Ang\":\"29.0\"},{\"Z\":\"51.40\",\"Cos\":\".8750\",\"Ang\":\"29.0\"}],"
      "\"RefReq\":32500,\"K1\":0,\"K2\":0,\"K3\":0,\"TotalError\":6257.84,\"LastError\":6257.84,"
      "\"BestError\":0}\n");
  EXPECT_EQ(o.err, "");
}

// A box keeps the text as typed while the calculation uses the number read from it: "1e3" stays in
// Reqtxt and RefReq is 1000, and "50 ohms" is read as 50.
TEST(CalculateCommand, OptionsAreTypedIntoTheirBoxes) {
  Args args{"--rline", "50 ohms", "--req", "1e3", "--k1", "0", "--k2", "0", "--k3", "0"};
  args.insert(args.end(), kSameRowFourTimes.begin(), kSameRowFourTimes.end());
  const Outcome o = RunCommand("calculate", args);
  EXPECT_NE(o.out.find("\"Reqtxt\":\"1e3\""), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\"RefReq\":1000,"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\"Z\":\"50.00\""), std::string::npos) << o.out;
  // With |Z| at 50 the impedance part, 4 x 1.4^2 in the case above, is 0, which leaves 4 x 100000
  // x 0.125^2 = 6250.
  EXPECT_NE(o.out.find("\"Errortxt\":\"6250\""), std::string::npos) << o.out;
}

// Each text read only in part, options and references alike, says how it was read; the
// output is that of the texts as read.
TEST(CalibrationCommands, WarnOfEachTextReadOnlyInPart) {
  const Outcome calc = RunCommand("calculate", {"--rm", "51,4", "--k1", "0", "--k2", "0", "--k3", "1 .5", "50,0.25,1,1",
                                                "50 ohm,0.25,1,1", "50,0.25,1,1", "50,0.25,1,1V"});
  EXPECT_EQ(calc.code, kExitOk);
  EXPECT_EQ(calc.err,
            "tavrelle-cli calculate: Rm \"51,4\" is read as 51\n"
            "tavrelle-cli calculate: R2 \"50 ohm\" is read as 50\n"
            "tavrelle-cli calculate: Vz4 \"1V\" is read as 1\n");
  const Outcome clean = RunCommand("calculate", {"--rm", "51", "--k1", "0", "--k2", "0", "--k3", "1 .5", "50,0.25,1,1",
                                                 "50,0.25,1,1", "50,0.25,1,1", "50,0.25,1,1"});
  EXPECT_EQ(calc.out, clean.out);

  const Outcome check =
      RunCommand("calibrate", {"--rm", "x", "50,0.25,1,1", "50,0.25,1,1", "50,0.25,1,1", "50,0.25,1,1"});
  EXPECT_EQ(check.code, kExitOk);
  EXPECT_EQ(check.err, "tavrelle-cli calibrate: Rm \"x\" is read as 0\n");
}

// Rm is --rm, as in row and batch; --rline, its older name, still works, and of the
// two the last one given counts.
TEST(CalibrationCommands, RmHasTheOlderNameRline) {
  for (const char* command : {"calculate", "calibrate"}) {
    // Takes its options by value, so each call appends the rows to a list of its own.
    const auto run = [&](Args rm) {
      rm.insert(rm.end(), {"10,0.8036,2.2753,0.3040", "27,0.2859,1.7377,0.8227", "100,0.2994,0.8092,1.7514",
                           "220,0.7267,0.3787,2.1959"});
      return RunCommand(command, rm);
    };
    const Outcome byRm = run({"--rm", "60"});
    ASSERT_EQ(byRm.code, kExitOk) << byRm.err;
    // Without this check the comparisons below would also hold if both options were ignored.
    EXPECT_NE(byRm.out, run({}).out) << command;  // Rm changes the result
    // The older name alone, then both names in either order; the 40 must lose to the 60 that
    // follows it.
    const Args spellings[] = {{"--rline", "60"}, {"--rline", "40", "--rm", "60"}, {"--rm", "40", "--rline", "60"}};
    for (const Args& same : spellings) {
      const Outcome o = run(same);
      EXPECT_EQ(o.code, kExitOk);
      EXPECT_EQ(o.out, byRm.out) << command << " " << same[0];
    }
  }
}

TEST(CalculateCommand, RowsAreTheTextsOfTheirBoxes) {
  // The design texts stand where nothing is typed; "abc" and "" read as 0.
  const Outcome o = RunCommand("calculate", {"R1,abc,,", "10,0.8036,2.2753,0.3040", "1e20,1,1,1", ",,,"});
  EXPECT_EQ(o.code, kExitOk);
  EXPECT_NE(o.out.find("\"rows\":[{\"Z\":\"51.40\",\"Cos\":\"1.0000\",\"Ang\":\"0.0\"},"), std::string::npos) << o.out;
  // No option was given, so the box keeps its own text "1.00", while the number from it is printed
  // as 1.
  EXPECT_NE(o.out.find("\"K1txt\":\"1.00\""), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\"K1\":1,"), std::string::npos) << o.out;
}

// A result that is no number is no failure: the command still succeeds. JSON has no NaN, so the
// numeric member is null, while the box text can say "NaN" as a string.
TEST(CalculateCommand, NumbersThatAreNoNumbersAreNull) {
  const Outcome o =
      RunCommand("calculate", {"--req", "0", "50,0.3,0.5,0.5", "50,0.3,0.5,0.5", "50,0.3,0.5,0.5", "50,0.3,0.5,0.5"});
  EXPECT_EQ(o.code, kExitOk);
  EXPECT_NE(o.out.find("\"Errortxt\":\"NaN\""), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\"TotalError\":null,"), std::string::npos) << o.out;
}

// The best K values and Req are compared exactly; for LastError, BestError and TotalError only
// their presence is checked.
TEST(CalibrateCommand, SearchesFromTheTypedReferences) {
  const Outcome o = RunCommand("calibrate", {"10,0.8036,2.2753,0.3040", "27,0.2859,1.7377,0.8227",
                                             "100,0.2994,0.8092,1.7514", "220,0.7267,0.3787,2.1959"});
  EXPECT_EQ(o.code, kExitOk);
  for (const char* key : {"\"Reqtxt\":\"11000\"", "\"K1txt\":\"0.959\"", "\"K2txt\":\"0.9\"", "\"K3txt\":\"0.932\"",
                          "\"Errortxt\":\".16582\"", "\"Text6\":\"Not Saved\"", "\"RefReq\":11000,", "\"K1\":0.959,",
                          "\"LastError\":", "\"BestError\":", "\"TotalError\":", "{\"Z\":\"220.01\","}) {
    EXPECT_NE(o.out.find(key), std::string::npos) << key << " in " << o.out;
  }
  EXPECT_EQ(o.out.back(), '\n');
  // The first line end is also the last character, so the output is exactly one line.
  EXPECT_EQ(o.out.find('\n'), o.out.size() - 1);
}

// In order: a row with too few fields, one with too many, too few rows, too many rows, an option
// that calibrate does not take, an option without its value, and rows with the wrong separator.
TEST(CalibrationCommands, UsageErrors) {
  const Args good{"1,2,3,4", "1,2,3,4", "1,2,3,4", "1,2,3,4"};
  const struct {
    const char* command;
    Args args;
  } cases[] = {
      {"calculate", {"1,2,3", "1,2,3,4", "1,2,3,4", "1,2,3,4"}},
      {"calculate", {"1,2,3,4,5", "1,2,3,4", "1,2,3,4", "1,2,3,4"}},
      {"calibrate", {"1,2,3,4", "1,2,3,4", "1,2,3,4"}},
      {"calibrate", {"1,2,3,4", "1,2,3,4", "1,2,3,4", "1,2,3,4", "1,2,3,4"}},
      {"calibrate", {"--k1", "1", "1,2,3,4", "1,2,3,4", "1,2,3,4", "1,2,3,4"}},
      {"calculate", {"1,2,3,4", "1,2,3,4", "1,2,3,4", "1,2,3,4", "--req"}},
      {"calculate", {"1;2;3;4", "1,2,3,4", "1,2,3,4", "1,2,3,4"}},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(RunCommand(c.command, c.args), UsageError) << c.command << " " << c.args.front();
  }
  // The same rows unaltered are accepted, so the refusals above come from what each case changes.
  EXPECT_EQ(RunCommand("calibrate", good).code, kExitOk);
}

// Gives each run a new directory, which lasts until the program has ended and its output is held
// in the Outcome.
Outcome RunProcess(const std::string& arguments) {
  const tav::testing::TempDir dir;
  return testing::RunProgram(dir.path(), arguments);
}

TEST(CalibrationCommandsProcess, UsageErrorExitsWithTwoAndWritesNothingToStdout) {
  // The first row lacks its fourth field.
  const Outcome o = RunProcess("calculate 1,2,3 1,2,3,4 1,2,3,4 1,2,3,4");
  EXPECT_EQ(o.code, kExitUsage);
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find("tavrelle-cli calculate: "), std::string::npos) << o.err;
}

TEST(CalibrationCommandsProcess, StdoutHoldsOnlyTheJsonLine) {
  const Outcome o = RunProcess("calculate --k1 0 --k2 0 --k3 0 50,0.25,1,1 50,0.25,1,1 50,0.25,1,1 50,0.25,1,1");
  EXPECT_EQ(o.code, kExitOk);
  Args args{"--k1", "0", "--k2", "0", "--k3", "0"};
  args.insert(args.end(), kSameRowFourTimes.begin(), kSameRowFourTimes.end());
  // The run in this process is the reference, so anything else the program printed to standard
  // output would show as a difference.
  EXPECT_EQ(o.out, RunCommand("calculate", args).out);
  EXPECT_EQ(o.err, "");
}

}  // namespace
}  // namespace tav::cli
