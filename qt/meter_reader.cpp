#include "qt/meter_reader.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "toolkit/toolkit.hpp"

namespace tav::meters::qt {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString NameQ(readings::Reading r) {
  const std::string_view n = readings::NameOf(r);
  return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

// Under the window, where it hides none of the rows, when the screen has room there.
void placeBelow(QWidget& panel, const QWidget* window) {
  if (window == nullptr || window->screen() == nullptr) return;
  const QRect area = window->screen()->availableGeometry();
  const QRect frame = window->frameGeometry();
  const QSize size = panel.frameGeometry().size();
  const QPoint at(std::clamp(frame.center().x() - size.width() / 2, area.left(), area.right() - size.width()),
                  frame.bottom() + 1);
  if (at.y() + size.height() <= area.bottom()) panel.move(at);
}

// While a modal box of a running handler is open the windows take no writes.
constexpr int kBusyRetryMs = 20;

}  // namespace

ReadingPanel::ReadingPanel(const QString& target, QWidget* parent) : QDialog(parent) {
  setObjectName("MetersReading");
  setWindowTitle("Read Into Row");
  setAccessibleName("Read Into Row");
  setAccessibleDescription(QString::fromStdString(toolkit::AccessibleText(
      "MetersReading", "reading " + target.toStdString() + " from the bench meters; Escape cancels")));
  setModal(false);

  auto* heading = new QLabel("Reading " + target + " from the bench meters.");
  status_ = new QLabel("Starting...");
  status_->setObjectName("MetersReadingStatus");
  status_->setWordWrap(true);
  status_->setMinimumWidth(420);
  status_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  status_->setFocusPolicy(Qt::StrongFocus);
  status_->setAccessibleName("Starting...");
  continue_ = new QPushButton("C&ontinue");
  continue_->setObjectName("MetersReadingContinue");
  continue_->setAccessibleName("Continue: the probes are in place");
  continue_->hide();
  cancel_ = new QPushButton("Cancel");
  cancel_->setObjectName("MetersReadingCancel");
  cancel_->setAccessibleName("Cancel the reading");
  cancel_->setAutoDefault(false);
  connect(continue_, &QPushButton::clicked, this, [this] {
    continue_->hide();
    continue_->setDefault(false);
    cancel_->setFocus();
    if (onContinue) onContinue();
  });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(continue_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(status_);
  layout->addLayout(buttons);
}

void ReadingPanel::say(const QString& text) {
  status_->setText(text);
  status_->setAccessibleName(text);
}

void ReadingPanel::showProgress(const Progress& p) {
  const readings::Reading r = p.reading;
  const QString reading = NameQ(r);
  QString& line = lines_[static_cast<std::size_t>(r)];
  if (p.hasValue) {
    line = reading + " from " + Q(p.meterText) + ": " + Q(p.valueText);
  } else {
    line = "Waiting for " + reading + " from " + Q(p.meterText) + "...";
  }
  QStringList shown;
  for (const QString& l : lines_) {
    if (!l.isEmpty()) shown << l;
  }
  say(shown.join('\n'));
}

void ReadingPanel::askProbes(readings::Reading next) {
  say("Move the probes to " + NameQ(next) + ", then press Enter");
  continue_->show();
  continue_->setDefault(true);
  continue_->setFocus();
}

void ReadingPanel::reject() {
  if (onCancel) onCancel();
}

MeterReader::MeterReader(Backend& backend, QSettings& settings, tav::qt::QtRenderer& renderer,
                         analyzer::AnalyzerWindow& analyzer, calibration::CalibrationWindow& calibration, Tell tell,
                         AskSetup askSetup)
    : backend_(backend),
      settings_(settings),
      renderer_(renderer),
      analyzer_(analyzer),
      calibration_(calibration),
      tell_(std::move(tell)),
      askSetup_(std::move(askSetup)),
      context_(std::make_unique<QObject>()),
      self_(std::make_shared<MeterReader*>(this)) {
  analyzer_.onMenuReadIntoRow = [this] { readIntoAnalyzer(); };
  analyzer_.onMenuMetersSetUp = [this] { setUp(); };
  calibration_.onReadIntoRow = [this] { readIntoCalibration(); };
  // A reading into a window that closes ends with it.
  for (toolkit::Form* form : {&analyzer_.form(), &calibration_.form()}) {
    form->onClosed = [inner = std::move(form->onClosed), self = std::weak_ptr<MeterReader*>(self_), form] {
      if (auto reader = self.lock(); reader && *reader != nullptr && (*reader)->target_.form == form) {
        (*reader)->cancel();
      }
      if (inner) inner();
    };
  }
}

MeterReader::~MeterReader() {
  *self_ = nullptr;
  analyzer_.onMenuReadIntoRow = nullptr;
  analyzer_.onMenuMetersSetUp = nullptr;
  calibration_.onReadIntoRow = nullptr;
  job_.reset();
  endReading();
}

bool MeterReader::raiseRunningPanel() {
  if (panel_ == nullptr) return false;
  panel_->raise();
  panel_->activateWindow();
  return true;
}

void MeterReader::readIntoAnalyzer() {
  if (raiseRunningPanel()) return;
  const int row = analyzer_.MeterRow();
  if (row == 0) {
    tell_(analyzer_.form(), "Every row has readings: put the focus in the row to read into.");
    return;
  }
  start({&analyzer_.form(), QString("row %1").arg(row),
         [this, row](const readings::RowReadings& r) { analyzer_.TakeReadings(row, r); }});
}

void MeterReader::readIntoCalibration() {
  if (raiseRunningPanel()) return;
  const int row = calibration_.MeterRow();
  if (row == 0) {
    tell_(calibration_.form(), "Every reference row has readings: put the focus in the reference row to read into.");
    return;
  }
  start({&calibration_.form(), QString("reference R%1").arg(row),
         [this, row](const readings::RowReadings& r) { calibration_.TakeReadings(row, r); }});
}

void MeterReader::setUp() {
  if (!askSetup_) return;
  const MeterSetup current = LoadMeterSetup(settings_);
  const std::optional<MeterSetup> chosen = askSetup_(QApplication::activeWindow(), current);
  if (chosen && *chosen != current) SaveMeterSetup(settings_, *chosen);
}

void MeterReader::start(Target target) {
  const MeterSetup setup = LoadMeterSetup(settings_);
  if (!setup.any()) {
    tell_(*target.form, "No bench meters are set up: choose them in Meters > Set Up...");
    return;
  }
  if (setup.single.empty()) {
    for (const readings::Reading r : readings::kReadings) {
      if (setup.meter(r).empty()) {
        tell_(*target.form,
              std::string(readings::NameOf(r)) +
                  " has no meter: choose one in Meters > Set Up..., or one meter for all three readings.");
        return;
      }
    }
  }
  target_ = std::move(target);
  QWidget* window = renderer_.window(*target_.form);
  panel_ = new ReadingPanel(target_.name, window);
  panel_->onCancel = [this] { cancel(); };
  panel_->onContinue = [this] {
    if (job_) job_->Proceed();
  };
  if (window != nullptr) {
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(escape_.data(), &QShortcut::activated, context_.get(), [this] { cancel(); });
  }
  panel_->show();
  placeBelow(*panel_, window);
  panel_->raise();
  panel_->activateWindow();

  RowPlan plan;
  plan.meters = setup.meters;
  plan.single = setup.single;
  plan.settleSeconds = setup.settleSeconds;
  const std::uint64_t number = ++number_;
  RowCallbacks callbacks;
  callbacks.progress = [this, number](const Progress& p) {
    post(number, [this, p] {
      if (panel_) panel_->showProgress(p);
    });
  };
  callbacks.moveProbes = [this, number](Reading next) {
    post(number, [this, next] {
      if (panel_) panel_->askProbes(next);
    });
  };
  callbacks.done = [this, number](const RowOutcome& outcome) {
    post(number, [this, number, outcome] { finish(number, outcome); });
  };
  job_ = backend_.ReadRow(plan, std::move(callbacks));
}

void MeterReader::post(std::uint64_t number, std::function<void()> deliver) {
  QMetaObject::invokeMethod(
      context_.get(),
      [this, number, deliver = std::move(deliver)] {
        if (number == number_ && job_) deliver();
      },
      Qt::QueuedConnection);
}

void MeterReader::finish(std::uint64_t number, const RowOutcome& outcome) {
  if (renderer_.busy()) {
    QTimer::singleShot(kBusyRetryMs, context_.get(), [this, number, outcome] {
      if (number == number_ && job_) finish(number, outcome);
    });
    return;
  }
  const Target target = std::move(target_);
  target_ = {};
  endReading();
  // The job has delivered its last callback; it goes from here, outside of them.
  job_.reset();
  if (outcome.cancelled || target.form == nullptr || !target.form->isOpen()) return;
  if (!outcome.ok) {
    tell_(*target.form, outcome.error);
    return;
  }
  readings::RowReadings texts;
  for (const readings::Reading r : readings::kReadings) {
    texts[r] = outcome.texts[static_cast<std::size_t>(r)];
  }
  target.take(texts);
  if (QWidget* window = renderer_.window(*target.form)) window->activateWindow();
}

void MeterReader::cancel() {
  ++number_;  // whatever the job still delivers is for no one
  target_ = {};
  job_.reset();
  endReading();
}

void MeterReader::endReading() {
  if (escape_) delete escape_.data();
  if (panel_) {
    panel_->onCancel = nullptr;
    panel_->onContinue = nullptr;
    panel_->hide();
    panel_->deleteLater();
  }
  panel_ = nullptr;
}

}  // namespace tav::meters::qt
