#include "store/state_path.hpp"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "store/state_file.hpp"

namespace tav::store {

namespace {

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

UserDirectories UserDirectories::FromEnvironment() {
  return {environmentValue("XDG_DATA_HOME"), environmentValue("HOME")};
}

std::filesystem::path UserStateDirectory(const UserDirectories& dirs) {
  // A relative XDG_DATA_HOME is invalid and must be ignored.
  const std::filesystem::path xdg(dirs.xdgDataHome);
  if (xdg.is_absolute()) return xdg / "tavrelle";
  const std::filesystem::path home(dirs.home);
  if (home.is_absolute()) return home / ".local" / "share" / "tavrelle";
  return {};
}

bool IsWritableDirectory(const std::filesystem::path& dir) {
  std::error_code ec;
  if (dir.empty() || !std::filesystem::is_directory(dir, ec)) return false;
  return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

std::filesystem::path ChooseStateFilePath(const std::filesystem::path& programDir, const UserDirectories& dirs) {
  if (IsWritableDirectory(programDir)) return programDir / kStateFileName;
  const std::filesystem::path userDir = UserStateDirectory(dirs);
  if (userDir.empty()) return programDir / kStateFileName;
  return userDir / kStateFileName;
}

std::filesystem::path ChooseStateFilePath(const std::filesystem::path& programDir) {
  return ChooseStateFilePath(programDir, UserDirectories::FromEnvironment());
}

}  // namespace tav::store
