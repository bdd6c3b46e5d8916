// The commands of the analyzer window's Results menu: the Results window, the two
// exports with their file dialogs, and copying the table to the clipboard.
#pragma once

#include <QDate>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>

#include "results/export_context.hpp"
#include "results/results_book.hpp"

class QTimer;
class QWidget;

namespace tav::toolkit {
class Form;
}

namespace tav::results::qt {

class ResultsWindow;

// What the commands ask of the desktop; tests put their own in. Any may be left empty
// but chooseSavePath and tell.
struct DesktopHooks {
  // The path chosen in a save dialog that starts at `suggested`, or empty when cancelled.
  std::function<QString(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter)>
      chooseSavePath;
  // A modal message box with an OK button.
  std::function<void(QWidget* parent, const QString& title, const QString& message)> tell;
  // The same for news that is no warning: a file written as asked.
  std::function<void(QWidget* parent, const QString& title, const QString& message)> inform;
  // The folder of the last export, kept from run to run, and its update.
  std::function<QString()> lastFolder;
  std::function<void(const QString& folder)> rememberFolder;
  // The main window, which the Results window opens beside.
  std::function<QWidget*()> mainWindow;
  // F1 in the Results window: the program's Help.
  std::function<void()> showHelp;

  // Dialogs, and the last folder in the user's settings.
  static DesktopHooks Dialogs();
};

// "tavrelle-2026-12-22.s1p": the name an export suggests on `date`.
QString SuggestedFileName(const QDate& date, const QString& suffix);

// Where a window of frame size `size` goes beside the window whose frame is `anchor`,
// both on the screen area `screen`: to its right, left, below or above it, the first
// side where it fits whole; else shrunk, down to `least` (below which it would not read),
// on the side that leaves it largest; with too little room anywhere, where it covers
// least of the anchor. Always within the screen.
QRect PlaceBeside(const QRect& anchor, QSize size, const QRect& screen, QSize least);

class ResultsCommands {
 public:
  // `context` gives the parameters in force when an export runs.
  ResultsCommands(ResultsBook& book, std::function<ExportContext()> context,
                  DesktopHooks hooks = DesktopHooks::Dialogs());
  ~ResultsCommands();
  ResultsCommands(const ResultsCommands&) = delete;
  ResultsCommands& operator=(const ResultsCommands&) = delete;

  // "Smith Chart and Plots...": opens the one Results window beside the main window, or
  // raises it when open.
  void showResults();
  // The open Results window, or null.
  ResultsWindow* resultsWindow() const;
  // Closes the Results window if it is open: it goes with the main window.
  void closeResults();

  // "Export Touchstone..." and "Export CSV...": true when a file was written, which a
  // message then says. Rows without a frequency are left out, and for Touchstone the
  // rows edited since their evaluation and, of rows at one frequency, all but the last
  // evaluated; the message says which. A Touchstone file records the parameters its
  // rows were evaluated with: rows evaluated with different ones give no file but the
  // rows to evaluate again. CSV gives each row's parameters, and its intervals when any
  // row has them.
  bool exportTouchstone(QWidget* parent);
  bool exportCsv(QWidget* parent);

  // "Copy Table": the analyzer window's rows as CopiedTable gives them, tab-separated,
  // to the clipboard.
  void copyTable(const toolkit::Form& base);

 private:
  bool save(QWidget* parent, const QString& caption, const QString& filter, const QString& suffix,
            const std::string& contents, const std::string& note);
  void refresh();
  void scheduleRefresh();
  void place();

  ResultsBook& book_;
  std::function<ExportContext()> context_;
  DesktopHooks hooks_;
  QPointer<ResultsWindow> window_;
  QPointer<QTimer> refreshTimer_;  // the window's, going with it
};

}  // namespace tav::results::qt
