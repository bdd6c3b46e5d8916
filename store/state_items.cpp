#include "store/state_items.hpp"

#include <cmath>

#include "engine/number_text.hpp"

namespace tav::store {

std::string_view StateItemReader::next() {
  const std::size_t start = pos_;
  while (pos_ < bytes_.size() && bytes_[pos_] != ',' && bytes_[pos_] != '\r' && bytes_[pos_] != '\n') ++pos_;
  const std::string_view item = bytes_.substr(start, pos_ - start);
  if (pos_ < bytes_.size()) {
    const char end = bytes_[pos_++];
    if (end == '\r' && pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
  }
  ++items_;
  return item;
}

bool StateItemReader::read(double& target) {
  if (atEnd()) return false;
  // ParseNumber skips blanks around the number and gives 0 for an empty item or text
  // that holds no number.
  target = engine::ParseNumber(next());
  return true;
}

bool StateItemReader::read(std::int32_t& target) {
  double value = 0;
  if (!read(value)) return false;
  target = RoundToInt32(value);
  return true;
}

std::int32_t RoundToInt32(double value) {
  if (!std::isfinite(value)) return 0;
  double rounded = std::round(value);  // halves away from zero
  if (std::fabs(value - std::trunc(value)) == 0.5 && std::fmod(rounded, 2.0) != 0) {
    rounded -= std::copysign(1.0, value);
  }
  if (rounded < -2147483648.0 || rounded > 2147483647.0) return 0;
  return static_cast<std::int32_t>(rounded);
}

}  // namespace tav::store
