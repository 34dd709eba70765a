#pragma once
// kivo::ProgressStage: one stage of a work of several (a search that first
// builds two maps, then walks them), reporting its own progress as its share
// of the whole.

#include <cstdint>

#include "progress/work_progress.h"

namespace kivo {

// A stage of a longer work: its own reports become [from, to] of the whole,
// on a scale of `scale` (stages weighted by the time they usually take).
//
// Once the whole has asked the work to stop, the stage answers every later
// report of its own with false without passing it on, and stopped() says
// so: the work that ran the stage learns of the stop from the stage instead
// of asking the whole again, so that nothing more reaches the one who
// watches after the stop.
class ProgressStage final : public WorkProgress {
 public:
  ProgressStage(WorkProgress* whole, uint64_t from, uint64_t to, uint64_t scale)
      : _whole(whole), _from(from), _to(to), _scale(scale) {}

  bool onWorkProgress(uint64_t done, uint64_t total) override {
    if (_stopped)
      return false;
    const uint64_t span = _to - _from;
    const uint64_t at =
        done >= total ? _to : _from + uint64_t(double(span) * double(done) / double(total));
    _stopped = !reportProgress(_whole, at, _scale);
    return !_stopped;
  }
  // What to hand the stage's work: null when nobody watches the whole, so
  // that the work skips its reports altogether.
  WorkProgress* get() { return _whole != nullptr ? this : nullptr; }
  // Whether the whole asked the work to stop at one of the stage's reports.
  bool stopped() const { return _stopped; }

 private:
  WorkProgress* _whole;
  uint64_t _from;
  uint64_t _to;
  uint64_t _scale;
  bool _stopped = false;
};

}  // namespace kivo
