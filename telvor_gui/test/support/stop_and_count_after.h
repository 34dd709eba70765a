#pragma once
// StopAndCountAfter: a work's progress that asks the work to stop at its
// `stopAt`-th report (never for 0) and counts what comes after: reports
// (a work that stopped sends none) and the calls that keep the window
// painted while a call that cannot be stopped ends.

#include <cstdint>

#include "progress/work_progress.h"

namespace telvor_test {

class StopAndCountAfter : public kivo::WorkProgress {
 public:
  explicit StopAndCountAfter(int stopAt = 0) : _stopAt(stopAt) {}
  bool onWorkProgress(uint64_t, uint64_t) override {
    if (stopped)
      ++reportsAfterStop;
    stopped = stopped || ++reports == _stopAt;
    return !stopped;
  }
  void whileStopping() override { ++waitsAfterStop; }
  int reports = 0;
  bool stopped = false;
  int reportsAfterStop = 0;
  int waitsAfterStop = 0;

 private:
  int _stopAt;
};

}  // namespace telvor_test
