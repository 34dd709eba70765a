#include "tools/relayed_progress.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace quor {
namespace {

// What the thread that shows the progress was told, and on which thread.
class ShownProgress : public kivo::WorkProgress {
 public:
  bool onWorkProgress(uint64_t done, uint64_t total) override {
    EXPECT_EQ(std::this_thread::get_id(), _shower);
    reports.emplace_back(done, total);
    ++asked;
    return int(reports.size()) < stopAt || stopAt == 0;
  }
  void whileStopping() override { ++whileStoppingCalls; }

  int stopAt = 0;  // the report answered with a stop; 0 for none
  std::vector<std::pair<uint64_t, uint64_t>> reports;
  std::atomic<int> asked{0};
  int whileStoppingCalls = 0;

 private:
  std::thread::id _shower = std::this_thread::get_id();
};

// A work in one long call that cannot report (a library's open) still has
// its progress shown, and asked, every few tens of milliseconds; its last
// report, the end, reaches the shown progress after it returned.
TEST(RelayedProgress, TheProgressIsShownWhileTheWorkIsInOneLongCall) {
  ShownProgress shown;
  RelayedProgress relay(&shown);
  bool sawAsked = false;
  const bool done = relay.run([&] {
    kivo::WorkProgress* progress = relay.forWork();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->onWorkProgress(0, 100));
    for (int i = 0; i < 5000 && shown.asked < 3; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sawAsked = shown.asked >= 3;
    EXPECT_TRUE(progress->onWorkProgress(100, 100));
  });
  EXPECT_TRUE(done);
  EXPECT_TRUE(sawAsked) << "nothing was shown while the work ran";
  ASSERT_FALSE(shown.reports.empty());
  EXPECT_EQ(shown.reports.back(), std::make_pair(uint64_t(100), uint64_t(100)));
}

// The start is shown before the work runs, and every report passed on
// counts the same total: what the shown bar never sees is a made-up total
// while the work sits in a call before its first report.
TEST(RelayedProgress, TheStartIsShownBeforeTheWorkFirstReports) {
  ShownProgress shown;
  RelayedProgress relay(&shown);
  EXPECT_TRUE(relay.begin(500));
  EXPECT_TRUE(relay.run([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    relay.forWork()->onWorkProgress(200, 500);
  }));
  ASSERT_GE(shown.reports.size(), 2u);
  EXPECT_EQ(shown.reports.front(), std::make_pair(uint64_t(0), uint64_t(500)));
  EXPECT_EQ(shown.reports.back(), std::make_pair(uint64_t(200), uint64_t(500)));
  for (const auto& report : shown.reports)
    EXPECT_EQ(report.second, 500u);
}

// A stop the shown progress asks for is the answer to the work's next
// report; the work ends there, and nothing more is passed on.
TEST(RelayedProgress, AStopReachesTheWorkAtItsNextReport) {
  ShownProgress shown;
  shown.stopAt = 1;
  RelayedProgress relay(&shown);
  int reportsAfterTheStop = 0;
  const bool done = relay.run([&] {
    kivo::WorkProgress* progress = relay.forWork();
    for (uint64_t i = 0; i < 5000 && progress->onWorkProgress(i, 5000); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    reportsAfterTheStop += progress->onWorkProgress(4999, 5000) ? 1 : 0;
  });
  EXPECT_FALSE(done);
  EXPECT_EQ(shown.reports.size(), 1u) << "reports were passed on after the stop";
  EXPECT_EQ(reportsAfterTheStop, 0);
  EXPECT_FALSE(relay.run([] { FAIL() << "a stopped relay runs no more work"; }));
}

// A work that waits at its end until the shown progress was told of it
// hears a stop asked at that report on its own thread, where it can still
// let go of what it made. Not stopped there, it keeps what it made: the
// progress is asked nothing more, however long the work takes to return.
TEST(RelayedProgress, AWorkWaitingAtItsEndHearsAStopAskedThere) {
  for (const bool stopAtTheEnd : {true, false}) {
    SCOPED_TRACE(stopAtTheEnd ? "stopped at the end" : "not stopped");
    ShownProgress shown;
    // The start, then the end.
    shown.stopAt = stopAtTheEnd ? 2 : 0;
    RelayedProgress relay(&shown);
    ASSERT_TRUE(relay.begin(100));
    std::optional<bool> heard;
    std::thread::id heardOn;
    const bool done = relay.run([&] {
      relay.forWork()->onWorkProgress(100, 100);
      heard = relay.waitUntilShown();
      heardOn = std::this_thread::get_id();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    EXPECT_EQ(heard, std::optional<bool>(!stopAtTheEnd));
    EXPECT_NE(heardOn, std::this_thread::get_id());
    EXPECT_EQ(done, !stopAtTheEnd);
    ASSERT_EQ(shown.reports.size(), 2u);
    EXPECT_EQ(shown.reports.back(), std::make_pair(uint64_t(100), uint64_t(100)));
  }
}

// Without anyone to show it, the work runs on this thread and reports to
// nobody.
TEST(RelayedProgress, WithoutAShownProgressTheWorkRunsHere) {
  RelayedProgress relay(nullptr);
  std::thread::id worker;
  EXPECT_TRUE(relay.run([&] { worker = std::this_thread::get_id(); }));
  EXPECT_EQ(worker, std::this_thread::get_id());
  EXPECT_EQ(relay.forWork(), nullptr);
}

}  // namespace
}  // namespace quor
