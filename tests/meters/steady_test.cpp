#include "meters/steady.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

namespace tav::meters {
namespace {

struct TextCase {
  float value;
  const char* text;
};

TEST(ReadingText, ShortestDecimalOfTheFloat) {
  const TextCase cases[] = {
      {1.2345f, "1.2345"},
      {0.5f, "0.5"},
      {500.0f / 1000.0f, "0.5"},
      {0.01234f, "0.01234"},
      {12.34f / 1000, "0.01234"},
      {-0.25f, "-0.25"},
      {0.0f, "0"},
      {-0.0f, "0"},
      {1e-5f, "0.00001"},
      {123456.7f, "123456.7"},
      {3.0f, "3"},
      {0.1f, "0.1"},
      {1.0e-7f, "0.0000001"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadingText(c.value), c.text) << c.text;
  }
}

TEST(ReadingText, ADisplayScaledByTheDriverReadsAsShown) {
  // 12.34 mV scaled to volts as the serial drivers do it, one float step off 0.01234f.
  const float scaled = 12.34f * std::pow(10.0f, -3.0f);
  ASSERT_NE(scaled, 0.01234f);
  EXPECT_EQ(ReadingText(scaled), "0.01234");
  EXPECT_EQ(ReadingText(std::nextafter(0.5f, 1.0f)), "0.5");
  EXPECT_EQ(ReadingText(std::nextafter(-0.25f, -1.0f)), "-0.25");
  // Two steps off is a value of its own.
  const float two = std::nextafter(std::nextafter(0.5f, 1.0f), 1.0f);
  EXPECT_EQ(std::strtof(ReadingText(two).c_str(), nullptr), two);
}

TEST(ReadingText, ReadsBackAsTheFloatOrItsNeighbour) {
  for (float v = 1e-6f; v < 1e3f; v *= 1.37f) {
    for (const float x : {v, -v, std::nextafter(v, 1e9f)}) {
      const std::string text = ReadingText(x);
      const float back = std::strtof(text.c_str(), nullptr);
      EXPECT_TRUE(back == x || back == std::nextafter(x, -1e9f) || back == std::nextafter(x, 1e9f)) << text;
      EXPECT_EQ(text.find('e'), std::string::npos) << text;
      // Never longer than the float's own shortest text.
      char shortest[64];
      const auto r = std::to_chars(shortest, shortest + sizeof shortest, x, std::chars_format::fixed);
      EXPECT_LE(text.size(), static_cast<std::size_t>(r.ptr - shortest)) << text;
    }
  }
}

struct SteadyCase {
  const char* what;
  std::vector<float> samples;
  std::optional<float> reading;  // what the rule gives at the last sample
};

TEST(SteadyRule, ThreeInARowWithinTheirMedian) {
  const SteadyCase cases[] = {
      {"three equal", {1.2345f, 1.2345f, 1.2345f}, 1.2345f},
      {"drift, then settle", {1.0f, 1.1f, 1.2f, 1.2345f, 1.2346f, 1.2345f}, 1.2345f},
      {"median of the three", {1.0000f, 1.0004f, 0.9996f}, 1.0000f},
      {"just within 0.05 %", {1.0f, 1.00049f, 0.99951f}, 1.0f},
      {"just outside 0.05 %", {1.0f, 1.00051f, 0.9996f}, std::nullopt},
      {"only two so far", {1.0f, 1.0f}, std::nullopt},
      {"one jump among steady ones", {1.0f, 1.0f, 1.01f}, std::nullopt},
      {"after the jump, three more", {1.0f, 1.0f, 1.01f, 1.01f, 1.01f}, 1.01f},
      {"near 0: within 1 uV", {0.0f, 0.9e-6f, -0.9e-6f}, 0.0f},
      {"near 0: beyond 1 uV", {0.0f, 2e-6f, 0.0f}, std::nullopt},
      {"negative", {-0.25f, -0.2501f, -0.2499f}, -0.25f},
      {"millivolts", {0.013f, 0.01234f, 0.01234f, 0.01234f}, 0.01234f},
      {"one display step of 10 uV in 12 mV is too much", {0.01234f, 0.01234f, 0.01235f}, std::nullopt},
      {"overload among them", {1.0f, 1.0f, std::numeric_limits<float>::infinity()}, std::nullopt},
      {"not a number among them", {1.0f, std::nanf(""), 1.0f}, std::nullopt},
  };
  for (const auto& c : cases) {
    SteadyRule rule;
    std::optional<float> got;
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
      got = rule.add(c.samples[i]);
      // Each case is steady at its last sample at the earliest.
      if (i + 1 < c.samples.size()) {
        EXPECT_FALSE(got.has_value()) << c.what << ": steady at sample " << i;
      }
    }
    EXPECT_EQ(got, c.reading) << c.what;
  }
}

TEST(SteadyRule, KeepsTheLastThreeForTheMessage) {
  SteadyRule rule;
  for (const float x : {1.0f, 2.0f, 3.0f, 4.0f}) rule.add(x);
  const auto last = rule.last();
  ASSERT_EQ(last.size(), 3u);
  EXPECT_EQ(last[0], 2.0f);
  EXPECT_EQ(last[1], 3.0f);
  EXPECT_EQ(last[2], 4.0f);
  rule.reset();
  EXPECT_TRUE(rule.last().empty());
}

}  // namespace
}  // namespace tav::meters
