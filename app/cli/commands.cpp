#include "app/cli/commands.hpp"

#include "app/cli/row_command.hpp"
#include "app/cli/rows_command.hpp"
#include "app/cli/state_command.hpp"

namespace tav::cli {

// Each command lives in its own file; this table only lists them.
const std::vector<CommandEntry>& Commands() {
  static const std::vector<CommandEntry> table = {
      {"row", kRowSynopsis, RunRow},
      {"rows", kRowsSynopsis, RunRows},
      {"state", kStateSynopsis, RunState},
  };
  return table;
}

}  // namespace tav::cli
