// The lock the timing programs hold while they run heavy work, so that the
// heavy runs of programs sharing a machine do not overlap: the shards of
// one sweep share it, while a program taking it exclusively waits for them
// and, once it waits, goes before any shard that would join them.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "support/qt/temporary_working_folder.h"
#include "support/qt/view_step_bench.h"

namespace {

using telvor_test::view_step::fileLocks;
using telvor_test::view_step::HeavyRunLock;

// Polls `condition` for up to five seconds.
template <class Condition>
bool eventually(const Condition& condition) {
  for (int i = 0; i < 100; ++i) {
    if (condition())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

// Another program taking the lock exclusively: `flock FILE true`, which
// holds it until it exits. (A forked copy of this process would hold the
// shared locks through the descriptors it inherits.)
pid_t takeExclusively(const char* path) {
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("flock", "flock", "--exclusive", path, "true", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

TEST(HeavyRunLock, ShardsShareItAndAProgramWaitingForItGoesFirst) {
  telvor_test::TemporaryWorkingFolder folder;
  const char* path = "heavy.lock";
  auto first = std::make_unique<HeavyRunLock>(path, true);
  auto second = std::make_unique<HeavyRunLock>(path, true);  // does not wait for the first
  struct stat file {};
  ASSERT_EQ(stat(path, &file), 0);
  EXPECT_TRUE(fileLocks(file.st_ino).heldShared);
  EXPECT_FALSE(fileLocks(file.st_ino).exclusiveAwaited);

  const pid_t other = takeExclusively(path);
  ASSERT_GT(other, 0);
  ASSERT_TRUE(eventually([&] { return fileLocks(file.st_ino).exclusiveAwaited; }));
  int status = 0;
  EXPECT_EQ(waitpid(other, &status, WNOHANG), 0) << "it waits while the shards hold the lock";

  // A shard taking the lock again now lets the waiting program go first.
  std::atomic<bool> third{false};
  std::thread shard([&] {
    HeavyRunLock lock(path, true);
    third = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(third);
  first.reset();
  second.reset();
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  shard.join();
  EXPECT_TRUE(third);
  EXPECT_FALSE(fileLocks(file.st_ino).exclusiveAwaited);
  EXPECT_FALSE(fileLocks(file.st_ino).heldShared);
}

TEST(HeavyRunLock, AnExclusiveHolderWaitsForNoOneButExcludesOthers) {
  telvor_test::TemporaryWorkingFolder folder;
  const char* path = "heavy.lock";
  auto held = std::make_unique<HeavyRunLock>(path);
  struct stat file {};
  ASSERT_EQ(stat(path, &file), 0);
  EXPECT_FALSE(fileLocks(file.st_ino).heldShared);
  const pid_t other = takeExclusively(path);
  ASSERT_GT(other, 0);
  EXPECT_TRUE(eventually([&] { return fileLocks(file.st_ino).exclusiveAwaited; }));
  held.reset();
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  HeavyRunLock none("");  // no path: no lock, no file
}

}  // namespace
