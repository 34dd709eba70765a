#include "time/parse_duration.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr int64_t kS = 1000000000;

TEST(ParseDuration, ReadsDaysHoursMinutesSecondsInOrder) {
  struct Case {
    const char* text;
    int64_t expected;
  };
  const Case cases[] = {
      {"1d2h3m4.5s", 93784 * kS + kS / 2},
      {"90s", 90 * kS},
      {"1.5h", 5400 * kS},
      {"2m", 120 * kS},
      {".25s", kS / 4},
      {"1d", 86400 * kS},
      {"3m10s and more", 190 * kS},
      {"1h1d", 3600 * kS},  // units out of order: the search stops at "1d"
      {"x5s", 0},
      {" 5s", 0},
      {"5", 0},
      {"", 0},
      {"99999999999999d", INT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kivo::parseDuration(c.text), c.expected);
  }
  EXPECT_EQ(kivo::parseDuration(nullptr), 0);
}

}  // namespace
