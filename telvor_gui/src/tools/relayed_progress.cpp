#include "tools/relayed_progress.h"

#include "tools/polled_call.h"

namespace quor {

bool RelayedProgress::run(const std::function<void()>& work) {
  if (_stopAsked) {
    return false;
  }
  if (_shown == nullptr) {
    work();
    return true;
  }
  callWhilePolling(
      work, [this] { return _passOn(); }, [this] { _shown->whileStopping(); });
  // The work's last reports (its end) came after the last poll, unless the
  // work waited until they were shown.
  bool shown = false;
  {
    const std::lock_guard<std::mutex> lock(_mutex);
    shown = _shownReports == _reports;
  }
  if (!_stopAsked && !shown) {
    _passOn();
  }
  return !_stopAsked;
}

bool RelayedProgress::begin(uint64_t total) {
  onWorkProgress(0, total);
  return _shown == nullptr || _passOn();
}

bool RelayedProgress::onWorkProgress(uint64_t done, uint64_t total) {
  {
    const std::lock_guard<std::mutex> lock(_mutex);
    _done = done;
    _total = total;
    ++_reports;
  }
  return !_stopAsked;
}

bool RelayedProgress::waitUntilShown() {
  if (_shown == nullptr) {
    return true;
  }
  // The showing thread passes the latest report on at its next poll.
  std::unique_lock<std::mutex> lock(_mutex);
  const uint64_t latest = _reports;
  _shownNow.wait(lock, [&] { return _shownReports >= latest || _stopAsked; });
  // The work keeps what it made: a stop asked from now on comes too late.
  _kept = !_stopAsked;
  return _kept;
}

bool RelayedProgress::_passOn() {
  uint64_t done = 0;
  uint64_t total = 0;
  uint64_t reports = 0;
  {
    const std::lock_guard<std::mutex> lock(_mutex);
    if (_kept) {
      return true;
    }
    done = _done;
    total = _total;
    reports = _reports;
  }
  // Asked again while the work is in one long call: the window is painted
  // and Cancel is heard meanwhile.
  const bool goesOn = _shown->onWorkProgress(done, total);
  {
    const std::lock_guard<std::mutex> lock(_mutex);
    if (!goesOn && !_kept) {
      _stopAsked = true;
    }
    _shownReports = reports;
  }
  _shownNow.notify_all();
  return !_stopAsked;
}

}  // namespace quor
