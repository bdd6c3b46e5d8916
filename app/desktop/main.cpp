// tavrelle: the desktop program.
#include <QApplication>
#include <iostream>
#include <span>

#include "app/desktop/command_line.hpp"
#include "app/desktop/desktop_app.hpp"
#include "tavrelle/version.hpp"

int main(int argc, char** argv) {
  const std::span<const char* const> args(argv + 1, static_cast<std::size_t>(argc - 1));
  if (const auto exitCode = tav::desktop::AnswerCommandLine(args, std::cout, std::cerr)) return *exitCode;
  // A request to end (the desktop session closing, or a kill) ends the run as closing the
  // windows does, so the state file is still written.
  tav::desktop::InstallTerminationHandler();
  if (!tav::desktop::HasDisplay()) {
    std::cerr << "tavrelle: no display found; run it under Xvfb (xvfb-run -a tavrelle) "
                 "or set QT_QPA_PLATFORM=offscreen\n";
    return 1;
  }
  tav::desktop::PrepareEnvironment();
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tavrelle");
  QApplication::setApplicationVersion(
      QString::fromUtf8(tav::kVersion.data(), static_cast<qsizetype>(tav::kVersion.size())));

  tav::desktop::DesktopApp desktop(QCoreApplication::applicationDirPath().toStdString());
  desktop.watchTerminationSignals();
  desktop.start();
  const int status = QApplication::exec();
  return status != 0 ? status : desktop.program().exitStatus();
}
