// A row's readings from fake meters through the real libsigrok, in its helper process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "meters/meters.hpp"
#include "tests/meters/fake_scpi_meter.hpp"

namespace tav::meters {
namespace {

using testing::FakeScpiMeter;
using ::testing::HasSubstr;

// Waits for a job's outcome, recording what the callbacks said.
template <typename Outcome>
struct Waiter {
  std::mutex mutex;
  std::condition_variable cv;
  std::optional<Outcome> outcome;
  std::vector<Progress> progress;
  std::vector<Reading> moves;
  std::function<void(Reading)> onMove;

  void Done(const Outcome& o) {
    std::lock_guard lock(mutex);
    outcome = o;
    cv.notify_all();
  }
  void OnProgress(const Progress& p) {
    std::lock_guard lock(mutex);
    progress.push_back(p);
    cv.notify_all();
  }
  template <typename Pred>
  void WaitUntil(Pred pred) {
    std::unique_lock lock(mutex);
    cv.wait(lock, pred);
  }
  Outcome Get() {
    WaitUntil([&] { return outcome.has_value(); });
    return *outcome;
  }
};

// No child process of this test is left once a job is gone.
void ExpectNoChildren() {
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

class RowReading : public ::testing::Test {
 protected:
  std::unique_ptr<Backend> backend = MakeSigrokBackend(TAV_METER_HELPER_PATH);

  std::vector<Progress> progress;  // of the last Read

  RowOutcome Read(const RowPlan& plan) {
    Waiter<RowOutcome> w;
    {
      auto job = backend->ReadRow(
          plan, {[&](const Progress& p) { w.OnProgress(p); }, nullptr, [&](const RowOutcome& o) { w.Done(o); }});
      w.Get();
    }
    ExpectNoChildren();
    progress = w.progress;
    return *w.outcome;
  }
  RowPlan Plan(const std::string& vrv, const std::string& vrm, const std::string& vz) {
    RowPlan plan;
    plan.meters = {vrv, vrm, vz};
    plan.settleSeconds = 5;
    // Long enough for a helper to start on a busy machine under the sanitizers.
    plan.answerSeconds = 2;
    return plan;
  }
};

TEST_F(RowReading, ThreeMetersDriftThenSettleIntoTheirTexts) {
  FakeScpiMeter vrv({"VOLT", {1.1, 1.2, 1.2344, 1.2345, 1.2346, 1.2345}});
  FakeScpiMeter vrm({"VOLT", {0.51, 0.5, 0.5, 0.5}});
  FakeScpiMeter vz({"VOLT", {0.013, 0.01234, 0.01234, 0.01234}});
  const RowOutcome o = Read(Plan(vrv.MeterText(), vrm.MeterText(), vz.MeterText()));
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(o.texts[0], "1.2345");
  EXPECT_EQ(o.texts[1], "0.5");
  EXPECT_EQ(o.texts[2], "0.01234");
}

TEST_F(RowReading, EachFailureNamesTheReadingAndTheMeter) {
  struct Case {
    const char* what;
    FakeScpiMeter::Script vz;
    std::string reason;
  };
  const Case cases[] = {
      {"AC volts", {"VOLT:AC", {0.5}}, "measures AC volts"},
      {"resistance", {"RES", {1000}}, "measures resistance"},
      {"overload", {"VOLT", {0.5, 9.9e37}}, "overload (OL)"},
      {"never steady",
       {"VOLT", {0.5, 0.6, 0.7}, FakeScpiMeter::After::Cycle},
       "no steady reading within 2.5 s (last values "},
      {"silent from the start",
       {"VOLT", {}, FakeScpiMeter::After::Repeat, false},
       "no answer from the meter within 1.5 s"},
      {"silent mid-reading",
       {"VOLT", {0.5, 0.6}, FakeScpiMeter::After::Silent},
       "no answer from the meter within 1.5 s"},
  };
  FakeScpiMeter good({"VOLT", {0.25}});
  for (const auto& c : cases) {
    FakeScpiMeter vz(c.vz);
    RowPlan plan = Plan(good.MeterText(), good.MeterText(), vz.MeterText());
    plan.settleSeconds = 2.5;
    plan.answerSeconds = 1.5;
    const RowOutcome o = Read(plan);
    EXPECT_FALSE(o.ok) << c.what;
    EXPECT_THAT(o.error, HasSubstr("Vz (" + vz.MeterText() + "): " + c.reason)) << c.what;
    EXPECT_EQ(o.texts, (std::array<std::string, 3>{})) << c.what;
  }
}

TEST_F(RowReading, AMeterThatDropsTheConnectionGivesNoReading) {
  // A dropped SCPI connection gives libsigrok one bogus 0 V and then send errors.
  FakeScpiMeter good({"VOLT", {0.25}});
  FakeScpiMeter vrm({"VOLT", {0.0, 0.0}, FakeScpiMeter::After::Drop});
  const RowOutcome o = Read(Plan(good.MeterText(), vrm.MeterText(), good.MeterText()));
  EXPECT_FALSE(o.ok);
  EXPECT_THAT(o.error, HasSubstr("Vrm (" + vrm.MeterText() + "): the meter went away during the reading"));
}

TEST_F(RowReading, MeterTextsThatCannotBeReadSayWhy) {
  FakeScpiMeter good({"VOLT", {0.25}});
  const std::string dir = ::testing::TempDir() + "meters-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  struct Case {
    std::string vrv;
    std::string reason;
  };
  const Case cases[] = {
      {"", "Vrv: no meter set"},
      {"scpi-dmm:conn", "Vrv (scpi-dmm:conn): malformed meter text: an option without '='"},
      {"no-such-dmm:conn=/dev/ttyS0", "Vrv (no-such-dmm:conn=/dev/ttyS0): unknown driver no-such-dmm"},
      {"demo", "Vrv (demo): demo is not a multimeter driver"},
      {"scpi-dmm:frobnicate=1", "Vrv (scpi-dmm:frobnicate=1): malformed meter text: unknown option frobnicate"},
      {"uni-t-ut61e-ser:conn=" + dir + "/ttyUSB7", "no device found at " + dir + "/ttyUSB7"},
      // Port 1 on the loopback: nothing listens there.
      {"scpi-dmm:conn=tcp-raw/127.0.0.1/1", "no device found at tcp-raw/127.0.0.1/1"},
  };
  for (const auto& c : cases) {
    const RowOutcome o = Read(Plan(c.vrv, good.MeterText(), good.MeterText()));
    EXPECT_FALSE(o.ok) << c.vrv;
    EXPECT_THAT(o.error, HasSubstr(c.reason)) << c.vrv;
  }
  std::filesystem::remove_all(dir);
}

TEST_F(RowReading, ASerialPortTheUserMayNotOpenNamesTheDialoutGroup) {
  const std::string dir = ::testing::TempDir() + "meters-perm-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  std::filesystem::permissions(dir, std::filesystem::perms::all);
  const std::string port = dir + "/ttyUSB0";
  std::ofstream(port).put('x');
  ::chmod(port.c_str(), 0600);
  std::string helper = TAV_METER_HELPER_PATH;
  if (::geteuid() == 0) {
    // Root opens anything: the helper runs as nobody, as a user outside dialout would.
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to run the helper as another user";
    // A copy beside the port: the build folder may be closed to others (under /root).
    const std::string copy = dir + "/tavrelle-meter-helper";
    std::filesystem::copy_file(TAV_METER_HELPER_PATH, copy);
    ::chmod(copy.c_str(), 0755);
    helper = dir + "/as-nobody";
    std::ofstream(helper) << "#!/bin/sh\nexec /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups " << copy
                          << " \"$@\"\n";
    ::chmod(helper.c_str(), 0755);
  }
  backend = MakeSigrokBackend(helper);
  const std::string text = "uni-t-ut61e-ser:conn=" + port;
  FakeScpiMeter good({"VOLT", {0.25}});
  const RowOutcome o = Read(Plan(text, good.MeterText(), good.MeterText()));
  EXPECT_FALSE(o.ok);
  EXPECT_THAT(o.error, HasSubstr("Vrv (" + text + "): no permission to open " + port));
  EXPECT_THAT(o.error, HasSubstr("dialout group"));
  std::filesystem::remove_all(dir);
}

TEST_F(RowReading, OneMeterForAllThreeWaitsForTheProbesEachTime) {
  // Each reading connects anew; the meter shows what the probes touch.
  FakeScpiMeter meter({"VOLT", {0.3, 0.3, 0.3}});
  Waiter<RowOutcome> w;
  RowPlan plan;
  plan.single = meter.MeterText();
  plan.settleSeconds = 5;
  std::unique_ptr<Job> job = backend->ReadRow(plan, {nullptr,
                                                     [&](Reading r) {
                                                       std::lock_guard lock(w.mutex);
                                                       w.moves.push_back(r);
                                                       w.cv.notify_all();
                                                     },
                                                     [&](const RowOutcome& o) { w.Done(o); }});
  // The person answers each prompt from here: the first may come before ReadRow returns.
  for (std::size_t proceeded = 0;;) {
    w.WaitUntil([&] { return w.outcome.has_value() || w.moves.size() > proceeded; });
    std::unique_lock lock(w.mutex);
    if (w.outcome) break;
    ++proceeded;
    lock.unlock();
    job->Proceed();
  }
  const RowOutcome o = w.Get();
  job.reset();
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(o.texts, (std::array<std::string, 3>{"0.3", "0.3", "0.3"}));
  EXPECT_EQ(w.moves, (std::vector<Reading>{Reading::Vrv, Reading::Vrm, Reading::Vz}));
  EXPECT_EQ(meter.connections(), 3 * 2);  // each reading scans, then opens
  ExpectNoChildren();
}

TEST_F(RowReading, CancelEndsAReadingEvenWhileLibsigrokIsBlocked) {
  // A silent SCPI meter holds the helper in recv() with no timeout.
  FakeScpiMeter silent({"VOLT", {}, FakeScpiMeter::After::Repeat, false});
  Waiter<RowOutcome> w;
  RowPlan plan = Plan(silent.MeterText(), silent.MeterText(), silent.MeterText());
  plan.answerSeconds = 60;
  plan.settleSeconds = 60;
  auto job = backend->ReadRow(
      plan, {[&](const Progress& p) { w.OnProgress(p); }, nullptr, [&](const RowOutcome& o) { w.Done(o); }});
  w.WaitUntil([&] { return w.progress.size() >= 3; });
  job->Cancel();
  const RowOutcome o = w.Get();
  EXPECT_TRUE(o.cancelled);
  EXPECT_FALSE(o.ok);
  job.reset();
  ExpectNoChildren();

  // Destroying a job without cancelling it first ends it as well.
  Waiter<RowOutcome> w2;
  auto job2 = backend->ReadRow(
      plan, {[&](const Progress& p) { w2.OnProgress(p); }, nullptr, [&](const RowOutcome& o2) { w2.Done(o2); }});
  w2.WaitUntil([&] { return !w2.progress.empty(); });
  job2.reset();
  ASSERT_TRUE(w2.outcome.has_value());
  EXPECT_TRUE(w2.outcome->cancelled);
  ExpectNoChildren();
}

TEST_F(RowReading, ProgressSaysWhichMeterItWaitsForAndItsLiveValue) {
  FakeScpiMeter meter({"VOLT", {0.4, 0.5, 0.5, 0.5}});
  FakeScpiMeter other({"VOLT", {0.2}});
  const RowOutcome o = Read(Plan(meter.MeterText(), other.MeterText(), other.MeterText()));
  ASSERT_TRUE(o.ok) << o.error;
  std::vector<std::string> vrv;
  for (const auto& p : progress) {
    if (p.reading == Reading::Vrv) {
      EXPECT_EQ(p.meterText, meter.MeterText());
      vrv.push_back(p.hasValue ? p.valueText : "waiting");
    }
  }
  EXPECT_EQ(vrv, (std::vector<std::string>{"waiting", "0.4 V", "0.5 V", "0.5 V", "0.5 V"}));
}

TEST_F(RowReading, AMissingHelperIsSaid) {
  backend = MakeSigrokBackend("/nonexistent/tavrelle-meter-helper");
  FakeScpiMeter good({"VOLT", {0.25}});
  const RowOutcome o = Read(Plan(good.MeterText(), good.MeterText(), good.MeterText()));
  EXPECT_FALSE(o.ok);
  EXPECT_THAT(o.error, HasSubstr("cannot start the meter helper /nonexistent/tavrelle-meter-helper: No such file"));
  EXPECT_THAT(ListDriversNow(*backend).error, HasSubstr("cannot start the meter helper"));
}

class MeterTools : public RowReading {};

TEST_F(MeterTools, TestShowsOneSteadyReadingWithItsUnitOrWhyNot) {
  FakeScpiMeter volts({"VOLT", {-0.3, -0.25, -0.25, -0.25}});
  FakeScpiMeter ohms({"RES", {100}});
  for (const auto& [meter, ok, text] :
       {std::tuple{volts.MeterText(), true, "-0.25 V"}, std::tuple{ohms.MeterText(), false, "measures resistance"}}) {
    Waiter<TestOutcome> w;
    std::vector<std::string> live;
    auto job = backend->Test(
        meter, 5,
        [&](const Progress& p) {
          if (p.hasValue) live.push_back(p.valueText);
        },
        [&](const TestOutcome& o) { w.Done(o); });
    const TestOutcome o = w.Get();
    job.reset();
    EXPECT_EQ(o.ok, ok) << meter;
    EXPECT_EQ(ok ? o.text : o.error, text);
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(live.front(), ok ? "-0.3 V" : "100 \xCE\xA9 (measures resistance)");
  }
  ExpectNoChildren();
}

TEST_F(MeterTools, DriversAndScan) {
  const DriversOutcome drivers = ListDriversNow(*backend);
  ASSERT_TRUE(drivers.error.empty()) << drivers.error;
  bool scpi = false, demo = false;
  for (const auto& d : drivers.drivers) {
    scpi = scpi || (d.name == "scpi-dmm" && d.description == "SCPI DMM");
    demo = demo || d.name == "demo";
  }
  EXPECT_TRUE(scpi);
  EXPECT_FALSE(demo) << "not a multimeter";

  FakeScpiMeter meter({"VOLT", {1}});
  const ScanOutcome found = ScanNow(*backend, meter.MeterText());
  ASSERT_TRUE(found.error.empty()) << found.error;
  ASSERT_EQ(found.devices.size(), 1u);
  EXPECT_EQ(found.devices[0].meterText, meter.MeterText());
  EXPECT_THAT(found.devices[0].description, HasSubstr("34405A"));

  const ScanOutcome none = ScanNow(*backend, "scpi-dmm:conn=tcp-raw/127.0.0.1/1");
  EXPECT_TRUE(none.devices.empty());
  EXPECT_THAT(none.error, HasSubstr("no device found"));
  EXPECT_THAT(ScanNow(*backend, "nope:").error, HasSubstr("malformed meter text"));
  ExpectNoChildren();
}

}  // namespace
}  // namespace tav::meters
