// The Results menu of the analyzer window, wired: every evaluation of a row is taken
// into the results book, the menu's four items run the Results commands, and the
// Results window closes with the analyzer window.
#pragma once

#include <memory>
#include <string>

#include "qt/results_commands.hpp"
#include "results/results_book.hpp"
#include "windows/analyzer/analyzer_window.hpp"

namespace tav::results::qt {

class ResultsMenu {
 public:
  // `program` names the program in exported files ("Tavrelle 1.0.0"). The window must
  // outlive this object.
  ResultsMenu(analyzer::AnalyzerWindow& window, std::string program, DesktopHooks hooks = DesktopHooks::Dialogs());
  ~ResultsMenu();
  ResultsMenu(const ResultsMenu&) = delete;
  ResultsMenu& operator=(const ResultsMenu&) = delete;

  ResultsBook& book() { return book_; }
  ResultsCommands& commands() { return *commands_; }

  // The parameters that an export records: the parameter bar as it stands.
  ExportContext context() const;

 private:
  analyzer::AnalyzerWindow& window_;
  std::string program_;
  ResultsBook book_;
  std::unique_ptr<ResultsCommands> commands_;
  // Alive as long as this object: the hook left in the window's form asks it.
  std::shared_ptr<ResultsMenu*> self_;
};

}  // namespace tav::results::qt
