// Rows' uncertainties computed side by side on a fixed set of threads, each keeping its
// buffers from one row to the next.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "metrology/meter_model.hpp"
#include "metrology/row_uncertainty.hpp"

namespace tav::metrology {

class UncertaintyPool {
 public:
  // Runs on a pool thread once the row's uncertainty is known.
  using Done = std::function<void(const RowUncertainty&)>;

  // `threads` of 0 takes one for each processor the process may run on.
  explicit UncertaintyPool(std::size_t threads = 0);
  // Drops the rows not yet begun and waits for those being computed.
  ~UncertaintyPool();
  UncertaintyPool(const UncertaintyPool&) = delete;
  UncertaintyPool& operator=(const UncertaintyPool&) = delete;

  std::size_t threads() const { return threads_.size(); }
  // Rows are begun in the order they are submitted.
  void submit(const UncertainRow& row, const MeterModel& meter, Done done);

 private:
  struct Job {
    UncertainRow row;
    MeterModel meter;
    Done done;
  };
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stop_ = false;
  std::vector<std::thread> threads_;  // last: they start once everything above exists
};

// The number of processors this process may run on, at least 1.
std::size_t ProcessorCount();

}  // namespace tav::metrology
