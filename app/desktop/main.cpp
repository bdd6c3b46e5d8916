// tavrelle: the desktop program.
#include <QApplication>
#include <iostream>

#include "app/desktop/desktop_app.hpp"

int main(int argc, char** argv) {
  // A request to end (the desktop session closing, or a kill) ends the run as closing the
  // windows does, so the state file is still written.
  tav::desktop::InstallTerminationHandler();
  if (!tav::desktop::HasDisplay()) {
    std::cerr << "tavrelle: no display found; run it under Xvfb (xvfb-run -a tavrelle) "
                 "or set QT_QPA_PLATFORM=offscreen\n";
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tavrelle");
  QApplication::setApplicationVersion(TAVRELLE_VERSION);

  tav::desktop::DesktopApp desktop(QCoreApplication::applicationDirPath().toStdString());
  desktop.watchTerminationSignals();
  desktop.start();
  return QApplication::exec();
}
