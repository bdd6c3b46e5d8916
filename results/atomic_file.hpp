// Writing a whole file so that a failure never leaves it half written: the contents
// go to a temporary file beside it, which then replaces it in one rename.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tav::results {

struct WriteOutcome {
  bool ok = false;
  std::string error;  // what failed, for the user
};

// The temporary file's name: the target's with ".tmp" appended.
std::filesystem::path TemporaryPathFor(const std::filesystem::path& target);

// Writes `contents` (bytes as given, no line-end translation) to `target`. On failure
// an existing `target` is left as it was and the temporary file is removed.
WriteOutcome WriteFileAtomically(const std::filesystem::path& target, std::string_view contents);

}  // namespace tav::results
