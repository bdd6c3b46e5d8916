// tavrelle-cli read and meters: readings from bench meters through the meters layer, whose
// backend the caller hands in (Io::meters): the real one in the program, a fake in tests.
#pragma once

#include <string_view>

#include "cli/command.hpp"
#include "cli/io.hpp"

namespace tav::cli {

inline constexpr std::string_view kReadSynopsis =
    "read [--rm T] [--req T] [--k1 T] [--k2 T] [--k3 T] [--mode Ls|Cs|Cp] [--meter G,O] [--settle SECONDS] "
    "(--vrv METER --vrm METER --vz METER | --single METER) FREQ";
inline constexpr std::string_view kMetersSynopsis = "meters [--scan DRIVER[:OPTION=VALUE]...]";

int RunRead(const Args& args, Io& io);
int RunMeters(const Args& args, Io& io);

}  // namespace tav::cli
