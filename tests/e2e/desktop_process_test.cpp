// The built desktop program run from a directory of its own, as a user installs it by
// copying: it reads RFinit at start and writes it when its window closes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "tests/support/state_files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using tav::testing::ReadBytes;
using tav::testing::TempDir;

// True once the process has its handler for SIGTERM in place, which main() sets up first.
bool CatchesTerminate(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) == 0) {
      const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      return ((mask >> (SIGTERM - 1)) & 1ULL) != 0;
    }
  }
  return false;
}

// What the program's environment says about where its state file goes: nothing for a
// variable left as the test has it, empty for one unset.
struct StateEnvironment {
  std::optional<std::string> xdgDataHome;
  std::optional<std::string> home;
  std::optional<std::string> stateDir;
};

class DesktopProcess : public ::testing::Test {
 public:
  TempDir dir;
  fs::path program;
  // Copied out of its build folder, the program counts as installed.
  // HOME stays (a long one makes the font library leak under the leak checker); the
  // state file goes by XDG_DATA_HOME.
  StateEnvironment environment{(dir / "xdg").string(), std::nullopt, ""};
  fs::path userFile = dir / "xdg" / "tavrelle" / "RFinit";
  // As a full disk does: no file of the program may grow beyond this.
  rlim_t fileSizeLimit = RLIM_INFINITY;

  void SetUp() override {
    program = dir.path() / "tavrelle";
    fs::copy_file(TAVRELLE_DESKTOP_PATH, program);
    fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
  }

  // What the program wrote on stderr in its last run, through a pipe: a file size limit
  // stops no pipe.
  std::string errText;
  const std::string& errors() const { return errText; }

  // Starts the program, waits until it runs, asks it to end as the session would, and
  // returns its exit status.
  int runAndEnd() {
    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) ADD_FAILURE() << "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      auto put = [](const char* name, const std::optional<std::string>& value) {
        if (!value) return;
        if (value->empty()) {
          unsetenv(name);
        } else {
          setenv(name, value->c_str(), 1);
        }
      };
      put("XDG_DATA_HOME", environment.xdgDataHome);
      put("HOME", environment.home);
      put("TAVRELLE_STATE_DIR", environment.stateDir);
      if (dup2(errPipe[1], STDERR_FILENO) < 0) _exit(126);
      if (fileSizeLimit != RLIM_INFINITY) {
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {fileSizeLimit, fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(errPipe[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!CatchesTerminate(pid) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program did not end";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    errText.clear();
    char buffer[4096];
    for (ssize_t n; (n = read(errPipe[0], buffer, sizeof buffer)) > 0;)
      errText.append(buffer, static_cast<std::size_t>(n));
    close(errPipe[0]);
    return status;
  }
};

TEST_F(DesktopProcess, WorkedExampleComesBackUnchanged) {
  // TAVRELLE_STATE_DIR keeps a copied program's file beside it.
  environment.stateDir = dir.path().string();
  dir.write("RFinit", tav::testing::kWorkedExample);
  const int status = runAndEnd();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << errors();
  EXPECT_EQ(ReadBytes(dir.path() / "RFinit"), tav::testing::kWorkedExample);
  EXPECT_FALSE(fs::exists(userFile));
}

TEST_F(DesktopProcess, FirstRunWritesTheDefaultsIntoTheUsersDataDirectory) {
  const int status = runAndEnd();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << errors();
  std::string expected = "51.4\r\n0\r\n0\r\n";
  for (const char* f : {"3.6", "4.2", "5.6", "6.34", "7.12", "8.55", "14.89", "21.5"})
    expected += std::string(f) + "\r\n";
  for (int r = 0; r < 8; ++r) expected += "1\r\n3\r\n4\r\n";
  for (int k = 0; k < 6; ++k) expected += "0\r\n";
  expected += "2\r\n";
  for (int k = 0; k < 22; ++k) expected += "0,0,0,0,0,0\r\n";
  EXPECT_EQ(ReadBytes(userFile), expected);
  EXPECT_FALSE(fs::exists(dir.path() / "RFinit"));
}

TEST_F(DesktopProcess, AFileShippedBesideTheProgramIsTheUsersStart) {
  dir.write("RFinit", tav::testing::kWorkedExample);
  const int status = runAndEnd();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << errors();
  EXPECT_EQ(ReadBytes(userFile), tav::testing::kWorkedExample);
  // The user's own file counts from now on.
  dir.write("RFinit", "47\r\n");
  ASSERT_TRUE(WIFEXITED(runAndEnd()));
  EXPECT_EQ(ReadBytes(userFile), tav::testing::kWorkedExample);
}

struct NotSavedCase {
  const char* name;
  std::function<void(DesktopProcess&)> arrange;
  std::string (*reason)(const DesktopProcess&);
  friend void PrintTo(const NotSavedCase& c, std::ostream* os) { *os << c.name; }
};

class NotSavedTest : public DesktopProcess, public ::testing::WithParamInterface<NotSavedCase> {};

TEST_P(NotSavedTest, EndsWithOneLineNamingTheFileAndTheReasonAndStatus1) {
  GetParam().arrange(*this);
  const std::string before = fs::is_regular_file(userFile) ? ReadBytes(userFile) : std::string();
  const int status = runAndEnd();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string text = errors();
  const std::string line = "tavrelle: entries and calibrations not saved: " + GetParam().reason(*this) + "\n";
  EXPECT_NE(text.find(line), std::string::npos) << text << "\nwanted: " << line;
  EXPECT_EQ(text.find("not saved"), text.rfind("not saved")) << text;
  if (!before.empty()) {
    EXPECT_EQ(ReadBytes(userFile), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NotSavedTest,
    ::testing::Values(
        NotSavedCase{"StateFileIsADirectory", [](DesktopProcess& t) { fs::create_directories(t.userFile); },
                     [](const DesktopProcess& t) {
                       return "cannot write " + t.userFile.string() + ": " + std::strerror(EISDIR);
                     }},
        NotSavedCase{"DiskFull",
                     [](DesktopProcess& t) {
                       fs::create_directories(t.userFile.parent_path());
                       tav::testing::WriteBytes(t.userFile, tav::testing::kWorkedExample);
                       t.fileSizeLimit = 100;
                     },
                     [](const DesktopProcess& t) {
                       return "cannot write " + t.userFile.string() + ": " + std::strerror(EFBIG);
                     }},
        NotSavedCase{"NoHomeAndNoXdgDataHome",
                     [](DesktopProcess& t) {
                       t.environment = {"", "", ""};
                     },
                     [](const DesktopProcess&) {
                       return std::string(
                           "cannot write RFinit: neither XDG_DATA_HOME nor HOME is set to an absolute path");
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopWithoutDisplay, SaysSoInOneLine) {
  TempDir dir;
  const fs::path err = dir.path() / "err";
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                              std::string(TAVRELLE_DESKTOP_PATH) + "' 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  EXPECT_NE(status, 0);
  const std::string text = ReadBytes(err);
  EXPECT_NE(text.find("Xvfb"), std::string::npos) << text;
  EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
}

}  // namespace
