// tavrelle-cli rows: the analyzer window started on a given state file, and all eight
// rows evaluated, each in its mode, as the user would.
#pragma once

#include <iosfwd>
#include <string_view>

#include "cli/command.hpp"

namespace tav::cli {

inline constexpr std::string_view kRowsSynopsis = "rows [--state FILE] [--modes M1,...,M8]";

int RunRows(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace tav::cli
