#pragma once
// quor::callWhilePolling: a call into a library that cannot report how far
// it has come (rosbag opening a bag of millions of messages, which reads
// its whole index in one call), run on a thread of its own while the
// calling thread keeps polling a progress, so that the window stays painted
// and Cancel can be pressed meanwhile.
//
// The call cannot be stopped once it runs: a poll that asks to stop ends
// the polling, and the caller still waits for the call to return (a bag's
// open takes a few tenths of a second per million messages) before it
// learns of the stop. Nothing of the call runs on after this returns.

#include <functional>

namespace quor {

// Runs `call` on another thread and waits for it to return, calling `poll`
// on this thread about every kPollIntervalMs meanwhile, until it returns
// false (it is not called again then). An exception the call throws is
// thrown here. False when `poll` asked to stop, true otherwise. Without a
// poll the call runs on this thread.
bool callWhilePolling(const std::function<void()>& call, const std::function<bool()>& poll);

constexpr int kPollIntervalMs = 20;

}  // namespace quor
