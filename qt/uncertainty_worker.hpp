// The analyzer rows' uncertainty, computed on threads of its own so that no evaluation
// waits for it: the rows of a Calc All side by side, one processor left to the UI. Of the
// requests of one row only the latest counts, and each result is handed back on the UI
// thread to the window (and to the results book) unless a newer evaluation of the row
// has come meanwhile.
#pragma once

#include <QObject>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "metrology/meter_model.hpp"
#include "results/results_book.hpp"
#include "windows/analyzer/analyzer_window.hpp"

namespace tav::results::qt {

class UncertaintyWorker final : public QObject {
 public:
  // Binds the window's onUncertaintyWanted; both it and `book` (which may be null) must
  // outlive the worker.
  UncertaintyWorker(analyzer::AnalyzerWindow& window, ResultsBook* book, metrology::MeterModel meter);
  ~UncertaintyWorker() override;
  UncertaintyWorker(const UncertaintyWorker&) = delete;
  UncertaintyWorker& operator=(const UncertaintyWorker&) = delete;

  const metrology::MeterModel& meter() const { return meter_; }
  // Takes a new meter model and computes every evaluated row again with it.
  void setMeter(const metrology::MeterModel& meter);

  // For tests: handles events until every request so far has been answered; false when
  // `timeout` passes first.
  bool waitUntilIdle(std::chrono::milliseconds timeout);

 private:
  struct Job {
    int row = 0;
    std::uint64_t evaluation = 0;
    metrology::UncertainRow input;
    metrology::MeterModel meter;
  };
  void request(const analyzer::AnalyzerWindow::UncertaintyRequest& r);
  void run();
  void deliver(const Job& job, const metrology::RowUncertainty& u);

  analyzer::AnalyzerWindow& window_;
  ResultsBook* book_;
  metrology::MeterModel meter_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::array<std::optional<Job>, analyzer::kLastRow + 1> pending_{};  // index r is row r
  bool stop_ = false;
  std::atomic<int> unanswered_{0};    // requests taken and not yet answered or dropped
  std::vector<std::thread> threads_;  // last: they start once everything above exists
};

}  // namespace tav::results::qt
