// The steady rule and the text of a reading: pure functions, shared by both programs.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace tav::meters {

// Samples are taken until three in a row lie within 0.05 % of their median (within 1 µV
// where the median is that close to 0); the reading is that median. Feed each sample in
// turn; add() gives the reading once the last three agree.
class SteadyRule {
 public:
  std::optional<float> add(float sample);
  // The last (up to) three samples, oldest first: what a "never steady" message shows.
  std::span<const float> last() const { return {last_, count_ < 3 ? count_ : 3}; }
  void reset() { count_ = 0; }

 private:
  float last_[3] = {};
  unsigned count_ = 0;
};

// Whether three samples are steady by the rule above, and their median.
std::optional<float> SteadyMedian(float a, float b, float c);

// The shortest decimal that reads back as this float: 1.2345f gives "1.2345", 0.5f gives
// "0.5", 0.01234f gives "0.01234"; never the digits of the float widened to a double.
// A float one step beside a shorter decimal's float is taken as that decimal: it is the
// rounding of a driver's unit scaling (12.34 mV arrives as 0.012340001f, "0.01234").
// Plain notation, no exponent, as a reading is typed into a box.
std::string ReadingText(float value);

}  // namespace tav::meters
