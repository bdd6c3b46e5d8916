// tavrelle-cli: the desktop program's window models driven without a display.
#include <iostream>
#include <string>
#include <string_view>

#include "cli/command.hpp"
#include "cli/commands.hpp"
#include "tavrelle/version.hpp"

namespace {

constexpr std::string_view kUsage =
    "usage: tavrelle-cli COMMAND [OPTIONS] ARGS...\n"
    "commands:\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace tav::cli;
  Args args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << "tavrelle-cli: no command given (try --help)\n";
    return kExitUsage;
  }
  const std::string name = args.front();
  args.erase(args.begin());
  if (name == "--help" || name == "-h") {
    std::cout << kUsage;
    for (const auto& c : Commands()) std::cout << "  " << c.synopsis << "\n";
    return kExitOk;
  }
  if (name == "--version") {
    std::cout << "tavrelle-cli " << tav::kVersion << "\n";
    return kExitOk;
  }
  for (const auto& c : Commands()) {
    if (c.name != name) continue;
    try {
      return c.run(args, std::cout, std::cerr);
    } catch (const UsageError& e) {
      std::cerr << "tavrelle-cli " << name << ": " << e.message << "\n";
      return kExitUsage;
    }
  }
  std::cerr << "tavrelle-cli: unknown command " << name << " (try --help)\n";
  return kExitUsage;
}
