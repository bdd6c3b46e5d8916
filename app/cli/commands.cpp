#include "app/cli/commands.hpp"

#include "app/cli/batch_command.hpp"
#include "app/cli/row_command.hpp"

namespace tav::cli {

// Each command lives in its own file; this table only lists them.
const std::vector<CommandEntry>& Commands() {
  static const std::vector<CommandEntry> table = {
      {"row", kRowSynopsis, RunRow},
      {"batch", kBatchSynopsis, RunBatchOnStdin},
  };
  return table;
}

}  // namespace tav::cli
