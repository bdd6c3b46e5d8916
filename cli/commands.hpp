// The command table of tavrelle-cli.
#pragma once

#include <functional>
#include <iosfwd>
#include <string_view>
#include <vector>

#include "cli/command.hpp"

namespace tav::cli {

struct CommandEntry {
  std::string_view name;
  std::string_view synopsis;
  std::function<int(const Args&, std::ostream& out, std::ostream& err)> run;
};

const std::vector<CommandEntry>& Commands();

}  // namespace tav::cli
