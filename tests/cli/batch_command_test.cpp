// tavrelle-cli batch, in-process and as the built program: the texts of tavrelle-cli
// row for every line, and the same numbers in every output format.
#include "cli/batch_command.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/row_command.hpp"
#include "results/csv_reader.hpp"
#include "store/module1.hpp"
#include "store/state_file.hpp"
#include "tests/cli/cli_run.hpp"
#include "tests/results/touchstone_reader.hpp"
#include "tests/support/temp_dir.hpp"

namespace tav::cli {
namespace {

using testing::Outcome;

Outcome Batch(const Args& args, const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int code = RunBatch(args, in, out, err);
  return {code, out.str(), err.str()};
}

std::string Row(Args args) {
  std::ostringstream out, err;
  EXPECT_EQ(RunRow(args, out, err), kExitOk);
  std::string s = out.str();
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The "cells" object of each line of batch's JSON, in order.
std::vector<std::string> CellsOf(const std::string& json) {
  std::vector<std::string> cells;
  const std::string key = "\"cells\":";
  for (auto at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
    const auto begin = at + key.size();
    cells.push_back(json.substr(begin, json.find('}', begin) + 1 - begin));
  }
  return cells;
}

double Number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

struct Reading {
  const char* freq;
  const char* vrv;
  const char* vrm;
  const char* vz;
  const char* mode;
};

// Worked, folded, nanofarad, empty, zero-frequency and negative rows, in every mode and
// mode order, so that the first row button's history varies from line to line.
const std::vector<Reading> kReadings = {
    {"3.6", "0.3", "0.5", "0.5", "Ls"},  {"3.6", "0.3", "0.5", "0.5", "Ls"},   {"3.6", "0.3", "0.5", "0.5", "Cs"},
    {"3.6", "0.3", "0.5", "0.5", "Cs"},  {"3.6", "0.3", "0.5", "0.5", "Cp"},   {"3.6", "0.2", "0.2", "0.9", "Ls"},
    {"3.6", "0.05", "0.5", "0.6", "Cs"}, {"7.1", "0", "0", "0", "Cp"},         {"0", "0.3", "0.5", "0.5", "Cs"},
    {"3.6", "-0.3", "0.5", "0.5", "Ls"}, {"14.2", "0.35", "0.5", "0.3", "Cp"}, {"1e1", ".3", "+0.5", "5E-1", "Ls"},
};

std::string Csv(const std::vector<Reading>& rows, bool withMode = true) {
  std::string s = "freq,vrv,vrm,vz,mode\n";
  for (const auto& r : rows) {
    s += std::string(r.freq) + "," + r.vrv + "," + r.vrm + "," + r.vz + (withMode ? std::string(",") + r.mode : "") +
         "\n";
  }
  return s;
}

TEST(BatchCommand, EveryLineGivesTheTextsOfRow) {
  for (const Args& params :
       {Args{}, Args{"--rm", "50", "--req", "33000", "--k1", "1.01", "--k2", "1.08", "--k3", "1.04"}}) {
    Args args = params;
    args.insert(args.end(), {"--format", "json"});
    const Outcome b = Batch(args, Csv(kReadings));
    ASSERT_EQ(b.code, kExitOk) << b.err;
    const auto cells = CellsOf(b.out);
    ASSERT_EQ(cells.size(), kReadings.size());
    for (std::size_t i = 0; i < kReadings.size(); ++i) {
      const Reading& r = kReadings[i];
      Args rowArgs = params;
      rowArgs.insert(rowArgs.end(), {"--mode", r.mode, "--", r.freq, r.vrv, r.vrm, r.vz});
      EXPECT_EQ(cells[i], Row(rowArgs)) << "line " << i + 2;
    }
  }
}

TEST(BatchCommand, DefaultModeFromTheOptionAndModesInAnyCase) {
  const Outcome cp = Batch({"--mode", "Cp", "--format", "json"}, "3.6,0.3,0.5,0.5\n3.6,0.3,0.5,0.5,cs\n");
  ASSERT_EQ(cp.code, kExitOk) << cp.err;
  const auto cells = CellsOf(cp.out);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0], Row({"--mode", "Cp", "3.6", "0.3", "0.5", "0.5"}));
  EXPECT_EQ(cells[1], Row({"--mode", "Cs", "3.6", "0.3", "0.5", "0.5"}));
}

TEST(BatchCommand, CsvAndTouchstoneGiveTheSameImpedanceAndCapacitiveRowsNegativeReactance) {
  const std::string input = Csv(kReadings);
  const Outcome csv = Batch({}, input);
  const Outcome s1p = Batch({"--format", "s1p"}, input);
  ASSERT_EQ(csv.code, kExitOk) << csv.err;
  ASSERT_EQ(s1p.code, kExitOk) << s1p.err;
  const results::CsvParse rows = results::ParseCsv(csv.out);
  ASSERT_TRUE(rows.ok);
  ASSERT_EQ(rows.records.size(), kReadings.size() + 1);
  const auto file = results::testing::ReadTouchstone(s1p.out);
  EXPECT_EQ(file.reference, 51.4);

  // Lines by frequency in both; the Touchstone file leaves out those without a finite S11.
  std::size_t point = 0;
  for (std::size_t i = 1; i < rows.records.size(); ++i) {
    const auto& f = rows.records[i].fields;
    const int line = std::stoi(f[0]);
    const Reading& r = kReadings[static_cast<std::size_t>(line - 2)];
    SCOPED_TRACE("line " + f[0]);
    EXPECT_EQ(f[19], r.mode);
    const double R = Number(f[7]), X = Number(f[8]);
    const bool capacitive = std::string(r.mode) != "Ls";
    if (capacitive) {
      EXPECT_TRUE(std::signbit(X)) << X;  // a resistive row's zero too: "-0"
    }
    if (!std::isfinite(R) || !std::isfinite(X)) continue;
    ASSERT_LT(point, file.points.size());
    EXPECT_EQ(file.points[point].freqHz, Number(f[1]) * 1e6);
    const auto z = results::testing::ImpedanceOf(file.points[point].s11, file.reference);
    EXPECT_NEAR(z.real(), R, 1e-9 * std::abs(z));
    EXPECT_NEAR(z.imag(), X, 1e-9 * std::abs(z));
    if (capacitive && X != 0) {
      EXPECT_LT(z.imag(), 0);
    }
    ++point;
  }
  EXPECT_EQ(point, file.points.size());
}

TEST(BatchCommand, MalformedLineIsReportedWithItsNumberAndNothingIsWritten) {
  for (const char* format : {"csv", "json", "s1p"}) {
    const Outcome b = Batch({"--format", format}, "freq,vrv,vrm,vz\n3.6,0.3,0.5,0.5\n4.2,0.3,x,0.5\n5.6,0.3,0.5,0.5\n");
    EXPECT_EQ(b.code, kExitFailure);
    EXPECT_EQ(b.out, "");
    EXPECT_EQ(b.err, "tavrelle-cli batch: line 3: Vrm \"x\" is not a number\n");
  }
}

TEST(BatchCommand, TouchstoneNeedsAPositiveRm) {
  const Outcome b = Batch({"--format", "s1p", "--rm", "0"}, "3.6,0.3,0.5,0.5\n");
  EXPECT_EQ(b.code, kExitFailure);
  EXPECT_EQ(b.out, "");
  EXPECT_NE(b.err.find("positive"), std::string::npos) << b.err;
}

TEST(BatchCommand, EmptyInputGivesTheHeadersOnly) {
  EXPECT_EQ(Batch({}, "").out.find("row,freq_mhz"), 0u);
  const std::string headerOnly = Batch({}, "freq,vrv,vrm,vz\n").out;
  EXPECT_EQ(std::count(headerOnly.begin(), headerOnly.end(), '\n'), 1);
  EXPECT_EQ(Batch({"--format", "json"}, "").out, "[]\n");
}

TEST(BatchCommand, UsageErrors) {
  const Args bad[] = {{"--mode", "ls"}, {"--format", "xml"}, {"a.csv", "b.csv"}, {"--bogus", "1"}, {"--state"}};
  for (const Args& args : bad) EXPECT_THROW(Batch(args, ""), UsageError) << args[0];
}

class BatchFilesTest : public ::testing::Test {
 protected:
  tav::testing::TempDir temp;
  const std::filesystem::path dir = temp.path();

  std::string write(const std::string& name, const std::string& text) {
    temp.write(name, text);
    return (dir / name).string();
  }
};

TEST_F(BatchFilesTest, InputFromAFileOrStandardInput) {
  const std::string input = Csv(kReadings);
  const std::string path = write("in.csv", input);
  EXPECT_EQ(Batch({path}, "").out, Batch({}, input).out);
  EXPECT_EQ(Batch({"-"}, input).out, Batch({}, input).out);
  const Outcome missing = Batch({(dir / "none.csv").string()}, "");
  EXPECT_EQ(missing.code, kExitFailure);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("none.csv"), std::string::npos);
}

TEST_F(BatchFilesTest, StateFileGivesRmAndTheSelectedCalibrationAndOptionsOverrideIt) {
  store::StateFileValues values;
  values.Rm = 50;
  values.Req = 12345;  // the file's own Req and K lines give way to the selected slot's
  values.K1 = values.K2 = values.K3 = 3;
  values.CalibNumber = 2;
  store::Module1 slots;
  slots.CalReq[2] = 33000;
  slots.CalK1[2] = 1.01;
  slots.CalK2[2] = 1.08;
  slots.CalK3[2] = 1.04;
  ASSERT_TRUE(store::SaveStateFile(dir / "RFinit", values, slots));
  const std::string state = (dir / "RFinit").string();
  const std::string input = Csv(kReadings);

  const Outcome fromState = Batch({"--state", state, "--format", "json"}, input);
  ASSERT_EQ(fromState.code, kExitOk) << fromState.err;
  EXPECT_EQ(
      fromState.out,
      Batch({"--rm", "50", "--req", "33000", "--k1", "1.01", "--k2", "1.08", "--k3", "1.04", "--format", "json"}, input)
          .out);
  const Outcome overridden = Batch({"--state", state, "--rm", "52", "--k2", "1.1", "--format", "s1p"}, input);
  EXPECT_NE(overridden.out.find("# MHZ S RI R 52\n"), std::string::npos) << overridden.out;
  EXPECT_NE(overridden.out.find("! Req = 33000 ohm\n! K1 = 1.01, K2 = 1.1, K3 = 1.04\n"), std::string::npos)
      << overridden.out;

  const Outcome missing = Batch({"--state", (dir / "none").string()}, input);
  EXPECT_EQ(missing.code, kExitFailure);
  EXPECT_EQ(missing.out, "");
}

TEST_F(BatchFilesTest, BuiltProgramReadsStandardInputAndKeepsStdoutCleanOnError) {
  auto run = [&](const std::string& args, const std::string& input) {
    return testing::RunProgram(dir, "batch " + args, input);
  };
  const Outcome ok = run("--format json", Csv(kReadings));
  EXPECT_EQ(ok.code, 0);
  EXPECT_EQ(ok.err, "");
  EXPECT_EQ(ok.out, Batch({"--format", "json"}, Csv(kReadings)).out);

  const Outcome bad = run("", "3.6,0.3,0.5,0.5\n3.6,0.3\n");
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "tavrelle-cli batch: line 2: expected 4 or 5 fields (freq,vrv,vrm,vz[,mode]), found 2\n");
  EXPECT_EQ(run("--format xml", "").code, 2);
  EXPECT_FALSE(std::filesystem::exists(dir / "RFinit"));
}

}  // namespace
}  // namespace tav::cli
