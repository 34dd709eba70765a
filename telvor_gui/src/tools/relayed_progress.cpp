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
  // The work's last reports (its end) came after the last poll.
  if (!_stopAsked) {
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
  }
  return !_stopAsked;
}

bool RelayedProgress::_passOn() {
  uint64_t done = 0;
  uint64_t total = 0;
  {
    const std::lock_guard<std::mutex> lock(_mutex);
    done = _done;
    total = _total;
  }
  // Asked again while the work is in one long call: the window is painted
  // and Cancel is heard meanwhile.
  if (!_shown->onWorkProgress(done, total)) {
    _stopAsked = true;
  }
  return !_stopAsked;
}

}  // namespace quor
