#include "qt/meter_dialog.hpp"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>
#include <string>

#include "qt/uncertainty_worker.hpp"
#include "toolkit/toolkit.hpp"

namespace tav::results::qt {

namespace {

constexpr const char* kGainKey = "meter/gainPercent";
constexpr const char* kOffsetKey = "meter/offsetVolts";

// A number of 0 or more in the program's own number form: "." as decimal point, whatever
// the locale; the whole text is the number.
std::optional<double> NonNegative(const QString& text) {
  const std::string s = text.trimmed().toStdString();
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first character it cannot use, so "1.5 V" fails on the end test. It
  // also accepts "inf" and "nan", which isfinite turns away.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v < 0) return std::nullopt;
  return v;
}

// Fifteen digits give back a typed decimal such as 0.1 as it was, not as 0.10000000000000001.
QString Text(double v) { return QString::number(v, 'g', 15); }

}  // namespace

metrology::MeterModel LoadMeter(QSettings& settings) {
  metrology::MeterModel m = metrology::kDefaultMeter;
  const auto gain = NonNegative(settings.value(kGainKey).toString());
  const auto offset = NonNegative(settings.value(kOffsetKey).toString());
  // The two values are taken as a pair: if one is absent or invalid, the default holds for both.
  if (gain && offset) m = {*gain, *offset};
  return m;
}

void SaveMeter(QSettings& settings, const metrology::MeterModel& meter) {
  settings.setValue(kGainKey, Text(meter.gainPercent));
  settings.setValue(kOffsetKey, Text(meter.offsetVolts));
  // Writes to permanent storage now instead of at some later turn of the event loop.
  settings.sync();
}

MeterDialog::MeterDialog(const metrology::MeterModel& meter, QWidget* parent) : QDialog(parent) {
  setObjectName("MeterAccuracy");
  setWindowTitle("Meter Accuracy");
  setAccessibleName("Meter Accuracy");
  setAccessibleDescription(QString::fromStdString(toolkit::AccessibleText(
      "MeterAccuracy", "the voltmeter's accuracy, for the 95 % intervals of the rows' results")));

  auto* intro = new QLabel("Each reading V is taken to be off by at most gain/100 \u00D7 |V| + offset.");
  intro->setWordWrap(true);
  gain_ = new QLineEdit(Text(meter.gainPercent));
  gain_->setObjectName("MeterGain");
  gain_->setAccessibleName("Gain error, percent");
  offset_ = new QLineEdit(Text(meter.offsetVolts));
  offset_->setObjectName("MeterOffset");
  offset_->setAccessibleName("Offset, volts");

  auto* form = new QFormLayout;
  form->addRow("Gain error (%):", gain_);
  form->addRow("Offset (V):", offset_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  problem_ = new QLabel;
  problem_->setObjectName("MeterProblem");
  problem_->setAccessibleName("Why OK is not available");
  problem_->setWordWrap(true);
  auto check = [this] {
    QStringList why;
    for (const auto& [box, name] : {std::pair{gain_, "The gain error"}, {offset_, "The offset"}}) {
      if (NonNegative(box->text())) continue;
      why << QString(name) + (box->text().trimmed().isEmpty() ? " is empty" : " is not a number of 0 or more") +
                 " (write it like 0.5, with a point).";
    }
    const bool ok = why.isEmpty();
    ok_->setEnabled(ok);
    problem_->setText(why.join(' '));
    problem_->setHidden(ok);
    // A greyed button is skipped by Tab: its description is where a screen reader hears why.
    ok_->setToolTip(why.join(' '));
    ok_->setAccessibleDescription(ok ? QString() : "OK is not available: " + why.join(' '));
  };
  connect(gain_, &QLineEdit::textChanged, this, check);
  connect(offset_, &QLineEdit::textChanged, this, check);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addLayout(form);
  layout->addWidget(problem_);
  layout->addWidget(buttons);
  check();
}

QString MeterDialog::problem() const { return problem_->isHidden() ? QString() : problem_->text(); }

std::optional<metrology::MeterModel> MeterDialog::meter() const {
  const auto gain = NonNegative(gain_->text());
  const auto offset = NonNegative(offset_->text());
  if (!gain || !offset) return std::nullopt;
  return metrology::MeterModel{*gain, *offset};
}

std::optional<metrology::MeterModel> AskMeterByDialog(QWidget* parent, const metrology::MeterModel& current) {
  MeterDialog dialog(current, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.meter();
}

void BindMeterMenu(analyzer::AnalyzerWindow& window, UncertaintyWorker& worker, QSettings& settings, AskMeter ask) {
  // The worker and the settings are held by reference and ask is moved in, so the caller's
  // function need not live on.
  window.onMenuMeterAccuracy = [&worker, &settings, ask = std::move(ask)] {
    const std::optional<metrology::MeterModel> chosen = ask(QApplication::activeWindow(), worker.meter());
    // Cancelling, or confirming the model already in use, neither writes the settings nor disturbs
    // the worker.
    if (!chosen || *chosen == worker.meter()) return;
    SaveMeter(settings, *chosen);
    worker.setMeter(*chosen);
  };
}

void UnbindMeterMenu(analyzer::AnalyzerWindow& window) { window.onMenuMeterAccuracy = nullptr; }

}  // namespace tav::results::qt
