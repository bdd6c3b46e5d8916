// Any argument vector (the input split at NUL bytes) into tavrelle-cli's command line,
// in-process: it is a usage error (exit 2, one line on stderr, nothing on stdout), a
// failure (exit 1, one line on stderr) or a run (exit 0, output and no message), either
// after a warning line for each text that its box reads only in part; never
// a crash; and whatever it says on stderr is printable: no control character but its
// final line end, only valid UTF-8. It runs in a directory of its own, holding a state
// file and a readings file, with every "/" taken out of the arguments so that any file
// it names lies there. The calibration search is only checked, not run: it takes
// milliseconds. `read` and `meters` get meters that fail at once: the fuzzer opens no
// device, scans nothing and never waits.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "cli/calibration_commands.hpp"
#include "cli/command.hpp"
#include "cli/commands.hpp"
#include "cli/io.hpp"
#include "meters/meters.hpp"
#include "results/csv_reader.hpp"
#include "store/module1.hpp"
#include "store/state_file.hpp"

namespace {

using tav::cli::Args;

void check(bool ok) {
  if (!ok) std::abort();
}

constexpr std::string_view kReadings = "freq,vrv,vrm,vz\n3.6,0.3,0.5,0.5\n4.2,0.2,0.2,0.9,Cs\n";
constexpr const char* kKeep[] = {"RFinit", "in.csv"};

// Rewrites the file only when a run changed it: truncating each run is most of the time.
void WriteFile(const char* name, std::string_view text) {
  {
    std::ifstream in(name, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in && now == text) return;
  }
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string StateFile() {
  tav::store::StateFileValues values;
  values.Rm = 50;
  values.CalibNumber = 2;
  tav::store::Module1 slots;
  slots.CalReq[2] = 33000;
  slots.CalK1[2] = 1.01;
  slots.CalK2[2] = 1.08;
  slots.CalK3[2] = 1.04;
  return tav::store::FormatStateFile(values, slots);
}

// The sandbox as it starts: the two files, nothing else.
void ResetDirectory() {
  static const std::string state = StateFile();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
    const std::string name = entry.path().filename().string();
    if (name != kKeep[0] && name != kKeep[1]) std::filesystem::remove_all(entry.path(), ec);
  }
  WriteFile(kKeep[0], state);
  WriteFile(kKeep[1], kReadings);
}

bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80                   ? 1
                      : (b >= 0xC2 && b <= 0xDF) ? 2
                      : (b >= 0xE0 && b <= 0xEF) ? 3
                      : (b >= 0xF0 && b <= 0xF4) ? 4
                                                 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

// One line, printable.
void CheckMessage(const std::string& err) {
  check(err.starts_with("tavrelle-cli") && err.back() == '\n');
  for (std::size_t i = 0; i + 1 < err.size(); ++i) {
    const auto c = static_cast<unsigned char>(err[i]);
    check(c >= 0x20 && c != 0x7F);
  }
  check(ValidUtf8(err));
}

// What follows the leading warnings of `err`, each a printable line
// "tavrelle-cli COMMAND: FIELD "TEXT" is read as N".
std::string AfterWarnings(const std::string& err) {
  std::size_t at = 0;
  while (at < err.size()) {
    const std::size_t end = err.find('\n', at);
    if (end == std::string::npos) break;
    const std::string line = err.substr(at, end + 1 - at);
    const std::size_t quote = line.find(" \"");
    const std::size_t readAs = line.rfind("\" is read as ");
    if (quote == std::string::npos || readAs == std::string::npos || readAs <= quote) break;
    // The line ends with the number ("0.5", "9E+307", "Inf"): a message that only quotes
    // these words (a file named so) goes on with its reason and is no warning.
    const std::string number = line.substr(readAs + 13, line.size() - 1 - (readAs + 13));
    if (number.empty() || number.find_first_not_of("0123456789.+-EeInfNa") != std::string::npos) break;
    CheckMessage(line);
    at = end + 1;
  }
  return err.substr(at);
}

// Meters that are never there: each job ends at once, on the caller's thread.
class NoMeters : public tav::meters::Backend {
  struct Done : tav::meters::Job {
    void Cancel() override {}
    void Proceed() override {}
  };
  static constexpr const char* kWhy = "no meters in the fuzzer";

 public:
  std::unique_ptr<tav::meters::Job> ListDrivers(std::function<void(const tav::meters::DriversOutcome&)> done) override {
    done({false, {}, kWhy});
    return std::make_unique<Done>();
  }
  std::unique_ptr<tav::meters::Job> Scan(const std::string&,
                                         std::function<void(const tav::meters::ScanOutcome&)> done) override {
    done({false, {}, kWhy});
    return std::make_unique<Done>();
  }
  std::unique_ptr<tav::meters::Job> Test(const std::string&, double, std::function<void(const tav::meters::Progress&)>,
                                         std::function<void(const tav::meters::TestOutcome&)> done) override {
    done({false, false, "", kWhy});
    return std::make_unique<Done>();
  }
  std::unique_ptr<tav::meters::Job> ReadRow(const tav::meters::RowPlan&, tav::meters::RowCallbacks callbacks) override {
    callbacks.done({false, false, {}, kWhy});
    return std::make_unique<Done>();
  }
};

// The sandbox, and the directory the fuzzer itself works in (its corpus may be named
// relative to it).
std::string sandbox;
int home = -1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  sandbox = (std::filesystem::temp_directory_path() / "cli_args_fuzz-XXXXXX").string();
  check(::mkdtemp(sandbox.data()) != nullptr);
  home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  check(home >= 0 && ::chdir(sandbox.c_str()) == 0);
  ResetDirectory();
  check(::fchdir(home) == 0);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(sandbox, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Args args;
  std::string current;
  for (std::size_t i = 0; i < size && args.size() < 16; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\0') {
      args.push_back(current);
      current.clear();
    } else if (c != '/') {
      current.push_back(c);
    }
  }
  if (args.size() < 16 && size > 0) args.push_back(current);

  check(::chdir(sandbox.c_str()) == 0);
  struct Home {
    ~Home() { check(::fchdir(home) == 0); }
  } goHome;

  if (!args.empty() && args[0] == "calibrate") {
    try {
      tav::cli::CheckCalibrateArgs(Args(args.begin() + 1, args.end()));
    } catch (const tav::cli::UsageError& e) {
      CheckMessage("tavrelle-cli calibrate: " + e.message + "\n");
    } catch (const tav::cli::HelpRequest&) {
    }
    return 0;
  }

  tav::results::TextSource in(kReadings);
  std::ostringstream out, err;
  NoMeters meters;
  tav::cli::Io io{in, out, err, &meters};
  const int code = tav::cli::RunCommandLine(args, io, "0.0.0");
  const std::string o = out.str(), e = err.str();
  // Texts a box reads only in part may come first, a warning line each.
  const std::string rest = AfterWarnings(e);
  // With no meter there, reading or listing them can only fail, or print its help.
  if (!args.empty() && (args[0] == "read" || args[0] == "meters"))
    check(code != tav::cli::kExitOk || o.starts_with("usage: "));
  switch (code) {
    case tav::cli::kExitOk:
      check(rest.empty() && !o.empty());
      break;
    case tav::cli::kExitFailure:
      CheckMessage(rest);
      check(rest.find('\n') == rest.size() - 1);
      break;
    case tav::cli::kExitUsage:
      CheckMessage(e);
      check(e.find('\n') == e.size() - 1 && o.empty());
      break;
    default:
      check(false);
  }
  ResetDirectory();
  return 0;
}
