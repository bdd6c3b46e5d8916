// tavrelle-cli: the desktop program's window models driven without a display.
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <string>

#include "cli/commands.hpp"
#include "cli/io.hpp"
#include "meters/meters.hpp"
#include "results/printable.hpp"
#include "tavrelle/version.hpp"

int main(int argc, char** argv) {
  using namespace tav::cli;
  GuardStandardStreams();
  FdOutput stdoutBuffer(1);
  std::ostream out(&stdoutBuffer);
  FdSource in(0, &out);
  const std::unique_ptr<tav::meters::Backend> meters = tav::meters::MakeSigrokBackend();
  Io io{in, out, std::cerr, meters.get()};

  int code = kExitFailure;
  try {
    code = RunCommandLine(Args(argv + 1, argv + argc), io, tav::kVersion);
  } catch (const std::bad_alloc&) {
    std::cerr << "tavrelle-cli: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "tavrelle-cli: " << tav::results::PrintablePath(e.what()) << "\n";
  } catch (...) {
    std::cerr << "tavrelle-cli: unexpected failure\n";
  }
  out.flush();
  if (stdoutBuffer.error() != 0) {
    std::cerr << "tavrelle-cli: cannot write standard output: " << std::strerror(stdoutBuffer.error()) << "\n";
    return kExitFailure;
  }
  return code;
}
