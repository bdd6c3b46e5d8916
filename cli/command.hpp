// The commands of tavrelle-cli. Each takes its arguments (after the command's name)
// and its streams; it returns the process's exit code.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tav::cli {

using Args = std::vector<std::string>;

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Thrown by argument handling; the command line's runner prints
// "tavrelle-cli COMMAND: <message>" on one line and exits 2. Texts from the command line
// go into the message through Quoted.
struct UsageError {
  std::string message;
};

// Thrown by argument handling when "--help" or "-h" stands among the options: the
// runner prints the command's help and exits 0.
struct HelpRequest {};

// An argument as a usage error shows it: control characters escaped, a long one cut.
std::string Quoted(const std::string& arg);

// A text typed into a box that reads it as a number: one that the box reads only in
// part gets a line on `err`, `tavrelle-cli row: Vrv "1,2913" is read as 1` (the text as
// Quoted shows it). Called once the arguments have passed every usage check.
void WarnIfReadInPart(std::ostream& err, std::string_view command, std::string_view field, std::string_view text);

// Options "--name VALUE" in any order, "--" ending them; the rest are positional.
struct ParsedArgs {
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> positional;
  const std::string* option(const std::string& name) const;
  bool has(const std::string& name) const { return option(name) != nullptr; }
};

// `valued` lists the options that take a value, `flags` those that don't.
ParsedArgs ParseArgs(const Args& args, const std::vector<std::string>& valued,
                     const std::vector<std::string>& flags = {});

}  // namespace tav::cli
