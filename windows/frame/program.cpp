#include "windows/frame/program.hpp"

#include <utility>

#include "windows/frame/about_box.hpp"

namespace tav::frame {

Program::Program(const std::filesystem::path& executableDir, const WindowFactory& base, const WindowFactory& calibrate)
    : base_(base(module_)), calibrate_(calibrate(module_)), help_(FindHelpFile(executableDir).parent_path()) {
  help_.setPlaces(HelpFilePlaces(executableDir));
  toolkit::Form& baseForm = base_.form();
  // The menu items exist only while the main window is open: bind them each time it opens.
  baseForm.onCreate = [inner = std::move(baseForm.onCreate), this] {
    if (inner) inner();
    bindMenus();
  };
  for (toolkit::Form* form : windows()) {
    watchClose(*form);
    watchKeys(*form);
  }
}

std::vector<toolkit::Form*> Program::windows() {
  return {&base_.form(), &calibrate_.form(), &help_.form(), &options_.form()};
}

void Program::start() {
  started_ = true;
  base_.form().show();
}

void Program::showCalibrate() { calibrate_.form().show(); }

void Program::showHelp() { help_.form().show(); }

void Program::showAbout() {
  MessageBoxCall call{std::string(kAboutTitle), AboutMessage()};
  messageBoxes_.push_back(call);
  if (showMessageBox) showMessageBox(call.title, call.text);
}

void Program::ShowOptions() { options_.form().show(); }

void Program::bindMenus() {
  toolkit::Form& form = base_.form();
  form.menu("menuCalibrate").onClick = [this] { showCalibrate(); };
  form.menu("menuHelp").onClick = [this] { showHelp(); };
  form.menu("menuAbout").onClick = [this] { showAbout(); };
}

void Program::watchClose(toolkit::Form& form) {
  // The capture moves the old handler out before the assignment replaces it. It runs first, so a
  // failure it reports is already queued when windowClosed() delivers the queue.
  form.onClosed = [inner = std::move(form.onClosed), this] {
    if (inner) inner();
    windowClosed();
  };
}

void Program::watchKeys(toolkit::Form& form) {
  // F1 opens Help from every window; the window's own keys come first.
  form.onKey = [inner = std::move(form.onKey), this](toolkit::Key key, toolkit::Control* focus) {
    if (inner && inner(key, focus)) return true;
    if (key != toolkit::Key::F1) return false;
    showHelp();
    return true;
  };
}

void Program::reportNotSaved(const std::string& problem) {
  ++unsaved_;
  pendingNotSaved_.push_back(problem);
}

bool Program::askAbout(std::string problem) {
  for (;;) {
    MessageBoxCall call{std::string(kNotSavedTitle), std::string(kNotSavedText) + "\r\n" + problem};
    messageBoxes_.push_back(call);
    if (!askNotSaved || !retrySave || !saveAs) {
      if (showMessageBox) showMessageBox(call.title, call.text);
      return false;
    }
    switch (askNotSaved(call.title, call.text)) {
      case NotSavedAnswer::Retry: {
        std::string again = retrySave();
        if (again.empty()) return true;
        problem = std::move(again);
        break;
      }
      case NotSavedAnswer::SaveAs: {
        // No file chosen: the question again.
        const std::filesystem::path path = askSaveAsPath ? askSaveAsPath() : std::filesystem::path();
        if (path.empty()) break;
        std::string failed = saveAs(path);
        // Kept in the file chosen; the state file itself stays unwritten.
        if (failed.empty()) return false;
        problem = std::move(failed);
        break;
      }
      case NotSavedAnswer::Discard:
        return false;
    }
  }
}

void Program::tellNotSaved() {
  // Taken out first: a message box runs events, and with them maybe another report.
  std::vector<std::string> problems;
  problems.swap(pendingNotSaved_);
  for (const std::string& problem : problems) {
    if (attended_) {
      if (askAbout(problem)) --unsaved_;
    } else {
      errorLines_.push_back(std::string(kNotSavedLine) + problem);
      if (printError) printError(errorLines_.back());
    }
  }
}

void Program::windowClosed() {
  tellNotSaved();
  if (!started_ || finished_) return;
  for (const toolkit::Form* form : windows()) {
    if (form->isOpen()) return;
  }
  // What changed after the main window wrote the state file (a slot saved in the
  // calibration window) is written now.
  if (saveIfChanged) {
    if (const std::string problem = saveIfChanged(); !problem.empty()) {
      reportNotSaved(problem);
      tellNotSaved();
    }
  }
  // A message box runs events: a window may have opened again meanwhile.
  for (const toolkit::Form* form : windows()) {
    if (form->isOpen()) return;
  }
  finished_ = true;
  if (onQuit) onQuit();
}

}  // namespace tav::frame
