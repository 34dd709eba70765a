// Cost of the frame player's per-tick look-up: the navigation frame that
// belongs to a bag time, a bisection over the frame list, for lists of a
// short recording (1,000 frames) to a long one (1,000,000 frames at 20 Hz,
// about 14 hours). Times are swept across the whole recording so every
// depth of the bisection is taken; no allocation happens per look-up.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <ros/time.h>

#include "core/frame_adaptor.h"
#include "tools/navi_frame.h"
#include "tools/navi_frame_store.h"

namespace {

void BM_NaviFrameIndexAt(benchmark::State& state) {
  const int64_t count = state.range(0);
  std::vector<quor::NaviFrame> frames(static_cast<size_t>(count));
  const uint64_t begin = 1700000000ull * 1000000000ull;
  const uint64_t step = 50000000ull;  // 20 Hz
  for (int64_t i = 0; i < count; ++i)
    frames[size_t(i)].stamp.fromNSec(begin + uint64_t(i) * step);
  const quor::NaviFrameStore store(frames);
  // A prime stride visits times all over the recording.
  const uint64_t span = uint64_t(count) * step;
  uint64_t offset = 0;
  for (auto _ : state) {
    offset = (offset + 7919ull * step + 12345ull) % span;
    ros::Time t;
    t.fromNSec(begin + offset);
    benchmark::DoNotOptimize(naviFrameIndexAt(store, t));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NaviFrameIndexAt)->Arg(1000)->Arg(100000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
