// Readings from fake serial meters on pseudo-terminals: a polled protocol and one that
// streams, through the real libsigrok and libserialport.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "meters/meters.hpp"
#include "tests/meters/fake_serial_meter.hpp"

namespace tav::meters {
namespace {

using testing::FakeSerialMeter;
using ::testing::HasSubstr;
using Protocol = FakeSerialMeter::Protocol;
using After = FakeSerialMeter::After;

class SerialReading : public ::testing::Test {
 protected:
  void SetUp() override {
    // The helper with the shim preloaded, through a wrapper: the test's own process
    // keeps its environment.
    helper_ = ::testing::TempDir() + "serial-helper-" + std::to_string(::getpid());
    std::ofstream(helper_)
        << "#!/bin/sh\nLD_PRELOAD=" TAV_SERIAL_SHIM_PATH
           " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" exec " TAV_METER_HELPER_PATH
           " \"$@\"\n";
    ::chmod(helper_.c_str(), 0755);
    backend_ = MakeSigrokBackend(helper_);
  }
  void TearDown() override { ::unlink(helper_.c_str()); }

  RowOutcome Read(const std::string& vrv, const std::string& vrm, const std::string& vz, double settle = 5,
                  std::function<void(const Progress&)> progress = nullptr) {
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<RowOutcome> outcome;
    RowPlan plan;
    plan.meters = {vrv, vrm, vz};
    plan.settleSeconds = settle;
    plan.answerSeconds = 1.5;  // a helper starts slowly on a busy machine
    {
      auto job = backend_->ReadRow(plan, {progress, nullptr, [&](const RowOutcome& o) {
                                            std::lock_guard lock(mutex);
                                            outcome = o;
                                            cv.notify_all();
                                          }});
      std::unique_lock lock(mutex);
      cv.wait(lock, [&] { return outcome.has_value(); });
    }
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a helper is left";
    return *outcome;
  }

  std::string helper_;
  std::unique_ptr<Backend> backend_;
};

TEST_F(SerialReading, PolledAndStreamingMetersDriftThenSettle) {
  FakeSerialMeter vrv({Protocol::MetexPolled, {{"1.100"}, {"1.2"}, {"1.2344"}, {"1.2345"}, {"1.2346"}, {"1.2345"}}});
  FakeSerialMeter vrm({Protocol::Vc96Streaming, {{"510.0", "mV"}, {"500.0", "mV"}}});
  FakeSerialMeter vz({Protocol::MetexPolled, {{"12.50", "mV"}, {"12.34", "mV"}}});
  if (!(vrv.ok() && vrm.ok() && vz.ok())) GTEST_SKIP() << "no pseudo-terminals here (/dev/ptmx)";
  const RowOutcome o = Read(vrv.MeterText(), vrm.MeterText(), vz.MeterText());
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(o.texts[0], "1.2345");
  EXPECT_EQ(o.texts[1], "0.5");
  EXPECT_EQ(o.texts[2], "0.01234");
}

TEST_F(SerialReading, APortNamedByALinkIsTheDeviceItPointsTo) {
  // As /dev/serial/by-id/... names a USB serial cable whatever its ttyUSB number.
  FakeSerialMeter meter({Protocol::MetexPolled, {{"0.333"}}});
  FakeSerialMeter vrm({Protocol::Vc96Streaming, {{"0.250"}}});
  FakeSerialMeter vz({Protocol::Vc96Streaming, {{"0.250"}}});
  if (!meter.ok() || !vrm.ok() || !vz.ok()) GTEST_SKIP() << "no pseudo-terminals here (/dev/ptmx)";
  const std::string link = ::testing::TempDir() + "by-id-" + std::to_string(::getpid());
  ASSERT_EQ(::symlink(meter.port().c_str(), link.c_str()), 0);
  const RowOutcome o = Read("metex-m3640d:conn=" + link + ":serialcomm=1200/8n2", vrm.MeterText(), vz.MeterText());
  ::unlink(link.c_str());
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(o.texts, (std::array<std::string, 3>{"0.333", "0.25", "0.25"}));
}

TEST_F(SerialReading, EachFailureOfASerialMeter) {
  struct Case {
    const char* what;
    FakeSerialMeter::Script vz;
    std::string reason;
  };
  const Case cases[] = {
      {"AC, polled", {Protocol::MetexPolled, {{"0.500", "V", "AC"}}}, "measures AC volts"},
      {"AC, streaming", {Protocol::Vc96Streaming, {{"0.500", "V", "AC"}}}, "measures AC volts"},
      {"resistance", {Protocol::MetexPolled, {{"100.0", "Ohm", "OH"}}}, "measures resistance"},
      {"overload", {Protocol::MetexPolled, {{"0.500"}, {"OL"}}}, "overload (OL)"},
      {"never steady",
       {Protocol::Vc96Streaming, {{"0.500"}, {"0.600"}}, After::Cycle},
       "no steady reading within 2.5 s"},
      {"silent, polled",
       {Protocol::MetexPolled, {{"0.500"}, {"0.600"}}, After::Silent},
       "no answer from the meter within 1.5 s"},
      {"silent, streaming",
       {Protocol::Vc96Streaming, {{"0.500"}, {"0.600"}}, After::Silent},
       "no answer from the meter within 1.5 s"},
      {"vanishes, polled",
       {Protocol::MetexPolled, {{"0.500"}, {"0.600"}}, After::Vanish},
       "the meter went away during the reading"},
      // Pulled out once it has been read from: see below.
      {"vanishes, streaming",
       {Protocol::Vc96Streaming, {{"0.500"}, {"0.600"}}, After::Cycle},
       "the meter went away during the reading"},
  };
  FakeSerialMeter vrv({Protocol::MetexPolled, {{"0.250"}}});
  FakeSerialMeter vrm({Protocol::Vc96Streaming, {{"0.250"}}});
  if (!(vrv.ok() && vrm.ok())) GTEST_SKIP() << "no pseudo-terminals here (/dev/ptmx)";
  for (const auto& c : cases) {
    FakeSerialMeter vz(c.vz);
    const bool pull = std::string(c.what) == "vanishes, streaming";
    const RowOutcome o = Read(vrv.MeterText(), vrm.MeterText(), vz.MeterText(), 2.5, [&](const Progress& p) {
      if (pull && p.reading == Reading::Vz && p.hasValue) vz.VanishNow();
    });
    EXPECT_FALSE(o.ok) << c.what;
    EXPECT_THAT(o.error, HasSubstr("Vz (" + vz.MeterText() + "): " + c.reason)) << c.what;
  }
}

}  // namespace
}  // namespace tav::meters
