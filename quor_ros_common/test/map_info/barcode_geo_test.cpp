/*
 * Builds a barcode from each of a table of ids and checks what its constructor keeps, splits off
 * and logs: an id with a wrong prefix stays stored, while one that does not fall into two parts
 * leaves name and id empty.
 */
#include "map_info/barcode_geo.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "support/ros_log_capture.h"

namespace {

TEST(BarcodeGeo, SplitsD2IdsAndReportsOthers) {
  struct Case {
    const char* id;
    const char* keptName;
    const char* keptId;
    const char* prefix;
    int32_t number;
    bool warned;
  };
  const Case cases[] = {
      {"D2_15", "b", "D2_15", "D2", 15, false},
      {"D2_007x", "b", "D2_007x", "D2", 7, false},
      {"D2_", "b", "D2_", "D2", 0, false},
      {"D3_15", "b", "D3_15", "", 0, true},
      {"d2_15", "b", "d2_15", "", 0, true},
      {"D2_1_5", "", "", "", 0, true},
      {"D215", "", "", "", 0, true},
      {"", "", "", "", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Has to exist before the barcode, because the warning comes from the constructor.
    quor_test::RosLogCapture log;
    quor::BarcodeGeo barcode(StringSlice("b"), StringSlice(c.id), kivo::Pose2{1, 2, 3});
    EXPECT_EQ(barcode.name.toStdString(), c.keptName);
    EXPECT_EQ(barcode.id.toStdString(), c.keptId);
    EXPECT_EQ(barcode.idPrefix.toStdString(), c.prefix);
    EXPECT_EQ(barcode.idNumber, c.number);
    EXPECT_EQ(barcode.pose, (kivo::Pose2{1, 2, 3}));
    // Comparing the whole list shows that accepted ids log nothing and the others exactly one
    // line.
    std::vector<std::string> expected;
    if (c.warned)
      expected.push_back(std::string("WARN invalid barcode id: ") + c.id);
    EXPECT_EQ(log.texts(), expected);
  }
}

}  // namespace
