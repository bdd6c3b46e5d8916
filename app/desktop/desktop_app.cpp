#include "app/desktop/desktop_app.hpp"

#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "store/state_path.hpp"
#include "windows/analyzer/analyzer_window.hpp"
#include "windows/calibration/calibration_window.hpp"
#include "tavrelle/version.hpp"

namespace tav::desktop {

namespace {

frame::WindowFactory AnalyzerFactory(const std::filesystem::path& programDir) {
  return [programDir](store::Module1& module) {
    auto window = std::make_unique<analyzer::AnalyzerWindow>(module);
    window->setStateLocation(store::LocateStateFile(programDir));
    return frame::OwnedWindow::Of(std::move(window));
  };
}

}  // namespace

DesktopApp::DesktopApp(const std::filesystem::path& programDir)
    : program_(programDir, AnalyzerFactory(programDir), frame::WindowOf<calibration::CalibrationWindow>()) {
  for (toolkit::Form* form : program_.windows()) renderer_.attach(*form);
  program_.onQuit = [] { QCoreApplication::quit(); };
  program_.showMessageBox = [this](const std::string& title, const std::string& text) {
    renderer_.showMessageBox(&program_.baseForm(), title, text);
  };
  program_.base().get<analyzer::AnalyzerWindow>()->onStateFileNotSaved = [this](const std::string& problem) {
    program_.reportNotSaved(problem);
  };
  program_.printError = [](const std::string& line) { std::cerr << line << std::endl; };
  // No one sees the windows on these platforms, so no one could answer a message box.
  const QString platform = QGuiApplication::platformName();
  program_.setAttended(platform != "offscreen" && platform != "minimal");
  results_ = std::make_unique<results::qt::ResultsMenu>(*program_.base().get<analyzer::AnalyzerWindow>(),
                                                        std::string("Tavrelle ").append(kVersion));
}

void DesktopApp::start() {
  QApplication::setQuitOnLastWindowClosed(false);
  program_.start();
}

void DesktopApp::closeAll() {
  program_.setAttended(false);  // the session is ending: no one waits for a message box
  for (toolkit::Form* form : program_.windows()) form->close();
}

bool HasDisplay() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

}  // namespace tav::desktop
