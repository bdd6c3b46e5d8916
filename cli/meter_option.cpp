#include "cli/meter_option.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace tav::cli {

namespace {

bool PlainNumber(std::string_view text, double& value) {
  if (text.empty() || text.front() == '+') return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed, so 1.5x fails; isfinite turns away inf and nan, which
  // from_chars accepts.
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

}  // namespace

metrology::MeterModel ParseMeter(const std::string& text) {
  const std::size_t comma = text.find(',');
  metrology::MeterModel m;
  // 0.5,0.01 gives 0.5 and 0.01. The split is at the first comma, so in 1,2,3 the second part is
  // 2,3 and fails as a number.
  if (comma == std::string::npos || !PlainNumber(std::string_view(text).substr(0, comma), m.gainPercent) ||
      !PlainNumber(std::string_view(text).substr(comma + 1), m.offsetVolts) || m.gainPercent < 0 || m.offsetVolts < 0) {
    throw UsageError{"--meter needs G,O: the gain error in percent and the offset in volts, not " + Quoted(text)};
  }
  return m;
}

std::optional<metrology::MeterModel> MeterOption(const ParsedArgs& parsed) {
  const std::string* v = parsed.option("meter");
  if (v == nullptr) return std::nullopt;
  return ParseMeter(*v);
}

void WriteUncertaintyMembers(JsonWriter& json, const std::optional<metrology::RowUncertainty>& u) {
  if (!u) {
    json.key("uncertainty").null();
    json.key("illConditioned").value(false);
    json.key("undetermined").beginArray().endArray();
    return;
  }
  json.key("uncertainty").beginObject();
  for (std::size_t k = 0; k < metrology::kCellCount; ++k) {
    const metrology::Interval& interval = u->of(static_cast<metrology::Cell>(k));
    json.key(metrology::kIntervalCells[k].key).beginArray().value(interval.lo).value(interval.hi).endArray();
  }
  json.endObject();
  json.key("illConditioned").value(u->illConditioned);
  json.key("undetermined").beginArray();
  for (std::size_t k = 0; k < metrology::kCellCount; ++k) {
    if (u->undetermined[k]) json.value(metrology::kIntervalCells[k].key);
  }
  json.endArray();
}

}  // namespace tav::cli
