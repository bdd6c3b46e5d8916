// Read Into Row on the desktop: Ctrl+R in the analyzer or the calibration window takes
// the row's readings from the bench meters set up in the settings, off the UI thread,
// while a small panel says which meter it waits for and what that meter shows; Esc
// cancels. The row's boxes change only once every reading has come.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "meters/meters.hpp"
#include "qt/meter_setup.hpp"
#include "qt/meter_setup_dialog.hpp"
#include "qt/qt_renderer.hpp"
#include "windows/analyzer/analyzer_window.hpp"
#include "windows/calibration/calibration_window.hpp"
#include "windows/readings/row_readings.hpp"

class QLabel;
class QPushButton;
class QShortcut;

namespace tav::meters::qt {

// The panel shown while a reading runs: not modal, so the windows stay usable.
class ReadingPanel final : public QDialog {
 public:
  explicit ReadingPanel(const QString& target, QWidget* parent = nullptr);

  void showProgress(const Progress& progress);
  // One meter for all three: the person moves the probes and says so (Enter, Continue).
  void askProbes(readings::Reading next);

  QLabel& statusLabel() const { return *status_; }
  QPushButton& continueButton() const { return *continue_; }
  QPushButton& cancelButton() const { return *cancel_; }

  std::function<void()> onContinue;
  std::function<void()> onCancel;  // Esc, Cancel or the close box

 protected:
  void reject() override;

 private:
  void say(const QString& text);
  std::array<QString, 3> lines_;  // what each reading's meter is doing
  QLabel* status_;
  QPushButton* continue_;
  QPushButton* cancel_;
};

class MeterReader final {
 public:
  // Tells the person why a reading did not happen, over the form's window.
  using Tell = std::function<void(const toolkit::Form& form, const std::string& text)>;

  // Binds the Meters menu of `analyzer` and Ctrl+R of `calibration`; everything given
  // must outlive the reader, which unbinds them as it goes, cancelling any reading.
  MeterReader(Backend& backend, QSettings& settings, tav::qt::QtRenderer& renderer, analyzer::AnalyzerWindow& analyzer,
              calibration::CalibrationWindow& calibration, Tell tell, AskSetup askSetup);
  ~MeterReader();
  MeterReader(const MeterReader&) = delete;
  MeterReader& operator=(const MeterReader&) = delete;

  void readIntoAnalyzer();
  void readIntoCalibration();
  void setUp();
  // Ends a running reading; no box changes.
  void cancel();

  bool reading() const { return job_ != nullptr; }
  // While a reading runs, else null.
  ReadingPanel* panel() const { return panel_.data(); }

 private:
  struct Target {
    toolkit::Form* form = nullptr;
    QString name;  // "row 3", "reference R2"
    std::function<void(const readings::RowReadings&)> take;
  };
  // A reading runs already: its panel comes to the front.
  bool raiseRunningPanel();
  void start(Target target);
  void finish(std::uint64_t number, const RowOutcome& outcome);
  void post(std::uint64_t number, std::function<void()> deliver);
  void endReading();

  Backend& backend_;
  QSettings& settings_;
  tav::qt::QtRenderer& renderer_;
  analyzer::AnalyzerWindow& analyzer_;
  calibration::CalibrationWindow& calibration_;
  Tell tell_;
  AskSetup askSetup_;
  Target target_;
  std::unique_ptr<QObject> context_;  // where the job's callbacks are delivered
  QPointer<ReadingPanel> panel_;
  QPointer<QShortcut> escape_;
  std::shared_ptr<MeterReader*> self_;  // what the forms' close hooks see; null once gone
  std::uint64_t number_ = 0;
  std::unique_ptr<Job> job_;
};

}  // namespace tav::meters::qt
