// Whole-file reading and writing that the state file relies on.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tav::store {

// The first `maxBytes` bytes of the regular file at `path` (all of it when shorter).
// Nothing for a missing or unreadable file, a directory, a pipe or a device: a read
// from those could block or never end.
std::optional<std::string> ReadFilePrefix(const std::filesystem::path& path, std::size_t maxBytes);

// Replaces the file at `path` with `content`, or leaves it as it was: the content goes
// to a new file beside it, which is flushed to disk and then renamed over the old one.
// On failure the new file is removed, and `reason`, when given, says what failed, for
// a message to the user. A replaced file keeps its permission bits.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content, std::string* reason = nullptr);

}  // namespace tav::store
