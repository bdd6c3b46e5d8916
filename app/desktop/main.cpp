// tavrelle: the desktop program.
#include <QApplication>
#include <QSocketNotifier>
#include <array>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <span>
#include <unistd.h>

#include "app/desktop/command_line.hpp"
#include "app/desktop/desktop_app.hpp"
#include "tavrelle/version.hpp"

namespace {

// A request to end (the desktop session closing, or a kill) ends the run as closing the
// windows does, so the state file is still written. The handler only writes a byte;
// the event loop does the rest.
int signalPipe[2] = {-1, -1};

void onTerminate(int) {
  const char byte = 1;
  [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
}

void installTerminateHandler() {
  if (::pipe(signalPipe) != 0) return;
  struct sigaction action {};
  action.sa_handler = onTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int sig : std::array{SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<const char* const> args(argv + 1, static_cast<std::size_t>(argc - 1));
  if (const auto exitCode = tav::desktop::AnswerCommandLine(args, std::cout, std::cerr)) return *exitCode;
  installTerminateHandler();
  if (!tav::desktop::HasDisplay()) {
    std::cerr << "tavrelle: no display found; run it under Xvfb (xvfb-run -a tavrelle) "
                 "or set QT_QPA_PLATFORM=offscreen\n";
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tavrelle");
  QApplication::setApplicationVersion(QString::fromUtf8(tav::kVersion.data(), static_cast<qsizetype>(tav::kVersion.size())));

  tav::desktop::DesktopApp desktop(QCoreApplication::applicationDirPath().toStdString());
  QSocketNotifier terminate(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&terminate, &QSocketNotifier::activated, [&] {
    char byte = 0;
    [[maybe_unused]] const auto n = ::read(signalPipe[0], &byte, 1);
    desktop.closeAll();
  });

  desktop.start();
  const int status = QApplication::exec();
  return status != 0 ? status : desktop.program().exitStatus();
}
