#pragma once
// kivo::WorkProgress: how far a long piece of work has come (a bag load, a
// dump, an export, a search over a whole map), told to whoever shows it, who
// may ask the work to stop.
//
// The work reports now and then, often enough that the one who shows it can
// keep a window painted: at least every few tens of milliseconds of work.
// `done` rises towards `total` in units of the work's own choosing (bytes,
// rows, messages); `done` equal to `total` is the end. Returning false asks
// the work to stop: it ends at its next report as cancelled, and leaves what
// its own documentation says (never a file that looks whole). A work that
// takes a progress takes null as "nobody watches".
//
// ProgressStage reports one stage of a work of several as its share of the
// whole. Same thread as the work.

#include <cstdint>

namespace kivo {

class WorkProgress {
 public:
  virtual ~WorkProgress() = default;
  virtual bool onWorkProgress(uint64_t done, uint64_t total) = 0;
};

// Reports to `progress` when there is one: false when it asks to stop.
inline bool reportProgress(WorkProgress* progress, uint64_t done, uint64_t total) {
  return progress == nullptr || progress->onWorkProgress(done, total);
}

// A stage of a longer work: its own reports become [from, to] of the whole,
// on a scale of `scale` (stages weighted by the time they usually take).
class ProgressStage final : public WorkProgress {
 public:
  ProgressStage(WorkProgress* whole, uint64_t from, uint64_t to, uint64_t scale)
      : _whole(whole), _from(from), _to(to), _scale(scale) {}

  bool onWorkProgress(uint64_t done, uint64_t total) override {
    const uint64_t span = _to - _from;
    const uint64_t at =
        done >= total ? _to : _from + uint64_t(double(span) * double(done) / double(total));
    return reportProgress(_whole, at, _scale);
  }
  // What to hand the stage's work: null when nobody watches the whole, so
  // that the work skips its reports altogether.
  WorkProgress* get() { return _whole != nullptr ? this : nullptr; }

 private:
  WorkProgress* _whole;
  uint64_t _from;
  uint64_t _to;
  uint64_t _scale;
};

}  // namespace kivo
