#include "app/desktop/desktop_app.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "qt/message_box.hpp"
#include "qt/meter_dialog.hpp"
#include "store/state_file.hpp"
#include "store/state_path.hpp"
#include "tavrelle/version.hpp"
#include "windows/analyzer/analyzer_window.hpp"
#include "windows/calibration/calibration_window.hpp"

namespace tav::desktop {

namespace {

frame::WindowFactory AnalyzerFactory(const std::filesystem::path& programDir) {
  return [programDir](store::Module1& module) {
    auto window = std::make_unique<analyzer::AnalyzerWindow>(module);
    window->setStateLocation(store::LocateStateFile(programDir));
    return frame::OwnedWindow::Of(std::move(window));
  };
}

// The handler only writes a byte; the event loop reads it and does the rest.
int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
  errno = saved;
}

// How often a waiting end request looks whether the running handler has returned.
constexpr int kEndPollMs = 10;

}  // namespace

DesktopApp::DesktopApp(const std::filesystem::path& programDir, const QString& settingsFile,
                       std::unique_ptr<meters::Backend> meters)
    : program_(programDir, AnalyzerFactory(programDir), frame::WindowOf<calibration::CalibrationWindow>()) {
  for (toolkit::Form* form : program_.windows()) renderer_.attach(*form);
  program_.onQuit = [] { QCoreApplication::quit(); };
  program_.showMessageBox = [this](const std::string& title, const std::string& text) {
    renderer_.showMessageBox(&program_.baseForm(), title, text);
  };
  auto* analyzerWindow = program_.base().get<analyzer::AnalyzerWindow>();
  analyzerWindow->onStateFileNotSaved = [this](const std::string& problem) { program_.reportNotSaved(problem); };
  program_.retrySave = [analyzerWindow] {
    return analyzerWindow->WriteStateFileAgain() ? std::string() : analyzerWindow->stateFileProblem();
  };
  program_.saveAs = [analyzerWindow](const std::filesystem::path& path) {
    std::string problem;
    return analyzerWindow->SaveStateFileAs(path, problem) ? std::string() : problem;
  };
  program_.saveIfChanged = [analyzerWindow] {
    if (!analyzerWindow->stateChangedSinceWritten() || analyzerWindow->WriteStateFileAgain()) return std::string();
    return analyzerWindow->stateFileProblem();
  };
  program_.askNotSaved = [this](const std::string& title, const std::string& text) {
    using Answer = frame::Program::NotSavedAnswer;
    renderer_.flush();
    const std::size_t pressed =
        qt::askMessageBox(renderer_.window(program_.baseForm()), title, text, {"&Retry", "&Save As...", "&Discard"});
    return pressed == 0 ? Answer::Retry : pressed == 1 ? Answer::SaveAs : Answer::Discard;
  };
  program_.askSaveAsPath = [this] {
    const QString chosen =
        saveAsDialog_(renderer_.window(program_.baseForm()), "Save Entries and Calibrations As",
                      QDir::home().filePath(QString::fromStdString(std::string(store::kStateFileName))), QString());
    return std::filesystem::path(chosen.toStdString());
  };
  program_.printError = [](const std::string& line) { std::cerr << line << std::endl; };
  // No one sees the windows on these platforms, so no one could answer a message box.
  const QString platform = QGuiApplication::platformName();
  program_.setAttended(platform != "offscreen" && platform != "minimal");
  auto hooks = results::qt::DesktopHooks::Dialogs();
  hooks.mainWindow = [this] { return renderer_.window(program_.baseForm()); };
  hooks.showHelp = [this] {
    if (!renderer_.busy()) program_.showHelp();
  };
  auto& analyzer = *program_.base().get<analyzer::AnalyzerWindow>();
  results_ =
      std::make_unique<results::qt::ResultsMenu>(analyzer, std::string("Tavrelle ").append(kVersion), std::move(hooks));
  endTimer_.setInterval(kEndPollMs);
  QObject::connect(&endTimer_, &QTimer::timeout, [this] { endWhenIdle(); });
  settings_ = settingsFile.isEmpty() ? std::make_unique<QSettings>("Tavrelle", "Tavrelle")
                                     : std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
  uncertainty_ =
      std::make_unique<results::qt::UncertaintyWorker>(analyzer, &results_->book(), results::qt::LoadMeter(*settings_));
  results::qt::BindMeterMenu(analyzer, *uncertainty_, *settings_, results::qt::AskMeterByDialog);
  meters_ = meters ? std::move(meters) : meters::MakeSigrokBackend();
  auto tell = [this](const toolkit::Form& form, const std::string& text) {
    if (program_.attended()) {
      renderer_.showMessageBox(&form, "Tavrelle", text);
    } else {
      std::cerr << "tavrelle: " << text << std::endl;
    }
  };
  meterReader_ = std::make_unique<meters::qt::MeterReader>(*meters_, *settings_, renderer_, analyzer,
                                                           *program_.calibrate().get<calibration::CalibrationWindow>(),
                                                           std::move(tell), meters::qt::AskSetupByDialog(*meters_));
}

DesktopApp::~DesktopApp() {
  meterReader_.reset();
  results::qt::UnbindMeterMenu(*program_.base().get<analyzer::AnalyzerWindow>());
  uncertainty_.reset();
}

void DesktopApp::start() {
  QApplication::setQuitOnLastWindowClosed(false);
  program_.start();
}

void DesktopApp::closeAll() {
  if (closing_) return;
  closing_ = true;
  program_.setAttended(false);  // the session is ending: no one waits for a message box
  for (toolkit::Form* form : program_.windows()) form->close();
  closing_ = false;
}

void DesktopApp::requestEnd() {
  endRequested_ = true;
  endWhenIdle();
}

void DesktopApp::endWhenIdle() {
  if (!renderer_.busy()) {
    endTimer_.stop();
    closeAll();
    return;
  }
  // A handler is running. A search ends by itself; a modal box or dialog would wait
  // for a person, so it is dismissed and its handler goes on as after a Cancel.
  if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  if (!endTimer_.isActive()) endTimer_.start();
}

void DesktopApp::watchTerminationSignals() {
  if (signalPipe[0] < 0 || terminateNotifier_ != nullptr) return;
  terminateNotifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(terminateNotifier_.get(), &QSocketNotifier::activated, [this] {
    std::array<char, 64> bytes{};
    while (::read(signalPipe[0], bytes.data(), bytes.size()) > 0) {
    }
    requestEnd();
  });
}

void PrepareEnvironment() { ::setenv("NO_AT_BRIDGE", "1", 0); }

bool HasDisplay() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

bool InstallTerminationHandler() {
  if (signalPipe[0] >= 0) return true;
  if (::pipe2(signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int sig : std::array{SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
  return true;
}

}  // namespace tav::desktop
