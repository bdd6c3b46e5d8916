/*
 * Replaces a file by writing a temporary one, flushing and closing it, and renaming it over the
 * target. The target is not touched before the rename, so each earlier failure only has the
 * temporary file to remove.
 */
#include "results/atomic_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace tav::results {

std::filesystem::path TemporaryPathFor(const std::filesystem::path& target) {
  std::filesystem::path tmp = target;
  tmp += ".tmp";
  return tmp;
}

WriteOutcome WriteFileAtomically(const std::filesystem::path& target, std::string_view contents) {
  WriteOutcome out;
  const std::filesystem::path tmp = TemporaryPathFor(target);
  std::FILE* f = std::fopen(tmp.string().c_str(), "wb");
  if (f == nullptr) {
    out.error = "cannot create " + tmp.string() + ": " + std::strerror(errno);
    return out;
  }
  auto failed = [&](const std::string& what, int err) {
    out.error = what + ": " + std::strerror(err);
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    return out;
  };
  const bool written = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
  // Saved at once, because later calls such as fclose may overwrite errno. The first step that
  // fails decides the error reported.
  int err = errno;
  bool flushed = written && std::fflush(f) == 0;
  if (written && !flushed) err = errno;
#if !defined(_WIN32)
  // On disk before the rename, so that a crash cannot leave an empty file in its place.
  if (flushed && ::fsync(fileno(f)) != 0) {
    err = errno;
    flushed = false;
  }
#endif
  // Closed even after a failed write, so the handle is released before the file is removed or
  // renamed. Closing can itself fail, and then the target is not replaced.
  const bool closed = std::fclose(f) == 0;
  if (flushed && !closed) err = errno;
  if (!written || !flushed || !closed) return failed("cannot write " + tmp.string(), err);

  std::error_code ec;
  std::filesystem::rename(tmp, target, ec);
  if (ec) {
    out.error = "cannot replace " + target.string() + ": " + ec.message();
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    return out;
  }
  out.ok = true;
  return out;
}

}  // namespace tav::results
