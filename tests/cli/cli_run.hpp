// Runs a tavrelle-cli command in-process, through the command table, as main does.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "app/cli/commands.hpp"

namespace tav::cli::testing {

struct Outcome {
  int code;
  std::string out, err;
};

inline Outcome RunCommand(std::string_view name, const Args& args) {
  for (const auto& c : Commands()) {
    if (c.name != name) continue;
    std::ostringstream out;
    std::ostringstream err;
    const int code = c.run(args, out, err);
    return {code, out.str(), err.str()};
  }
  ADD_FAILURE() << "no command " << name;
  return {-1, "", ""};
}

}  // namespace tav::cli::testing
