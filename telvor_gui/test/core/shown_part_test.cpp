/*
 * Checks that firstShownText writes both counts as ungrouped decimal digits, a zero count
 * included.
 */
#include "core/shown_part.h"

#include <gtest/gtest.h>

#include "support/qt/qt_printers.h"

TEST(ShownPart, SaysHowManyOfHowManyAreShownInPlainDecimals) {
  EXPECT_EQ(firstShownText(131072, 26214400), QString("first 131072 of 26214400 shown"));
  EXPECT_EQ(firstShownText(0, 5), QString("first 0 of 5 shown"));
}
