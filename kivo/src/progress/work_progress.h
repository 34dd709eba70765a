#pragma once
// kivo::WorkProgress: how far a long piece of work has come (a bag load, a
// dump, an export, a search over a whole map), told to whoever shows it, who
// may ask the work to stop.
//
// The work reports now and then, often enough that the one who shows it can
// keep a window painted: at least every few tens of milliseconds of work.
// `done` rises towards `total` in units of the work's own choosing (bytes,
// rows, messages); `done` equal to `total` is the end. Returning false asks
// the work to stop: it ends at that report as cancelled, without reporting
// again and without long work after it, and leaves what its own
// documentation says (never a file that looks whole). Once it has asked, it
// keeps asking; a stage of a work learns of the stop from its own
// ProgressStage rather than by reporting to the whole again. A work that
// takes a progress takes null as "nobody watches".
// Same thread as the work. progress_stage.h and progress_counter.h help
// works of several stages and of many small steps.

#include <cstdint>

namespace kivo {

class WorkProgress {
 public:
  virtual ~WorkProgress() = default;
  virtual bool onWorkProgress(uint64_t done, uint64_t total) = 0;
  // Called now and then after the work was asked to stop, while it waits
  // for a step that cannot be stopped (a library call): whoever shows it
  // may keep the window painted meanwhile, user input held off.
  virtual void whileStopping() {}
};

// Reports to `progress` when there is one: false when it asks to stop.
inline bool reportProgress(WorkProgress* progress, uint64_t done, uint64_t total) {
  return progress == nullptr || progress->onWorkProgress(done, total);
}

}  // namespace kivo
