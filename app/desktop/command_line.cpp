/*
 * Decides from the first argument alone whether the program goes on to start: no arguments gives
 * an empty optional, and anything else prints a text and gives an exit code. Help and version go
 * to out by way of Written, while complaints go to err.
 */
#include "app/desktop/command_line.hpp"

#include <string>

#include "tavrelle/version.hpp"

namespace tav::desktop {

namespace {

constexpr std::string_view kUsage =
    "usage: tavrelle [--help | --version]\n"
    "\n"
    "Tavrelle, a calculator for an RF impedance bridge: opens the analyzer window.\n"
    "The program takes no other arguments; it keeps its entries in the state file RFinit.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Without a display, run it under Xvfb (xvfb-run -a tavrelle) or with\n"
    "QT_QPA_PLATFORM=offscreen. tavrelle-cli runs the same windows from scripts.\n";

// Flushes before testing the stream, because a full disk or closed pipe may show only when
// buffered text is really written.
int Written(std::ostream& out, std::ostream& err) {
  out.flush();
  if (out) return 0;
  err << "tavrelle: cannot write to standard output\n";
  return 1;
}

}  // namespace

std::optional<int> AnswerCommandLine(std::span<const char* const> args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return std::nullopt;
  const std::string_view first = args.front();
  if (first == "--help" || first == "-h") {
    out << kUsage;
    return Written(out, err);
  }
  if (first == "--version") {
    out << "tavrelle " << kVersion << "\n";
    return Written(out, err);
  }
  // The size test makes a lone "-" an unexpected argument and keeps front() off an empty string.
  if (first.size() > 1 && first.front() == '-') {
    err << "tavrelle: unknown option " << first << " (try --help)\n";
  } else {
    err << "tavrelle: unexpected argument " << first << " (try --help)\n";
  }
  return 2;
}

}  // namespace tav::desktop
