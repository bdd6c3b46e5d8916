// tavrelle-cli state: the analyzer window started on a given state file, printed as
// JSON; optionally closed at once, which writes the state file out again.
#pragma once

#include <iosfwd>
#include <string_view>

#include "cli/command.hpp"

namespace tav::cli {

inline constexpr std::string_view kStateSynopsis = "state FILE|--first-run [--rewrite OUT]";

int RunState(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace tav::cli
