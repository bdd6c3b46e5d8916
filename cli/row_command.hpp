// tavrelle-cli row: one measurement row through the analyzer window, printed as JSON.
#pragma once

#include <iosfwd>
#include <string_view>

#include "cli/command.hpp"

namespace tav::cli {

inline constexpr std::string_view kRowSynopsis =
    "row [--rm T] [--req T] [--k1 T] [--k2 T] [--k3 T] [--mode Ls|Cs|Cp] [--meter G,O] FREQ VRV VRM VZ";

// `command` names the command in its warnings (read runs row on the texts it read).
int RunRow(const Args& args, std::ostream& out, std::ostream& err, std::string_view command = "row");

}  // namespace tav::cli
