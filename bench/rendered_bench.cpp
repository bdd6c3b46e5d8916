// The windows with the Qt renderer attached (offscreen platform), clicked through their
// widgets as a user clicks, against the same window models alone, alternately in one
// run. `rendered_ms` is the click: the handler with the renderer and the Results window
// listening; `ratio` is its price over the model alone. The event loop pass the click
// leaves behind is reported apart: `results_ms`, the Results window's deferred update of
// its charts (`ratio_with_results` adds it to the click); `sync_ms`, the renderer
// bringing the window's widgets up to date; `paint_ms`, the painting.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "qt/qt_renderer.hpp"
#include "qt/results_menu.hpp"
#include "qt/results_window.hpp"
#include "results/results_book.hpp"
#include "store/module1.hpp"
#include "windows/analyzer/analyzer_window.hpp"
#include "windows/calibration/calibration_window.hpp"

namespace {

using namespace tav;
using Clock = std::chrono::steady_clock;

// Sorts the time of every event the loop delivers while `watch` is set: painting, the
// Results window's own (its deferred update and its charts' scene), and the rest.
class TimedApplication final : public QApplication {
 public:
  using QApplication::QApplication;

  struct Watch {
    const QObject* resultsWindow = nullptr;
    Clock::duration results{}, paint{}, other{};
  };
  static Watch* watch;

  bool notify(QObject* receiver, QEvent* event) override {
    if (watch == nullptr || nested_) return QApplication::notify(receiver, event);
    nested_ = true;
    const auto t0 = Clock::now();
    const bool done = QApplication::notify(receiver, event);
    const auto spent = Clock::now() - t0;
    nested_ = false;
    if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint) {
      watch->paint += spent;
    } else if (InResultsWindow(receiver)) {
      watch->results += spent;
    } else {
      watch->other += spent;
    }
    return done;
  }

 private:
  static bool InResultsWindow(const QObject* o) {
    for (; o != nullptr && watch->resultsWindow != nullptr; o = o->parent()) {
      if (o == watch->resultsWindow) return true;
    }
    return false;
  }
  bool nested_ = false;
};
TimedApplication::Watch* TimedApplication::watch = nullptr;

void EnsureApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "tavrelle-bench";
  static char* argv[] = {name, nullptr};
  // Never destroyed: a static one would go after Qt's own statics at exit, and crash.
  new TimedApplication(argc, argv);  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks)
  QApplication::setQuitOnLastWindowClosed(false);
}

void Type(toolkit::Form& form, const std::string& name, const char* text) {
  form.get<toolkit::TextBox>(name).userEdit(text);
}

// A click on `name`: through its widget when the form is rendered, else on the model.
class Clicker {
 public:
  Clicker(toolkit::Form& form, const char* name, qt::QtRenderer* renderer) {
    auto& button = form.get<toolkit::CommandButton>(name);
    model_ = &button;
    if (renderer != nullptr) widget_ = static_cast<QAbstractButton*>(renderer->widget(button));
  }
  void click() {
    if (widget_ != nullptr) {
      widget_->click();
    } else {
      model_->click();
    }
  }

 private:
  toolkit::CommandButton* model_ = nullptr;
  QAbstractButton* widget_ = nullptr;
};

// Four references read off a bridge at 3 V; with `flat`, resistor values so large that
// the error never changes and every walk runs its full length.
class CalibrationSearch {
 public:
  CalibrationSearch(bool rendered, bool flat) : window_(module_) {
    module_.Rline = 51.4;
    if (rendered) {
      renderer_ = std::make_unique<qt::QtRenderer>();
      renderer_->attach(window_.form());
    }
    window_.show();
    constexpr std::array<std::array<const char*, 4>, 4> kRefs{{{"10", "0.8036", "2.2753", "0.3040"},
                                                               {"27", "0.2859", "1.7377", "0.8227"},
                                                               {"100", "0.2994", "0.8092", "1.7514"},
                                                               {"220", "0.7267", "0.3787", "2.1959"}}};
    auto& f = window_.form();
    for (std::size_t i = 0; i < 4; ++i) {
      const std::string n = std::to_string(i + 1);
      Type(f, "R" + n + "txt", flat ? "1e20" : kRefs[i][0]);
      Type(f, "Vrv" + n + "txt", kRefs[i][1]);
      Type(f, "Vrm" + n + "txt", kRefs[i][2]);
      Type(f, "Vz" + n + "txt", kRefs[i][3]);
    }
    calibrate_ = std::make_unique<Clicker>(f, "btnCalibrate", renderer_.get());
    QCoreApplication::processEvents();
  }
  ~CalibrationSearch() {
    if (renderer_) renderer_->detach(window_.form());
  }

  void run() { calibrate_->click(); }
  double result() const { return window_.state().LastError; }
  const QObject* resultsWindow() const { return nullptr; }

 private:
  store::Module1 module_;
  calibration::CalibrationWindow window_;
  std::unique_ptr<qt::QtRenderer> renderer_;
  std::unique_ptr<Clicker> calibrate_;
};

// The analyzer window with eight rows typed in, every evaluation recorded as the desktop
// program records it; rendered, with the Results window open as well.
class Analyzer {
 public:
  explicit Analyzer(bool rendered) : window_(module_) {
    if (rendered) {
      renderer_ = std::make_unique<qt::QtRenderer>();
      renderer_->attach(window_.form());
    }
    window_.form().show();
    if (rendered) {
      menu_ = std::make_unique<results::qt::ResultsMenu>(window_, "bench");
      menu_->commands().showResults();
    } else {
      results::RecordEvaluations(window_, book_);
    }
    auto& f = window_.form();
    for (const auto& [box, text] : {std::pair{"Rline", "51.4"}, std::pair{"ReqTxt", "95000"}, std::pair{"Kv1txt", "1"},
                                    std::pair{"Kv2txt", "1"}, std::pair{"Kv3txt", "1"}}) {
      Type(f, box, text);
    }
    typeReadings(0);
    calcAll_ = std::make_unique<Clicker>(f, "btnCalcAll", renderer_.get());
    search_ = std::make_unique<Clicker>(f, "Calibrate", renderer_.get());
    QCoreApplication::processEvents();
  }
  ~Analyzer() {
    menu_.reset();
    if (renderer_) renderer_->detach(window_.form());
  }

  // Four references and a second set of readings; the rows take them in turn. A `salt`
  // other than 0 adds digits to each Vz reading, so that the cells show values never seen.
  void typeReadings(int set, int salt = 0) {
    constexpr std::array<std::array<const char*, 4>, 8> kRows{{{"3.6", "0.772", "2.2433", "0.4577"},
                                                               {"4.2", "0.3945", "1.8534", "0.8369"},
                                                               {"5.6", "0.3619", "0.8712", "1.8186"},
                                                               {"6.34", "0.7442", "0.4854", "2.2144"},
                                                               {"7.12", "0.31", "0.52", "0.47"},
                                                               {"8.55", "0.29", "0.61", "0.44"},
                                                               {"14.89", "0.35", "0.49", "0.52"},
                                                               {"21.5", "0.27", "0.55", "0.5"}}};
    auto& f = window_.form();
    for (std::size_t i = 0; i < 8; ++i) {
      const std::string n = std::to_string(i + 1);
      const auto& row = kRows[(i + static_cast<std::size_t>(set) * 4) % 8];
      const std::string vz = salt == 0 ? std::string(row[3]) : row[3] + std::to_string(salt);
      for (const auto& [box, text] :
           {std::pair{"Freq" + n, std::string(row[0])}, std::pair{"Vrv" + n + "txt", std::string(row[1])},
            std::pair{"Vrm" + n + "txt", std::string(row[2])}, std::pair{"Vz" + n + "txt", vz}}) {
        f.get<toolkit::TextBox>(box).setText(text);
      }
    }
  }
  void calcAll() { calcAll_->click(); }
  // The hidden search, from the same start each time.
  void search() {
    auto& f = window_.form();
    Type(f, "ReqTxt", "95000");
    for (const char* k : {"Kv1txt", "Kv2txt", "Kv3txt"}) Type(f, k, "1");
    search_->click();
  }
  double result() const { return module_.Req; }
  const QObject* resultsWindow() const { return menu_ ? menu_->commands().resultsWindow() : nullptr; }

 private:
  store::Module1 module_;
  analyzer::AnalyzerWindow window_;
  std::unique_ptr<qt::QtRenderer> renderer_;
  results::ResultsBook book_;
  std::unique_ptr<results::qt::ResultsMenu> menu_;
  std::unique_ptr<Clicker> calcAll_;
  std::unique_ptr<Clicker> search_;
};

// Runs `step` on the rendered and on the model-only object in one run, each first in every
// other iteration, so that neither always finds the caches as the other left them; the
// event loop pass after each rendered step is timed and sorted. `between` runs untimed
// after both.
template <class T, class Step, class Between = void (*)()>
void RenderedOverModel(
    benchmark::State& state, T& rendered, T& model, Step step, Between between = [] {}) {
  Clock::duration handlerTime{}, modelTime{};
  TimedApplication::Watch pass;
  bool renderedFirst = true;
  auto timed = [](Clock::duration& total, auto&& call) {
    const auto t0 = Clock::now();
    call();
    total += Clock::now() - t0;
  };
  for ([[maybe_unused]] auto _ : state) {
    if (!renderedFirst) timed(modelTime, [&] { step(model); });
    timed(handlerTime, [&] { step(rendered); });
    pass.resultsWindow = rendered.resultsWindow();
    TimedApplication::watch = &pass;
    QCoreApplication::processEvents();
    TimedApplication::watch = nullptr;
    if (renderedFirst) timed(modelTime, [&] { step(model); });
    renderedFirst = !renderedFirst;
    between();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(rendered.result());
    benchmark::DoNotOptimize(model.result());
  }
  const double n = static_cast<double>(state.iterations());
  auto ms = [n](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / n; };
  state.counters["rendered_ms"] = ms(handlerTime);
  state.counters["model_ms"] = ms(modelTime);
  state.counters["ratio"] = ms(handlerTime) / ms(modelTime);
  state.counters["ratio_with_results"] = ms(handlerTime + pass.results) / ms(modelTime);
  state.counters["results_ms"] = ms(pass.results);
  state.counters["sync_ms"] = ms(pass.other);
  state.counters["paint_ms"] = ms(pass.paint);
}

void BM_RenderedCalibrationSearch(benchmark::State& state) {
  EnsureApplication();
  const bool flat = state.range(0) != 0;
  CalibrationSearch rendered(true, flat);
  CalibrationSearch model(false, flat);
  RenderedOverModel(state, rendered, model, [](CalibrationSearch& s) { s.run(); });
}
BENCHMARK(BM_RenderedCalibrationSearch)->ArgName("flat")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RenderedHiddenSearch(benchmark::State& state) {
  EnsureApplication();
  Analyzer rendered(true);
  Analyzer model(false);
  RenderedOverModel(state, rendered, model, [](Analyzer& a) { a.search(); });
}
BENCHMARK(BM_RenderedHiddenSearch)->Unit(benchmark::kMillisecond);

// Calc All on readings other than the last ones, so that every cell changes.
void BM_RenderedCalcAll(benchmark::State& state) {
  EnsureApplication();
  Analyzer rendered(true);
  Analyzer model(false);
  int set = 0;
  RenderedOverModel(
      state, rendered, model, [](Analyzer& a) { a.calcAll(); },
      [&] {
        set = 1 - set;
        rendered.typeReadings(set);
        model.typeReadings(set);
      });
}
BENCHMARK(BM_RenderedCalcAll)->Unit(benchmark::kMicrosecond);

// Calc All on readings never typed before: no cell shows a text it or another cell showed.
void BM_RenderedCalcAllNewValues(benchmark::State& state) {
  EnsureApplication();
  Analyzer rendered(true);
  Analyzer model(false);
  int salt = 0;
  RenderedOverModel(
      state, rendered, model, [](Analyzer& a) { a.calcAll(); },
      [&] {
        ++salt;
        rendered.typeReadings(salt % 2, salt);
        model.typeReadings(salt % 2, salt);
      });
}
BENCHMARK(BM_RenderedCalcAllNewValues)->Unit(benchmark::kMicrosecond);

// Calc All again on the readings it last evaluated: every cell is written with the text it
// already shows, so nothing is repainted in between. The two above follow a repaint of
// the window, which empties the caches for the model's click as well as the rendered one;
// this one shows the renderer's price with neither click following a repaint.
void BM_RenderedCalcAllRepeated(benchmark::State& state) {
  EnsureApplication();
  Analyzer rendered(true);
  Analyzer model(false);
  RenderedOverModel(state, rendered, model, [](Analyzer& a) { a.calcAll(); });
}
BENCHMARK(BM_RenderedCalcAllRepeated)->Unit(benchmark::kMicrosecond);

}  // namespace
