#include "messages/message_value_texts.h"

#include <gtest/gtest.h>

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
      EXPECT_EQ(c.function(value).toStdString(), text ? text : "[unknown]");
    }
    SCOPED_TRACE(c.table);
    EXPECT_EQ(c.function(INT32_MIN).toStdString(), "[unknown]");
    EXPECT_EQ(c.function(INT32_MAX).toStdString(), "[unknown]");
  }
}

// The fail-reason table is the longest and the planner's error code is shown
// through it: every one of its 62 codes has a distinct text.
TEST(MessageValueTexts, PlanningFailReasonTableHoldsSixtyTwoDistinctCodes) {
  QStringList texts;
  for (int32_t value = 0; value <= 1100; ++value) {
    const QString text = planningFailReasonText(value);
    if (text != QLatin1String("[unknown]")) {
      texts << text;
    }
  }
  EXPECT_EQ(texts.size(), 62);
  texts.removeDuplicates();
  EXPECT_EQ(texts.size(), 62);
}

}  // namespace
}  // namespace telvor_gui
