#include "qt/results_commands.hpp"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>

#include "qt/results_window.hpp"
#include "results/csv_export.hpp"
#include "results/table_text.hpp"
#include "results/touchstone.hpp"
#include "store/file_io.hpp"

namespace tav::results::qt {
namespace {

constexpr const char* kNothingEvaluated = "No row has been evaluated yet, so there is nothing to export.";
constexpr const char* kNoFrequency = "No evaluated row has a frequency, so there is nothing to export.";
constexpr const char* kNothingLeft = "No evaluated row is left to export.";
constexpr const char* kLastFolderKey = "export/lastFolder";

QSettings Settings() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tavrelle", "Tavrelle"); }

}  // namespace

DesktopHooks DesktopHooks::Dialogs() {
  DesktopHooks h;
  h.chooseSavePath = [](QWidget* parent, const QString& caption, const QString& suggested, const QString& filter) {
    QFileDialog dialog(parent, caption, suggested, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog adds the suffix itself, so that it asks before replacing that file.
    dialog.setDefaultSuffix(QFileInfo(suggested).suffix());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().front();
  };
  h.tell = [](QWidget* parent, const QString& title, const QString& message) {
    QMessageBox::warning(parent, title, message);
  };
  h.lastFolder = [] {
    const QString folder = Settings().value(kLastFolderKey).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
  };
  h.inform = [](QWidget* parent, const QString& title, const QString& message) {
    QMessageBox::information(parent, title, message);
  };
  h.rememberFolder = [](const QString& folder) { Settings().setValue(kLastFolderKey, folder); };
  return h;
}

QString SuggestedFileName(const QDate& date, const QString& suffix) {
  return "tavrelle-" + date.toString("yyyy-MM-dd") + "." + suffix;
}

QRect PlaceBeside(const QRect& anchor, QSize size, const QRect& screen, QSize least) {
  constexpr int kGap = 8;
  size = size.boundedTo(screen.size());
  const QSize smallest = least.boundedTo(size);
  auto fit = [](int room, int least, int most) { return std::clamp(room, least, most); };
  // Beside on the left or the right, top edges level; or under or over it, left edges
  // level. Where the room is short the window shrinks, down to the smallest size, and
  // then moves in from the screen's edge over the main window.
  const int y = std::clamp(anchor.top(), screen.top(), screen.bottom() + 1 - size.height());
  const int x = std::clamp(anchor.left(), screen.left(), screen.right() + 1 - size.width());
  const int w = fit(screen.right() - anchor.right() - kGap, smallest.width(), size.width());
  const int wl = fit(anchor.left() - screen.left() - kGap, smallest.width(), size.width());
  const int h = fit(screen.bottom() - anchor.bottom() - kGap, smallest.height(), size.height());
  const int ha = fit(anchor.top() - screen.top() - kGap, smallest.height(), size.height());
  const QRect sides[] = {
      {QPoint(std::min(anchor.right() + 1 + kGap, screen.right() + 1 - w), y), QSize(w, size.height())},
      {QPoint(std::max(anchor.left() - kGap - wl, screen.left()), y), QSize(wl, size.height())},
      {QPoint(x, std::min(anchor.bottom() + 1 + kGap, screen.bottom() + 1 - h)), QSize(size.width(), h)},
      {QPoint(x, std::max(anchor.top() - kGap - ha, screen.top())), QSize(size.width(), ha)},
  };
  auto hidden = [&](const QRect& r) {
    const QRect both = r.intersected(anchor);
    return both.isEmpty() ? 0 : both.width() * both.height();
  };
  auto area = [](const QRect& r) { return r.width() * r.height(); };
  // Whole and clear of the main window where it can; else clear and largest; else as
  // little over it as it can.
  for (const QRect& r : sides) {
    if (r.size() == size && hidden(r) == 0) return r;
  }
  return *std::min_element(std::begin(sides), std::end(sides), [&](const QRect& a, const QRect& b) {
    if (hidden(a) != hidden(b)) return hidden(a) < hidden(b);
    return area(a) > area(b);
  });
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
    refreshTimer_ = new QTimer(window_.data());
    refreshTimer_->setSingleShot(true);
    refreshTimer_->setInterval(0);
    QObject::connect(refreshTimer_.data(), &QTimer::timeout, window_.data(), [this] { refresh(); });
    // The keys of the program's other windows: Escape and Ctrl+W close it, F1 is Help.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
      auto* shortcut = new QShortcut(keys, window_.data());
      QObject::connect(shortcut, &QShortcut::activated, window_.data(), &QWidget::close);
    }
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), window_.data());
    QObject::connect(help, &QShortcut::activated, window_.data(), [this] {
      if (hooks_.showHelp) hooks_.showHelp();
    });
    refresh();
    place();
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void ResultsCommands::closeResults() {
  if (window_ != nullptr) window_->close();
}

void ResultsCommands::place() {
  QWidget* main = hooks_.mainWindow ? hooks_.mainWindow() : nullptr;
  if (main == nullptr || !main->isVisible() || main->screen() == nullptr) return;
  const QRect frame = main->frameGeometry();
  const QRect client = main->geometry();
  // The new window has no frame before it is shown: take the main window's measure.
  const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                         frame.bottom() - client.bottom());
  // Smaller than its least size, its charts would not read: rather over part of the main
  // window.
  const QRect at = PlaceBeside(frame, window_->size().grownBy(margins), main->screen()->availableGeometry(),
                               window_->minimumSize().grownBy(margins));
  window_->resize(at.size().shrunkBy(margins));
  window_->move(at.topLeft());  // a window's position is that of its frame
}

void ResultsCommands::refresh() {
  if (refreshTimer_ != nullptr) refreshTimer_->stop();
  if (window_ != nullptr) window_->setRows(book_.evaluatedByFrequency());
}

void ResultsCommands::scheduleRefresh() {
  // Evaluations can come by the ten thousand inside one handler (the constant search):
  // the window is redrawn once, when the handler has returned to the event loop. A
  // timer of the thread's own, unlike a posted call, starts without waking the loop.
  if (refreshTimer_ == nullptr || refreshTimer_->isActive()) return;
  refreshTimer_->start();
}

bool ResultsCommands::save(QWidget* parent, const QString& caption, const QString& filter, const QString& suffix,
                           const std::string& contents, const std::string& note) {
  const QString name = SuggestedFileName(QDate::currentDate(), suffix);
  const QString folder = hooks_.lastFolder ? hooks_.lastFolder() : QString();
  QString path = hooks_.chooseSavePath(parent, caption, folder.isEmpty() ? name : QDir(folder).filePath(name), filter);
  if (path.isEmpty()) return false;
  if (QFileInfo(path).suffix().isEmpty()) path += "." + suffix;
  std::string reason;
  if (!store::WriteFileAtomically(QFile::encodeName(path).toStdString(), contents, &reason)) {
    hooks_.tell(parent, caption, "The file was not written.\n" + QString::fromStdString(reason));
    return false;
  }
  if (hooks_.rememberFolder) hooks_.rememberFolder(QFileInfo(path).absolutePath());
  const QString written = QFileInfo(path).fileName() + " was written.";
  if (!note.empty()) {
    hooks_.tell(parent, caption, written + "\n" + QString::fromStdString(note));
  } else if (hooks_.inform) {
    hooks_.inform(parent, caption, written);
  }
  return true;
}

bool ResultsCommands::exportTouchstone(QWidget* parent) {
  const QString caption = "Export Touchstone";
  if (book_.evaluatedByFrequency().empty()) {
    hooks_.tell(parent, caption, kNothingEvaluated);
    return false;
  }
  const ExportRows rows = book_.forTouchstone();
  if (rows.rows.empty()) {
    hooks_.tell(
        parent, caption,
        QString(rows.edited.empty() ? kNoFrequency : kNothingLeft) + "\n" + QString::fromStdString(LeftOutNote(rows)));
    return false;
  }
  // One file has one reference and one header: that of the rows' own evaluation, not
  // that of the parameter bar, which may have changed since.
  ExportContext ctx = context_();
  const RowParameters now{ctx.rm, ctx.req, ctx.k1, ctx.k2, ctx.k3};
  if (const std::vector<int> again = RowsToEvaluateAgain(rows.rows, now); !again.empty()) {
    hooks_.tell(parent, caption,
                QString::fromStdString("The rows were evaluated with different parameters (Rm, Req, K1 to K3), and "
                                       "one Touchstone file has one reference. Evaluate " +
                                       RowList(again) + " again (Calc All) to export them together. " +
                                       "Nothing was written."));
    return false;
  }
  const RowParameters with = ParametersOf(rows.rows.front());
  ctx.rm = with.rm;
  ctx.req = with.req;
  ctx.k1 = with.k1;
  ctx.k2 = with.k2;
  ctx.k3 = with.k3;
  std::vector<std::string> notes;
  for (const int row : rows.edited)
    notes.push_back("Row " + std::to_string(row) + " left out: edited since its evaluation");
  const ExportText text = TouchstoneText(rows.rows, ctx, notes);
  if (!text.ok) {
    hooks_.tell(parent, caption, QString::fromStdString(text.error));
    return false;
  }
  return save(parent, caption, "Touchstone one-port (*.s1p)", "s1p", text.text, LeftOutNote(rows, text.leftOut));
}

bool ResultsCommands::exportCsv(QWidget* parent) {
  const QString caption = "Export CSV";
  if (book_.evaluatedByFrequency().empty()) {
    hooks_.tell(parent, caption, kNothingEvaluated);
    return false;
  }
  const ExportRows rows = book_.forCsv();
  if (rows.rows.empty()) {
    hooks_.tell(parent, caption, QString(kNoFrequency) + "\n" + QString::fromStdString(LeftOutNote(rows)));
    return false;
  }
  CsvOptions options;
  options.uncertainty = AnyIntervals(rows.rows);
  options.provenance = true;
  options.edited = rows.edited;
  return save(parent, caption, "CSV (*.csv)", "csv", CsvText(rows.rows, options), LeftOutNote(rows));
}

void ResultsCommands::copyTable(const toolkit::Form& base) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(TabSeparated(CopiedTable(base, book_))));
}

}  // namespace tav::results::qt
