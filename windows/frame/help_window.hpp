// The Help window: shows the help text file, read afresh each time the window opens.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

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

// The help file of a program whose executable lives in `executableDir`: next to the
// executable (the build tree) or in the installed data directory beside its bin
// directory. When neither exists, the path next to the executable.
std::filesystem::path FindHelpFile(const std::filesystem::path& executableDir);

class Help {
 public:
  explicit Help(std::filesystem::path directory = {});
  Help(const Help&) = delete;
  Help& operator=(const Help&) = delete;

  toolkit::Form& form() { return form_; }
  const toolkit::Form& form() const { return form_; }

  // The directory that holds the help file; takes effect at the next opening.
  void setDirectory(std::filesystem::path directory) { directory_ = std::move(directory); }
  const std::filesystem::path& directory() const { return directory_; }
  std::filesystem::path helpFile() const { return directory_ / kHelpFileName; }

  static toolkit::FormDesign Design();

 private:
  void Form_Load();

  std::filesystem::path directory_;
  toolkit::Form form_;
};

}  // namespace tav::frame
