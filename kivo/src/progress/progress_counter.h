#pragma once
// kivo::ProgressCounter: the reports of a work made of many small equal steps
// (the rows of a few raster passes over a grid): it counts the steps and
// reports every `stepsPerReport` of them, so that a step costs no more than
// an increment.

#include <cstdint>

#include "progress/work_progress.h"

namespace kivo {

class ProgressCounter {
 public:
  // `total` steps in all; null progress: nothing is reported and no step
  // ever asks to stop.
  ProgressCounter(WorkProgress* progress, uint64_t total, uint32_t stepsPerReport = 256)
      : _progress(progress), _total(total), _stepsPerReport(stepsPerReport) {}

  // Counts one step; false when the progress asks the work to stop, and at
  // every step after that, without a report.
  bool step() {
    ++_done;
    if (_progress == nullptr || ++_sinceReport < _stepsPerReport) {
      return !_stopped;
    }
    _sinceReport = 0;
    _stopped = _stopped || !_progress->onWorkProgress(_done < _total ? _done : _total, _total);
    return !_stopped;
  }
  bool stopped() const { return _stopped; }

 private:
  WorkProgress* _progress;
  uint64_t _total;
  uint32_t _stepsPerReport;
  uint32_t _sinceReport = 0;
  uint64_t _done = 0;
  bool _stopped = false;
};

}  // namespace kivo
