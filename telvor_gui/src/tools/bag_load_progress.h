#pragma once
// BagLoadProgress: how far the load pass of a bag has come, told to whoever
// shows it, who may ask the pass to stop.

#include <cstdint>

namespace quor {

class BagLoadProgress {
 public:
  virtual ~BagLoadProgress() = default;
  // The pass has read about `done` of the `total` bytes of the bag: once
  // with 0 before the first message, now and then during the pass, and with
  // `done` equal to `total` when the pass has ended. Returning false stops
  // the pass: the load then fails as cancelled.
  virtual bool onBagLoadProgress(uint64_t done, uint64_t total) = 0;
};

}  // namespace quor
