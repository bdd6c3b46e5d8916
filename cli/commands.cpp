#include "cli/commands.hpp"

#include <ostream>

#include "cli/batch_command.hpp"
#include "cli/calibration_commands.hpp"
#include "cli/meters_commands.hpp"
#include "cli/row_command.hpp"
#include "cli/rows_command.hpp"
#include "cli/state_command.hpp"

namespace tav::cli {

namespace {

constexpr std::string_view kParameterHelp =
    "  --rm T, --req T, --k1 T, --k2 T, --k3 T\n"
    "                 the texts typed into the parameter bar's boxes Rm, Req, K1, K2, K3\n"
    "                 (defaults 51.4, 95000, 1, 1, 1)\n";

constexpr std::string_view kCalculateHelp =
    "Evaluates four reference resistors in the calibration window with the constants\n"
    "given, as its Calculate button does, and prints the window's boxes as JSON.\n"
    "Each REF is R,VRV,VRM,VZ: the resistor in ohms and its three readings in volts.\n"
    "  --rm T         the analyzer window's Rm (default 51.4; --rline T is the same)\n"
    "  --req T, --k1 T, --k2 T, --k3 T\n"
    "                 the texts typed into the calibration window's boxes\n";

constexpr std::string_view kCalibrateHelp =
    "Searches Req and K1 to K3 on four reference resistors, as the calibration window's\n"
    "Calibrate button does, and prints the window's boxes as JSON.\n"
    "Each REF is R,VRV,VRM,VZ: the resistor in ohms and its three readings in volts.\n"
    "  --rm T         the analyzer window's Rm (default 51.4; --rline T is the same)\n"
    "  --refine       also \"refined\": what the Refine button then makes of the constants\n";

// By this formula a meter given as 0.5,0.01 is off by at most 0.5/100 x 2 + 0.01 = 0.02 volts at a
// reading of 2 volts.
constexpr std::string_view kMeterHelp =
    "  --meter G,O    a meter off by at most G/100 x |V| + O volts: adds the 95 % intervals\n"
    "                 of |Z|, the angle, R and X, and whether the row is ill-conditioned\n";

// Joined at run time, so the text needs an owner: the table keeps only a string_view of it, which
// stays valid because this string lives as long as the program. A temporary in its place would
// leave that view dangling.
const std::string kRowHelp = std::string(
                                 "Evaluates one measurement row, FREQ in MHz and the readings VRV, VRM, VZ in\n"
                                 "volts, and prints its result cells as JSON.\n") +
                             std::string(kParameterHelp) +
                             "  --mode M       the row's mode: Ls, Cs or Cp (default Ls)\n" + std::string(kMeterHelp);

constexpr std::string_view kRowsHelp =
    "Starts the analyzer window on the state file FILE, evaluates all eight rows, each\n"
    "in its mode, and prints their result cells as a JSON array. Without --state the\n"
    "window starts as on a first run, without a state file.\n"
    "  --state FILE   the state file (RFinit) to start from; it must exist\n"
    "  --modes M1,...,M8\n"
    "                 the rows' modes, each Ls, Cs or Cp (default Ls for every row)\n";

constexpr std::string_view kStateHelp =
    "Starts the analyzer window on the state file FILE (which must exist), or with\n"
    "--first-run on none, and prints its boxes, values and calibration slots as JSON.\n"
    "  --rewrite OUT  then closes the window, which writes its state file into OUT\n";

const std::string kBatchHelp =
    std::string(
        "Evaluates any number of readings, one per CSV line of INPUT (standard input when\n"
        "there is none or it is \"-\"): freq,vrv,vrm,vz with an optional fifth column Ls, Cs\n"
        "or Cp. A first line without any number is a header; one that names the columns\n"
        "(freq or MHz, vrv, vrm, vz, mode; any case and order) maps them, and columns it\n"
        "does not know are ignored. Blank lines are skipped. A first line with a \";\" makes\n"
        "\";\" the delimiter and commas decimal points, as spreadsheets write it.\n"
        "CSV and JSON come out line by line, in the order of the input; Touchstone by\n"
        "frequency, which must not repeat. A malformed line stops the run (exit 1).\n") +
    std::string(kParameterHelp) +
    "  --state FILE   Rm and the selected calibration from a state file; the options\n"
    "                 above override them\n"
    "  --mode M       the mode of lines without one: Ls, Cs or Cp, in any case (default Ls)\n"
    "  --format F     csv, json or s1p (default csv)\n"
    "  --delimiter D  \",\" or \";\" (with decimal commas), instead of the first line's\n" +
    std::string(kMeterHelp);

const std::string kReadHelp = std::string(
                                  "Takes the three readings of a row from bench meters through libsigrok and prints\n"
                                  "the JSON that `row` prints for FREQ and those readings, with \"readings\" added:\n"
                                  "the three texts as they went into the boxes. Each reading is the median of the\n"
                                  "first three samples in a row that lie within 0.05 % of it (1 uV near 0).\n"
                                  "A METER is a libsigrok driver and its options, as sigrok-cli takes them:\n"
                                  "DRIVER[:conn=...][:serialcomm=...], e.g. uni-t-ut61e-ser:conn=/dev/ttyUSB0 or\n"
                                  "scpi-dmm:conn=tcp-raw/192.168.1.20/5025 (`tavrelle-cli meters` lists drivers).\n"
                                  "  --vrv METER --vrm METER --vz METER\n"
                                  "                 a meter for each reading, read at the same time\n"
                                  "  --single METER one meter for all three: before each reading it asks on stderr\n"
                                  "                 to move the probes and waits for a line on standard input\n"
                                  "  --settle S     seconds a reading may take to settle (default 10)\n") +
                              std::string(kParameterHelp) +
                              "  --mode M       the row's mode: Ls, Cs or Cp (default Ls)\n" + std::string(kMeterHelp) +
                              "A meter that measures anything but DC volts, an overload, no steady reading in\n"
                              "time, no answer for 3 s and every other failure end the run with exit 1 and one\n"
                              "line naming the reading and the meter; nothing is printed on stdout then.\n";

constexpr std::string_view kMetersHelp =
    "Lists libsigrok's multimeter drivers, a name and a description a line. With --scan,\n"
    "lists the devices the driver finds with those options instead, each as the METER\n"
    "text that `read` takes and a description, e.g.\n"
    "  tavrelle-cli meters --scan uni-t-ut61e-ser:conn=/dev/ttyUSB0\n"
    "  tavrelle-cli meters --scan scpi-dmm:conn=tcp-raw/192.168.1.20/5025\n"
    "Finding none is a failure (exit 1) with the reason.\n";

constexpr std::string_view kUsage =
    "usage: tavrelle-cli COMMAND [OPTIONS] ARGS...\n"
    "       tavrelle-cli COMMAND --help\n"
    "       tavrelle-cli --version\n"
    "commands:\n";

// Follows the general help and the help of a single command alike, so the text before it must end
// its own line.
constexpr std::string_view kCommonHelp =
    "\"--\" ends the options, so that a value may begin with \"-\".\n"
    "Exit status: 0 done, 1 failed (a message says why), 2 usage error.\n";

}  // namespace

// Each command lives in its own file; this table only lists them.
const std::vector<CommandEntry>& Commands() {
  static const std::vector<CommandEntry> table = {
      {"calculate", "calculate [--rm T] [--req T] [--k1 T] [--k2 T] [--k3 T] REF1 REF2 REF3 REF4", kCalculateHelp,
       [](const Args& a, Io& io) { return RunCalculate(a, io.out, io.err); }},
      {"calibrate", "calibrate [--rm T] [--refine] REF1 REF2 REF3 REF4", kCalibrateHelp,
       [](const Args& a, Io& io) { return RunCalibrate(a, io.out, io.err); }},
      {"row", kRowSynopsis, kRowHelp, [](const Args& a, Io& io) { return RunRow(a, io.out, io.err); }},
      {"batch", kBatchSynopsis, kBatchHelp, RunBatch},
      {"rows", kRowsSynopsis, kRowsHelp, [](const Args& a, Io& io) { return RunRows(a, io.out, io.err); }},
      {"state", kStateSynopsis, kStateHelp, [](const Args& a, Io& io) { return RunState(a, io.out, io.err); }},
      {"read", kReadSynopsis, kReadHelp, RunRead},
      {"meters", kMetersSynopsis, kMetersHelp, RunMeters},
  };
  return table;
}

int RunCommandLine(const Args& args, Io& io, std::string_view version) {
  // Must come first: front() below has no defined result on an empty list.
  if (args.empty()) {
    io.err << "tavrelle-cli: no command given (try --help)\n";
    return kExitUsage;
  }
  const std::string& name = args.front();
  if (name == "--help" || name == "-h") {
    io.out << kUsage;
    for (const auto& c : Commands()) io.out << "  " << c.synopsis << "\n";
    io.out << kCommonHelp;
    return kExitOk;
  }
  if (name == "--version") {
    io.out << "tavrelle-cli " << version << "\n";
    return kExitOk;
  }
  for (const auto& c : Commands()) {
    // Names must match exactly; a prefix such as "ro" runs nothing and ends as an unknown command.
    if (c.name != name) continue;
    try {
      // The command's own name is dropped: from row 50 1 2 3 the command gets 50 1 2 3. With
      // nothing after the name it gets an empty list.
      return c.run(Args(args.begin() + 1, args.end()), io);
    } catch (const HelpRequest&) {
      // Help that was asked for is a result, so it goes to io.out with status 0, unlike the usage
      // errors on io.err.
      io.out << "usage: tavrelle-cli " << c.synopsis << "\n" << c.help << kCommonHelp;
      return kExitOk;
    } catch (const UsageError& e) {
      // The exception carries only the reason; the program, the command and the line end are added
      // here.
      io.err << "tavrelle-cli " << name << ": " << e.message << "\n";
      return kExitUsage;
    }
  }
  io.err << "tavrelle-cli: unknown command " << Quoted(name) << " (try --help)\n";
  return kExitUsage;
}

}  // namespace tav::cli
