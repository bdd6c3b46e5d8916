#include "qt/results_commands.hpp"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include "store/file_io.hpp"
#include "results/csv_export.hpp"
#include "qt/results_window.hpp"
#include "results/table_text.hpp"
#include "results/touchstone.hpp"

namespace tav::results::qt {
namespace {

constexpr const char* kNothingEvaluated = "No row has been evaluated yet, so there is nothing to export.";

}  // namespace

DesktopHooks DesktopHooks::Dialogs() {
  DesktopHooks h;
  h.chooseSavePath = [](QWidget* parent, const QString& caption, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, QString(), filter);
  };
  h.tell = [](QWidget* parent, const QString& title, const QString& message) {
    QMessageBox::warning(parent, title, message);
  };
  return h;
}

ResultsCommands::ResultsCommands(ResultsBook& book, std::function<ExportContext()> context, DesktopHooks hooks)
    : book_(book), context_(std::move(context)), hooks_(std::move(hooks)) {
  book_.onRecorded = [this](int) { scheduleRefresh(); };
}

ResultsCommands::~ResultsCommands() {
  book_.onRecorded = nullptr;
  delete window_.data();
}

ResultsWindow* ResultsCommands::resultsWindow() const { return window_.data(); }

void ResultsCommands::showResults() {
  if (window_ == nullptr) {
    // A fresh window each time: closing it forgets its size and place.
    window_ = new ResultsWindow;
    window_->setAttribute(Qt::WA_DeleteOnClose);
    refresh();
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void ResultsCommands::refresh() {
  refreshPending_ = false;
  if (window_ != nullptr) window_->setRows(book_.evaluatedByFrequency());
}

void ResultsCommands::scheduleRefresh() {
  // Evaluations can come by the ten thousand inside one handler (the constant search):
  // the window is redrawn once, when the handler has returned to the event loop.
  if (window_ == nullptr || refreshPending_) return;
  refreshPending_ = true;
  QTimer::singleShot(0, window_.data(), [this] { refresh(); });
}

bool ResultsCommands::save(QWidget* parent, const QString& caption, const QString& filter, const QString& suffix,
                           const std::string& contents) {
  QString path = hooks_.chooseSavePath(parent, caption, filter);
  if (path.isEmpty()) return false;
  if (QFileInfo(path).suffix().isEmpty()) path += "." + suffix;
  std::string reason;
  if (!store::WriteFileAtomically(path.toStdString(), contents, &reason)) {
    hooks_.tell(parent, caption, "The file was not written.\n" + QString::fromStdString(reason));
    return false;
  }
  return true;
}

bool ResultsCommands::exportTouchstone(QWidget* parent) {
  const QString caption = "Export Touchstone";
  const auto rows = book_.evaluatedByFrequency();
  if (rows.empty()) {
    hooks_.tell(parent, caption, kNothingEvaluated);
    return false;
  }
  const ExportText text = TouchstoneText(rows, context_());
  if (!text.ok) {
    hooks_.tell(parent, caption, QString::fromStdString(text.error));
    return false;
  }
  return save(parent, caption, "Touchstone one-port (*.s1p)", "s1p", text.text);
}

bool ResultsCommands::exportCsv(QWidget* parent) {
  const QString caption = "Export CSV";
  const auto rows = book_.evaluatedByFrequency();
  if (rows.empty()) {
    hooks_.tell(parent, caption, kNothingEvaluated);
    return false;
  }
  return save(parent, caption, "CSV (*.csv)", "csv", CsvText(rows));
}

void ResultsCommands::copyTable(const toolkit::Form& base) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(TabSeparated(ShownTable(base))));
}

}  // namespace tav::results::qt
