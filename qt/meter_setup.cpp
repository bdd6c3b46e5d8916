#include "qt/meter_setup.hpp"

#include <QStringList>
#include <QVariant>
#include <charconv>
#include <cmath>

namespace tav::meters::qt {

namespace {

constexpr std::array<const char*, 3> kMeterKeys{"meters/vrv", "meters/vrm", "meters/vz"};
constexpr const char* kSingleKey = "meters/single";
constexpr const char* kSettleKey = "meters/settleSeconds";

// An INI file reads a value with commas as a list; a meter text is one string all the same.
std::string TextOf(const QVariant& value) {
  const QString text =
      value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(',')) : value.toString();
  return text.trimmed().toStdString();
}

double SettleOf(const QVariant& value) {
  const std::string s = TextOf(value);
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v <= 0 || v > kMaxSettle) {
    return kDefaultSettle;
  }
  return v;
}

}  // namespace

MeterSetup LoadMeterSetup(QSettings& settings) {
  MeterSetup setup;
  for (std::size_t i = 0; i < kMeterKeys.size(); ++i) setup.meters[i] = TextOf(settings.value(kMeterKeys[i]));
  setup.single = TextOf(settings.value(kSingleKey));
  setup.settleSeconds = SettleOf(settings.value(kSettleKey));
  return setup;
}

void SaveMeterSetup(QSettings& settings, const MeterSetup& setup) {
  for (std::size_t i = 0; i < kMeterKeys.size(); ++i) {
    settings.setValue(kMeterKeys[i], QString::fromStdString(setup.meters[i]));
  }
  settings.setValue(kSingleKey, QString::fromStdString(setup.single));
  settings.setValue(kSettleKey, QString::number(setup.settleSeconds, 'g', 15));
  settings.sync();
}

}  // namespace tav::meters::qt
