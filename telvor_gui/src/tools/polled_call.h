#pragma once
// quor::callWhilePolling: a call into a library that cannot report how far
// it has come (rosbag opening a bag of millions of messages, which reads
// its whole index in one call; rosbag writing a record of hundreds of
// megabytes), run on a thread of its own while the calling thread keeps
// polling a progress, so that the window stays painted and Cancel can be
// pressed meanwhile.
//
// The call cannot be stopped once it runs: a poll that asks to stop ends
// the polling, and the caller still waits for the call to return (a bag's
// open takes a few tenths of a second per million messages) before it
// learns of the stop, calling `whileStopping` meanwhile so that the window
// is still painted. Nothing of the call runs on after this returns, except
// where the caller says that what is left of a stopped call may run on
// alone (callWhilePollingOrLeave).

#include <functional>

namespace quor {

// Runs `call` on another thread and waits for it to return, calling `poll`
// on this thread about every kPollIntervalMs meanwhile, until it returns
// false (it is not called again then; `whileStopping`, when given, is
// called instead). An exception the call throws is thrown here. False when
// `poll` asked to stop, true otherwise. Without a poll the call runs on
// this thread.
bool callWhilePolling(const std::function<void()>& call, const std::function<bool()>& poll,
                      const std::function<void()>& whileStopping = {});

// The same, except that once `poll` has asked to stop, it returns false as
// soon as `mayLeave` is true: what is left of the call then runs on alone
// on its thread, which owns `call` and what it holds (and drops them
// there), and its exception is dropped. Such calls end before the program
// does: joinLeftCalls() waits for them, and so does the program's exit.
bool callWhilePollingOrLeave(std::function<void()> call, const std::function<bool()>& poll,
                             const std::function<void()>& whileStopping,
                             const std::function<bool()>& mayLeave);

// Waits until every call left running by callWhilePollingOrLeave has ended.
void joinLeftCalls();

constexpr int kPollIntervalMs = 20;

}  // namespace quor
