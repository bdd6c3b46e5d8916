// The Help window: shows the help text file, read afresh each time the window opens.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/toolkit.hpp"

namespace tav::frame {

inline constexpr std::string_view kHelpFileName = "MyHelp.txt";
// What the window shows when the help file is missing or cannot be read.
inline constexpr std::string_view kNoHelpText = "no help text found";

// The help file's bytes as UTF-8 text. Bytes that already form valid UTF-8 pass
// unchanged (ASCII included); otherwise each byte is one Latin-1 character.
std::string HelpBytesToText(std::string_view bytes);

// The whole help file as text, or kNoHelpText when it is missing, not a regular file
// or cannot be read to its end. An empty file gives an empty text.
std::string ReadHelpText(const std::filesystem::path& file);

// Where a program whose executable lives in `executableDir` looks for its help file, in
// order: next to the executable (the build tree), then in the installed data directory
// beside its bin directory (share/tavrelle).
std::vector<std::filesystem::path> HelpFilePlaces(const std::filesystem::path& executableDir);

// The first of HelpFilePlaces that is a file; when none is, the first of them.
std::filesystem::path FindHelpFile(const std::filesystem::path& executableDir);

// What the window shows when no help file could be read at any of `places`: the message
// and, one to a line, each place looked at.
std::string NoHelpText(const std::vector<std::filesystem::path>& places);

class Help {
 public:
  explicit Help(std::filesystem::path directory = {});
  Help(const Help&) = delete;
  Help& operator=(const Help&) = delete;

  toolkit::Form& form() { return form_; }
  const toolkit::Form& form() const { return form_; }

  // The directory that holds the help file; takes effect at the next opening.
  void setDirectory(std::filesystem::path directory) {
    directory_ = std::move(directory);
    places_.clear();
  }
  const std::filesystem::path& directory() const { return directory_; }
  // Instead of one directory, the files to try in turn at each opening (HelpFilePlaces);
  // when none can be read, the window names them all.
  void setPlaces(std::vector<std::filesystem::path> places) { places_ = std::move(places); }
  // The file the next opening reads.
  std::filesystem::path helpFile() const;

  static toolkit::FormDesign Design();

 private:
  void Form_Load();

  std::filesystem::path directory_;
  std::vector<std::filesystem::path> places_;
  toolkit::Form form_;
};

}  // namespace tav::frame
