#include "qt/meter_setup_dialog.hpp"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <utility>

#include "toolkit/toolkit.hpp"

namespace tav::meters::qt {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr std::array<const char*, 4> kMeterNames{"Vrv", "Vrm", "Vz", "Single"};
constexpr std::array<const char*, 4> kMeterCaptions{"V&rv meter:", "Vr&m meter:", "V&z meter:", "O&ne meter:"};
constexpr std::array<const char*, 4> kMeterWords{"Vrv meter", "Vrm meter", "Vz meter", "meter for all three readings"};

}  // namespace

std::pair<std::string, std::string> SplitMeterText(const std::string& text) {
  const auto colon = text.find(':');
  if (colon == std::string::npos) return {text, {}};
  return {text.substr(0, colon), text.substr(colon + 1)};
}

std::string JoinMeterText(const std::string& driver, const std::string& options) {
  if (driver.empty()) return {};
  return options.empty() ? driver : driver + ":" + options;
}

MeterSetupDialog::MeterSetupDialog(Backend& backend, const MeterSetup& setup, QWidget* parent)
    : QDialog(parent), backend_(backend) {
  setObjectName("MetersSetUp");
  setWindowTitle("Set Up Meters");
  setAccessibleName("Set Up Meters");
  setAccessibleDescription(QString::fromStdString(
      toolkit::AccessibleText("MetersSetUp", "the bench meters that Read Into Row takes the readings from")));

  perReading_ = new QRadioButton("One meter for &each reading");
  perReading_->setObjectName("MetersPerReading");
  perReading_->setAccessibleName("One meter for each reading");
  single_ = new QRadioButton("One meter for &all three, moving the probes");
  single_->setObjectName("MetersSingle");
  single_->setAccessibleName("One meter for all three readings, moving the probes between them");

  auto* intro = new QLabel(
      "A meter is a driver and its options as sigrok-cli takes them, for example "
      "uni-t-ut61e-ser with conn=/dev/ttyUSB0, or scpi-dmm with conn=tcp-raw/192.168.1.20/5025. "
      "A reading without a driver is typed by hand.");
  intro->setWordWrap(true);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Driver"), 0, 1);
  grid->addWidget(new QLabel("Connection and options"), 0, 2);
  for (int m = 0; m < 4; ++m) {
    MeterRow& row = rows_[static_cast<std::size_t>(m)];
    const QString name = kMeterNames[static_cast<std::size_t>(m)];
    const QString words = kMeterWords[static_cast<std::size_t>(m)];
    const auto [driver, options] =
        SplitMeterText(m == kSingle ? setup.single : setup.meters[static_cast<std::size_t>(m)]);

    row.driver = new QComboBox;
    row.driver->setEditable(true);
    row.driver->setInsertPolicy(QComboBox::NoInsert);
    row.driver->setObjectName("MeterDriver" + name);
    row.driver->setAccessibleName(words.front().toUpper() + words.mid(1) + " driver");
    row.driver->setEditText(Q(driver));
    row.driver->lineEdit()->setPlaceholderText(m == kSingle ? "driver" : "typed by hand");
    row.driver->completer()->setFilterMode(Qt::MatchContains);
    row.driver->completer()->setCompletionMode(QCompleter::PopupCompletion);
    row.driver->setMinimumContentsLength(18);

    row.options = new QLineEdit(Q(options));
    row.options->setObjectName("MeterOptions" + name);
    row.options->setAccessibleName(words.front().toUpper() + words.mid(1) + " connection and options");
    row.options->setPlaceholderText("conn=/dev/ttyUSB0");
    row.options->setMinimumWidth(220);

    row.test = new QPushButton("Test");
    row.test->setObjectName("MeterTest" + name);
    row.test->setAccessibleName("Test the " + words);
    row.test->setAutoDefault(false);
    row.scan = new QPushButton("Scan");
    row.scan->setObjectName("MeterScan" + name);
    row.scan->setAccessibleName("Scan for devices of the " + words + "'s driver");
    row.scan->setAutoDefault(false);
    row.result = new QLabel;
    row.result->setObjectName("MeterResult" + name);
    row.result->setAccessibleName(words.front().toUpper() + words.mid(1) + " test result");
    row.result->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    row.result->setMinimumWidth(260);
    row.result->setWordWrap(true);

    auto* caption = new QLabel(kMeterCaptions[static_cast<std::size_t>(m)]);
    caption->setBuddy(row.driver);
    const int line = m == kSingle ? 5 : m + 1;
    grid->addWidget(caption, line, 0);
    grid->addWidget(row.driver, line, 1);
    grid->addWidget(row.options, line, 2);
    grid->addWidget(row.test, line, 3);
    grid->addWidget(row.scan, line, 4);
    grid->addWidget(row.result, line, 5);
    connect(row.test, &QPushButton::clicked, this, [this, m] { startTest(m); });
    connect(row.scan, &QPushButton::clicked, this, [this, m] { startScan(m); });
  }
  grid->addWidget(single_, 4, 0, 1, 6);
  grid->setColumnStretch(5, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addWidget(perReading_);
  layout->addLayout(grid);

  devicesLabel_ = new QLabel("&Devices found (Enter uses one):");
  devices_ = new QListWidget;
  devices_->setObjectName("MetersDevices");
  devices_->setAccessibleName("Devices found by the last scan");
  devices_->setMaximumHeight(110);
  devicesLabel_->setBuddy(devices_);
  connect(devices_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { useDevice(devices_->row(item)); });
  layout->addWidget(devicesLabel_);
  layout->addWidget(devices_);

  settle_ = new QDoubleSpinBox;
  settle_->setObjectName("MetersSettle");
  settle_->setAccessibleName("Settle time, seconds");
  settle_->setRange(0.1, kMaxSettle);
  settle_->setDecimals(1);
  settle_->setSuffix(" s");
  settle_->setValue(setup.settleSeconds);
  auto* settleLabel = new QLabel("&Wait for a steady reading at most:");
  settleLabel->setBuddy(settle_);
  auto* settleRow = new QHBoxLayout;
  settleRow->addWidget(settleLabel);
  settleRow->addWidget(settle_);
  settleRow->addStretch(1);
  layout->addLayout(settleRow);

  status_ = new QLabel;
  status_->setObjectName("MetersStatus");
  status_->setAccessibleName("Status");
  status_->setWordWrap(true);
  layout->addWidget(status_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  QWidget* previous = perReading_;
  auto chain = [&previous](QWidget* next) {
    QWidget::setTabOrder(previous, next);
    previous = next;
  };
  for (int m = 0; m < 4; ++m) {
    if (m == kSingle) chain(single_);
    const MeterRow& row = rows_[static_cast<std::size_t>(m)];
    for (QWidget* w : std::initializer_list<QWidget*>{row.driver, row.options, row.test, row.scan}) chain(w);
  }
  chain(devices_);
  chain(settle_);
  for (QAbstractButton* b : buttons->buttons()) chain(b);

  (setup.single.empty() ? perReading_ : single_)->setChecked(true);
  connect(perReading_, &QRadioButton::toggled, this, [this] { showModeChoice(); });
  showModeChoice();

  status_->setText("Listing libsigrok's multimeter drivers...");
  const std::uint64_t number = listNumber_ = ++jobNumber_;
  listJob_ = backend_.ListDrivers(
      [this, number](const DriversOutcome& outcome) { post(number, [this, outcome] { fillDrivers(outcome); }); });
}

MeterSetupDialog::~MeterSetupDialog() {
  job_.reset();
  listJob_.reset();
}

std::string MeterSetupDialog::meterText(int meter) const {
  const MeterRow& row = rows_[static_cast<std::size_t>(meter)];
  return JoinMeterText(row.driver->currentText().trimmed().toStdString(), row.options->text().trimmed().toStdString());
}

MeterSetup MeterSetupDialog::setup() const {
  // The meters of the other choice stay kept, for a later change back.
  MeterSetup s;
  if (single_->isChecked()) s.single = meterText(kSingle);
  for (int m = 0; m < 3; ++m) s.meters[static_cast<std::size_t>(m)] = meterText(m);
  s.settleSeconds = settle_->value();
  return s;
}

void MeterSetupDialog::showModeChoice() {
  const bool one = single_->isChecked();
  for (int m = 0; m < 4; ++m) {
    const MeterRow& row = rows_[static_cast<std::size_t>(m)];
    const bool on = (m == kSingle) == one;
    for (QWidget* w : std::initializer_list<QWidget*>{row.driver, row.options, row.test, row.scan}) w->setEnabled(on);
  }
}

void MeterSetupDialog::post(std::uint64_t job, std::function<void()> deliver) {
  QMetaObject::invokeMethod(
      this,
      [this, job, deliver = std::move(deliver)] {
        if (job == jobNumber_ || job == listNumber_) deliver();
      },
      Qt::QueuedConnection);
}

void MeterSetupDialog::setResult(int meter, const QString& text) {
  QLabel* label = rows_[static_cast<std::size_t>(meter)].result;
  label->setText(text);
  label->setAccessibleDescription(text);
}

void MeterSetupDialog::fillDrivers(const DriversOutcome& outcome) {
  listNumber_ = 0;
  if (outcome.cancelled) return;
  if (!outcome.error.empty()) {
    status_->setText(Q("The drivers could not be listed: " + outcome.error));
    return;
  }
  status_->setText(QString("%1 multimeter drivers.").arg(outcome.drivers.size()));
  for (const MeterRow& row : rows_) {
    const QString typed = row.driver->currentText();
    for (const Driver& d : outcome.drivers) {
      row.driver->addItem(Q(d.name));
      row.driver->setItemData(row.driver->count() - 1, Q(d.description), Qt::ToolTipRole);
      row.driver->setItemData(row.driver->count() - 1, Q(d.name + ", " + d.description), Qt::AccessibleTextRole);
    }
    row.driver->setEditText(typed);
  }
}

std::optional<std::pair<std::string, std::uint64_t>> MeterSetupDialog::beginJob(int meter, const QString& status) {
  std::string text = meterText(meter);
  if (text.empty()) {
    setResult(meter, "No driver chosen.");
    return std::nullopt;
  }
  job_.reset();
  setResult(meter, status);
  return std::pair{std::move(text), ++jobNumber_};
}

void MeterSetupDialog::startTest(int meter) {
  const auto begun = beginJob(meter, "Reading...");
  if (!begun) return;
  const auto& [text, number] = *begun;
  job_ = backend_.Test(
      text, settle_->value(),
      [this, number = number, meter](const Progress& p) {
        post(number, [this, meter, p] { setResult(meter, p.hasValue ? Q(p.valueText) + "..." : "Waiting..."); });
      },
      [this, number = number, meter](const TestOutcome& outcome) {
        post(number, [this, meter, outcome] {
          if (!outcome.cancelled) setResult(meter, Q(outcome.ok ? outcome.text : outcome.error));
          endJob();
        });
      });
}

void MeterSetupDialog::startScan(int meter) {
  const auto begun = beginJob(meter, "Scanning...");
  if (!begun) return;
  const auto& [text, number] = *begun;
  scannedMeter_ = meter;
  found_.clear();
  devices_->clear();
  job_ = backend_.Scan(text, [this, number = number, meter](const ScanOutcome& outcome) {
    post(number, [this, meter, outcome] {
      if (!outcome.cancelled) {
        found_ = outcome.devices;
        for (const Device& d : found_) devices_->addItem(Q(d.meterText + "  " + d.description));
        if (!outcome.error.empty()) {
          setResult(meter, Q(outcome.error));
        } else if (found_.empty()) {
          setResult(meter, "No device found.");
        } else {
          setResult(meter, QString("%1 found: choose one below.").arg(found_.size()));
          devices_->setCurrentRow(0);
        }
      }
      endJob();
    });
  });
}

void MeterSetupDialog::useDevice(int item) {
  if (item < 0 || static_cast<std::size_t>(item) >= found_.size()) return;
  const auto [driver, options] = SplitMeterText(found_[static_cast<std::size_t>(item)].meterText);
  const MeterRow& row = rows_[static_cast<std::size_t>(scannedMeter_)];
  row.driver->setEditText(Q(driver));
  row.options->setText(Q(options));
  row.options->setFocus();
}

void MeterSetupDialog::endJob() {
  // Later, from the event loop: this runs in a delivery of the job itself.
  QMetaObject::invokeMethod(
      this,
      [this, number = jobNumber_] {
        if (number == jobNumber_) job_.reset();
      },
      Qt::QueuedConnection);
}

AskSetup AskSetupByDialog(Backend& backend) {
  return [&backend](QWidget* parent, const MeterSetup& current) -> std::optional<MeterSetup> {
    MeterSetupDialog dialog(backend, current, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.setup();
  };
}

}  // namespace tav::meters::qt
