#pragma once
// Rate: sleeps so that a loop runs once per period. A punctual loop keeps
// its schedule without drift; a late call drops the missed periods and
// restarts the schedule from the current time. Not thread-safe: one Rate
// per loop.

#include <cstdint>

namespace kivo {

struct Rate {
  int64_t periodNs;
  int64_t lastNs;  // start of the current period, on the clockNowNs clock

  // The first period starts now.
  explicit Rate(int64_t periodNs);

  // Sleeps until the current period ends, then starts the next one at its
  // planned time. When less than a millisecond is left (or the period is
  // already over) it does not sleep and the next period starts now.
  void sleep();
};

}  // namespace kivo
