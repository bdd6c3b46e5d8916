// The command table of tavrelle-cli, and the command line's runner.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "cli/command.hpp"
#include "cli/io.hpp"

namespace tav::cli {

struct CommandEntry {
  std::string_view name;
  std::string_view synopsis;
  std::string_view help;  // what `COMMAND --help` prints after the synopsis
  std::function<int(const Args&, Io&)> run;
};

const std::vector<CommandEntry>& Commands();

// The whole command line after the program's name: "--help", "--version", or a command
// with its arguments. Usage errors are one line on io.err and exit code 2.
int RunCommandLine(const Args& args, Io& io, std::string_view version);

}  // namespace tav::cli
