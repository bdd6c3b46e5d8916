// tavrelle-cli read and meters against fake SCPI meters, through the real libsigrok.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "cli/commands.hpp"
#include "meters/meters.hpp"
#include "tests/meters/fake_scpi_meter.hpp"

extern char** environ;

namespace tav::cli {
namespace {

using meters::testing::FakeScpiMeter;
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Outcome {
  int code = -1;
  std::string out, err;
};

Outcome RunWithMeters(const Args& args, std::string_view input = {}) {
  static const std::unique_ptr<meters::Backend> backend = meters::MakeSigrokBackend(TAV_METER_HELPER_PATH);
  results::TextSource in(input);
  std::ostringstream out, err;
  Io io{in, out, err, backend.get()};
  const int code = RunCommandLine(args, io, "test");
  return {code, out.str(), err.str()};
}

TEST(ReadCommand, PrintsTheRowOfTheSettledReadingsAndTheReadings) {
  FakeScpiMeter vrv({"VOLT", {0.29, 0.3001, 0.3, 0.3, 0.3}});
  FakeScpiMeter vrm({"VOLT", {0.5}});
  FakeScpiMeter vz({"VOLT", {0.0125, 0.01234}});
  const Outcome read = RunWithMeters({"read", "--mode", "Cs", "--k1", "1.01", "--vrv", vrv.MeterText(), "--vrm",
                                      vrm.MeterText(), "--vz", vz.MeterText(), "3.6"});
  ASSERT_EQ(read.code, kExitOk) << read.err;
  EXPECT_EQ(read.err, "");
  const Outcome row = RunWithMeters({"row", "--mode", "Cs", "--k1", "1.01", "3.6", "0.3", "0.5", "0.01234"});
  ASSERT_EQ(row.code, kExitOk);
  ASSERT_THAT(row.out, ::testing::EndsWith("}\n"));
  EXPECT_EQ(read.out, row.out.substr(0, row.out.size() - 2) +
                          ",\"readings\":{\"Vrv\":\"0.3\",\"Vrm\":\"0.5\",\"Vz\":\"0.01234\"}}\n");
}

TEST(ReadCommand, OneMeterAsksForTheProbesBeforeEachReading) {
  FakeScpiMeter meter({"VOLT", {-0.25}});
  const Outcome read = RunWithMeters({"read", "--single", meter.MeterText(), "--", "7"}, "\n\n\n");
  ASSERT_EQ(read.code, kExitOk) << read.err;
  EXPECT_EQ(read.err,
            "Move the probes to Vrv, then press Enter\n"
            "Move the probes to Vrm, then press Enter\n"
            "Move the probes to Vz, then press Enter\n");
  EXPECT_THAT(read.out, HasSubstr(",\"readings\":{\"Vrv\":\"-0.25\",\"Vrm\":\"-0.25\",\"Vz\":\"-0.25\"}}\n"));

  const Outcome ended = RunWithMeters({"read", "--single", meter.MeterText(), "7"}, "\n");
  EXPECT_EQ(ended.code, kExitFailure);
  EXPECT_EQ(ended.out, "");
  EXPECT_THAT(ended.err, ::testing::EndsWith("\ntavrelle-cli read: the input ended before the probes were on Vrm\n"));
}

TEST(ReadCommand, AFailureIsOneLineAndNothingOnStdout) {
  FakeScpiMeter good({"VOLT", {0.5}});
  FakeScpiMeter ac({"VOLT:AC", {0.5}});
  const Outcome read =
      RunWithMeters({"read", "--vrv", good.MeterText(), "--vrm", good.MeterText(), "--vz", ac.MeterText(), "3.6"});
  EXPECT_EQ(read.code, kExitFailure);
  EXPECT_EQ(read.out, "");
  EXPECT_EQ(read.err, "tavrelle-cli read: Vz (" + ac.MeterText() + "): measures AC volts\n");

  const Outcome bad =
      RunWithMeters({"read", "--vrv", "uni-t:", "--vrm", good.MeterText(), "--vz", good.MeterText(), "3.6"});
  EXPECT_EQ(bad.code, kExitFailure);
  EXPECT_EQ(bad.out, "");
  EXPECT_THAT(bad.err, StartsWith("tavrelle-cli read: Vrv (uni-t:): malformed meter text: "));
}

TEST(ReadCommand, UsageErrorsBeforeAnyMeterIsAsked) {
  struct Case {
    Args args;
    const char* message;
  };
  const Case cases[] = {
      {{"read", "3.6"}, "needs either --vrv METER --vrm METER --vz METER or --single METER"},
      {{"read", "--single", "a", "--vrv", "b", "3.6"}, "needs either"},
      {{"read", "--vrv", "a", "--vrm", "b", "3.6"}, "--vz METER is missing"},
      {{"read", "--single", "a"}, "needs FREQ, got 0 values"},
      {{"read", "--single", "a", "3.6", "0.3"}, "needs FREQ, got 2 values"},
      {{"read", "--single", "a", "--settle", "0", "3.6"}, "--settle takes seconds"},
      {{"read", "--single", "a", "--settle", "ten", "3.6"}, "--settle takes seconds"},
      {{"read", "--single", "a", "--mode", "Lp", "3.6"}, "mode must be Ls, Cs or Cp"},
      {{"read", "--single", "a", "--meter", "x", "3.6"}, "--meter"},
      {{"meters", "extra"}, "takes no arguments but --scan"},
  };
  for (const auto& c : cases) {
    const Outcome o = RunWithMeters(c.args);
    EXPECT_EQ(o.code, kExitUsage) << c.message;
    EXPECT_EQ(o.out, "");
    EXPECT_THAT(o.err, HasSubstr(c.message));
  }
}

TEST(MetersCommand, ListsTheMultimeterDriversAndWhatAScanFinds) {
  const Outcome list = RunWithMeters({"meters"});
  ASSERT_EQ(list.code, kExitOk) << list.err;
  EXPECT_THAT(list.out, HasSubstr("\nscpi-dmm "));
  EXPECT_THAT(list.out, HasSubstr("\nuni-t-ut61e-ser "));
  EXPECT_THAT(list.out, ::testing::Not(HasSubstr("\ndemo ")));

  FakeScpiMeter meter({"VOLT", {1}});
  const Outcome scan = RunWithMeters({"meters", "--scan", meter.MeterText()});
  ASSERT_EQ(scan.code, kExitOk) << scan.err;
  EXPECT_THAT(scan.out, StartsWith(meter.MeterText() + "  Agilent Technologies 34405A"));

  const Outcome none = RunWithMeters({"meters", "--scan", "scpi-dmm:conn=tcp-raw/127.0.0.1/1"});
  EXPECT_EQ(none.code, kExitFailure);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "tavrelle-cli meters: no device found at tcp-raw/127.0.0.1/1\n");

  for (const char* command : {"read", "meters"}) {
    const Outcome help = RunWithMeters({command, "--help"});
    EXPECT_EQ(help.code, kExitOk);
    EXPECT_THAT(help.out, StartsWith(std::string("usage: tavrelle-cli ") + command));
  }
}

TEST(ReadProgram, SigtermDuringAReadingEndsItAndItsHelper) {
  // A silent meter keeps the helper blocked in libsigrok's recv().
  FakeScpiMeter silent({"VOLT", {}, FakeScpiMeter::After::Repeat, false});
  const std::string text = silent.MeterText();
  std::vector<std::string> words{TAVRELLE_CLI_PATH, "read", "--settle", "60", "--single", text, "3.6"};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_addclose(&actions, input[1]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ASSERT_EQ(::write(input[1], "\n", 1), 1);  // the probes are on Vrv

  auto waitFor = [](auto condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
  };
  ASSERT_TRUE(waitFor([&] { return silent.connections() > 0; })) << "the helper never connected";
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  // The helper, killed with the program, closes its connection.
  EXPECT_TRUE(waitFor([&] { return silent.open() == 0; })) << "the helper outlived the program";
  ::close(input[1]);
}

}  // namespace
}  // namespace tav::cli
