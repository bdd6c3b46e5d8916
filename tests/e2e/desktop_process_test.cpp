// The built desktop program run from a directory of its own, as a user installs it by
// copying: it reads RFinit at start and writes it when its window closes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

class DesktopProcess : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path program;

  void SetUp() override {
    program = dir.path() / "tavrelle";
    fs::copy_file(TAVRELLE_DESKTOP_PATH, program);
    fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
  }

  // Starts the program, waits until it runs, asks it to end as the session would, and
  // returns its exit status.
  int runAndEnd() {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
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
    return status;
  }
};

TEST_F(DesktopProcess, WorkedExampleComesBackUnchanged) {
  dir.write("RFinit", tav::testing::kWorkedExample);
  const int status = runAndEnd();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes(dir.path() / "RFinit"), tav::testing::kWorkedExample);
}

TEST_F(DesktopProcess, FirstRunWritesTheDefaults) {
  const int status = runAndEnd();
  ASSERT_TRUE(WIFEXITED(status));
  std::string expected = "51.4\r\n0\r\n0\r\n";
  for (const char* f : {"3.6", "4.2", "5.6", "6.34", "7.12", "8.55", "14.89", "21.5"}) expected += std::string(f) + "\r\n";
  for (int r = 0; r < 8; ++r) expected += "1\r\n3\r\n4\r\n";
  for (int k = 0; k < 6; ++k) expected += "0\r\n";
  expected += "2\r\n";
  for (int k = 0; k < 22; ++k) expected += "0,0,0,0,0,0\r\n";
  EXPECT_EQ(ReadBytes(dir.path() / "RFinit"), expected);
}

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
