/*
 * Exercises the logger through its public calls with a sink that stores each finished line, so the
 * tests can compare exact text. The fixture installs that sink before each test and puts the sink
 * and the threshold back afterwards, since both are process-wide state. The logging macros add
 * file and line and apply the threshold, while direct logPrintf calls pass their own values and go
 * straight to formatting.
 */
#include "log/logger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void collect(const char* line, void* context) {
  // The context pointer comes back as it was given to setLogSink, here the fixture's vector.
  // push_back copies the text, so the line need not outlive the call.
  static_cast<std::vector<std::string>*>(context)->push_back(line);
}

class Logger : public ::testing::Test {
 protected:
  void SetUp() override { kivo::setLogSink(collect, &lines); }
  void TearDown() override {
    // The sink still points at this fixture's vector, which dies after the test, so it must be
    // detached here.
    kivo::setLogSink(nullptr, nullptr);
    kivo::gLogThreshold = kivo::kLogWarning;
  }
  std::vector<std::string> lines;
};

TEST_F(Logger, LineReadsFileLineLevelAndMessage) {
  // The macro reports the line it stands on, so it must stay directly below this statement.
  const int line = __LINE__ + 1;
  KIVO_LOG_ERROR("loaded %d frames from %s", 12, "a.bag");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string(__FILE__) + "(" + std::to_string(line) +
                          "): error: loaded 12 frames from a.bag\n");
}

TEST_F(Logger, LevelNamesClampToFatal) {
  struct Case {
    int level;
    const char* name;
  };
  const Case cases[] = {{0, "fatal"}, {1, "trivial"}, {2, "info"},  {3, "warning"},
                        {4, "error"}, {5, "fatal"},   {9, "fatal"}, {-1, "fatal"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_STREQ(kivo::logLevelName(c.level), c.name);
    lines.clear();
    // Level 1 lies below the default threshold but is still printed, because the threshold is
    // applied in the macro and not in logPrintf.
    kivo::logPrintf(c.level, "f.cpp", 3, "fn", "m");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string("f.cpp(3): ") + c.name + ": m\n");
  }
}

TEST_F(Logger, ThresholdIsTestedAtTheCallSite) {
  EXPECT_EQ(kivo::gLogThreshold, kivo::kLogWarning);
  int evaluated = 0;
  auto argument = [&evaluated] { return ++evaluated; };
  // Levels 1 and 2 are below warning (3), so the counter moves only for 3, 4 and 5, and level 3
  // prints "call 1".
  for (int level = 1; level <= 5; ++level)
    KIVO_LOG(level, "level %d call %d", level, argument());
  EXPECT_EQ(evaluated, 3);  // suppressed calls do not even evaluate their arguments
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(": warning: level 3 call 1\n"), std::string::npos);
  EXPECT_NE(lines[2].find(": fatal: level 5 call 3\n"), std::string::npos);

  kivo::gLogThreshold = kivo::kLogFatal;
  KIVO_LOG_ERROR("%s", "hidden");
  EXPECT_EQ(lines.size(), 3u);
}

TEST_F(Logger, LongMessagesAndPathsArePrintedWhole) {
  const std::string message(5000, 'm');
  kivo::logPrintf(kivo::kLogError, "f.cpp", 1, "fn", "%s", message.c_str());
  const std::string path = std::string(3000, 'd') + "/f.cpp";
  kivo::logPrintf(kivo::kLogError, path.c_str(), 2, "fn", "<%s>", message.c_str());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "f.cpp(1): error: " + message + "\n");
  EXPECT_EQ(lines[1], path + "(2): error: <" + message + ">\n");
}

TEST_F(Logger, PercentInTheFilePathIsPrintedAsIs) {
  // The path holds conversion specifiers but must only ever be data: if it became part of the
  // format string, %s and %n would consume or write through arguments that do not exist.
  kivo::logPrintf(kivo::kLogError, "maps/100%s/%d%n.cpp", 7, "fn", "%s", "done");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "maps/100%s/%d%n.cpp(7): error: done\n");
}

TEST_F(Logger, OutsideTextPassedAsArgumentIsNotInterpreted) {
  const char* bagText = "50%s %d %n";
  KIVO_LOG_ERROR("Failed to open bag file: %s", bagText);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(": error: Failed to open bag file: 50%s %d %n\n"), std::string::npos);
}

TEST_F(Logger, SinkReceivesItsContextAndNullRestoresStdout) {
  kivo::setLogSink(nullptr, nullptr);
  ::testing::internal::CaptureStdout();
  kivo::logPrintf(kivo::kLogError, "g.cpp", 9, "fn", "to stdout %d", 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "g.cpp(9): error: to stdout 1\n");
  EXPECT_TRUE(lines.empty());

  ::testing::internal::CaptureStdout();
  kivo::defaultLogSink("plain line\n");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "plain line\n");
}

}  // namespace
