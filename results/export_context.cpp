/*
 * Formats the system clock's current time in UTC, to the second.
 */
#include "results/export_context.hpp"

#include <array>
#include <chrono>
#include <ctime>

namespace tav::results {

std::string UtcTimestamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
#if defined(_WIN32)
  // gmtime_s takes the result first, gmtime_r the time first; both fill the local struct.
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  std::array<char, 32> buf{};
  const std::size_t n = std::strftime(buf.data(), buf.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(buf.data(), n);
}

}  // namespace tav::results
