#pragma once
// quor::RelayedProgress: a work that reports how far it has come (a bag's
// load) run on a thread of its own, while the thread that shows its
// progress passes the reports on and keeps the window painted. Where the
// work spends seconds in one call that cannot report (rosbag opening a bag,
// reading a chunk of hundreds of megabytes, decoding a message as large),
// the progress is still shown and asked every few tens of milliseconds
// (polled_call.h), so the window is repainted and Cancel can be pressed.
//
// The work reports to forWork(); a stop the shown progress asks for is
// answered at the work's next report, and nothing is passed on after it.
// The work must touch nothing the showing thread uses meanwhile.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "progress/work_progress.h"

namespace quor {

class RelayedProgress : public kivo::WorkProgress {
 public:
  // `shown` may be null: the work then runs on the calling thread, and
  // reports to nobody.
  explicit RelayedProgress(kivo::WorkProgress* shown) : _shown(shown) {}

  // What the work reports to: this, or null without a shown progress.
  kivo::WorkProgress* forWork() { return _shown != nullptr ? this : nullptr; }

  // Shows the start of a work of `total` (0 of it) before anything runs, so
  // that what is shown begins there even when the work's own first report
  // comes after a long call. False once the shown progress asked to stop.
  bool begin(uint64_t total);

  // Runs `work` (on another thread when there is a shown progress) and
  // waits for it; an exception it throws is thrown here. False once the
  // shown progress asked to stop.
  bool run(const std::function<void()>& work);

  // The work's side: any thread.
  bool onWorkProgress(uint64_t done, uint64_t total) override;
  // For the work, while it waits for a call that cannot report (polled_call.h):
  // false once the shown progress asked to stop. Any thread.
  bool goesOn() const { return !_stopAsked; }
  // For the work, once it has reported its end: waits (some tens of
  // milliseconds at most) until the shown progress has been told the
  // latest report, so that a stop asked there still reaches the work, which
  // then lets go of what it made on its own thread rather than leaving it
  // to the showing one. False once the shown progress asked to stop; true
  // at once without a shown progress.
  bool waitUntilShown();

 private:
  // The showing thread's side: passes the latest report on.
  bool _passOn();

  kivo::WorkProgress* _shown;
  std::mutex _mutex;
  std::condition_variable _shownNow;
  uint64_t _done = 0;
  uint64_t _total = 1;
  // Reports made by the work, and how many of them the shown progress was
  // told of.
  uint64_t _reports = 0;
  uint64_t _shownReports = 0;
  // The work was told it goes on at its end (waitUntilShown).
  bool _kept = false;
  std::atomic<bool> _stopAsked{false};
};

}  // namespace quor
