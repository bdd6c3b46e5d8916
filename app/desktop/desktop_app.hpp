// The desktop program assembled: the program object with its windows, drawn by the Qt
// renderer. main() only makes the QApplication and runs one of these; tests run it
// in-process on the offscreen platform.
#pragma once

#include <filesystem>

#include "frame/program.hpp"
#include "frame/qt/qt_renderer.hpp"

namespace tav::desktop {

class DesktopApp {
 public:
  // `programDir` holds the help file and, where it is writable, the state file.
  explicit DesktopApp(const std::filesystem::path& programDir);
  DesktopApp(const DesktopApp&) = delete;
  DesktopApp& operator=(const DesktopApp&) = delete;

  // Opens the main window; the run ends (QApplication::quit) when the last window closes.
  void start();
  // Closes every open window as the user would, main window first, so that the state
  // file is written: for the end of a desktop session.
  void closeAll();

  frame::Program& program() { return program_; }
  qt::QtRenderer& renderer() { return renderer_; }

 private:
  frame::Program program_;
  qt::QtRenderer renderer_;  // declared after the program: it goes before the windows do
};

// True when Qt can open windows here: a display, or a platform chosen explicitly.
bool HasDisplay();

}  // namespace tav::desktop
