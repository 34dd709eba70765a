#include "tools/polled_call.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quor {
namespace {

// What the caller and the call's thread share; the thread holds it too, so
// that it may outlive a caller that left.
struct CallState {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::exception_ptr error;
};

// The threads of calls left running; joined at the latest when the program
// exits. Made at the first left call, so it goes before the libraries the
// calls use.
class LeftCalls {
 public:
  ~LeftCalls() { joinAll(); }
  void add(std::thread thread) {
    const std::lock_guard<std::mutex> lock(_mutex);
    _threads.push_back(std::move(thread));
  }
  void joinAll() {
    std::vector<std::thread> threads;
    {
      const std::lock_guard<std::mutex> lock(_mutex);
      threads.swap(_threads);
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
  }

 private:
  std::mutex _mutex;
  std::vector<std::thread> _threads;
};

LeftCalls& leftCalls() {
  static LeftCalls calls;
  return calls;
}

std::thread startCall(std::function<void()> call, const std::shared_ptr<CallState>& state) {
  return std::thread([call = std::move(call), state]() mutable {
    try {
      call();
    } catch (...) {
      state->error = std::current_exception();
    }
    // What the call holds goes on this thread, also when the caller left.
    call = nullptr;
    const std::lock_guard<std::mutex> lock(state->mutex);
    state->done = true;
    state->ended.notify_one();
  });
}

}  // namespace

bool callWhilePolling(const std::function<void()>& call, const std::function<bool()>& poll,
                      const std::function<void()>& whileStopping) {
  if (!poll) {
    call();
    return true;
  }
  // The call is waited for: it may hold what belongs to the caller.
  return callWhilePollingOrLeave([&call] { call(); }, poll, whileStopping, {});
}

bool callWhilePollingOrLeave(std::function<void()> call, const std::function<bool()>& poll,
                             const std::function<void()>& whileStopping,
                             const std::function<bool()>& mayLeave) {
  const auto state = std::make_shared<CallState>();
  std::thread worker = startCall(std::move(call), state);
  bool goesOn = true;
  bool leaves = false;
  {
    std::unique_lock<std::mutex> lock(state->mutex);
    while (!state->done && !leaves) {
      if (state->ended.wait_for(lock, std::chrono::milliseconds(kPollIntervalMs),
                                [&] { return state->done; })) {
        break;
      }
      // The poll may handle window events: it runs without the lock.
      lock.unlock();
      if (goesOn) {
        goesOn = poll();
      } else if (whileStopping) {
        whileStopping();
      }
      leaves = !goesOn && mayLeave && mayLeave();
      lock.lock();
    }
    leaves = leaves && !state->done;
  }
  if (leaves) {
    leftCalls().add(std::move(worker));
    return false;
  }
  worker.join();
  if (state->error) {
    std::rethrow_exception(state->error);
  }
  return goesOn;
}

void joinLeftCalls() {
  leftCalls().joinAll();
}

}  // namespace quor
