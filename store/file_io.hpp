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

// A file that is replaced whole or not at all. The new content goes to a file of its
// own in the directory of the file it replaces, is flushed to disk and only then put in
// the old one's place; until then, and whenever a step fails, the old file stays as it
// was. A symbolic link is followed and its target replaced. Refused, with a reason: a
// path that is a directory, a pipe, a device or a socket, and an existing file that the
// user may not write by its permission bits (even when the process could, as root can).
// The replaced file keeps its permission bits and, where the process may set them, its
// owner and group. A hard link to the old file keeps the old content.
//
// Where the file system has unnamed files (O_TMPFILE), the new file gets a name only
// for the moment before the rename; otherwise it is named ".NAME.tmp-PID-N" throughout,
// which RemoveStaleTemporaries clears up after a kill.
class AtomicFile {
 public:
  explicit AtomicFile(std::filesystem::path path);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  // Discards the new file unless it was committed.
  ~AtomicFile();

  // Each returns false once a step has failed; reason() then says which file and why.
  bool open();
  bool write(std::string_view bytes);
  bool commit();

  // "cannot write PATH: WHY", empty while nothing has failed.
  const std::string& reason() const { return reason_; }
  // The file that is replaced: the path given, or the file its links lead to.
  const std::filesystem::path& target() const { return target_; }

 private:
  bool fail(const std::string& why);
  bool failErrno(int err);
  void discard();

  std::filesystem::path path_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;  // empty while the new file has no name
  int fd_ = -1;
  bool failed_ = false;
  bool committed_ = false;
  std::string reason_;
};

// Replaces the file at `path` with `content` through an AtomicFile. On failure,
// `reason`, when given, says which file and why, for a message to the user.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content, std::string* reason = nullptr);

// Removes the temporary files that writers of `path` (or of the file its links lead to)
// left behind when they were killed: files named as AtomicFile names them, owned by this
// user, whose process is gone. Returns how many it removed.
std::size_t RemoveStaleTemporaries(const std::filesystem::path& path);

}  // namespace tav::store
