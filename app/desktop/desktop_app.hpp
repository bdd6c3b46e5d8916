// The desktop program assembled: the program object with its windows, drawn by the Qt
// renderer. main() only makes the QApplication and runs one of these; tests run it
// in-process on the offscreen platform.
#pragma once

#include <QSettings>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "meters/meters.hpp"
#include "qt/meter_reader.hpp"
#include "qt/qt_renderer.hpp"
#include "qt/results_menu.hpp"
#include "qt/uncertainty_worker.hpp"
#include "windows/frame/program.hpp"

class QSocketNotifier;

namespace tav::desktop {

class DesktopApp {
 public:
  // `programDir` holds the help file and, where it is writable, the state file. The
  // program's settings (the meter model, the bench meters) are the user's, or those of
  // `settingsFile`. The bench meters are read through libsigrok, or through `meters`.
  explicit DesktopApp(const std::filesystem::path& programDir, const QString& settingsFile = {},
                      std::unique_ptr<meters::Backend> meters = {});
  ~DesktopApp();
  DesktopApp(const DesktopApp&) = delete;
  DesktopApp& operator=(const DesktopApp&) = delete;

  // Opens the main window; the run ends (QApplication::quit) when the last window closes.
  void start();
  // Closes every open window as the user would, main window first, so that the state
  // file is written: for the end of a desktop session.
  void closeAll();

  // A request from outside to end the run (the session ending, a kill). No window closes
  // under a running handler such as a constant search: the request waits until the
  // handler has returned, then closes every window as closeAll() does. A modal box or
  // file dialog open meanwhile is dismissed, since nobody may be there to answer it.
  void requestEnd();
  // True once an end has been requested.
  bool endRequested() const { return endRequested_; }

  // From now on SIGTERM, SIGINT and SIGHUP each call requestEnd() from the event loop.
  // Needs InstallTerminationHandler() first.
  void watchTerminationSignals();

  frame::Program& program() { return program_; }
  // The save dialog of "Save As..." for a state file not written; tests put their own in.
  std::function<QString(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter)>&
  saveAsDialog() {
    return saveAsDialog_;
  }
  qt::QtRenderer& renderer() { return renderer_; }
  results::qt::ResultsMenu& results() { return *results_; }
  results::qt::UncertaintyWorker& uncertainty() { return *uncertainty_; }
  QSettings& settings() { return *settings_; }
  meters::qt::MeterReader& meterReader() { return *meterReader_; }

 private:
  void endWhenIdle();

  frame::Program program_;
  qt::QtRenderer renderer_;  // declared after the program: it goes before the windows do
  // Last, so that the Results window and the hooks into the analyzer window go first.
  std::unique_ptr<results::qt::ResultsMenu> results_;
  std::unique_ptr<QSocketNotifier> terminateNotifier_;
  QTimer endTimer_;
  bool endRequested_ = false;
  bool closing_ = false;
  std::unique_ptr<QSettings> settings_;
  std::function<QString(QWidget*, const QString&, const QString&, const QString&)> saveAsDialog_ =
      results::qt::DesktopHooks::Dialogs().chooseSavePath;
  std::unique_ptr<results::qt::UncertaintyWorker> uncertainty_;  // goes before the book and the window
  std::unique_ptr<meters::Backend> meters_;
  std::unique_ptr<meters::qt::MeterReader> meterReader_;  // goes first: it cancels a reading
};

// True when Qt can open windows here: a display, or a platform chosen explicitly.
bool HasDisplay();

// Catches SIGTERM, SIGINT and SIGHUP for the whole process; a signal only marks the
// request, which DesktopApp::watchTerminationSignals() takes up in the event loop.
// Call it first thing in main(), so that a signal during start-up is not lost.
bool InstallTerminationHandler();

// Sets what the process needs before its QApplication. NO_AT_BRIDGE=1 unless the user
// set it: a GTK platform theme loads GTK's own accessibility bridge into the process,
// and with Qt's beside it every call of a screen reader blocks.
void PrepareEnvironment();

}  // namespace tav::desktop
