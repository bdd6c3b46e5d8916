// The built tavrelle-cli as a process: help and version, usage errors, and what it says
// and returns when its streams fail: a full device, a closed stream, a pipe closed early,
// a directory for input; batch streaming through pipes in bounded memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/commands.hpp"
#include "tests/cli/cli_run.hpp"
#include "tests/support/temp_dir.hpp"

// POSIX leaves this declaration to the program. Child passes it on so that the spawned program
// gets this process's environment.
extern char** environ;

namespace tav::cli {
namespace {

// AddressSanitizer keeps freed memory aside for a while, so peak memory under it says
// nothing about the program's own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// __has_feature needs an #if of its own: a preprocessor that lacks it could not parse the call
// even after a false defined() on the same line.
constexpr bool kMemoryMeasurable = false;
#else
constexpr bool kMemoryMeasurable = true;
#endif
#else
constexpr bool kMemoryMeasurable = true;
#endif

using tav::testing::ReadBytes;
using tav::testing::TempDir;
using tav::testing::WriteBytes;
using testing::Outcome;
using testing::RunProgram;

// The program with its standard streams given as file descriptors (-1: closed).
class Child {
 public:
  // The caller keeps its descriptors and must close them itself; the child works on duplicates at
  // 0, 1 and 2. There is no shell, so each argument arrives exactly as given.
  Child(const std::vector<std::string>& args, int in, int out, int err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int fds[3] = {in, out, err};
    for (int i = 0; i < 3; ++i) {
      if (fds[i] < 0) {
        posix_spawn_file_actions_addclose(&actions, i);
      } else {
        // The duplicate loses the close-on-exec flag and survives into the program, while the
        // originals, opened with O_CLOEXEC, vanish there. The child thus holds no stray end of a
        // pipe.
        posix_spawn_file_actions_adddup2(&actions, fds[i], i);
      }
    }
    std::vector<std::string> words = {TAVRELLE_CLI_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not change from here until the program
    // is spawned.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, TAVRELLE_CLI_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno.
    if (rc != 0) ADD_FAILURE() << "posix_spawn: " << std::strerror(rc);
  }

  // The exit code, or -signal when a signal ended it.
  int wait() {
    // wait4 also reports the resources used by this one child. Call wait() once per Child: it
    // reaps the process, and a second call would find nothing and return -1000, a value that no
    // exit code or signal gives.
    int status = 0;
    rusage usage{};
    if (::wait4(pid_, &status, 0, &usage) != pid_) return -1000;
    // Linux gives this in KiB. The field stays 0 until wait() has run.
    maxRssKib = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  long maxRssKib = 0;

 private:
  pid_t pid_ = -1;
};

// Owns both ends of a pipe. An end is -1 once closed, or if the pipe could not be made, and Child
// takes -1 for a closed stream.
struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    // Without O_CLOEXEC the child would inherit the write end of its own standard input and never
    // see the end of it.
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  void closeRead() {
    if (read >= 0) ::close(read);
    // Forgetting the number keeps the destructor from closing it again, when it may already belong
    // to another file.
    read = -1;
  }
  void closeWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

// The mode matters only with O_CREAT. A failed open returns -1, which Child would take for a
// closed stream.
int OpenFile(const std::filesystem::path& path, int flags) { return ::open(path.c_str(), flags | O_CLOEXEC, 0644); }

const std::vector<std::string> kCommands = {"row", "rows", "state", "batch", "calculate", "calibrate"};

TEST(CliProgram, HelpAndVersionGoToStandardOutput) {
  TempDir dir;
  for (const std::string args : {"--help", "-h"}) {
    const Outcome r = RunProgram(dir.path(), args);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with("usage: tavrelle-cli COMMAND")) << r.out;
    // The line start and the space after the name tell "row" from "rows".
    for (const std::string& c : kCommands) EXPECT_NE(r.out.find("\n  " + c + " "), std::string::npos) << c;
  }
  const Outcome v = RunProgram(dir.path(), "--version");
  EXPECT_EQ(v.code, 0);
  // regex_match must cover the whole output, so nothing but the version line may be printed; \S*
  // leaves room for a suffix.
  EXPECT_TRUE(std::regex_match(v.out, std::regex("tavrelle-cli [0-9]+\\.[0-9]+\\.[0-9]+\\S*\n"))) << v.out;

  for (const std::string& c : kCommands) {
    SCOPED_TRACE(c);
    // Also after other options, and before arguments that would be errors: nothing runs.
    for (const std::string& args : {c + " --help", c + " -h", c + " --mode Cp --help", c + " no such --help"}) {
      const Outcome r = RunProgram(dir.path(), args);
      EXPECT_EQ(r.code, 0) << args;
      EXPECT_EQ(r.err, "") << args;
      EXPECT_TRUE(r.out.starts_with("usage: tavrelle-cli " + c + " ")) << r.out;
      EXPECT_NE(r.out.find("Exit status"), std::string::npos) << r.out;
    }
  }
  // The value of an option may be "--help", and after "--" it is an argument.
  EXPECT_EQ(RunProgram(dir.path(), "row -- --help 1 2").code, 2);
  // None of these runs may leave a file behind.
  EXPECT_EQ(tav::testing::CountEntries(dir.path()), 0u);
}

// The arguments pass through a shell, whose printf makes the control bytes from octal: \033 is
// 0x1b, \233 is 0x9b. The message must show them escaped and stay on one line. In the state case
// printf needs its own "--" because the format begins with dashes. The last case shows a long
// value cut, with quotes around it.
TEST(CliProgram, UsageErrorsAreOneLineOnStandardError) {
  TempDir dir;
  const struct {
    const char* args;
    const char* err;
  } cases[] = {
      {"", "tavrelle-cli: no command given (try --help)\n"},
      {"\"$(printf '\\033]0;title\\007')\"", "tavrelle-cli: unknown command \\x1b]0;title\\x07 (try --help)\n"},
      {"row --mode \"$(printf 'L\\ns')\" 1 2 3 4", "tavrelle-cli row: mode must be Ls, Cs or Cp, not L\\x0as\n"},
      {"batch --format \"$(printf 'c\\r\\nsv')\"",
       "tavrelle-cli batch: format must be csv, json or s1p, not c\\x0d\\x0asv\n"},
      {"state \"$(printf -- '--\\233')\"", "tavrelle-cli state: unknown option --\\x9b\n"},
      {"batch --meter \"$(printf 'RFini\\026\\237t')\"",
       "tavrelle-cli batch: --meter needs G,O: the gain error in percent and the offset in volts, not "
       "RFini\\x16\\x9ft\n"},
      {"rows --modes Ls,Ls,Ls,Ls,Ls,Ls,Ls,xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
       "tavrelle-cli rows: mode must be Ls, Cs or Cp, not \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\xe2\x80\xa6\"\n"},
  };
  for (const auto& c : cases) {
    const Outcome r = RunProgram(dir.path(), std::string(c.args));
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
}

// Every command that runs writes standard output; a full device fails each of them.
const std::vector<std::string> kRuns = {
    "--help",
    "--version",
    "batch --help",
    "row 3.6 0.5 1.2 0.9",
    "rows",
    "state --first-run",
    "calculate 10,0.8157,2.2934,0.3240 22,0.4223,1.8879,0.7141 100,0.3109,0.8270,1.7728 220,0.7387,0.3958,2.2173",
    "calibrate 10,0.8157,2.2934,0.3240 22,0.4223,1.8879,0.7141 100,0.3109,0.8270,1.7728 220,0.7387,0.3958,2.2173",
    "batch in.csv",
    "batch --format json in.csv",
    "batch --format s1p in.csv",
};

class CliOutputTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Each test has its own fixture object, so the directory and in.csv are new for each of them.
  void SetUp() override {
    std::string csv = "freq,vrv,vrm,vz\n";
    for (int i = 1; i <= 3000; ++i) csv += std::to_string(i) + ".5,0.3,0.5,0.5\n";
    WriteBytes(dir / "in.csv", csv);
  }
  // Splits at white space with no regard to quotes. in.csv becomes its full path only after the
  // split, so blanks in that path do no harm; a path written into the line itself must have none.
  std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> w;
    std::istringstream in(line);
    for (std::string s; in >> s;) w.push_back(s == "in.csv" ? (dir / "in.csv").string() : s);
    return w;
  }
  // Runs `line` with standard output on `out` and returns the exit code and stderr.
  std::pair<int, std::string> run(const std::string& line, int out) {
    // Truncated on each run, so what is read back is the message of this run alone.
    const int err = OpenFile(dir / "stderr", O_WRONLY | O_CREAT | O_TRUNC);
    // A command that read standard input would find it empty at once instead of waiting.
    const int in = OpenFile("/dev/null", O_RDONLY);
    Child child(words(line), in, out, err);
    const int code = child.wait();
    ::close(err);
    ::close(in);
    return {code, ReadBytes(dir / "stderr")};
  }
};

TEST_F(CliOutputTest, AFullDeviceFailsEveryCommandWithTheSystemsReason) {
  // /dev/full opens normally, but every write to it fails with ENOSPC.
  const int full = OpenFile("/dev/full", O_WRONLY);
  // A failed open gives -1, which would quietly turn this into the test for a closed stream.
  ASSERT_GE(full, 0);
  for (const std::string& line : kRuns) {
    const auto [code, err] = run(line, full);
    EXPECT_EQ(code, 1) << line;
    EXPECT_EQ(err, "tavrelle-cli: cannot write standard output: No space left on device\n") << line;
  }
  ::close(full);
}

TEST_F(CliOutputTest, AClosedStandardOutputFailsAndNothingElseTakesItsPlace) {
  for (const std::string& line : kRuns) {
    const auto [code, err] = run(line, -1);
    EXPECT_EQ(code, 1) << line;
    EXPECT_EQ(err, "tavrelle-cli: cannot write standard output: Bad file descriptor\n") << line;
  }
  // A file the command writes does not become its standard output.
  const auto [code, err] = run("state --first-run --rewrite " + (dir / "RFinit").string(), -1);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(ReadBytes(dir / "RFinit").substr(0, 6), "51.4\r\n");
}

TEST_F(CliOutputTest, APipeClosedEarlyWithBrokenPipesIgnoredFails) {
  // As from a shell that ignores SIGPIPE: the children inherit it.
  struct sigaction ignore {
  }, old{};
  // An ignored signal stays ignored across exec, whereas a handler would be reset to the default.
  // The child's write then fails with EPIPE instead of killing it.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  for (const std::string line : {"batch in.csv", "batch --format json in.csv", "batch --format s1p in.csv"}) {
    Pipe out;
    // Closed before the child starts, so its very first write already fails, whatever the timing.
    out.closeRead();
    const auto [code, err] = run(line, out.write);
    EXPECT_EQ(code, 1) << line;
    EXPECT_EQ(err, "tavrelle-cli: cannot write standard output: Broken pipe\n") << line;
  }
  ::sigaction(SIGPIPE, &old, nullptr);
  // Where SIGPIPE is left as it is, the signal ends the program, as with any tool.
  Pipe out;
  out.closeRead();
  // The old handling is back by now. Child::wait() reports death by a signal as a negative number.
  EXPECT_EQ(run("batch in.csv", out.write).first, -SIGPIPE);
}

TEST_F(CliOutputTest, InputThatCannotBeReadFailsWithTheSystemsReason) {
  const struct {
    // A directory can be opened for reading; only the read itself fails, with EISDIR.
    int in;
    const char* err;
  } cases[] = {
      {OpenFile(dir.path(), O_RDONLY), "tavrelle-cli batch: cannot read standard input: Is a directory\n"},
      {-1, "tavrelle-cli batch: cannot read standard input: Bad file descriptor\n"},
  };
  for (const auto& c : cases) {
    const int out = OpenFile(dir / "stdout", O_WRONLY | O_CREAT | O_TRUNC);
    const int err = OpenFile(dir / "stderr", O_WRONLY | O_CREAT | O_TRUNC);
    Child child({"batch"}, c.in, out, err);
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(ReadBytes(dir / "stderr"), c.err);
    // Not even a header line may be printed before the input proves readable.
    EXPECT_EQ(ReadBytes(dir / "stdout"), "");
    for (const int fd : {c.in, out, err}) {
      if (fd >= 0) ::close(fd);
    }
  }
  const Outcome asFile = RunProgram(dir.path(), "batch .");
  // Unreadable input gives 1, as a failed run does, and not the 2 of a usage error.
  EXPECT_EQ(asFile.code, 1);
  EXPECT_EQ(asFile.err, "tavrelle-cli batch: cannot read .: Is a directory\n");
}

// Reads from `fd` until `text` has come, for at most a few seconds.
std::string ReadUntil(int fd, const std::string& text) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // poll waits 100 ms at most, so the deadline is checked even when nothing comes; a bare read
    // would block for ever on a program that holds its output back.
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

TEST(CliStreaming, EachResultComesThroughAPipeWhileTheInputIsStillOpen) {
  for (const char* format : {"csv", "json"}) {
    SCOPED_TRACE(format);
    Pipe in, out;
    TempDir dir;
    const int err = OpenFile(dir / "stderr", O_WRONLY | O_CREAT | O_TRUNC);
    Child child({"batch", "--format", format}, in.read, out.write, err);
    // The child has its own copies. Keeping out.write open here would hide the child's end from
    // ReadUntil, which would wait out its deadline instead of seeing the pipe close.
    in.closeRead();
    out.closeWrite();
    const bool csv = std::string(format) == "csv";
    // One line goes in and its result must come out before the next is sent. A program that saved
    // its output for the end would let ReadUntil run into its deadline.
    for (int line = 1; line <= 3; ++line) {
      const std::string text = std::to_string(line) + ".6,0.3,0.5,0.5\n";
      ASSERT_EQ(::write(in.write, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      const std::string n = std::to_string(line);
      const std::string mark = csv ? n + "," + n + ".6," : "{\"line\":" + n + ",";
      const std::string got = ReadUntil(out.read, mark);
      EXPECT_NE(got.find(mark), std::string::npos) << got;
    }
    // This ends the child's input. Waiting before it would never return, as batch would still
    // expect more lines.
    in.closeWrite();
    EXPECT_EQ(child.wait(), 0);
    ::close(err);
    EXPECT_EQ(ReadBytes(dir / "stderr"), "");
  }
}

constexpr const char* kTime = "/usr/bin/time";

// The peak memory of a run on `lines` reading lines, in KiB, as GNU time measures it: a
// process started from this one would count this one's memory as its own.
long PeakMemoryOfBatch(const TempDir& dir, const std::string& format, int lines) {
  {
    // The inner block closes the stream, so the whole file is on disk before the command reads it.
    std::ofstream csv(dir / "in.csv", std::ios::binary);
    for (int i = 0; i < lines; ++i) {
      // The readings differ from line to line, and every third names a mode: i = 0 gives
      // "1,0.0,0.5,0.5,Cs" and i = 1 gives "1.001,0.1,0.5,0.5".
      csv << 1 + i * 0.001 << ",0." << i % 9973 << ",0.5,0.5" << (i % 3 == 0 ? ",Cs" : "") << "\n";
    }
  }
  // %M is the peak in KiB and goes to its own file through -o, apart from anything on standard
  // error. The single quotes keep paths with blanks in one piece.
  const std::string command = std::string(kTime) + " -f %M -o '" + (dir / "rss").string() +
                              "' '" TAVRELLE_CLI_PATH "' batch --format " + format + " '" + (dir / "in.csv").string() +
                              "' >/dev/null";
  // GNU time passes on the exit code of the program it ran, so a failed batch shows here as well.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return std::stol(ReadBytes(dir / "rss"));
}

TEST(CliStreaming, MemoryDoesNotGrowWithTheInput) {
  if (!kMemoryMeasurable) GTEST_SKIP() << "memory is not measured under AddressSanitizer";
  if (::access(kTime, X_OK) != 0) GTEST_SKIP() << kTime << " (Debian package time) is not installed";
  TempDir dir;
  for (const char* format : {"csv", "json"}) {
    const long small = PeakMemoryOfBatch(dir, format, 1000);
    const long large = PeakMemoryOfBatch(dir, format, 200000);
    // Only the growth counts, since the program's basic size is in both figures: 200 times the
    // lines may add less than 1 MiB.
    EXPECT_LT(large - small, 1024) << format << ": " << small << " KiB, then " << large << " KiB";
  }
  // Touchstone holds a few numbers per line until the end: 200,000 lines in a few MiB.
  const long small = PeakMemoryOfBatch(dir, "s1p", 1000);
  const long large = PeakMemoryOfBatch(dir, "s1p", 200000);
  // The allowance is 40 bytes a line: 200000 x 40 / 1024 = 7812 KiB.
  EXPECT_LT(large - small, 200000L * 40 / 1024) << small << " KiB, then " << large << " KiB";
}

TEST(CliStreaming, AnEndlessLineEndsTheRunAtTheBoundInLittleMemory) {
  struct sigaction ignore {
  }, old{};
  // When the program stops reading, the write below must fail with EPIPE; by default SIGPIPE would
  // end this test process.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  TempDir dir;
  Pipe in;
  const int out = OpenFile("/dev/null", O_WRONLY);
  const int err = OpenFile(dir / "stderr", O_WRONLY | O_CREAT | O_TRUNC);
  Child child({"batch"}, in.read, out, err);
  // The write can fail only when no read end is left. With this copy open, it would block for ever
  // on a full pipe after the child had gone.
  in.closeRead();
  // Digits until the program stops reading (a gigabyte at most).
  const std::string digits(1 << 16, '1');
  const std::string head = "3.6,0.3,0.5,0.5\r\n";
  ASSERT_EQ(::write(in.write, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  std::size_t sent = 0;
  while (sent < (std::size_t{1} << 30)) {
    // A write may take only part of the block, so the bytes actually taken are added up.
    const ssize_t n = ::write(in.write, digits.data(), digits.size());
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  in.closeWrite();
  EXPECT_EQ(child.wait(), 1);
  ::sigaction(SIGPIPE, &old, nullptr);
  // Shows that the loop ended on a failed write and not at its own limit.
  EXPECT_LT(sent, std::size_t{1} << 30);
  EXPECT_EQ(ReadBytes(dir / "stderr"), "tavrelle-cli batch: line 2: the line is longer than 65536 bytes\n");
  if (kMemoryMeasurable) {
    // 32 MiB, against the gigabyte on offer. The figure can include memory of this process, as
    // told at PeakMemoryOfBatch, so the limit is a loose one.
    EXPECT_LT(child.maxRssKib, 32 * 1024);
  }
  ::close(out);
  ::close(err);
}

}  // namespace
}  // namespace tav::cli
