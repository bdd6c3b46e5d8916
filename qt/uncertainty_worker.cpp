#include "qt/uncertainty_worker.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <algorithm>

#include "metrology/uncertainty_pool.hpp"

namespace tav::results::qt {

UncertaintyWorker::UncertaintyWorker(analyzer::AnalyzerWindow& window, ResultsBook* book, metrology::MeterModel meter)
    : window_(window), book_(book), meter_(meter) {
  const std::size_t threads =
      std::clamp<std::size_t>(metrology::ProcessorCount() - 1, 1, static_cast<std::size_t>(analyzer::kLastRow));
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
  window_.onUncertaintyWanted = [this](const analyzer::AnalyzerWindow::UncertaintyRequest& r) { request(r); };
}

UncertaintyWorker::~UncertaintyWorker() {
  window_.onUncertaintyWanted = nullptr;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void UncertaintyWorker::setMeter(const metrology::MeterModel& meter) {
  // Set before the window asks again, because request copies meter_ into each job.
  meter_ = meter;
  window_.requestUncertaintyAgain();
}

void UncertaintyWorker::request(const analyzer::AnalyzerWindow::UncertaintyRequest& r) {
  {
    std::lock_guard lock(mutex_);
    // Three requests for a row still waiting in its slot count as one, since they get one answer.
    std::optional<Job>& slot = pending_[static_cast<std::size_t>(r.row)];
    // A search evaluates rows thousands of times: a request replaced unanswered is dropped.
    if (!slot) unanswered_.fetch_add(1);
    slot = Job{r.row, r.evaluation, r.input, meter_};
  }
  wake_.notify_one();
}

void UncertaintyWorker::run() {
  metrology::UncertaintyBuffers buffers;
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      auto next = [this] {
        for (auto& slot : pending_) {
          if (slot) return &slot;
        }
        return static_cast<std::optional<Job>*>(nullptr);
      };
      wake_.wait(lock, [&] { return stop_ || next() != nullptr; });
      if (stop_) return;
      std::optional<Job>* slot = next();
      job = std::move(**slot);
      slot->reset();
    }
    if (!metrology::HasReadings(job.input)) {
      unanswered_.fetch_sub(1);  // nothing to show: the evaluation took the last notes away
      continue;
    }
    const metrology::RowUncertainty u = metrology::ComputeRowUncertainty(job.input, job.meter, buffers);
    // Queued to this object: dropped unseen should the worker be gone by then.
    QMetaObject::invokeMethod(
        this, [this, job, u] { deliver(job, u); }, Qt::QueuedConnection);
  }
}

void UncertaintyWorker::deliver(const Job& job, const metrology::RowUncertainty& u) {
  if (window_.showUncertainty(job.row, job.evaluation, u) && book_ != nullptr) book_->attachUncertainty(job.row, u);
  unanswered_.fetch_sub(1);
}

bool UncertaintyWorker::waitUntilIdle(std::chrono::milliseconds timeout) {
  QElapsedTimer clock;
  clock.start();
  // deliver is a queued call, so the count can only fall while this loop handles events.
  while (unanswered_.load() > 0) {
    if (clock.elapsed() > timeout.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace tav::results::qt
