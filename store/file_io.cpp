#include "store/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cerrno>
#include <string>

namespace tav::store {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; a failing close can mean lost data, so the caller must know.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// O_EXCL with a name of our own, so that the new file gets the usual permission bits
// (0666 less the umask) and never reuses a file someone else left there.
int createTemporary(const std::filesystem::path& dir, const std::string& name, std::filesystem::path& tmp) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp = dir / ("." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void syncDirectory(const std::filesystem::path& dir) {
  // Makes the rename itself durable; a file system that cannot do this still has the
  // new file whole, so a failure here is no failure of the write.
  FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

}  // namespace

std::optional<std::string> ReadFilePrefix(const std::filesystem::path& path, std::size_t maxBytes) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;

  std::string out;
  constexpr std::size_t kChunk = std::size_t{64} * 1024;
  while (out.size() < maxBytes) {
    const std::size_t old = out.size();
    const std::size_t want = std::min(kChunk, maxBytes - old);
    out.resize(old + want);
    const ssize_t n = ::read(fd.get(), out.data() + old, want);
    if (n < 0 && errno == EINTR) {
      out.resize(old);
      continue;
    }
    if (n <= 0) {
      out.resize(old);
      if (n < 0) return std::nullopt;
      break;
    }
    out.resize(old + static_cast<std::size_t>(n));
  }
  return out;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content, std::string* reason) {
  auto fail = [reason](const std::string& what, int err) {
    if (reason != nullptr) *reason = what + (err != 0 ? std::string(": ") + std::strerror(err) : std::string());
    return false;
  };
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return fail("no file name in " + path.string(), 0);
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");

  std::filesystem::path tmp;
  FileDescriptor fd(createTemporary(dir, name, tmp));
  if (!fd.valid()) return fail("cannot create a file in " + dir.string(), errno);

  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd.get(), old.st_mode & 07777);

  const bool written = writeAll(fd.get(), content) && ::fsync(fd.get()) == 0;
  int err = written ? 0 : errno;
  const bool closed = fd.close();
  if (written && !closed) err = errno;
  if (!written || !closed) {
    ::unlink(tmp.c_str());
    return fail("cannot write " + path.string(), err);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    err = errno;
    ::unlink(tmp.c_str());
    return fail("cannot replace " + path.string(), err);
  }
  syncDirectory(dir);
  return true;
}

}  // namespace tav::store
