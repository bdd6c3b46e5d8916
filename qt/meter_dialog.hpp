// The meter model as the user sets it: the Options menu's "Meter Accuracy..." dialog,
// and the program's settings that keep it from one run to the next (never RFinit).
#pragma once

#include <QDialog>
#include <QSettings>
#include <functional>
#include <optional>

#include "metrology/meter_model.hpp"
#include "windows/analyzer/analyzer_window.hpp"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tav::results::qt {

class UncertaintyWorker;

// The model kept in `settings`; the default model where none (or no valid one) is kept.
metrology::MeterModel LoadMeter(QSettings& settings);
void SaveMeter(QSettings& settings, const metrology::MeterModel& meter);

// Two boxes, gain error in percent and offset in volts, each a number of 0 or more;
// OK is enabled only while both are.
class MeterDialog final : public QDialog {
 public:
  explicit MeterDialog(const metrology::MeterModel& meter, QWidget* parent = nullptr);
  // What the boxes hold, when both are valid.
  std::optional<metrology::MeterModel> meter() const;

  QLineEdit& gainBox() const { return *gain_; }
  QLineEdit& offsetBox() const { return *offset_; }
  QPushButton& okButton() const { return *ok_; }
  // Why OK is greyed, under the boxes; empty while it is not.
  QString problem() const;

 private:
  QLineEdit* gain_;
  QLineEdit* offset_;
  QPushButton* ok_;
  QLabel* problem_;
};

// Asks the user for a meter model starting from `current`: none when cancelled.
using AskMeter = std::function<std::optional<metrology::MeterModel>(QWidget* parent, const metrology::MeterModel&)>;
std::optional<metrology::MeterModel> AskMeterByDialog(QWidget* parent, const metrology::MeterModel& current);

// Binds the window's "Meter Accuracy..." to `ask`; a model chosen goes to the worker and
// into `settings`. All must outlive the window's use of the binding; UnbindMeterMenu ends it.
void BindMeterMenu(analyzer::AnalyzerWindow& window, UncertaintyWorker& worker, QSettings& settings, AskMeter ask);
void UnbindMeterMenu(analyzer::AnalyzerWindow& window);

}  // namespace tav::results::qt
