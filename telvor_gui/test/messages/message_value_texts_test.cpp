/*
 * Tests how message values become something a user can see: names for enumeration numbers, one
 * status line for elevators or gates, and a QColor for a message colour. The name tables are run
 * through one shared loop that also probes the numbers around and between their entries. The
 * remaining tests deal with input that has no plain answer, such as missing names, null messages
 * and colour channels that are not finite.
 */
#include "messages/message_value_texts.h"

#include <gtest/gtest.h>

#include <limits>

#include <quor_msgs/elevator_occupancy_status.h>
#include <quor_msgs/gate_features.h>
#include <std_msgs/ColorRGBA.h>
#include <QColor>
#include <QString>
#include <QStringList>

namespace telvor_gui {
namespace {

using TextFunction = QString (*)(int32_t);

struct TableCase {
  const char* table;
  TextFunction function;
  // Values checked: each end of the table, just outside each end, and the
  // holes inside it; nullptr expects "[unknown]".
  std::vector<std::pair<int32_t, const char*>> values;
};

TEST(MessageValueTexts, EveryTableAtItsEndsHolesAndJustOutside) {
  // Several tables have holes: MoveActionType jumps from 6 to 9, and the fail reasons come in
  // blocks that start at round hundreds. A number inside a hole must give the unknown text and not
  // that of a neighbour.
  const TableCase cases[] = {
      {"MoveActionType",
       moveActionTypeText,
       {{-1, nullptr},
        {0, "NONE"},
        {6, "ALONG_GIVEN_ROUTE"},
        {7, nullptr},
        {8, nullptr},
        {9, "NO_EVASION"},
        {17, "FOLLOW"},
        {18, nullptr}}},
      {"MoveState", moveStateText, {{-1, nullptr}, {0, "NONE"}, {6, "CANCELLED"}, {7, nullptr}}},
      {"StuckState",
       stuckStateText,
       {{-1, nullptr}, {0, "NONE"}, {2, "TARGET_SPIN_STUCK"}, {3, nullptr}}},
      {"ProgressStuckReason",
       progressStuckReasonText,
       {{-1, nullptr},
        {0, "NONE"},
        {1, nullptr},
        {1100, nullptr},
        {1101, "VIRTUAL_WALL"},
        {1106, "FATAL_ALERT"},
        {1107, nullptr},
        {1198, nullptr},
        {1199, "OTHER"},
        {1200, nullptr}}},
      {"RackViaDirection",
       rackViaDirectionText,
       {{-1, nullptr}, {0, "UNKNOWN"}, {5, "BACK"}, {6, nullptr}}},
      {"SlamMode",
       slamModeText,
       {{-1, nullptr}, {0, "INACTIVE"}, {2, "POSITIONING"}, {3, nullptr}}},
      {"CollideDirection",
       collideDirectionText,
       {{-1, nullptr}, {0, "NONE"}, {2, "BACK"}, {3, nullptr}}},
      {"PowerSwitchState",
       powerSwitchStateText,
       {{-1, nullptr}, {0, "UNKNOWN"}, {2, "OFF"}, {3, nullptr}}},
      {"PowerSupplyStatus",
       powerSupplyStatusText,
       {{-1, nullptr}, {0, "UNKNOWN"}, {3, "NOT_CHARGING"}, {4, "FULL"}, {5, nullptr}}},
      {"PlanningFailReason",
       planningFailReasonText,
       {{-1, nullptr},
        {0, "NONE"},
        {18, "ROTATE_TIMEOUT"},
        {19, nullptr},
        {99, nullptr},
        {100, "CHARGE_RETRY_COUNT_EXCEEDED"},
        {105, "NO_CHARGE_CURRENT"},
        {106, nullptr},
        {203, "NO_APPROACH_CONVEYER"},
        {304, "ELEVATOR_ENTER_PROGRESS_UPDATE_TIMEOUT"},
        {401, "TOO_FAR_FROM_START_OF_TRACK"},
        {513, "FAILED_TO_UNLOAD_IN_RACK_AREA"},
        {514, nullptr},
        {600, "FOLLOW_FAILED"},
        {702, "BARCODE_DETECTION_ERROR"},
        {800, "INVALID_BARCODE_DETECTION_POS, DEPRECATED"},
        {802, "BARCODE_UNREACHABLE, DEPRECATED"},
        {803, nullptr},
        {999, nullptr},
        {1000, "PLATFORM_ALERT_ERROR"},
        {1004, "MOVE_ACTION_TYPE_DEPRECATED"},
        {1005, nullptr}}},
      {"MapPoiType",
       mapPoiTypeText,
       {{-1, nullptr},
        {0, "none"},
        {9, "charingPile"},
        {23, "cabinet"},
        {24, nullptr},
        {25, "waypoint"},
        {34, "rackPoint"},
        {35, nullptr},
        {36, "dockingPoint"},
        {37, "barcode"},
        {38, nullptr}}},
      {"MapPolygonType",
       mapPolygonTypeText,
       {{-1, nullptr}, {0, "none"}, {18, "tarPit"}, {19, "dynamicZone"}, {20, nullptr}}},
      {"MapPolylineType",
       mapPolylineTypeText,
       {{-1, nullptr}, {0, "none"}, {4, "patrolPath"}, {5, nullptr}}},
  };
  for (const TableCase& c : cases) {
    for (const auto& [value, text] : c.values) {
      SCOPED_TRACE(std::string(c.table) + " " + std::to_string(value));
      // A null expectation is turned into the unknown text here, so the cases above need not
      // repeat it.
      EXPECT_EQ(c.function(value).toStdString(), text ? text : "[unknown]");
    }
    SCOPED_TRACE(c.table);
    // The two extreme values catch index arithmetic that overflows: taking a table start such as
    // 1101 away from INT32_MIN leaves the int32 range.
    EXPECT_EQ(c.function(INT32_MIN).toStdString(), "[unknown]");
    EXPECT_EQ(c.function(INT32_MAX).toStdString(), "[unknown]");
  }
}

// The fail-reason table is the longest and the planner's error code is shown
// through it: every one of its 62 codes has a distinct text.
TEST(MessageValueTexts, PlanningFailReasonTableHoldsSixtyTwoDistinctCodes) {
  QStringList texts;
  // The range reaches past the highest code tested above, 1004. A code added beyond 1100 would not
  // be counted unless this limit grows with it.
  for (int32_t value = 0; value <= 1100; ++value) {
    const QString text = planningFailReasonText(value);
    if (text != QLatin1String("[unknown]")) {
      texts << text;
    }
  }
  EXPECT_EQ(texts.size(), 62);
  // Dropping duplicates shortens the list if two codes share a text, so the same count before and
  // after proves that the texts are distinct.
  texts.removeDuplicates();
  EXPECT_EQ(texts.size(), 62);
}

TEST(StatusLines, ShowTheFirstNonZeroStateWithItsName) {
  struct Case {
    const char* why;
    std::vector<int32_t> states;
    std::vector<std::string> names;
    const char* elevator;
    const char* gate;
  };
  // The same states go through both functions, whose tables differ: 3 is known for elevators but
  // not for gates. In {0, 2, 1} the first non-zero state is 2 at index 1, and with a single name
  // there is none at that index, hence "No name". A negative or unknown number also counts as
  // non-zero, so {4, 1} shows 4 and not the valid 1 after it.
  const Case cases[] = {
      {"no entries", {}, {}, "ALL UNKNOWN", "ALL UNKNOWN"},
      {"all zero", {0, 0}, {"a", "b"}, "ALL UNKNOWN", "ALL UNKNOWN"},
      {"name list too short", {0, 2, 1}, {"a"}, "FREE (2), No name", "CLOSED (2), No name"},
      {"first entry", {1}, {"g1"}, "OCCUPIED (1), g1", "OPEN (1), g1"},
      {"last elevator state", {0, 0, 3}, {"a", "b", "c"}, "OBSCURED (3), c", "[unknown] (3), c"},
      {"just past both tables", {4, 1}, {"x", "y"}, "[unknown] (4), x", "[unknown] (4), x"},
      {"far outside the tables", {7, 1}, {"x", "y"}, "[unknown] (7), x", "[unknown] (7), x"},
      {"negative", {-1}, {"n"}, "[unknown] (-1), n", "[unknown] (-1), n"},
      {"more names than states", {0, 1}, {"a", "b", "c"}, "OCCUPIED (1), b", "OPEN (1), b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    quor_msgs::ElevatorOccupancyStatus elevator;
    elevator.statuses = c.states;
    elevator.names = c.names;
    EXPECT_EQ(elevatorOccupancyText(&elevator).toStdString(), c.elevator);
    quor_msgs::GateFeatures gate;
    gate.states = c.states;
    gate.names = c.names;
    EXPECT_EQ(gateStatesText(&gate).toStdString(), c.gate);
  }
  // A null message gives "N/A", which keeps it apart from a message without entries, shown as "ALL
  // UNKNOWN".
  EXPECT_EQ(elevatorOccupancyText(nullptr).toStdString(), "N/A");
  EXPECT_EQ(gateStatesText(nullptr).toStdString(), "N/A");
}

TEST(ColorRgbaToQColor, DimsPureWhiteAndYellowAndTruncates) {
  struct Case {
    float r, g, b, a;
    int red, green, blue, alpha;
  };
  // Converting NaN or infinity to an integer is undefined in C++, so such channels must be caught
  // before the conversion.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Channels are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 127, 0.9999 gives
  // 254.97 and so 254. Exact white and yellow are halved to 127, but their alpha is not. The
  // comparison uses the float values, so a blue of 0.001 keeps yellow at full strength although it
  // ends up as 0.
  const Case cases[] = {
      {1.0f, 1.0f, 1.0f, 1.0f, 127, 127, 127, 255},     // white
      {1.0f, 1.0f, 0.0f, 0.5f, 127, 127, 0, 127},       // yellow
      {1.0f, 0.9999f, 1.0f, 1.0f, 255, 254, 255, 255},  // not quite white
      {1.0f, 1.0f, 0.001f, 1.0f, 255, 255, 0, 255},     // not quite yellow
      {0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0},
      {1.0f, 0.0f, 1.0f, 1.0f, 255, 0, 255, 255},  // the converted path's magenta
      {0.5f, 0.25f, 0.75f, 1.0f, 127, 63, 191, 255},
      {nan, inf, -inf, nan, 0, 0, 0, 0},  // non-finite values count as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b << " " << c.a);
    std_msgs::ColorRGBA color;
    color.r = c.r;
    color.g = c.g;
    color.b = c.b;
    color.a = c.a;
    const QColor result = colorRgbaToQColor(color);
    // The comparison includes alpha, so a wrong transparency fails as well.
    EXPECT_EQ(result, QColor(c.red, c.green, c.blue, c.alpha));
  }
}

}  // namespace
}  // namespace telvor_gui
