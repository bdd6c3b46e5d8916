// Preloaded into the meter helper so that libserialport takes a pseudo-terminal for a
// serial port: it looks the port up in sysfs, which has no entry for /dev/pts/N, and
// reads and sets the modem lines, which a pty does not have.
#include <dlfcn.h>
#include <errno.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>

namespace {

constexpr const char kSysPts[] = "/sys/class/tty/pts/";
constexpr const char kLink[] = "../../devices/virtual/tty/fake";

bool IsPtsEntry(const char* path) { return path != nullptr && std::strncmp(path, kSysPts, sizeof kSysPts - 1) == 0; }

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

int FakeLink(struct stat* st) {
  std::memset(st, 0, sizeof *st);
  st->st_mode = S_IFLNK | 0777;
  return 0;
}

}  // namespace

extern "C" {

int lstat(const char* path, struct stat* st) {
  if (IsPtsEntry(path)) return FakeLink(st);
  static const auto next = Next<int (*)(const char*, struct stat*)>("lstat");
  return next(path, st);
}

int lstat64(const char* path, struct stat64* st) {
  if (IsPtsEntry(path)) return FakeLink(reinterpret_cast<struct stat*>(st));
  static const auto next = Next<int (*)(const char*, struct stat64*)>("lstat64");
  return next(path, st);
}

// libserialport 0.1.1 was built against a glibc whose lstat was this.
int __lxstat(int version, const char* path, struct stat* st) {
  if (IsPtsEntry(path)) return FakeLink(st);
  static const auto next = Next<int (*)(int, const char*, struct stat*)>("__lxstat");
  return next(version, path, st);
}

ssize_t readlink(const char* path, char* buffer, size_t size) {
  if (IsPtsEntry(path)) {
    const size_t n = std::strlen(kLink) < size ? std::strlen(kLink) : size;
    std::memcpy(buffer, kLink, n);
    return static_cast<ssize_t>(n);
  }
  static const auto next = Next<ssize_t (*)(const char*, char*, size_t)>("readlink");
  return next(path, buffer, size);
}

int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  static const auto next = Next<int (*)(int, unsigned long, void*)>("ioctl");
  const int saved = errno;
  const int r = next(fd, request, arg);
  if (r == 0 || !::isatty(fd)) return r;
  switch (request) {
    case TIOCMGET:
      *static_cast<int*>(arg) = TIOCM_DSR | TIOCM_CTS | TIOCM_CAR;
      errno = saved;
      return 0;
    case TIOCMSET:
    case TIOCMBIS:
    case TIOCMBIC:
      errno = saved;
      return 0;
    default:
      return r;
  }
}

}  // extern "C"
