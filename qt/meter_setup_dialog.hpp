// Meters > "Set Up...": for each reading a libsigrok multimeter driver, picked from a list
// that narrows as one types, and its connection; or one meter for all three readings.
// "Test" takes one reading of a meter, "Scan" lists the devices its driver finds.
#pragma once

#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "meters/meters.hpp"
#include "qt/meter_setup.hpp"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tav::meters::qt {

// "DRIVER" and "OPTIONS" of "DRIVER:OPTIONS"; an empty text gives two empty parts.
std::pair<std::string, std::string> SplitMeterText(const std::string& text);
// Their join: "DRIVER:OPTIONS", "DRIVER" without options, "" without a driver.
std::string JoinMeterText(const std::string& driver, const std::string& options);

class MeterSetupDialog final : public QDialog {
 public:
  // `backend` lists the drivers (at once, in the background), scans and tests; it must
  // outlive the dialog.
  MeterSetupDialog(Backend& backend, const MeterSetup& setup, QWidget* parent = nullptr);
  ~MeterSetupDialog() override;

  // What the dialog's controls say now.
  MeterSetup setup() const;

  // The meters by their place: Vrv, Vrm, Vz, then the single meter.
  static constexpr int kSingle = 3;
  QComboBox& driverBox(int meter) const { return *rows_[static_cast<std::size_t>(meter)].driver; }
  QLineEdit& optionsBox(int meter) const { return *rows_[static_cast<std::size_t>(meter)].options; }
  QPushButton& testButton(int meter) const { return *rows_[static_cast<std::size_t>(meter)].test; }
  QPushButton& scanButton(int meter) const { return *rows_[static_cast<std::size_t>(meter)].scan; }
  QLabel& resultLabel(int meter) const { return *rows_[static_cast<std::size_t>(meter)].result; }
  QListWidget& devicesList() const { return *devices_; }
  // True while a list of drivers, a scan or a test runs.
  bool busy() const { return job_ != nullptr || listNumber_ != 0; }

 private:
  struct MeterRow {
    QComboBox* driver = nullptr;
    QLineEdit* options = nullptr;
    QPushButton* test = nullptr;
    QPushButton* scan = nullptr;
    QLabel* result = nullptr;
  };
  std::string meterText(int meter) const;
  void showModeChoice();
  void startTest(int meter);
  void startScan(int meter);
  // The meter's text and the number of a new job in place of the last one, with `status`
  // shown; nothing, and the reason shown, when the meter has no driver.
  std::optional<std::pair<std::string, std::uint64_t>> beginJob(int meter, const QString& status);
  void fillDrivers(const DriversOutcome& outcome);
  void useDevice(int item);
  void setResult(int meter, const QString& text);
  // Runs `deliver` on the dialog's thread for the job it belongs to, never after it.
  void post(std::uint64_t job, std::function<void()> deliver);
  void endJob();

  Backend& backend_;
  std::array<MeterRow, 4> rows_{};
  QRadioButton* perReading_ = nullptr;
  QRadioButton* single_ = nullptr;
  QDoubleSpinBox* settle_ = nullptr;
  QListWidget* devices_ = nullptr;
  QLabel* devicesLabel_ = nullptr;
  QLabel* status_ = nullptr;
  std::vector<Device> found_;
  int scannedMeter_ = 0;
  std::uint64_t jobNumber_ = 0;
  std::uint64_t listNumber_ = 0;
  std::unique_ptr<Job> listJob_;
  std::unique_ptr<Job> job_;
};

// Asks for a set-up starting from `current`: none when cancelled.
using AskSetup = std::function<std::optional<MeterSetup>(QWidget* parent, const MeterSetup& current)>;
AskSetup AskSetupByDialog(Backend& backend);

}  // namespace tav::meters::qt
