#include "cli/meters_commands.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>

#include "cli/json.hpp"
#include "cli/meter_option.hpp"
#include "cli/row_command.hpp"
#include "cli/row_json.hpp"
#include "meters/meters.hpp"

namespace tav::cli {

namespace {

constexpr double kMaxSettleSeconds = 3600;

double ParseSettle(const std::string& text) {
  double seconds = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (r.ec != std::errc{} || r.ptr != text.data() + text.size() || !std::isfinite(seconds) || seconds <= 0 ||
      seconds > kMaxSettleSeconds) {
    throw UsageError{"--settle takes seconds, more than 0 and at most 3600, not " + Quoted(text)};
  }
  return seconds;
}

meters::Backend& BackendOf(Io& io, const char* command) {
  if (io.meters == nullptr) throw UsageError{std::string(command) + " cannot reach the meters here"};
  return *io.meters;
}

// Reads one line of input: false when the input ended (or failed) first.
bool ReadLine(results::ByteSource& in) {
  char c = 0;
  while (true) {
    int error = 0;
    const std::ptrdiff_t n = in.read(&c, 1, error);
    if (n <= 0) return false;
    if (c == '\n') return true;
  }
}

}  // namespace

int RunRead(const Args& args, Io& io) {
  const ParsedArgs parsed =
      ParseArgs(args, {"rm", "req", "k1", "k2", "k3", "mode", "meter", "settle", "vrv", "vrm", "vz", "single"});
  MeterOption(parsed);  // a usage error before any meter is asked
  if (const std::string* mode = parsed.option("mode"); mode != nullptr && !IsRowMode(*mode)) {
    throw UsageError{"mode must be Ls, Cs or Cp, not " + Quoted(*mode)};
  }
  if (parsed.positional.size() != 1) {
    throw UsageError{"needs FREQ, got " + std::to_string(parsed.positional.size()) + " values"};
  }
  meters::RowPlan plan;
  const bool three = parsed.has("vrv") || parsed.has("vrm") || parsed.has("vz");
  if (parsed.has("single") == three) {
    throw UsageError{"needs either --vrv METER --vrm METER --vz METER or --single METER"};
  }
  if (three) {
    const char* names[3] = {"vrv", "vrm", "vz"};
    for (int i = 0; i < 3; ++i) {
      const std::string* meter = parsed.option(names[i]);
      if (meter == nullptr) throw UsageError{std::string("--") + names[i] + " METER is missing"};
      plan.meters[i] = *meter;
    }
  } else {
    plan.single = *parsed.option("single");
  }
  if (const std::string* settle = parsed.option("settle")) plan.settleSeconds = ParseSettle(*settle);
  meters::Backend& backend = BackendOf(io, "read");

  std::mutex mutex;
  std::condition_variable cv;
  std::optional<meters::RowOutcome> outcome;
  std::optional<meters::Reading> move;
  meters::RowCallbacks callbacks;
  callbacks.moveProbes = [&](meters::Reading next) {
    std::lock_guard lock(mutex);
    move = next;
    cv.notify_all();
  };
  callbacks.done = [&](const meters::RowOutcome& o) {
    std::lock_guard lock(mutex);
    outcome = o;
    cv.notify_all();
  };
  std::unique_ptr<meters::Job> job = backend.ReadRow(plan, callbacks);
  std::unique_lock lock(mutex);
  while (!outcome) {
    cv.wait(lock, [&] { return outcome.has_value() || move.has_value(); });
    if (outcome) break;
    const meters::Reading next = *move;
    move.reset();
    lock.unlock();
    io.err << "Move the probes to " << meters::ReadingName(next) << ", then press Enter" << std::endl;
    const bool entered = ReadLine(io.in);
    lock.lock();
    if (!entered) {
      lock.unlock();
      job.reset();
      io.err << "tavrelle-cli read: the input ended before the probes were on " << meters::ReadingName(next) << "\n";
      return kExitFailure;
    }
    job->Proceed();
  }
  const meters::RowOutcome result = *outcome;
  lock.unlock();
  job.reset();
  if (!result.ok) {
    io.err << "tavrelle-cli read: " << (result.error.empty() ? "the reading was cancelled" : result.error) << "\n";
    return kExitFailure;
  }

  // The row exactly as `row` evaluates these texts, then the readings themselves.
  Args rowArgs;
  for (const char* name : {"rm", "req", "k1", "k2", "k3", "mode", "meter"}) {
    if (const std::string* v = parsed.option(name)) {
      rowArgs.push_back(std::string("--") + name);
      rowArgs.push_back(*v);
    }
  }
  rowArgs.push_back("--");
  rowArgs.push_back(parsed.positional[0]);
  rowArgs.insert(rowArgs.end(), result.texts.begin(), result.texts.end());
  std::ostringstream row;
  const int code = RunRow(rowArgs, row, io.err, "read");
  if (code != kExitOk) return code;
  std::string json = row.str();
  while (!json.empty() && json.back() == '\n') json.pop_back();
  if (json.empty() || json.back() != '}') {
    io.err << "tavrelle-cli read: the row gave no result\n";
    return kExitFailure;
  }
  json.pop_back();
  JsonWriter readings;
  readings.beginObject();
  readings.key("Vrv").value(result.texts[0]).key("Vrm").value(result.texts[1]).key("Vz").value(result.texts[2]);
  readings.endObject();
  io.out << json << ",\"readings\":" << readings.str() << "}\n";
  return kExitOk;
}

int RunMeters(const Args& args, Io& io) {
  const ParsedArgs parsed = ParseArgs(args, {"scan"});
  if (!parsed.positional.empty())
    throw UsageError{"takes no arguments but --scan, got " + Quoted(parsed.positional[0])};
  meters::Backend& backend = BackendOf(io, "meters");
  if (const std::string* driver = parsed.option("scan")) {
    const meters::ScanOutcome found = meters::ScanNow(backend, *driver);
    if (!found.error.empty() || found.devices.empty()) {
      io.err << "tavrelle-cli meters: " << (found.error.empty() ? "no device found" : found.error) << "\n";
      return kExitFailure;
    }
    for (const auto& d : found.devices) io.out << d.meterText << "  " << d.description << "\n";
    return kExitOk;
  }
  const meters::DriversOutcome drivers = meters::ListDriversNow(backend);
  if (!drivers.error.empty() || drivers.drivers.empty()) {
    io.err << "tavrelle-cli meters: " << (drivers.error.empty() ? "libsigrok has no multimeter drivers" : drivers.error)
           << "\n";
    return kExitFailure;
  }
  std::size_t width = 0;
  for (const auto& d : drivers.drivers) width = std::max(width, d.name.size());
  for (const auto& d : drivers.drivers) {
    io.out << d.name << std::string(width + 2 - d.name.size(), ' ') << d.description << "\n";
  }
  return kExitOk;
}

}  // namespace tav::cli
