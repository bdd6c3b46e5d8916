// The desktop program's --help and --version: answered before a display is needed.
#include "app/desktop/command_line.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tavrelle/version.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using tav::desktop::AnswerCommandLine;

// An empty code means that the command line asked for nothing and the program should go on to
// start; a number is the exit status to end with.
struct Answer {
  std::optional<int> code;
  std::string out, err;
};

// The arguments are those after the program's name, which is not passed. String streams stand in
// for stdout and stderr, so the tests see which of the two got the text.
Answer Ask(const std::vector<const char*>& args) {
  std::ostringstream out, err;
  const auto code = AnswerCommandLine(args, out, err);
  return {code, out.str(), err.str()};
}

const std::string kVersionLine = "tavrelle " + std::string(tav::kVersion) + "\n";

TEST(DesktopCommandLine, NoArgumentsStartTheProgram) {
  const Answer a = Ask({});
  EXPECT_FALSE(a.code.has_value());
  EXPECT_EQ(a.out, "");
  EXPECT_EQ(a.err, "");
}

TEST(DesktopCommandLine, HelpAndVersionGoToStdout) {
  for (const char* option : {"--help", "-h"}) {
    const Answer a = Ask({option});
    EXPECT_EQ(a.code, 0) << option;
    // Only the start is fixed word for word; the rest of the help may change as long as it keeps
    // the xvfb-run hint.
    EXPECT_EQ(a.out.rfind("usage: tavrelle [--help | --version]\n", 0), 0u) << a.out;
    EXPECT_NE(a.out.find("xvfb-run -a tavrelle"), std::string::npos) << a.out;
    EXPECT_EQ(a.err, "");
  }
  const Answer v = Ask({"--version"});
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.out, kVersionLine);
  EXPECT_EQ(v.err, "");
}

TEST(DesktopCommandLine, AnythingElseIsOneLineOnStderrAndExit2) {
  struct Case {
    std::vector<const char*> args;
    std::string err;
  };
  // A leading dash makes an option, but a lone dash is an argument, and case matters. Only the
  // first word is named: "offscreen" after -platform does not appear. That Qt option is refused
  // like any other.
  for (const Case& c : {Case{{"--verbose"}, "tavrelle: unknown option --verbose (try --help)\n"},
                        Case{{"-platform", "offscreen"}, "tavrelle: unknown option -platform (try --help)\n"},
                        Case{{"RFinit"}, "tavrelle: unexpected argument RFinit (try --help)\n"},
                        Case{{"-"}, "tavrelle: unexpected argument - (try --help)\n"},
                        Case{{"--Help"}, "tavrelle: unknown option --Help (try --help)\n"}}) {
    const Answer a = Ask(c.args);
    EXPECT_EQ(a.code, 2) << c.args.front();
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(a.err, c.err);
  }
}

TEST(DesktopCommandLine, AFailedWriteIsReported) {
  std::ostringstream out, err;
  // With badbit set, every write to the stream fails, which imitates a broken stdout without a
  // device. Status 1 separates this from a wrong command line, which gives 2.
  out.setstate(std::ios::badbit);
  EXPECT_EQ(AnswerCommandLine(std::vector<const char*>{"--version"}, out, err), 1);
  EXPECT_EQ(err.str(), "tavrelle: cannot write to standard output\n");
}

// The built program with no display at all: no DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM, as on a server or in a package build.
struct ProcessRun {
  // The raw value from waitpid, not an exit code: check WIFEXITED before taking WEXITSTATUS from
  // it.
  int status = -1;
  std::string out, err;
};

// With stdoutPath the program writes there and out stays empty; otherwise both streams go to files
// in a directory that is gone after the return.
ProcessRun RunWithoutDisplay(const std::vector<std::string>& args, const char* stdoutPath = nullptr) {
  tav::testing::TempDir dir;
  const std::string outPath = stdoutPath != nullptr ? stdoutPath : (dir.path() / "stdout").string();
  const std::string errPath = (dir.path() / "stderr").string();
  // Everything the child needs is made before fork(): it only redirects and execs.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    // The equals sign is part of the comparison, so a variable whose name merely begins with
    // DISPLAY is kept.
    if (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") ||
        entry.starts_with("QT_QPA_PLATFORM=")) {
      continue;
    }
    env.emplace_back(entry);
  }
  std::vector<char*> envp;
  // Pointers are taken only once env is complete: a later emplace_back could move the strings and
  // leave them dangling. The null pointer after them ends the list for execve.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = TAVRELLE_DESKTOP_PATH;
  // execve wants pointers to writable characters, hence copies of the constant arguments.
  std::vector<std::string> words = args;
  std::vector<char*> argv{program.data()};
  for (std::string& a : words) argv.push_back(a.data());
  argv.push_back(nullptr);
  // O_CLOEXEC closes these descriptors in the new program, while the copies that dup2 makes as 1
  // and 2 do not inherit the flag and stay open.
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_GE(out, 0) << outPath;
  EXPECT_GE(err, 0) << errPath;
  ProcessRun r;
  const pid_t pid = fork();
  if (pid == 0) {
    // _exit skips the exit handlers and stdio buffers copied from the test process. 126 and 127
    // mark a failed redirection or start, apart from the 0, 1 and 2 that the tests expect of the
    // program.
    if (dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out);
  close(err);
  // The files are read only after the program has ended, so they are complete. Being files and not
  // pipes, they cannot fill up and block it.
  waitpid(pid, &r.status, 0);
  // A path from the caller is not read back: /dev/full would deliver zeros without end.
  if (stdoutPath == nullptr) r.out = tav::testing::ReadBytes(outPath);
  r.err = tav::testing::ReadBytes(errPath);
  return r;
}

TEST(DesktopProgramWithoutDisplay, AnswersHelpAndVersion) {
  const ProcessRun version = RunWithoutDisplay({"--version"});
  ASSERT_TRUE(WIFEXITED(version.status)) << version.status;
  EXPECT_EQ(WEXITSTATUS(version.status), 0) << version.err;
  EXPECT_EQ(version.out, kVersionLine);
  EXPECT_EQ(version.err, "");

  const ProcessRun help = RunWithoutDisplay({"--help"});
  ASSERT_TRUE(WIFEXITED(help.status)) << help.status;
  EXPECT_EQ(WEXITSTATUS(help.status), 0) << help.err;
  // The in-process answer serves as the expected text, so the built program must print exactly
  // what AnswerCommandLine writes.
  EXPECT_EQ(help.out, Ask({"--help"}).out);
  EXPECT_EQ(help.err, "");
}

TEST(DesktopProgramWithoutDisplay, UnknownOptionExits2AndNoArgumentsSayThereIsNoDisplay) {
  const ProcessRun unknown = RunWithoutDisplay({"--frobnicate"});
  ASSERT_TRUE(WIFEXITED(unknown.status));
  EXPECT_EQ(WEXITSTATUS(unknown.status), 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "tavrelle: unknown option --frobnicate (try --help)\n");

  const ProcessRun plain = RunWithoutDisplay({});
  ASSERT_TRUE(WIFEXITED(plain.status));
  // A missing display is a failure to run, status 1, and not a misuse of the command line, status
  // 2.
  EXPECT_EQ(WEXITSTATUS(plain.status), 1);
  EXPECT_NE(plain.err.find("no display found"), std::string::npos) << plain.err;
}

TEST(DesktopProgramWithoutDisplay, VersionOntoAFullDeviceFails) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // Writes to /dev/full fail for lack of space. Buffered output may meet that only when flushed,
  // so the test also needs the program to check its output after the flush.
  const ProcessRun full = RunWithoutDisplay({"--version"}, "/dev/full");
  ASSERT_TRUE(WIFEXITED(full.status));
  EXPECT_EQ(WEXITSTATUS(full.status), 1);
  EXPECT_EQ(full.err, "tavrelle: cannot write to standard output\n");
}

}  // namespace
