// Where the state file lives. A program run from its build folder keeps it beside
// itself; an installed program keeps it in the user's own data directory
// ($XDG_DATA_HOME/tavrelle, else ~/.local/share/tavrelle), for root too, so that it is
// never written into a bin directory. TAVRELLE_STATE_DIR names the directory outright.
#pragma once

#include <filesystem>
#include <string>

namespace tav::store {

// The parts of the environment that the choice depends on; empty when unset.
struct UserDirectories {
  std::string xdgDataHome;
  std::string home;
  std::string stateDir;  // TAVRELLE_STATE_DIR

  static UserDirectories FromEnvironment();
};

// $XDG_DATA_HOME/tavrelle when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/tavrelle; empty when neither can be formed.
std::filesystem::path UserStateDirectory(const UserDirectories& dirs);

// True when `dir` is a directory in which this process may create files.
bool IsWritableDirectory(const std::filesystem::path& dir);

// The directory into which this build puts its programs.
std::filesystem::path BuildProgramDirectory();

// True when `programDir` is `buildProgramDir` itself (the same directory, however
// reached): the program runs where the build made it. A copy elsewhere, an installed
// program, or a build moved away counts as installed.
bool RunsFromBuildTree(const std::filesystem::path& programDir, const std::filesystem::path& buildProgramDir);

struct StateFileLocation {
  // Where the state file is read and written; empty when there is no place for it.
  std::filesystem::path path;
  // Read instead of `path` while that does not exist yet: an RFinit shipped beside an
  // installed program, the start of each user's own file.
  std::filesystem::path seed;
  // Why `path` is empty, for a message to the user.
  std::string problem;
};

// The state file of a program in `programDir`:
// - TAVRELLE_STATE_DIR/RFinit when that variable is set (a relative one is taken from
//   the current directory);
// - programDir/RFinit for a program run from its build folder, unless it may not
//   write there;
// - otherwise RFinit in the user's state directory (which SaveStateFile creates on
//   demand), or no path at all when neither XDG_DATA_HOME nor HOME is set.
// Whenever the path is not programDir/RFinit, an RFinit in programDir is the seed.
StateFileLocation LocateStateFile(const std::filesystem::path& programDir, const UserDirectories& dirs,
                                  const std::filesystem::path& buildProgramDir);
// The same with this process's environment and this build's program directory.
StateFileLocation LocateStateFile(const std::filesystem::path& programDir);

}  // namespace tav::store
