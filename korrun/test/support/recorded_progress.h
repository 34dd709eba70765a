#pragma once
// A progress for tests of long work: it records every report and, when
// told, asks the work to stop at a given report (and at every later one, as
// a progress that asked keeps asking).

#include <cstdint>
#include <utility>
#include <vector>

#include "progress/work_progress.h"

namespace quor {
namespace test {

class RecordedProgress : public kivo::WorkProgress {
 public:
  // `stopAt` 1 stops at the first report; 0 never stops.
  explicit RecordedProgress(size_t stopAt = 0) : _stopAt(stopAt) {}

  bool onWorkProgress(uint64_t done, uint64_t total) override {
    reports.emplace_back(done, total);
    return _stopAt == 0 || reports.size() < _stopAt;
  }

  // Whether the shares reported never fall.
  bool neverFalls() const {
    double last = 0.0;
    for (const auto& [done, total] : reports) {
      const double share = total == 0 ? 1.0 : double(done) / double(total);
      if (share < last)
        return false;
      last = share;
    }
    return true;
  }
  // Whether the shares reported never fall and the last one is the end.
  bool risesToItsEnd() const {
    return neverFalls() && !reports.empty() && reports.back().first == reports.back().second;
  }

  std::vector<std::pair<uint64_t, uint64_t>> reports;

 private:
  size_t _stopAt;
};

}  // namespace test
}  // namespace quor
