// The program as a whole: the shared module, one object of each window class, the
// menu commands of the main window, and the end of the run when the last window closes.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/module1.hpp"
#include "toolkit/toolkit.hpp"
#include "windows/frame/help_window.hpp"
#include "windows/frame/options_window.hpp"

namespace tav::frame {

// A window object the program keeps alive, whatever its class, with its form.
class OwnedWindow {
 public:
  template <class W>
  static OwnedWindow Of(std::unique_ptr<W> window) {
    OwnedWindow owned;
    owned.form_ = &window->form();
    owned.object_ = std::shared_ptr<W>(std::move(window));
    return owned;
  }
  toolkit::Form& form() const { return *form_; }
  template <class W>
  W* get() const {
    return static_cast<W*>(object_.get());
  }

 private:
  std::shared_ptr<void> object_;
  toolkit::Form* form_ = nullptr;
};

// Makes a window that works on the program's shared module.
using WindowFactory = std::function<OwnedWindow(store::Module1&)>;

// The factory of a window class constructed from `store::Module1&` with a `form()`.
template <class W>
WindowFactory WindowOf() {
  return [](store::Module1& module) { return OwnedWindow::Of(std::make_unique<W>(module)); };
}

// What the user is told when the state file could not be written: the title and first
// line of the message box, and the start of the line on stderr.
inline constexpr std::string_view kNotSavedTitle = "Tavrelle";
inline constexpr std::string_view kNotSavedText = "Your entries and calibrations were not saved.";
inline constexpr std::string_view kNotSavedLine = "tavrelle: entries and calibrations not saved: ";

struct MessageBoxCall {
  std::string title;
  std::string text;
};

class Program {
 public:
  // `base` makes the main window (its form carries the menu items menuCalibrate,
  // myHelp, menuHelp and menuAbout), `calibrate` the calibration window. Windows set
  // their own onCreate and onClosed in their constructors; the program chains its
  // menu bindings and its end-of-run check after them.
  Program(const std::filesystem::path& executableDir, const WindowFactory& base, const WindowFactory& calibrate);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Shows the main window: its Load runs before the renderer draws it.
  void start();

  // The menu commands of the main window.
  void showCalibrate();
  void showHelp();
  void showAbout();
  // Opens the Options window. Nothing in the program calls it: no menu item or
  // button leads there.
  void ShowOptions();

  store::Module1& module() { return module_; }
  toolkit::Form& baseForm() const { return base_.form(); }
  toolkit::Form& calibrateForm() const { return calibrate_.form(); }
  const OwnedWindow& base() const { return base_; }
  const OwnedWindow& calibrate() const { return calibrate_; }
  Help& help() { return help_; }
  OptionForm& optionForm() { return options_; }

  // Every window of the program, main window first, for a renderer to attach to.
  std::vector<toolkit::Form*> windows();

  // True once the last open window has closed.
  bool finished() const { return finished_; }
  // Called once, when the last open window has closed.
  std::function<void()> onQuit;

  // Shows a modal message box and returns when it is dismissed. Without one (no
  // display), the box is only recorded.
  std::function<void(const std::string& title, const std::string& text)> showMessageBox;
  // Every message box shown, in order.
  const std::vector<MessageBoxCall>& messageBoxes() const { return messageBoxes_; }

  // Tells the user that the run's entries were not saved, `problem` saying which file
  // and why. Once the window being closed has gone: in a message box while a person is
  // there to read one, else (the run ended from outside, or no one can see its windows)
  // as one line through printError. Either way the run ends with status 1.
  void reportNotSaved(const std::string& problem);
  // Whether a person is there to read a message box; true until said otherwise.
  void setAttended(bool attended) { attended_ = attended; }
  bool attended() const { return attended_; }
  std::function<void(const std::string& line)> printError;

  // What a person may do about a state file that was not written: the message offers
  // "Retry", "Save As..." and "Discard". Without askNotSaved (or without retrySave and
  // saveAs) the message is shown by showMessageBox, with nothing to choose.
  enum class NotSavedAnswer { Retry, SaveAs, Discard };
  std::function<NotSavedAnswer(const std::string& title, const std::string& text)> askNotSaved;
  // The file that "Save As..." writes; empty when the person gave none.
  std::function<std::filesystem::path()> askSaveAsPath;
  // Bound by whoever holds the state: write the state file again, or the same state to
  // another file. Each returns why it failed (which file and the reason), or nothing.
  std::function<std::string()> retrySave;
  std::function<std::string(const std::filesystem::path& path)> saveAs;
  // At the end of the run, before onQuit: writes the state file again if anything it
  // holds changed since it was written; returns why that failed, or nothing.
  std::function<std::string()> saveIfChanged;
  // Every line given to printError, in order.
  const std::vector<std::string>& errorLines() const { return errorLines_; }
  // The status the run ends with: 1 while a state file is left unwritten, else 0.
  int exitStatus() const { return unsaved_ > 0 ? 1 : 0; }

 private:
  void bindMenus();
  void watchClose(toolkit::Form& form);
  void watchKeys(toolkit::Form& form);
  void windowClosed();
  void tellNotSaved();
  // Asks the person about one problem until it is written, saved elsewhere or given
  // up; true once the state file itself was written.
  bool askAbout(std::string problem);

  // Declared first so that it outlives the windows that refer to it.
  store::Module1 module_;
  OwnedWindow base_;
  OwnedWindow calibrate_;
  Help help_;
  OptionForm options_;
  bool started_ = false;
  bool finished_ = false;
  std::vector<MessageBoxCall> messageBoxes_;
  bool attended_ = true;
  int unsaved_ = 0;  // problems reported and not mended by a Retry
  std::vector<std::string> pendingNotSaved_;
  std::vector<std::string> errorLines_;
};

}  // namespace tav::frame
