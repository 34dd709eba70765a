#pragma once
// StopAndCountAfter: a work's progress that asks the work to stop at its
// `stopAt`-th report (never for 0) and counts what comes after: reports
// (a work that stopped sends none) and the calls that keep the window
// painted while a call that cannot be stopped ends.
//
// With `orAtTheEnd` it also stops at the report that says the work is
// done (all of the total), should that come before the `stopAt`-th, and
// says so: a test that stops at each report in turn then ends on a stop at
// the very last one, however many reports the work's timing gave before it
// (a call polled while it runs reports every few milliseconds).

#include <cstdint>

#include "progress/work_progress.h"

namespace telvor_test {

class StopAndCountAfter : public kivo::WorkProgress {
 public:
  explicit StopAndCountAfter(int stopAt = 0, bool orAtTheEnd = false)
      : _stopAt(stopAt), _orAtTheEnd(orAtTheEnd) {}
  bool onWorkProgress(uint64_t done, uint64_t total) override {
    if (stopped)
      ++reportsAfterStop;
    const bool atTheEnd = _orAtTheEnd && done == total;
    if (!stopped && (++reports == _stopAt || atTheEnd)) {
      stopped = true;
      stoppedAtTheEnd = atTheEnd;
    }
    return !stopped;
  }
  void whileStopping() override { ++waitsAfterStop; }
  int reports = 0;
  bool stopped = false;
  bool stoppedAtTheEnd = false;
  int reportsAfterStop = 0;
  int waitsAfterStop = 0;

 private:
  int _stopAt;
  bool _orAtTheEnd;
};

}  // namespace telvor_test
