/*
 * Compares the sRGB to linear tables with known entries and checks that they rise. Entry i of the
 * main table belongs to i / 255 and that of the mid table to (i - 0.5) / 255.
 */
#include "color/srgb_tables.h"

#include <gtest/gtest.h>

namespace {

TEST(SrgbTables, AreFilledAtStartWithEntryZeroAtZero) {
  struct Case {
    int index;
    double linear;
    double midLinear;
    int u16;
    int midU16;
  };
  const Case cases[] = {
      {0, 0.0, 0.0, 0, 0},
      {1, 0.0003035269835488375, 0.00015176349177441876, 20, 10},
      {10, 0.003035269835488375, 0.0028835063437139563, 199, 189},
      {128, 0.21586050011389926, 0.21404114048223255, 14146, 14027},
      {255, 1.0, 0.9955452497210776, 65535, 65243},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Exact comparison: entries must equal the double result rounded to float. The 16-bit ones are
    // scaled by 65535 and rounded, so 19.89 becomes 20.
    EXPECT_EQ(kivo::gSrgbToLinear[c.index], float(c.linear));
    EXPECT_EQ(kivo::gSrgbMidToLinear[c.index], float(c.midLinear));
    EXPECT_EQ(kivo::gSrgbToLinearU16[c.index], c.u16);
    EXPECT_EQ(kivo::gSrgbMidToLinearU16[c.index], c.midU16);
  }
}

TEST(SrgbTables, RiseStrictlyAfterZero) {
  for (int i = 1; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(kivo::gSrgbToLinear[i - 1], kivo::gSrgbToLinear[i]);
    EXPECT_LT(kivo::gSrgbMidToLinear[i], kivo::gSrgbToLinear[i]);
    EXPECT_LE(kivo::gSrgbToLinearU16[i - 1], kivo::gSrgbToLinearU16[i]);
  }
}

}  // namespace
