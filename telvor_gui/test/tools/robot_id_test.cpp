/*
 * Checks how a robot's id is cut from a bag's file name, and that a name without one gives an
 * empty id.
 */
#include "tools/robot_id.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

TEST(RobotIdFromBagFileName, TakesTheLetterAndDigitRunBeforeTheFirstUnderscore) {
  struct Case {
    const char* fileName;
    const char* robotId;
  };
  // In "x-R7_log.bag" the dash bounds the run, leaving R7; in "fremo-_x.bag" it touches the
  // underscore, leaving nothing.
  const Case cases[] = {
      {"AB12cd_2023-01-01.bag", "AB12cd"},
      {"x-R7_log.bag", "R7"},
      {"R7_a_b.bag", "R7"},
      {"fremo-_x.bag", ""},
      {"_a.bag", ""},
      {"plain.bag", ""},
      {"", ""},
      {"\xc3\xa9R8_x.bag", "R8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    EXPECT_EQ(robotIdFromBagFileName(StringSlice(c.fileName)).toStdString(), c.robotId);
  }
}

}  // namespace
}  // namespace quor
