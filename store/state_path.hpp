// Where the state file lives: in the program's directory, or, when the program cannot
// write there (an installed program), in the user's own data directory.
#pragma once

#include <filesystem>
#include <string>

namespace tav::store {

// The parts of the environment that the choice depends on; empty when unset.
struct UserDirectories {
  std::string xdgDataHome;
  std::string home;

  static UserDirectories FromEnvironment();
};

// $XDG_DATA_HOME/tavrelle when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/tavrelle; empty when neither can be formed.
std::filesystem::path UserStateDirectory(const UserDirectories& dirs);

// True when `dir` is a directory in which this process may create files.
bool IsWritableDirectory(const std::filesystem::path& dir);

// The state file's path for a program in `programDir`: programDir/RFinit when that
// directory is writable, otherwise RFinit in the user's state directory (which
// SaveStateFile creates on demand). Reading and writing use the same choice. When no
// user directory can be formed, the program's directory is kept.
std::filesystem::path ChooseStateFilePath(const std::filesystem::path& programDir, const UserDirectories& dirs);
std::filesystem::path ChooseStateFilePath(const std::filesystem::path& programDir);

}  // namespace tav::store
