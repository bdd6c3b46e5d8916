#include "cli/commands.hpp"

#include "cli/batch_command.hpp"
#include "cli/calibration_commands.hpp"
#include "cli/row_command.hpp"
#include "cli/rows_command.hpp"
#include "cli/state_command.hpp"

namespace tav::cli {

// Each command lives in its own file; this table only lists them.
const std::vector<CommandEntry>& Commands() {
  static const std::vector<CommandEntry> table = {
      {"calculate", "calculate [--rm T] [--req T] [--k1 T] [--k2 T] [--k3 T] REF1 REF2 REF3 REF4", RunCalculate},
      {"calibrate", "calibrate [--rm T] [--refine] REF1 REF2 REF3 REF4", RunCalibrate},
      {"row", kRowSynopsis, RunRow},
      {"batch", kBatchSynopsis, RunBatchOnStdin},
      {"rows", kRowsSynopsis, RunRows},
      {"state", kStateSynopsis, RunState},
  };
  return table;
}

}  // namespace tav::cli
