// tavrelle-cli row, in-process through the command table and as the built program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/commands.hpp"
#include "engine/number_text.hpp"
#include "tests/cli/cli_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace tav::cli {
namespace {

using testing::Outcome;

// Checks the JSON line, the exit codes and the usage errors of the row command by comparing text.
// RunInProcess takes the command from the table and returns its captured streams, so a usage error
// reaches a test as a thrown UsageError. The fixture near the end starts the built program
// instead, where the same kind of error has to become exit code 2 and a line on stderr. Both
// routes are held to kWorkedLs, the complete line expected for the readings 3.6 0.3 0.5 0.5.
Outcome RunInProcess(const Args& args) { return testing::RunCommand("row", args); }

constexpr const char* kWorkedLs =
    R"({"Z":"51.40","AngZ":"83.9","R":"5.51","X":"51.10","Rsp":"Rs","Rs":"5.51","Lsp":"Ls ","LC":"2.259uH",)"
    R"("QD":"Q","DQ":"9.28","SWL":"18.62","RO":"0.898","mode":"Ls","angleColor":"#FFFFFF",)"
    R"("triangle":"fits",)"
    R"("values":{"Z":51.4,"AngZ":83.85164119290619,"R":5.505108329979935,"X":51.10434210784036,"Rs":5.505108329979935,"LC":2.2593079610894677,"DQ":9.283076561733461,"SWL":18.619859222318702,"RO":0.898062469391988}})"
    "\n";

TEST(RowCommand, WorkedExampleInEachMode) {
  EXPECT_EQ(RunInProcess({"3.6", "0.3", "0.5", "0.5"}).out, kWorkedLs);
  EXPECT_EQ(RunInProcess({"--mode", "Ls", "3.6", "0.3", "0.5", "0.5"}).out, kWorkedLs);
  EXPECT_EQ(
      RunInProcess({"--mode", "Cs", "3.6", "0.3", "0.5", "0.5"}).out,
      R"({"Z":"51.40","AngZ":"-83.9","R":"5.51","X":"-51.10","Rsp":"Rs","Rs":"5.51","Lsp":"Cs",)"
      R"("LC":"865.09pF","QD":"D","DQ":"0.11","SWL":"18.62","RO":"0.898","mode":"Cs","angleColor":"#FFFFFF",)"
      R"("triangle":"fits",)"
      R"("values":{"Z":51.4,"AngZ":-83.85164119290619,"R":5.505108329979935,"X":-51.10434210784036,"Rs":5.505108329979935,"LC":865.0870863599823,"DQ":0.10772290773968006,"SWL":18.619859222318702,"RO":0.898062469391988}})"
      "\n");
  EXPECT_EQ(
      RunInProcess({"3.6", "0.3", "0.5", "0.5", "--mode", "Cp"}).out,
      R"({"Z":"51.40","AngZ":"-83.9","R":"5.51","X":"-51.10","Rsp":"Rp","Rs":"479.91","Lsp":"Cp",)"
      R"("LC":"855.16pF","QD":"D","DQ":"0.11","SWL":"18.62","RO":"0.898","mode":"Cp","angleColor":"#FFFFFF",)"
      R"("triangle":"fits",)"
      R"("values":{"Z":51.4,"AngZ":-83.85164119290619,"R":5.505108329979935,"X":-51.10434210784036,"Rs":479.91062875408124,"LC":855.1635759396311,"DQ":0.10772290773968006,"SWL":18.619859222318702,"RO":0.898062469391988}})"
      "\n");
  const Outcome folded = RunInProcess({"3.6", "0.2", "0.2", "0.9"});
  EXPECT_EQ(folded.code, kExitOk);
  EXPECT_NE(folded.out.find(R"("Z":"170.51","AngZ":"37.5")"), std::string::npos) << folded.out;
  EXPECT_NE(folded.out.find(R"("angleColor":"#FFC0C0")"), std::string::npos) << folded.out;
}

// How the readings met the triangle, with the cells as they are: a clamped row shows its
// clamped values and no colour of its own in JSON.
TEST(RowCommand, SaysWhetherTheReadingsFitFoldOrFitNoTriangle) {
  const struct {
    Args readings;
    const char* triangle;
    const char* angleColor;
  } cases[] = {
      {{"3.6", "0.3", "0.5", "0.5"}, "fits", "#FFFFFF"},
      {{"3.6", "0.2", "0.2", "0.9"}, "folded", "#FFC0C0"},
      {{"3.6", "5", "0.1", "0.1"}, "clamped", "#FFFFFF"},
      {{"3.6", "0", "0.01", "5"}, "clamped", "#FFC0C0"},
  };
  for (const auto& c : cases) {
    const Outcome r = RunInProcess(c.readings);
    EXPECT_EQ(r.code, kExitOk);
    EXPECT_NE(r.out.find(std::string(R"("angleColor":")") + c.angleColor + R"(","triangle":")" + c.triangle + "\""),
              std::string::npos)
        << r.out;
  }
  EXPECT_NE(RunInProcess({"3.6", "5", "0.1", "0.1"}).out.find(R"("AngZ":"0.0")"), std::string::npos);
}

// A text that its box reads only in part: one warning line for each, naming the field,
// and the output and the exit status of the texts as read.
TEST(RowCommand, WarnsOfEachTextReadOnlyInPart) {
  const struct {
    Args args;
    Args asRead;
    const char* err;
  } cases[] = {
      {{"3.6", "1,2913", "0.5", "0.5"}, {"3.6", "1", "0.5", "0.5"}, "tavrelle-cli row: Vrv \"1,2913\" is read as 1\n"},
      {{"--rm", "50 ohm", "--k2", "x", "3.6MHz", "0.3", "0,5", "0.5"},
       {"--rm", "50", "--k2", "0", "3.6", "0.3", "0", "0.5"},
       "tavrelle-cli row: Rm \"50 ohm\" is read as 50\n"
       "tavrelle-cli row: K2 \"x\" is read as 0\n"
       "tavrelle-cli row: Freq \"3.6MHz\" is read as 3.6\n"
       "tavrelle-cli row: Vrm \"0,5\" is read as 0\n"},
      {{"--", "3.6", "0.3", "0.5", "0.5\x1b[2J"},
       {"3.6", "0.3", "0.5", "0.5"},
       "tavrelle-cli row: Vz \"0.5\\x1b[2J\" is read as 0.5\n"},
      {{"--req", "", "3.6", " 0.3 ", "5e-1", "0.5"}, {"--req", "0", "3.6", "0.3", "0.5", "0.5"}, ""},
  };
  for (const auto& c : cases) {
    const Outcome r = RunInProcess(c.args);
    const Outcome clean = RunInProcess(c.asRead);
    EXPECT_EQ(r.code, kExitOk);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, clean.out);
    EXPECT_EQ(clean.err, "");
  }
}

// "values" holds the number behind each value cell, in the cell's own unit: formatted
// as the cell is, it gives the cell's text.
TEST(RowCommand, ValuesAreTheNumbersBehindTheCellsInTheirUnits) {
  const struct {
    Args args;
    const char* key;
    const char* pattern;
  } cases[] = {
      {{"--mode", "Cs", "3.6", "0.05", "0.5", "0.6"}, "LC", "###0.#0nF"},  // above 1000 pF, in nF
      {{"--mode", "Cp", "3.6", "0.3", "0.5", "0.5"}, "LC", "###0.#0pF"},
      {{"3.6", "0.3", "0.5", "0.5"}, "LC", "#0.##0uH"},
      {{"--mode", "Cs", "3.6", "0.3", "0.5", "0.5"}, "AngZ", "##0.0"},
      {{"--mode", "Cp", "3.6", "0.3", "0.5", "0.5"}, "Rs", "###0.#0"},
      {{"3.6", "0.01", "0.5", "0.02"}, "RO", "#0.##0"},
  };
  for (const auto& c : cases) {
    const std::string out = RunInProcess(c.args).out;
    const std::string key = std::string("\"") + c.key + "\":";
    const std::size_t cell = out.find(key);
    const std::size_t values = out.find("\"values\":{");
    ASSERT_NE(values, std::string::npos) << out;
    const std::size_t number = out.find(key, values);
    ASSERT_NE(number, std::string::npos) << out;
    const std::size_t begin = cell + key.size() + 1;
    const std::string shown = out.substr(begin, out.find('"', begin) - begin);
    const double value = std::stod(out.substr(number + key.size()));
    EXPECT_EQ(engine::FormatNumber(value, c.pattern), shown) << c.key << " in " << out;
  }
}

TEST(RowCommand, OptionsAreTypedIntoTheParameterBar) {
  // The defaults are the options written out.
  EXPECT_EQ(RunInProcess(
                {"--rm", "51.4", "--req", "95000", "--k1", "1", "--k2", "1", "--k3", "1", "3.6", "0.3", "0.5", "0.5"})
                .out,
            kWorkedLs);
  // The last two readings are equal, so Z comes out as Rm itself: 51.40 by default, 50.00 here.
  const Outcome rm = RunInProcess({"--rm", "50", "3.6", "0.3", "0.5", "0.5"});
  EXPECT_NE(rm.out.find(R"("Z":"50.00")"), std::string::npos) << rm.out;
  for (const char* k : {"--k1", "--k2", "--k3"}) {
    EXPECT_NE(RunInProcess({k, "1.1", "3.6", "0.3", "0.5", "0.5"}).out, kWorkedLs) << k;
  }
}

TEST(RowCommand, ReqOfZeroIsReadAsTheBoxReadsIt) {
  const Outcome zero = RunInProcess({"--req", "0", "3.6", "0.3", "0.5", "0.5"});
  EXPECT_EQ(zero.code, kExitOk);
  EXPECT_EQ(zero.out, RunInProcess({"--req", "0.01", "3.6", "0.3", "0.5", "0.5"}).out);
  EXPECT_EQ(zero.out, RunInProcess({"--req", "abc", "3.6", "0.3", "0.5", "0.5"}).out);
  // Without this check the test would also pass if --req were ignored, since the three outputs
  // above would then be the same default line.
  EXPECT_NE(zero.out, kWorkedLs);
}

TEST(RowCommand, DoubleDashLetsTextsBeginWithADash) {
  // A negative reading: its detector correction has no real value, and the row still
  // comes out, with markers where numbers have none.
  const Outcome negative = RunInProcess({"--", "3.6", "-0.3", "0.5", "0.5"});
  EXPECT_EQ(negative.code, kExitOk);
  EXPECT_EQ(negative.out,
            R"({"Z":"51.40","AngZ":"NaN","R":"NaN","X":"NaN","Rsp":"Rs","Rs":"NaN","Lsp":"Ls ","LC":"NaNuH",)"
            R"("QD":"Q","DQ":"NaN","SWL":"NaN","RO":"NaN","mode":"Ls","angleColor":"#FFFFFF",)"
            R"("triangle":"fits",)"
            R"("values":{"Z":51.4,"AngZ":null,"R":null,"X":null,"Rs":null,"LC":null,"DQ":null,"SWL":null,"RO":null}})"
            "\n");
  // After "--" even "--5" is a reading; the box reads it as 0.
  EXPECT_EQ(RunInProcess({"--mode", "Cs", "--", "3.6", "0.3", "0.5", "--5"}).out,
            RunInProcess({"--mode", "Cs", "3.6", "0.3", "0.5", "0"}).out);
  EXPECT_EQ(RunInProcess({"--", "--mode", "0.3", "0.5", "0.5"}).code, kExitOk);
}

TEST(RowCommand, UsageErrors) {
  // Each list has its own reason to fail. With --freq, 3.6 could pass for its value and leave four
  // texts, so only the unknown name is wrong; in the last list "--" turns --mode and Cs into
  // texts, making six.
  const Args bad[] = {
      {"--mode", "Lx", "3.6", "0.3", "0.5", "0.5"},
      {"--mode", "ls", "3.6", "0.3", "0.5", "0.5"},
      {"3.6", "0.3", "0.5"},
      {"3.6", "0.3", "0.5", "0.5", "1"},
      {},
      {"--freq", "3.6", "0.3", "0.5", "0.5", "0.5"},
      {"3.6", "0.3", "0.5", "0.5", "--rm"},
      {"--", "--mode", "Cs", "3.6", "0.3", "0.5", "0.5"},
  };
  for (const Args& args : bad) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_THROW(RunInProcess(args), UsageError) << joined;
  }
}

// The built program, with its streams caught in files.
class RowProgramTest : public ::testing::Test {
 protected:
  // Must stay declared before dir, which is initialised from it: members are built in declaration
  // order.
  tav::testing::TempDir temp;
  const std::filesystem::path dir = temp.path();

  Outcome run(const std::string& args) { return testing::RunProgram(dir, "row " + args); }
};

TEST_F(RowProgramTest, PrintsOneJsonLineAndNothingElse) {
  const Outcome r = run("3.6 0.3 0.5 0.5");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, kWorkedLs);
  EXPECT_EQ(r.err, "");
  // It leaves no state file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "RFinit"));
}

TEST_F(RowProgramTest, UsageErrorIsOneLineOnStderrAndExitTwo) {
  for (const char* args : {"--mode Lx 3.6 0.3 0.5 0.5", "3.6 0.3 0.5", "--bogus 1 3.6 0.3 0.5 0.5"}) {
    SCOPED_TRACE(args);
    const Outcome r = run(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    // Needed before the newline check: on an empty string find gives npos and size() - 1 wraps to
    // the same value, so the two would compare equal.
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.rfind("tavrelle-cli row: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

}  // namespace
}  // namespace tav::cli
