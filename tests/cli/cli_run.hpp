// Runs a tavrelle-cli command in-process, through the command table, as main does, or
// the built program as a process.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/commands.hpp"
#include "tests/support/temp_dir.hpp"

namespace tav::cli::testing {

struct Outcome {
  int code = -1;
  std::string out, err;
};

// A command with `input` as its standard input; usage errors and help requests are
// thrown, as the command throws them.
inline Outcome RunCommand(std::string_view name, const Args& args, std::string_view input = {}) {
  for (const auto& c : Commands()) {
    if (c.name != name) continue;
    results::TextSource in(input);
    std::ostringstream out;
    std::ostringstream err;
    Io io{in, out, err};
    const int code = c.run(args, io);
    return {code, out.str(), err.str()};
  }
  ADD_FAILURE() << "no command " << name;
  return {-1, "", ""};
}

// The whole command line, as main runs it.
inline Outcome RunLine(const Args& args, std::string_view input = {}) {
  results::TextSource in(input);
  std::ostringstream out;
  std::ostringstream err;
  Io io{in, out, err};
  const int code = RunCommandLine(args, io, "test");
  return {code, out.str(), err.str()};
}

// The built program run in `dir` on the shell words `arguments`, with `input` on its
// standard input. Its streams pass through files in `dir` that are removed afterwards,
// so that the directory holds only what the program left there.
inline Outcome RunProgram(const std::filesystem::path& dir, const std::string& arguments, std::string_view input = {}) {
  tav::testing::WriteBytes(dir / "stdin", input);
  const std::string command =
      "cd '" + dir.string() + "' && '" TAVRELLE_CLI_PATH "' " + arguments + " <stdin >stdout 2>stderr";
  const int status = std::system(command.c_str());
  Outcome r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, tav::testing::ReadBytes(dir / "stdout"),
            tav::testing::ReadBytes(dir / "stderr")};
  for (const char* name : {"stdin", "stdout", "stderr"}) std::filesystem::remove(dir / name);
  return r;
}

}  // namespace tav::cli::testing
