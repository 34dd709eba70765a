/*
 * Checks that callWhileRepainting runs a call on another thread while the calling thread goes on
 * handling events. ticksDuring() makes this visible with a timer that can fire only if events are
 * handled during the wait. The tests also cover a call made from within such a wait, an exception
 * thrown by the call, and the busy state afterwards.
 */
#include "core/repainted_call.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "core/busy_scope.h"

namespace {

using namespace std::chrono_literals;

// Runs `call` while a 5 ms timer counts its ticks and runs `onTick` at each.
template <class OnTick>
int ticksDuring(const std::function<void()>& call, OnTick onTick) {
  int ticks = 0;
  // The timer belongs to the calling thread. If that thread simply blocked until the call was
  // done, the count would stay 0.
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    onTick();
  });
  timer.start();
  quor::callWhileRepainting(call);
  return ticks;
}

TEST(CallWhileRepainting, TheCallRunsElsewhereWhileTheWindowsEventsAreHandled) {
  const std::thread::id here = std::this_thread::get_id();
  // Starts as this thread's id, so the later comparison also fails if the call never runs.
  std::thread::id ranOn = here;
  bool busyMeanwhile = false;
  bool runningMeanwhile = false;
  const int ticks = ticksDuring(
      [&] {
        ranOn = std::this_thread::get_id();
        // Long enough for about 60 ticks of 5 ms. The test asks for three, which leaves room for a
        // slow machine.
        std::this_thread::sleep_for(300ms);
      },
      [&] {
        // Sampled in the timer handler, since the busy state exists only during the wait.
        busyMeanwhile = BusyScope::busy();
        runningMeanwhile = quor::repaintedCallRunning();
      });
  EXPECT_NE(ranOn, here);
  EXPECT_GE(ticks, 3) << "the timer fired while the call ran";
  EXPECT_TRUE(busyMeanwhile);
  EXPECT_TRUE(runningMeanwhile);
  EXPECT_FALSE(BusyScope::busy());
  EXPECT_FALSE(quor::repaintedCallRunning());
}

TEST(CallWhileRepainting, ACallMadeWhileOneWaitsRunsAtOnceOnThisThread) {
  const std::thread::id here = std::this_thread::get_id();
  int innerCalls = 0;
  bool innerHere = true;
  ticksDuring([] { std::this_thread::sleep_for(200ms); },
              [&] {
                // Made from the timer handler while the outer call still sleeps, so a wait is
                // already in progress on this thread.
                quor::callWhileRepainting([&] {
                  ++innerCalls;
                  // Combined over all ticks, so a single nested call on another thread makes the
                  // result false.
                  innerHere = innerHere && std::this_thread::get_id() == here;
                });
              });
  // Without this check the next one would pass even if no nested call had been made, because
  // innerHere starts out true.
  EXPECT_GT(innerCalls, 0);
  EXPECT_TRUE(innerHere);
}

TEST(CallWhileRepainting, AnExceptionOfTheCallIsThrownHereAndNothingStaysBusy) {
  EXPECT_THROW(quor::callWhileRepainting([] { throw std::runtime_error("unreadable"); }),
               std::runtime_error);
  EXPECT_FALSE(BusyScope::busy());
  EXPECT_FALSE(quor::repaintedCallRunning());
  // The next call waits again.
  std::thread::id ranOn = std::this_thread::get_id();
  quor::callWhileRepainting([&] { ranOn = std::this_thread::get_id(); });
  // If the failed call had left the waiting state set, this call would have run directly on this
  // thread, like the nested ones above.
  EXPECT_NE(ranOn, std::this_thread::get_id());
}

}  // namespace
