/*
 * Checks the reading of texts such as "2m" into nanoseconds. Reading stops at the first part that
 * does not fit and keeps the sum so far, which is 0 if no part was complete; a value too large
 * gives INT64_MAX.
 */
#include "time/parse_duration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr int64_t kS = 1000000000;

TEST(ParseDuration, ReadsDaysHoursMinutesSecondsInOrder) {
  struct Case {
    const char* text;
    int64_t expected;
  };
  // The first row is 86400 + 7200 + 180 + 4 = 93784 s and a half. A point needs a digit behind it
  // but none before it: ".5h" counts, while "2.m" ends the reading.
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
      {"5.d", 0},
      {"1.2.3s", 0},
      {"1d.5h2.m", 86400 * kS + 1800 * kS},
      {"0.5d0.5h0.5m0.5s", 45030 * kS + kS / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kivo::parseDuration(c.text), c.expected);
  }
  EXPECT_EQ(kivo::parseDuration(nullptr), 0);
}

// A reader that recursed once per character would run out of stack on 100,000 digits. Without a
// unit even a huge number gives 0, not INT64_MAX.
TEST(ParseDuration, VeryLongNumbersReadWithoutExhaustingTheStack) {
  struct Case {
    const char* why;
    std::string text;
    int64_t expected;
  };
  const Case cases[] = {
      {"leading zeros", std::string(100000, '0') + "1.5s", kS + kS / 2},
      {"a fraction of many digits", "2h." + std::string(100000, '0') + "s", 7200 * kS},
      {"too large for nanoseconds", std::string(100000, '9') + "s", INT64_MAX},
      {"digits without a unit", std::string(100000, '7'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(kivo::parseDuration(c.text.c_str()), c.expected);
  }
}

}  // namespace
