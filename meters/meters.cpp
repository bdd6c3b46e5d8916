#include "meters/meters.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/printable.hpp"
#include "meters/helper_protocol.hpp"
#include "meters/meter_text.hpp"
#include "meters/steady.hpp"

namespace tav::meters {

// NameOf gives views of string literals, so each ends with its zero.
const char* ReadingName(Reading reading) {
  const std::string_view name = readings::NameOf(reading);
  return name.empty() ? "?" : name.data();
}

namespace {

using Clock = std::chrono::steady_clock;

// One run of the helper: its standard output as lines, killed and reaped when done with.
class Child {
 public:
  Child(const std::string& path, const std::vector<std::string>& args) : path_(path) {
    // Said here, not as an exit status of the child that could not start it.
    if (::access(path.c_str(), X_OK) != 0) {
      error_ = errno;
      return;
    }
    std::vector<std::string> all{path};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2], in[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
      error_ = errno;
      return;
    }
    if (::pipe2(in, O_CLOEXEC) != 0) {
      error_ = errno;
      ::close(out[0]);
      ::close(out[1]);
      return;
    }
    const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only calls that are safe after fork in a threaded program, up to exec.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(devnull >= 0 ? devnull : out[1], 2);
      ::syscall(SYS_close_range, 3U, ~0U, 0U);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    if (pid_ < 0) error_ = errno;
    if (devnull >= 0) ::close(devnull);
    ::close(out[1]);
    ::close(in[0]);
    out_ = out[0];
    in_ = in[1];
    ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
  }
  ~Child() {
    Kill();
    if (out_ >= 0) ::close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  int error() const { return error_; }
  std::string why() const {
    return "cannot start the meter helper " + engine::PrintablePath(path_) + ": " + std::strerror(error_);
  }
  int fd() const { return out_; }
  bool ended() const { return eof_; }

  // Reads what is there; false once the helper has closed its output.
  void ReadAvailable(std::vector<std::string>& lines) {
    char buffer[4096];
    while (!eof_) {
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n > 0) {
        pending_.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0) {
        eof_ = true;
      } else if (errno == EINTR) {
        continue;
      } else if (errno == EAGAIN) {
        break;
      } else {
        eof_ = true;
      }
    }
    std::size_t start = 0;
    for (std::size_t nl; (nl = pending_.find('\n', start)) != std::string::npos; start = nl + 1) {
      lines.push_back(pending_.substr(start, nl - start));
    }
    pending_.erase(0, start);
  }

  void Kill() {
    if (in_ >= 0) {
      ::close(in_);
      in_ = -1;
    }
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    }
  }

 private:
  std::string path_;
  pid_t pid_ = -1;
  int out_ = -1, in_ = -1;
  int error_ = 0;
  bool eof_ = false;
  std::string pending_;
};

// What a job shares with its thread; the thread keeps it alive even when the Job is gone.
struct JobState {
  std::atomic<bool> cancelled{false};
  std::atomic<bool> proceed{false};
  int wake[2] = {-1, -1};
  JobState() {
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) wake[0] = wake[1] = -1;
  }
  ~JobState() {
    for (int fd : wake) {
      if (fd >= 0) ::close(fd);
    }
  }
  void Wake() {
    if (wake[1] >= 0) {
      const char c = 0;
      [[maybe_unused]] const ssize_t n = ::write(wake[1], &c, 1);
    }
  }
  void Drain() {
    char buffer[64];
    while (wake[0] >= 0 && ::read(wake[0], buffer, sizeof buffer) > 0) {
    }
  }
};

class ThreadJob : public Job {
 public:
  explicit ThreadJob(std::function<void(JobState&)> work) : state_(std::make_shared<JobState>()) {
    thread_ = std::thread([state = state_, work = std::move(work)] { work(*state); });
  }
  ~ThreadJob() override {
    Cancel();
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else if (thread_.joinable()) {
      thread_.join();
    }
  }
  void Cancel() override {
    state_->cancelled = true;
    state_->Wake();
  }
  void Proceed() override {
    state_->proceed = true;
    state_->Wake();
  }

 private:
  std::shared_ptr<JobState> state_;
  std::thread thread_;
};

int MillisUntil(Clock::time_point when) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
  return left < 0 ? 0 : left > 60000 ? 60000 : static_cast<int>(left) + 1;
}

std::string SecondsText(double seconds) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  return std::string(buffer, r.ptr);
}

// The reason of a helper's "fail" line, in the user's words.
std::string FailReason(const std::vector<std::string>& fields) {
  const std::string_view kind = fields.size() > 1 ? std::string_view(fields[1]) : "";
  const std::string detail = fields.size() > 2 ? ShownMeterText(fields[2]) : "";
  if (kind == helper::kNoDevice) return "no device found at " + (detail.empty() ? "that connection" : detail);
  if (kind == helper::kSerialPermission)
    return "no permission to open " + detail + " (add the user to the dialout group, then log in again)";
  if (kind == helper::kUsbPermission)
    return "no permission to open the USB device (install a udev rule for it, see README \"Reading the meters\")";
  if (kind == helper::kUnknownDriver) return "unknown driver " + detail + " (tavrelle-cli meters lists them)";
  if (kind == helper::kNotMultimeter) return detail + " is not a multimeter driver";
  if (kind == helper::kBadOption) return "malformed meter text: " + detail;
  if (kind == helper::kLost) return "the meter went away during the reading";
  return detail.empty() ? "the meter failed" : detail;
}

// Runs the helper once to its "end" line (a list), or to a failure.
struct ListRun {
  std::vector<std::vector<std::string>> rows;  // fields of each line before "end"
  std::string error;
  bool cancelled = false;
};

ListRun RunList(JobState& state, const std::string& helperPath, const std::vector<std::string>& args,
                std::string_view rowKind, std::optional<double> answerSeconds) {
  ListRun run;
  Child child(helperPath, args);
  if (child.error() != 0) {
    run.error = child.why();
    return run;
  }
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(static_cast<int>((answerSeconds ? *answerSeconds : 0) * 1000));
  while (true) {
    if (state.cancelled) {
      run.cancelled = true;
      return run;
    }
    pollfd fds[2] = {{child.fd(), POLLIN, 0}, {state.wake[0], POLLIN, 0}};
    const int r = ::poll(fds, 2, answerSeconds ? MillisUntil(deadline) : -1);
    if (r < 0 && errno != EINTR) {
      run.error = std::string("poll: ") + std::strerror(errno);
      return run;
    }
    state.Drain();
    std::vector<std::string> lines;
    child.ReadAvailable(lines);
    for (const auto& line : lines) {
      auto fields = helper::Fields(line);
      if (fields[0] == "end") return run;
      if (fields[0] == "fail") {
        run.error = FailReason(fields);
        return run;
      }
      if (fields[0] == rowKind) run.rows.push_back(std::move(fields));
    }
    if (child.ended()) {
      run.error = "the meter helper ended unexpectedly";
      return run;
    }
    if (answerSeconds && Clock::now() >= deadline) {
      run.error = "no answer within " + SecondsText(*answerSeconds) + " s";
      return run;
    }
  }
}

// One reading from one meter, to its steady value or its failure.
struct MeterRun {
  Reading reading;
  std::string meterText;
  std::string prefix;  // "Vrv (TEXT): " in messages
  std::unique_ptr<Child> child;
  SteadyRule rule;
  Clock::time_point lastAnswer;
  bool sampled = false;
  std::optional<float> value;
  std::string error;
};

std::string ValueText(float value, const std::string& unit, const std::string& problem) {
  std::string text = std::isinf(value) ? "OL" : ReadingText(value) + (unit.empty() ? "" : " " + unit);
  if (!problem.empty()) text += " (" + problem + ")";
  return text;
}

// Takes the readings of `runs` at the same time. Returns false when cancelled.
bool TakeReadings(JobState& state, const std::string& helperPath, std::vector<MeterRun>& runs, double settleSeconds,
                  double answerSeconds, const std::function<void(const Progress&)>& progress) {
  const auto start = Clock::now();
  const auto settleEnd = start + std::chrono::milliseconds(static_cast<long>(settleSeconds * 1000));
  const auto answer = std::chrono::milliseconds(static_cast<long>(answerSeconds * 1000));
  // A text that cannot be a meter fails the row before any meter is asked.
  for (auto& run : runs) {
    const ParsedMeterText parsed = ParseMeterText(run.meterText);
    if (run.meterText.empty()) {
      run.error = "no meter set";
      return true;
    }
    if (!parsed.meter) {
      run.error = "malformed meter text: " + parsed.error;
      return true;
    }
  }
  for (auto& run : runs) {
    run.child = std::make_unique<Child>(helperPath, std::vector<std::string>{"read", run.meterText});
    if (run.child->error() != 0) {
      run.error = run.child->why();
      for (auto& other : runs) other.child.reset();
      return true;
    }
    run.lastAnswer = start;
    if (progress) progress(Progress{run.reading, run.meterText, false, ""});
  }
  auto open = [&] {
    for (auto& run : runs) {
      if (run.error.empty() && !run.value) return true;
    }
    return false;
  };
  auto fail = [](MeterRun& run, std::string reason) {
    run.error = std::move(reason);
    run.child.reset();
  };
  while (open()) {
    if (state.cancelled) return false;
    std::vector<pollfd> fds{{state.wake[0], POLLIN, 0}};
    auto next = settleEnd;
    for (auto& run : runs) {
      if (!run.error.empty() || run.value) continue;
      fds.push_back({run.child->fd(), POLLIN, 0});
      next = std::min(next, run.lastAnswer + answer);
    }
    if (::poll(fds.data(), fds.size(), MillisUntil(next)) < 0 && errno != EINTR) return false;
    state.Drain();
    if (state.cancelled) return false;
    const auto now = Clock::now();
    for (auto& run : runs) {
      if (!run.error.empty() || run.value) continue;
      std::vector<std::string> lines;
      run.child->ReadAvailable(lines);
      for (const auto& line : lines) {
        if (!run.error.empty() || run.value) break;
        const auto fields = helper::Fields(line);
        if (fields[0] == "fail") {
          fail(run, FailReason(fields));
        } else if (fields[0] == "sample" && fields.size() >= 4) {
          float v = 0;
          const auto r = std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), v);
          if (r.ec != std::errc{}) continue;
          run.sampled = true;
          run.lastAnswer = now;
          if (progress) progress(Progress{run.reading, run.meterText, true, ValueText(v, fields[2], fields[3])});
          if (!fields[3].empty()) {
            fail(run, fields[3]);
          } else if (std::isnan(v) || std::isinf(v)) {
            fail(run, "overload (OL)");
          } else if (const auto steady = run.rule.add(v)) {
            run.value = steady;
            run.child.reset();
          }
        }
      }
      if (!run.error.empty() || run.value) continue;
      if (run.child->ended()) {
        fail(run, run.sampled ? "the meter went away during the reading" : "the meter helper ended without a reading");
      } else if (now >= run.lastAnswer + answer) {
        fail(run, "no answer from the meter within " + SecondsText(answerSeconds) + " s");
      } else if (now >= settleEnd) {
        std::string last;
        for (const float x : run.rule.last()) last += (last.empty() ? "" : ", ") + ReadingText(x);
        fail(run, "no steady reading within " + SecondsText(settleSeconds) + " s" +
                      (last.empty() ? "" : " (last values " + last + ")"));
      }
    }
    // One failure ends them all: the row takes all three readings or none.
    for (auto& run : runs) {
      if (!run.error.empty()) {
        for (auto& other : runs) other.child.reset();
        return true;
      }
    }
  }
  return true;
}

// Waits for Proceed() or Cancel(); false when cancelled.
bool WaitForProceed(JobState& state) {
  while (!state.cancelled && !state.proceed) {
    pollfd fd{state.wake[0], POLLIN, 0};
    ::poll(&fd, 1, -1);
    state.Drain();
  }
  state.proceed = false;
  return !state.cancelled;
}

std::string Prefix(Reading reading, const std::string& meterText) {
  if (meterText.empty()) return std::string(ReadingName(reading)) + ": ";
  return std::string(ReadingName(reading)) + " (" + ShownMeterText(meterText) + "): ";
}

class SigrokBackend : public Backend {
 public:
  explicit SigrokBackend(std::string helperPath) : helper_(std::move(helperPath)) {}

  std::unique_ptr<Job> ListDrivers(std::function<void(const DriversOutcome&)> done) override {
    return std::make_unique<ThreadJob>([helper = helper_, done = std::move(done)](JobState& state) {
      const ListRun run = RunList(state, helper, {"drivers"}, "driver", std::nullopt);
      DriversOutcome outcome;
      outcome.cancelled = run.cancelled;
      outcome.error = run.error;
      for (const auto& f : run.rows) {
        if (f.size() >= 3) outcome.drivers.push_back({f[1], f[2]});
      }
      if (done) done(outcome);
    });
  }

  std::unique_ptr<Job> Scan(const std::string& driverText, std::function<void(const ScanOutcome&)> done) override {
    return std::make_unique<ThreadJob>([helper = helper_, driverText, done = std::move(done)](JobState& state) {
      ScanOutcome outcome;
      const ParsedMeterText parsed = ParseMeterText(driverText);
      if (!parsed.meter) {
        outcome.error = "malformed meter text: " + parsed.error;
      } else {
        // A scan over a slow port takes longer than one answer: it waits for each.
        const ListRun run = RunList(state, helper, {"scan", driverText}, "device", 10.0);
        outcome.cancelled = run.cancelled;
        outcome.error = run.error;
        for (const auto& f : run.rows) {
          if (f.size() >= 3) outcome.devices.push_back({f[1], f[2]});
        }
      }
      if (done) done(outcome);
    });
  }

  std::unique_ptr<Job> Test(const std::string& meterText, double settleSeconds,
                            std::function<void(const Progress&)> progress,
                            std::function<void(const TestOutcome&)> done) override {
    return std::make_unique<ThreadJob>([helper = helper_, meterText, settleSeconds, progress = std::move(progress),
                                        done = std::move(done)](JobState& state) {
      std::vector<MeterRun> runs(1);
      runs[0].reading = Reading::Vrv;
      runs[0].meterText = meterText;
      TestOutcome outcome;
      if (!TakeReadings(state, helper, runs, settleSeconds, kAnswerSeconds, progress)) {
        outcome.cancelled = true;
      } else if (runs[0].value) {
        outcome.ok = true;
        outcome.text = ReadingText(*runs[0].value) + " V";
      } else {
        outcome.error = runs[0].error;
      }
      runs.clear();
      if (done) done(outcome);
    });
  }

  std::unique_ptr<Job> ReadRow(const RowPlan& plan, RowCallbacks callbacks) override {
    return std::make_unique<ThreadJob>([helper = helper_, plan, cb = std::move(callbacks)](JobState& state) {
      RowOutcome outcome;
      const Reading order[3] = {Reading::Vrv, Reading::Vrm, Reading::Vz};
      auto finish = [&](std::vector<MeterRun>& runs) {
        for (auto& run : runs) {
          if (!run.error.empty()) {
            outcome.error = Prefix(run.reading, run.meterText) + run.error;
            return false;
          }
          outcome.texts[static_cast<int>(run.reading)] = ReadingText(*run.value);
        }
        return true;
      };
      bool ok = true;
      if (!plan.single.empty()) {
        for (const Reading r : order) {
          if (cb.moveProbes) cb.moveProbes(r);
          if (!WaitForProceed(state)) {
            outcome.cancelled = true;
            break;
          }
          std::vector<MeterRun> runs(1);
          runs[0].reading = r;
          runs[0].meterText = plan.single;
          if (!TakeReadings(state, helper, runs, plan.settleSeconds, plan.answerSeconds, cb.progress)) {
            outcome.cancelled = true;
            break;
          }
          if (!(ok = finish(runs))) break;
        }
      } else {
        std::vector<MeterRun> runs(3);
        for (int i = 0; i < 3; ++i) {
          runs[i].reading = order[i];
          runs[i].meterText = plan.meters[i];
        }
        if (!TakeReadings(state, helper, runs, plan.settleSeconds, plan.answerSeconds, cb.progress)) {
          outcome.cancelled = true;
        } else {
          ok = finish(runs);
        }
      }
      outcome.ok = ok && !outcome.cancelled;
      if (!outcome.ok) outcome.texts = {};
      if (cb.done) cb.done(outcome);
    });
  }

 private:
  std::string helper_;
};

std::string DefaultHelperPath() {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = '\0';
    std::string dir(self);
    dir.erase(dir.rfind('/') + 1);
    for (const std::string& candidate :
         {dir + "tavrelle-meter-helper", dir + "../libexec/tavrelle/tavrelle-meter-helper"}) {
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return TAV_METER_HELPER_LIBEXEC "/tavrelle-meter-helper";
}

template <typename Outcome>
Outcome Wait(const std::function<std::unique_ptr<Job>(std::function<void(const Outcome&)>)>& start) {
  std::mutex mutex;
  std::condition_variable cv;
  std::optional<Outcome> result;
  auto job = start([&](const Outcome& outcome) {
    std::lock_guard lock(mutex);
    result = outcome;
    cv.notify_all();
  });
  std::unique_lock lock(mutex);
  cv.wait(lock, [&] { return result.has_value(); });
  return *result;
}

}  // namespace

std::unique_ptr<Backend> MakeSigrokBackend() { return MakeSigrokBackend(DefaultHelperPath()); }

std::unique_ptr<Backend> MakeSigrokBackend(const std::string& helperPath) {
  return std::make_unique<SigrokBackend>(helperPath);
}

DriversOutcome ListDriversNow(Backend& backend) {
  return Wait<DriversOutcome>([&](auto done) { return backend.ListDrivers(std::move(done)); });
}

ScanOutcome ScanNow(Backend& backend, const std::string& driverText) {
  return Wait<ScanOutcome>([&](auto done) { return backend.Scan(driverText, std::move(done)); });
}

}  // namespace tav::meters
