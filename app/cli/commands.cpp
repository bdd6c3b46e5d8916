#include "app/cli/commands.hpp"

namespace tav::cli {

// Each command lives in its own file; this table only lists them.
const std::vector<CommandEntry>& Commands() {
  static const std::vector<CommandEntry> table = {};
  return table;
}

}  // namespace tav::cli
