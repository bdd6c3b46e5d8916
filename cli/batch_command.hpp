// tavrelle-cli batch: many readings, one per CSV line, through the analyzer window's
// first row, written as CSV, JSON or Touchstone like the Results exports.
#pragma once

#include <iosfwd>
#include <string_view>

#include "cli/command.hpp"

namespace tav::cli {

inline constexpr std::string_view kBatchSynopsis =
    "batch [--rm T] [--req T] [--k1 T] [--k2 T] [--k3 T] [--state FILE] [--mode Ls|Cs|Cp] "
    "[--format csv|json|s1p] [--meter G,O] [INPUT]";

// Reads INPUT, or `in` when there is none or it is "-".
int RunBatch(const Args& args, std::istream& in, std::ostream& out, std::ostream& err);
// The command table's entry: standard input.
int RunBatchOnStdin(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace tav::cli
