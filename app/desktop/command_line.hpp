// The desktop program's command line: --help and --version, answered before any window
// or display is opened. The program itself takes no arguments.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

namespace tav::desktop {

// The exit code when the command line is answered without starting the program (0 for
// --help and --version, 1 when stdout cannot be written, 2 for anything else on it);
// nothing when there is nothing to answer.
std::optional<int> AnswerCommandLine(std::span<const char* const> args, std::ostream& out, std::ostream& err);

}  // namespace tav::desktop
