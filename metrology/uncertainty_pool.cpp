#include "metrology/uncertainty_pool.hpp"

#if defined(__linux__)
#include <sched.h>
#endif

#include <utility>

namespace tav::metrology {

std::size_t ProcessorCount() {
#if defined(__linux__)
  // The processors this process may run on (taskset, cgroups), not all the machine has.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<std::size_t>(CPU_COUNT(&set));
  }
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

UncertaintyPool::UncertaintyPool(std::size_t threads) {
  const std::size_t n = threads == 0 ? ProcessorCount() : threads;
  threads_.reserve(n);
  for (std::size_t i = 0; i < n; ++i) threads_.emplace_back([this] { run(); });
}

UncertaintyPool::~UncertaintyPool() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void UncertaintyPool::submit(const UncertainRow& row, const MeterModel& meter, Done done) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({row, meter, std::move(done)});
  }
  wake_.notify_one();
}

void UncertaintyPool::run() {
  UncertaintyBuffers buffers;
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job.done(ComputeRowUncertainty(job.row, job.meter, buffers));
  }
}

}  // namespace tav::metrology
