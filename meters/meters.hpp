// Readings from bench meters through libsigrok, asked for and answered as plain values.
//
// How to use it (the desktop and tavrelle-cli both do it this way):
//   auto backend = tav::meters::MakeSigrokBackend();     // or a fake, in tests
//   auto job = backend->ReadRow(plan, callbacks);       // returns at once
//   ... callbacks arrive on the job's own thread ...
//   job->Cancel();                                      // any time, from any thread
//   job.reset();                                        // returns promptly, always
//
// Threads. Every call on a Backend returns at once; the work runs on a thread the job
// owns, and libsigrok itself runs in a child process of that thread, so a meter that
// blocks libsigrok (a silent SCPI meter stuck in recv(), a vanished port) is abandoned
// by killing the child. Every callback runs on the job's thread, never on the caller's:
// a Qt caller hands it to its own thread (QMetaObject::invokeMethod with
// Qt::QueuedConnection) and keeps nothing of the callback's arguments but copies.
// Callbacks of one job never run at the same time as each other.
//
// Ending. A job's `done` callback runs exactly once, as the job's last callback: with the
// outcome, or with `cancelled` set after Cancel(). Destroying the Job cancels it and
// waits for its thread, which by then only has to kill and reap the child: it returns in
// milliseconds and no callback runs after it returns. Never destroy a Job from inside
// one of its own callbacks (Cancel() there is fine). No libsigrok session, thread or
// child process outlives the job.
//
// Failures are one line each, for the user, naming the reading and the meter text, for
// example: Vrv (uni-t-ut61e-ser:conn=/dev/ttyUSB0): measures AC volts
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "windows/readings/row_readings.hpp"

namespace tav::meters {

// The readings are those the windows' boxes take.
using Reading = readings::Reading;
const char* ReadingName(Reading reading);  // "Vrv", "Vrm", "Vz"

inline constexpr double kDefaultSettleSeconds = 10;
// No sample for this long after asking: the meter is lost.
inline constexpr double kAnswerSeconds = 3;

struct Driver {
  std::string name;         // "uni-t-ut61e-ser"
  std::string description;  // "UNI-T UT61E (UT-D02 cable)"
};

struct Device {
  std::string meterText;    // what to write as the meter: "scpi-dmm:conn=tcp-raw/10.0.0.5/5025"
  std::string description;  // vendor, model, connection as libsigrok names them
};

struct DriversOutcome {
  bool cancelled = false;
  std::vector<Driver> drivers;  // libsigrok's multimeter drivers, by name
  std::string error;            // set when they could not be listed
};

struct ScanOutcome {
  bool cancelled = false;
  std::vector<Device> devices;  // empty with an empty error: nothing found
  std::string error;
};

struct TestOutcome {
  bool cancelled = false;
  bool ok = false;
  std::string text;   // the steady reading with its unit: "1.2345 V", "0.01234 V"
  std::string error;  // otherwise why there is none
};

// One row's three readings: either a meter per reading (read at the same time), or one
// meter for all three (`single`), read in turn with a step in between where the person
// moves the probes.
struct RowPlan {
  std::array<std::string, 3> meters;  // Vrv, Vrm, Vz meter texts, when `single` is empty
  std::string single;
  double settleSeconds = kDefaultSettleSeconds;
  double answerSeconds = kAnswerSeconds;
};

struct RowOutcome {
  bool cancelled = false;
  bool ok = false;
  std::array<std::string, 3> texts;  // Vrv, Vrm, Vz as they go into the boxes: "0.5"
  std::string error;                 // the one message of the failure
};

// What a reading is doing, for the window's status line.
struct Progress {
  Reading reading;
  std::string meterText;
  bool hasValue = false;  // false while waiting for the first sample
  std::string valueText;  // the last sample with its unit: "1.2346 V", "OL", "12.5 Ω AC"
};

struct RowCallbacks {
  // Optional. A sample arrived, or the job started waiting for a meter.
  std::function<void(const Progress&)> progress;
  // Required with `single`: before each of the three readings. The job waits until the
  // caller says Job::Proceed() (the probes are on) or Cancel().
  std::function<void(Reading next)> moveProbes;
  std::function<void(const RowOutcome&)> done;
};

class Job {
 public:
  virtual ~Job() = default;
  virtual void Cancel() = 0;
  // After a moveProbes callback: the probes are in place, take the reading.
  virtual void Proceed() = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::unique_ptr<Job> ListDrivers(std::function<void(const DriversOutcome&)> done) = 0;
  // `driverText` is a driver with options, as a meter text: "scpi-dmm:conn=tcp-raw/h/5025".
  virtual std::unique_ptr<Job> Scan(const std::string& driverText, std::function<void(const ScanOutcome&)> done) = 0;
  // One steady reading of whatever the meter measures, for a "Test" button.
  virtual std::unique_ptr<Job> Test(const std::string& meterText, double settleSeconds,
                                    std::function<void(const Progress&)> progress,
                                    std::function<void(const TestOutcome&)> done) = 0;
  virtual std::unique_ptr<Job> ReadRow(const RowPlan& plan, RowCallbacks callbacks) = 0;
};

// The real meters. libsigrok runs in a helper program (tavrelle-meter-helper) started
// for each job; it is looked for beside the running program and in its libexec folder.
std::unique_ptr<Backend> MakeSigrokBackend();
// The same with the helper at a given path (tests).
std::unique_ptr<Backend> MakeSigrokBackend(const std::string& helperPath);

// Blocking conveniences for tavrelle-cli: run a job and wait for its outcome.
DriversOutcome ListDriversNow(Backend& backend);
ScanOutcome ScanNow(Backend& backend, const std::string& driverText);

}  // namespace tav::meters
