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
#include <functional>
#include <utility>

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

// StopWhen: a work's progress that asks the work to stop at the first
// report at which `when` holds, calls `atStop` then, and counts what comes
// after in the same way; each call that keeps the window painted meanwhile
// also calls `whileWaiting`.
class StopWhen : public kivo::WorkProgress {
 public:
  explicit StopWhen(std::function<bool()> when, std::function<void()> atStop = {},
                    std::function<void()> whileWaiting = {})
      : _when(std::move(when)),
        _atStop(std::move(atStop)),
        _whileWaiting(std::move(whileWaiting)) {}
  bool onWorkProgress(uint64_t, uint64_t) override {
    if (stopped) {
      ++reportsAfterStop;
      return false;
    }
    stopped = _when();
    if (stopped && _atStop)
      _atStop();
    return !stopped;
  }
  void whileStopping() override {
    ++waitsAfterStop;
    if (_whileWaiting)
      _whileWaiting();
  }
  bool stopped = false;
  int reportsAfterStop = 0;
  int waitsAfterStop = 0;

 private:
  std::function<bool()> _when;
  std::function<void()> _atStop;
  std::function<void()> _whileWaiting;
};

}  // namespace telvor_test
