// The commands of the analyzer window's Results menu: the Results window, the two
// exports with their file dialogs, and copying the table to the clipboard.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>

#include "results/export_context.hpp"
#include "results/results_book.hpp"

class QWidget;

namespace tav::toolkit {
class Form;
}

namespace tav::results::qt {

class ResultsWindow;

// What the commands ask of the desktop; tests put their own in.
struct DesktopHooks {
  // The path chosen in a save dialog, or empty when cancelled.
  std::function<QString(QWidget* parent, const QString& caption, const QString& filter)> chooseSavePath;
  // A modal message box with an OK button.
  std::function<void(QWidget* parent, const QString& title, const QString& message)> tell;

  static DesktopHooks Dialogs();
};

class ResultsCommands {
 public:
  // `context` gives the parameters in force when an export runs.
  ResultsCommands(ResultsBook& book, std::function<ExportContext()> context,
                  DesktopHooks hooks = DesktopHooks::Dialogs());
  ~ResultsCommands();
  ResultsCommands(const ResultsCommands&) = delete;
  ResultsCommands& operator=(const ResultsCommands&) = delete;

  // "Smith Chart and Plots...": opens the one Results window, or raises it when open.
  void showResults();
  // The open Results window, or null.
  ResultsWindow* resultsWindow() const;

  // "Export Touchstone..." and "Export CSV...": true when a file was written.
  bool exportTouchstone(QWidget* parent);
  bool exportCsv(QWidget* parent);

  // "Copy Table": the analyzer window's rows as shown, tab-separated, to the clipboard.
  void copyTable(const toolkit::Form& base);

 private:
  bool save(QWidget* parent, const QString& caption, const QString& filter, const QString& suffix,
            const std::string& contents);
  void refresh();
  void scheduleRefresh();

  ResultsBook& book_;
  std::function<ExportContext()> context_;
  DesktopHooks hooks_;
  QPointer<ResultsWindow> window_;
  bool refreshPending_ = false;
};

}  // namespace tav::results::qt
