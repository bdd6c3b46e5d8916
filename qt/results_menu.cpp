/*
 * Ties the analyzer window's hooks to the Results commands for as long as a ResultsMenu lives. The
 * constructor installs them, and the destructor empties the window's own again. An export calls
 * back into context() for its parameters. The form's close hook is chained rather than replaced,
 * and stays in the form afterwards.
 */
#include "qt/results_menu.hpp"

#include <QApplication>

#include "engine/number_text.hpp"

namespace tav::results::qt {

ResultsMenu::ResultsMenu(analyzer::AnalyzerWindow& window, std::string program, DesktopHooks hooks)
    : window_(window), program_(std::move(program)) {
  commands_ = std::make_unique<ResultsCommands>(
      book_, [this] { return context(); }, std::move(hooks));
  RecordEvaluations(window_, book_);
  window_.onMenuSmithChart = [this] { commands_->showResults(); };
  window_.onMenuExportTouchstone = [this] { commands_->exportTouchstone(QApplication::activeWindow()); };
  window_.onMenuExportCsv = [this] { commands_->exportCsv(QApplication::activeWindow()); };
  window_.onMenuCopyTable = [this] {
    if (window_.form().isOpen()) commands_->copyTable(window_.form());
  };
  // The Results window shows the analyzer window's rows: it has no life of its own.
  self_ = std::make_shared<ResultsMenu*>(this);
  toolkit::Form& form = window_.form();
  // The earlier hook is moved into the new one and runs after the Results window has closed. Once
  // this object is gone the weak pointer yields nothing, so only the earlier hook runs.
  form.onClosed = [inner = std::move(form.onClosed), self = std::weak_ptr<ResultsMenu*>(self_)] {
    if (const auto menu = self.lock()) (*menu)->commands_->closeResults();
    if (inner) inner();
  };
}

ResultsMenu::~ResultsMenu() {
  window_.onRowEvaluated = nullptr;
  window_.onMenuSmithChart = nullptr;
  window_.onMenuExportTouchstone = nullptr;
  window_.onMenuExportCsv = nullptr;
  window_.onMenuCopyTable = nullptr;
}

ExportContext ResultsMenu::context() const {
  ExportContext ctx;
  ctx.program = program_;
  ctx.date = UtcTimestamp();
  ctx.rm = window_.module1().Rline;
  ctx.req = window_.module1().Req;
  const toolkit::Form& f = window_.form();
  // While the form is open, the text of its Rline box replaces the module's value; k1 to k3 are
  // filled in only then.
  if (f.isOpen()) {
    ctx.rm = engine::ParseNumber(f.get<toolkit::TextBox>("Rline").text());
    ctx.k1 = engine::ParseNumber(f.get<toolkit::TextBox>("Kv1txt").text());
    ctx.k2 = engine::ParseNumber(f.get<toolkit::TextBox>("Kv2txt").text());
    ctx.k3 = engine::ParseNumber(f.get<toolkit::TextBox>("Kv3txt").text());
  }
  return ctx;
}

}  // namespace tav::results::qt
