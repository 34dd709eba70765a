#pragma once
// quor::callWhilePolling: a call into a library that cannot report how far
// it has come (rosbag opening a bag of millions of messages, which reads
// its whole index in one call; rosbag writing a record of hundreds of
// megabytes), run on a thread of its own while the calling thread keeps
// polling a progress, so that the window stays painted and Cancel can be
// pressed meanwhile.
//
// Such a call cannot be told to stop, but it can be cut short: once a poll
// has asked to stop, the caller makes the call end at once where it can
// (for rosbag, cutOffBagFile), and still waits for it to return, calling
// `whileStopping` meanwhile so that the window is still painted. Nothing of
// the call runs on after this returns, except where the caller says that
// what is left of a stopped call, which only waits, may run on alone
// (callWhilePollingOrLeave).

#include <functional>

namespace quor {

// Runs `call` on another thread and waits for it to return, calling `poll`
// on this thread about every kPollIntervalMs meanwhile, until it returns
// false (it is not called again then; `whileStopping`, when given, is
// called instead). From then on `cutShort`, when given, is called at each
// of those turns until it returns true: it makes the call end at once.
// False when `poll` asked to stop (what the call threw is then dropped: the
// caller stops anyway); otherwise true, and an exception the call throws
// is thrown here. Without a poll the call runs on this thread.
bool callWhilePolling(const std::function<void()>& call, const std::function<bool()>& poll,
                      const std::function<void()>& whileStopping = {},
                      const std::function<bool()>& cutShort = {});

// The same without cutting short, except that once `poll` has asked to
// stop, it returns false as soon as `mayLeave` is true: what is left of the
// call then runs on alone on its thread, which owns `call` and what it
// holds (and drops them there). It is meant for calls that only wait (for
// the disk to take a file being thrown away).
bool callWhilePollingOrLeave(std::function<void()> call, const std::function<bool()>& poll,
                             const std::function<void()>& whileStopping,
                             const std::function<bool()>& mayLeave);

// Waits, for a second at most, until every call left running by
// callWhilePollingOrLeave has ended; the ones still waiting after that are
// let go, and end with the process. The program's exit does the same.
void joinLeftCalls();

constexpr int kPollIntervalMs = 20;

}  // namespace quor
