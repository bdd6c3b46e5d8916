// Text from the input or the command line, made safe to print in a one-line message
// (engine/printable.hpp), under the names the exports and tavrelle-cli use.
#pragma once

#include "engine/printable.hpp"

namespace tav::results {

using engine::kPrintableChars;
using engine::Printable;
using engine::PrintablePath;

}  // namespace tav::results
