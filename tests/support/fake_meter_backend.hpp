// A meters::Backend that answers only when a test says so: the test sees what was asked
// and delivers progress and outcomes itself, as a job's thread would.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "meters/meters.hpp"

namespace tav::testing {

class FakeMeterBackend final : public meters::Backend {
 public:
  struct Counts {
    int cancels = 0;
    int proceeds = 0;
    int alive = 0;  // jobs not yet destroyed
  };

  std::unique_ptr<meters::Job> ListDrivers(std::function<void(const meters::DriversOutcome&)> done) override {
    drivers = std::move(done);
    return job();
  }
  std::unique_ptr<meters::Job> Scan(const std::string& driverText,
                                    std::function<void(const meters::ScanOutcome&)> done) override {
    scanned = driverText;
    scan = std::move(done);
    return job();
  }
  std::unique_ptr<meters::Job> Test(const std::string& meterText, double settleSeconds,
                                    std::function<void(const meters::Progress&)> progress,
                                    std::function<void(const meters::TestOutcome&)> done) override {
    tested = meterText;
    testSettle = settleSeconds;
    testProgress = std::move(progress);
    test = std::move(done);
    return job();
  }
  std::unique_ptr<meters::Job> ReadRow(const meters::RowPlan& p, meters::RowCallbacks callbacks) override {
    plan = p;
    row = std::move(callbacks);
    ++rowsAsked;
    return job();
  }

  Counts counts;
  std::function<void(const meters::DriversOutcome&)> drivers;
  std::string scanned;
  std::function<void(const meters::ScanOutcome&)> scan;
  std::string tested;
  double testSettle = 0;
  std::function<void(const meters::Progress&)> testProgress;
  std::function<void(const meters::TestOutcome&)> test;
  std::optional<meters::RowPlan> plan;
  meters::RowCallbacks row;
  int rowsAsked = 0;

 private:
  class FakeJob final : public meters::Job {
   public:
    explicit FakeJob(Counts& counts) : counts_(counts) { ++counts_.alive; }
    ~FakeJob() override { --counts_.alive; }
    void Cancel() override { ++counts_.cancels; }
    void Proceed() override { ++counts_.proceeds; }

   private:
    Counts& counts_;
  };
  std::unique_ptr<meters::Job> job() { return std::make_unique<FakeJob>(counts); }
};

}  // namespace tav::testing
