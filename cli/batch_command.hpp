// tavrelle-cli batch: many readings, one per CSV line, evaluated as the analyzer
// window's rows evaluate them, written as CSV, JSON or Touchstone like the Results
// exports. CSV and JSON stream: each line's result is written as the line is read.
#pragma once

#include <string_view>

#include "cli/command.hpp"
#include "cli/io.hpp"

namespace tav::cli {

inline constexpr std::string_view kBatchSynopsis =
    "batch [--rm T] [--req T] [--k1 T] [--k2 T] [--k3 T] [--state FILE] [--mode Ls|Cs|Cp] "
    "[--format csv|json|s1p] [--delimiter D] [--meter G,O] [INPUT]";

// Reads INPUT, or io.in when there is none or it is "-".
int RunBatch(const Args& args, Io& io);

}  // namespace tav::cli
