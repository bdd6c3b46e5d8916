// The commands of tavrelle-cli. Each takes its arguments (after the command's name)
// and writes to the given streams; it returns the process's exit code.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tav::cli {

using Args = std::vector<std::string>;

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Thrown by argument handling; main prints "tavrelle-cli: <message>" on one line, exits 2.
struct UsageError {
  std::string message;
};

// Options "--name VALUE" in any order, "--" ending them; the rest are positional.
struct ParsedArgs {
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> positional;
  const std::string* option(const std::string& name) const;
};

// `valued` lists the options that take a value, `flags` those that don't.
ParsedArgs ParseArgs(const Args& args, const std::vector<std::string>& valued,
                     const std::vector<std::string>& flags = {});

}  // namespace tav::cli
