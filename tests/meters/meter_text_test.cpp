#include "meters/meter_text.hpp"

#include <gtest/gtest.h>

namespace tav::meters {
namespace {

TEST(MeterText, DriverAndOptionsInOrder) {
  const auto parsed = ParseMeterText("uni-t-ut61e-ser:conn=/dev/ttyUSB0:serialcomm=19200/7o1");
  ASSERT_TRUE(parsed.meter) << parsed.error;
  EXPECT_EQ(parsed.meter->driver, "uni-t-ut61e-ser");
  ASSERT_EQ(parsed.meter->options.size(), 2u);
  EXPECT_EQ(*parsed.meter->option("conn"), "/dev/ttyUSB0");
  EXPECT_EQ(*parsed.meter->option("serialcomm"), "19200/7o1");
  EXPECT_EQ(parsed.meter->options[0].first, "conn");

  const auto scpi = ParseMeterText("scpi-dmm:conn=tcp-raw/192.168.1.20/5025");
  ASSERT_TRUE(scpi.meter);
  EXPECT_EQ(*scpi.meter->option("conn"), "tcp-raw/192.168.1.20/5025");
  const auto bare = ParseMeterText("victor-dmm");
  ASSERT_TRUE(bare.meter);
  EXPECT_TRUE(bare.meter->options.empty());
}

TEST(MeterText, MalformedTextsSayWhy) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"", "no driver"},
      {":conn=/dev/ttyS0", "no driver"},
      {"Fluke", "driver name"},
      {"uni t", "driver name"},
      {"fluke-dmm:conn", "without '='"},
      {"fluke-dmm:", "without '='"},
      {"fluke-dmm:=x", "option name"},
      {"fluke-dmm:conn=", "has no value"},
      {"fluke-dmm:conn=a:conn=b", "given twice"},
      {"fluke-dmm:conn=/dev/tty\x1b", "control character"},
      {"fluke-dmm:conn=\xff", "invalid UTF-8"},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseMeterText(c.text);
    EXPECT_FALSE(parsed.meter) << c.text;
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << c.text << ": " << parsed.error;
  }
}

TEST(MeterText, ShownEscapedAndCut) {
  EXPECT_EQ(ShownMeterText("fluke-dmm:conn=/dev/ttyS0"), "fluke-dmm:conn=/dev/ttyS0");
  EXPECT_EQ(ShownMeterText("a\x1b"
                           "b\xff"),
            "a\\x1bb\\xff");
  EXPECT_EQ(ShownMeterText(std::string(70, 'x')), std::string(60, 'x') + "\xE2\x80\xA6");
}

}  // namespace
}  // namespace tav::meters
