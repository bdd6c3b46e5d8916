/*
 * Chooses the path of the state file from three environment variables and the directories of the
 * program and the build, and creates nothing on disk. The short LocateStateFile gathers the
 * process's own values and passes them to the full one, which takes them as arguments and so can
 * be run with others. That one tries the directories in a fixed order and keeps the first that
 * applies, then adds a seed when the choice lies elsewhere than beside the program.
 */
#include "store/state_path.hpp"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "store/state_file.hpp"

#ifndef TAVRELLE_BUILD_PROGRAM_DIR
#error "the build names the directory of its programs in TAVRELLE_BUILD_PROGRAM_DIR"
#endif

namespace tav::store {

namespace {

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

UserDirectories UserDirectories::FromEnvironment() {
  // The values are matched by position to xdgDataHome, home and stateDir; all are strings, so a
  // swap would still compile.
  return {environmentValue("XDG_DATA_HOME"), environmentValue("HOME"), environmentValue("TAVRELLE_STATE_DIR")};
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
  // Creating a file needs search permission on the directory as well as write permission, hence
  // both flags.
  return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

std::filesystem::path BuildProgramDirectory() { return TAVRELLE_BUILD_PROGRAM_DIR; }

bool RunsFromBuildTree(const std::filesystem::path& programDir, const std::filesystem::path& buildProgramDir) {
  if (programDir.empty() || buildProgramDir.empty()) return false;
  std::error_code ec;
  // Compares the directories themselves rather than their spelling, so a symbolic link to the
  // build folder matches; a path that does not exist gives false instead of an exception.
  return std::filesystem::equivalent(programDir, buildProgramDir, ec) && !ec;
}

StateFileLocation LocateStateFile(const std::filesystem::path& programDir, const UserDirectories& dirs,
                                  const std::filesystem::path& buildProgramDir) {
  const std::filesystem::path besideProgram =
      programDir.empty() ? std::filesystem::path() : programDir / kStateFileName;
  StateFileLocation location;
  if (!dirs.stateDir.empty()) {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::absolute(dirs.stateDir, ec);
    location.path = (ec ? std::filesystem::path(dirs.stateDir) : dir) / kStateFileName;
  } else if (RunsFromBuildTree(programDir, buildProgramDir) && IsWritableDirectory(programDir)) {
    location.path = besideProgram;
  } else if (const std::filesystem::path userDir = UserStateDirectory(dirs); !userDir.empty()) {
    location.path = userDir / kStateFileName;
  } else if (RunsFromBuildTree(programDir, buildProgramDir)) {
    // Saving there fails, and says why.
    location.path = besideProgram;
  } else {
    location.problem =
        "cannot write " + std::string(kStateFileName) + ": neither XDG_DATA_HOME nor HOME is set to an absolute path";
  }
  // The seed is set even when `path` stayed empty, and without a check that the file exists.
  if (!besideProgram.empty() && location.path != besideProgram) location.seed = besideProgram;
  return location;
}

StateFileLocation LocateStateFile(const std::filesystem::path& programDir) {
  return LocateStateFile(programDir, UserDirectories::FromEnvironment(), BuildProgramDirectory());
}

}  // namespace tav::store
