#include "tools/polled_call.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace quor {

bool callWhilePolling(const std::function<void()>& call, const std::function<bool()>& poll) {
  if (!poll) {
    call();
    return true;
  }
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      call();
    } catch (...) {
      error = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(mutex);
    done = true;
    ended.notify_one();
  });
  bool goesOn = true;
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (!done) {
      if (!goesOn) {
        ended.wait(lock, [&] { return done; });
        break;
      }
      if (ended.wait_for(lock, std::chrono::milliseconds(kPollIntervalMs), [&] { return done; })) {
        break;
      }
      // The poll may handle window events: it runs without the lock.
      lock.unlock();
      goesOn = poll();
      lock.lock();
    }
  }
  worker.join();
  if (error) {
    std::rethrow_exception(error);
  }
  return goesOn;
}

}  // namespace quor
