// Rows computed side by side give what each gives alone.
#include "metrology/uncertainty_pool.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace tav::metrology {
namespace {

UncertainRow RowOf(double vrv, double vrm, double vz, engine::RowMode mode) {
  return {{3.6, vrv, vrm, vz}, {51.4, 95000, 1, 1, 1, 2.2e-8, 4 * std::atan(1.0)}, mode};
}

TEST(UncertaintyPool, EachRowGetsWhatItGetsAlone) {
  const std::vector<UncertainRow> rows = {
      RowOf(0.3, 0.5, 0.5, engine::RowMode::Ls),  RowOf(0.3129, 0.1892, 1.032, engine::RowMode::Cs),
      RowOf(0.61, 0.2, 0.3, engine::RowMode::Cp), RowOf(0.0004, 0.002, 0.0017, engine::RowMode::Ls),
      RowOf(0.3, 0.5, 0.2, engine::RowMode::Cs),  RowOf(0.2, 0.2, 0.9, engine::RowMode::Cp),
  };
  std::vector<RowUncertainty> got(rows.size());
  std::mutex mutex;
  std::condition_variable done;
  std::size_t answered = 0;
  {
    UncertaintyPool pool(3);
    EXPECT_EQ(pool.threads(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      pool.submit(rows[i], kDefaultMeter, [&, i](const RowUncertainty& u) {
        std::lock_guard lock(mutex);
        got[i] = u;
        ++answered;
        done.notify_all();
      });
    }
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return answered == rows.size(); });
  }
  // A computation with its own buffers and one that reuses them from row to row agree.
  UncertaintyBuffers buffers;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const RowUncertainty alone = ComputeRowUncertainty(rows[i], kDefaultMeter);
    const RowUncertainty reused = ComputeRowUncertainty(rows[i], kDefaultMeter, buffers);
    for (const IntervalCell& cell : kIntervalCells) {
      EXPECT_EQ((got[i].*cell.interval).lo, (alone.*cell.interval).lo) << cell.key;
      EXPECT_EQ((got[i].*cell.interval).hi, (alone.*cell.interval).hi) << cell.key;
      EXPECT_EQ((reused.*cell.interval).hi, (alone.*cell.interval).hi) << cell.key;
    }
    EXPECT_EQ(got[i].illConditioned, alone.illConditioned);
    EXPECT_EQ(got[i].undetermined, alone.undetermined);
    EXPECT_EQ(got[i].leftOut, alone.leftOut);
  }
}

}  // namespace
}  // namespace tav::metrology
