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

// The longest the program's end waits for calls left running.
constexpr auto kLeftCallsGrace = std::chrono::seconds(1);

// What the caller and the call's thread share; the thread holds it too, so
// that it may outlive a caller that left.
struct CallState {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::exception_ptr error;
};

// A call left running, with its thread.
struct LeftCall {
  std::thread thread;
  std::shared_ptr<CallState> state;
};

// The calls left running; those that end within a second are joined at the
// latest when the program exits, the others let go. Made at the first left
// call, so it goes before the libraries the calls use.
class LeftCalls {
 public:
  ~LeftCalls() { joinAll(); }
  void add(LeftCall call) {
    const std::lock_guard<std::mutex> lock(_mutex);
    _calls.push_back(std::move(call));
  }
  void joinAll() {
    std::vector<LeftCall> calls;
    {
      const std::lock_guard<std::mutex> lock(_mutex);
      calls.swap(_calls);
    }
    const auto deadline = std::chrono::steady_clock::now() + kLeftCallsGrace;
    for (LeftCall& call : calls) {
      bool done = false;
      {
        std::unique_lock<std::mutex> lock(call.state->mutex);
        done = call.state->ended.wait_until(lock, deadline, [&] { return call.state->done; });
      }
      if (done) {
        call.thread.join();
      } else {
        // It only waits, owns what it uses, and ends with the process.
        call.thread.detach();
      }
    }
  }

 private:
  std::mutex _mutex;
  std::vector<LeftCall> _calls;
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

// What the caller does once the poll asked to stop, at each turn until
// the call has ended.
struct Stopping {
  std::function<void()> whileStopping;
  std::function<bool()> cutShort;
  std::function<bool()> mayLeave;
};

bool runPolled(std::function<void()> call, const std::function<bool()>& poll,
               const Stopping& stopping) {
  const auto state = std::make_shared<CallState>();
  std::thread worker = startCall(std::move(call), state);
  bool goesOn = true;
  bool cut = false;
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
      } else if (stopping.whileStopping) {
        stopping.whileStopping();
      }
      // Cut short at once, not at the next turn: the call ends meanwhile.
      if (!goesOn && !cut && stopping.cutShort) {
        cut = stopping.cutShort();
      }
      leaves = !goesOn && stopping.mayLeave && stopping.mayLeave();
      lock.lock();
    }
    leaves = leaves && !state->done;
  }
  if (leaves) {
    leftCalls().add({std::move(worker), state});
    return false;
  }
  worker.join();
  if (goesOn && state->error) {
    std::rethrow_exception(state->error);
  }
  return goesOn;
}

}  // namespace

bool callWhilePolling(const std::function<void()>& call, const std::function<bool()>& poll,
                      const std::function<void()>& whileStopping,
                      const std::function<bool()>& cutShort) {
  if (!poll) {
    call();
    return true;
  }
  // The call is waited for: it may hold what belongs to the caller.
  return runPolled([&call] { call(); }, poll, {whileStopping, cutShort, {}});
}

bool callWhilePollingOrLeave(std::function<void()> call, const std::function<bool()>& poll,
                             const std::function<void()>& whileStopping,
                             const std::function<bool()>& mayLeave) {
  return runPolled(std::move(call), poll, {whileStopping, {}, mayLeave});
}

void joinLeftCalls() {
  leftCalls().joinAll();
}

}  // namespace quor
