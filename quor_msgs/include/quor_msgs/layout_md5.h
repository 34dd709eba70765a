/*
 * Gives every decodable record layout a fixed MD5 text, and then lists the same texts again in one
 * table that maps a text back to its family and C++ type. The named constants are what a layout's
 * header hands to QUOR_MSGS_LAYOUT_TRAITS, whose MD5Sum returns the pointer it was given, so
 * matching a record never goes through the table. The table rows point at those same constants, so
 * a text is written out once and the two views cannot disagree on it. Everything here is a
 * compile-time constant with static storage: there is no start-up order to respect and the
 * pointers stay valid for the whole run.
 */
#pragma once
// The MD5 texts of every layout of the robot's message families, in one
// place. A record is decoded as a layout only when its MD5 text equals the
// layout's text here, all 32 lower-case hex characters, byte for byte; no two
// layouts share a text. The public ROS types that serve as layouts
// (geometry_msgs/Twist, nav_msgs/Path, nav_msgs/OccupancyGrid) are listed
// with the texts their own headers carry.

namespace quor_msgs {
namespace layout_md5 {

// Alerts
inline constexpr char kAlertsV1[] = "ca563aaa46a11289e4cccee3629392fb";  // telvor_gui::AlertsV1
// ROS derives a message's MD5 from its field types, names and order, so a text stands for one
// frozen wire layout. When a message changes, add a new constant for the new layout and leave this
// one alone: editing an old text makes the records stored with it stop matching their layout.
inline constexpr char kAlertsV2[] = "fe558dbe1197678c1613bd41b993eb6a";  // telvor_gui::AlertsV2
inline constexpr char kAlertsV3[] = "04532197a1845ce7fc62835d2116adf2";  // telvor_gui::AlertsV3
// The name without a version suffix is a layout with its own text like the numbered ones, not an
// alias for the highest of them. The array holds 33 chars, 32 hex digits and the terminating zero,
// so sizeof is one more than the text's length.
inline constexpr char kAlerts[] = "4e047e7ff9b98f88e11296024975c2b8";    // quor_msgs::Alerts

// Baseboard state
inline constexpr char kBaseboardStateV1[] =
    "717435f6cacea1f021274ea07960bcad";  // telvor_gui::BaseboardStateV1
inline constexpr char kBaseboardStateV2[] =
    "15834a83dea597ab4d828c5c0f57f04a";  // telvor_gui::BaseboardStateV2
inline constexpr char kBaseboardState[] =
    "7a2a334dec8aced47d8af886c463d40f";  // quor_msgs::BaseboardState

// Odometry state
inline constexpr char kOdomStateV1[] =
    "2a94f789b4a7a3b9d06326945bc8dd29";  // telvor_gui::OdomStateV1
inline constexpr char kOdomStateV2[] =
    "22faa7cf954d2ca565191b910083efca";                                   // telvor_gui::OdomStateV2
// This unsuffixed layout lives in telvor_gui, while most unsuffixed names here belong to
// quor_msgs. The namespace therefore cannot be worked out from the constant's name; take it from
// the trailing comment or the table row.
inline constexpr char kOdomState[] = "3369c8dc5a7215ce41ae8ad07449a3fa";  // telvor_gui::OdomState

// Fused sensor state
inline constexpr char kFusedSensorState[] =
    "ae1ab49ed756c89c11c41308df10d826";  // quor_msgs::FusedSensorState

// SLAM state
inline constexpr char kSlamStateV1[] =
    "002851d5f19ce45da91008daccb164d1";                                   // telvor_gui::SlamStateV1
inline constexpr char kSlamState[] = "c3ea36201cee2c4126abf08469bd8b1e";  // quor_msgs::SlamState

// Wheel state
inline constexpr char kWheelStateV1[] =
    "dd651d911205f3641d0826cb7fc31d46";  // telvor_gui::WheelStateV1
inline constexpr char kWheelStateV2[] =
    "898f0b5ea1a3d913adfea038a6070e40";  // telvor_gui::WheelStateV2
inline constexpr char kWheelState[] = "bc518bbbf30b962a2a40edfea1469de8";  // quor_msgs::WheelState

// Twist
inline constexpr char kGeometryMsgsTwist[] =
    "9f195f881246fdfa2798d1d3eebca84a";  // geometry_msgs::Twist
// The family has no constant numbered V1: its table rows run geometry_msgs::Twist, TwistWithAccV2,
// TwistWithAcc. A version number is thus part of a type's name and not an index into its family.
inline constexpr char kTwistWithAccV2[] =
    "7c9d38fdec2539011676196f2a34c742";  // telvor_gui::TwistWithAccV2
inline constexpr char kTwistWithAcc[] =
    "d80f1ca47888e4c0dc5bf728be471591";  // quor_msgs::TwistWithAcc

// Laser scan
inline constexpr char kQuorLaserScan[] =
    "39ddcf769f7e1dcbcc8c43f769851443";  // quor_msgs::QuorLaserScan

// Planning state
inline constexpr char kPlanningStateV1[] =
    "6d6d72fca19e898291e7588f7b17c0fa";  // telvor_gui::PlanningStateV1
inline constexpr char kPlanningStateV2[] =
    "27f55610d666b1e3dba5c80a058cc024";  // telvor_gui::PlanningStateV2
inline constexpr char kPlanningStateV3[] =
    "54e9774a1b073f920229a7532a92a300";  // telvor_gui::PlanningStateV3
inline constexpr char kPlanningStateV4[] =
    "ef6ca2d0939200ffd6b58dbcc452e323";  // telvor_gui::PlanningStateV4
inline constexpr char kPlanningStateV5[] =
    "0369a63d7b6264e259542d3efe701214";  // telvor_gui::PlanningStateV5
inline constexpr char kPlanningStateV6[] =
    "91d7196b663454477467487e489a1636";  // telvor_gui::PlanningStateV6
inline constexpr char kPlanningStateV7[] =
    "be36d83db5d59aaf99624c5caab929fc";  // telvor_gui::PlanningStateV7
inline constexpr char kPlanningStateV8[] =
    "64f5c6a748b94c3028638c3ec520679b";  // telvor_gui::PlanningStateV8
inline constexpr char kPlanningStateV9[] =
    "a578dee5e89f8133317270bde0379a86";  // telvor_gui::PlanningStateV9
// From here on the version has two digits, so sorting these names as text would put V10 between V1
// and V2. The constants and their table rows are kept in numeric order by hand.
inline constexpr char kPlanningStateV10[] =
    "36aebc102eae77d8053903a1ff43868c";  // telvor_gui::PlanningStateV10
inline constexpr char kPlanningStateV11[] =
    "50a504965255e95ba9e94c9243347171";  // telvor_gui::PlanningStateV11
inline constexpr char kPlanningStateV12[] =
    "f40b5b66c33c88402b5e83ab40a69965";  // telvor_gui::PlanningStateV12
inline constexpr char kPlanningStateV13[] =
    "1a65e45a50e3dd6a60c6856aca49a341";  // telvor_gui::PlanningStateV13
inline constexpr char kPlanningStateV14[] =
    "62f05f86539ad428f1fbcec6f1aa7931";  // telvor_gui::PlanningStateV14
inline constexpr char kPlanningState[] =
    "754369e3f03c1ba2726348e5d576931a";  // quor_msgs::PlanningState

// Planning intent
inline constexpr char kPlanningIntentV1[] =
    "5744e09e1e26d4e7669f7b70a1924099";  // telvor_gui::PlanningIntentV1
inline constexpr char kPlanningIntentV2[] =
    "5a97a7773a901c5f6864c44f60c03602";  // telvor_gui::PlanningIntentV2
inline constexpr char kPlanningIntentV3[] =
    "4999d5be8b1b73b731206542c7f3b21a";  // telvor_gui::PlanningIntentV3
inline constexpr char kPlanningIntentV4[] =
    "40773b77ab067d9d0a4077c50e8b6611";  // telvor_gui::PlanningIntentV4
inline constexpr char kPlanningIntent[] =
    "b5c1c9b7dfdfeca53a6f776e4e650c55";  // quor_msgs::PlanningIntent

// Move-to
inline constexpr char kMoveToV1[] = "a3707be42acf704c9447572bd6d329a2";  // telvor_gui::MoveToV1
inline constexpr char kMoveToV2[] = "50f5d3f21d6956a657c5af52374b39c6";  // telvor_gui::MoveToV2
inline constexpr char kMoveToV3[] = "2137071a919fffa5f16a11e38eb47378";  // telvor_gui::MoveToV3
inline constexpr char kMoveToV4[] = "15222e78f76350103c99a1ad9b5bb8e3";  // telvor_gui::MoveToV4
inline constexpr char kMoveToV5[] = "1794428e9b27b84fdd844e63e97be693";  // telvor_gui::MoveToV5
inline constexpr char kMoveToV6[] = "fbe825282f199f4538cccc6e124b8493";  // telvor_gui::MoveToV6
inline constexpr char kMoveToV7[] = "42bd7514afbfc6a64e051d989fdb86cd";  // telvor_gui::MoveToV7
// The last move-to layout is a planning_ros type, a third namespace beside telvor_gui and
// quor_msgs, so code that reads the type names must not assume only those two.
inline constexpr char kMoveTo[] = "0bc6d3b9a71419ad72bcb897861de0f9";    // planning_ros::MoveTo

// Detected racks
inline constexpr char kDetectedRackMsgV1[] =
    "3785b2b4a18bdf39f4fe295fef774a44";  // telvor_gui::DetectedRackMsgV1
inline constexpr char kDetectedRackMsgV2[] =
    "f72e2718cfa4eea8487c97fc1f64ba60";  // telvor_gui::DetectedRackMsgV2
inline constexpr char kDetectedRackMsgV3[] =
    "261ae620fe5b41f6c7245eb843d6d753";  // telvor_gui::DetectedRackMsgV3
// V3_1 is a separate layout and not a spelling of V3: the two texts differ from the first
// character on, so a record matches one or the other. Its suffix is not a plain integer, which
// matters to anything that parses versions out of these names.
inline constexpr char kDetectedRackMsgV3_1[] =
    "12a934c1bfcd2cc6e25fd4ee6a141e30";  // telvor_gui::DetectedRackMsgV3_1
inline constexpr char kDetectedRackMsgV4[] =
    "5eecea19677e6a8948c7327b82db816e";  // telvor_gui::DetectedRackMsgV4
inline constexpr char kDetectedRackMsgV5[] =
    "368e8d2bcded4a6811dcd51a37d12a84";  // telvor_gui::DetectedRackMsgV5
inline constexpr char kDetectedRackMsgV6[] =
    "c8ccf5854e22835c92f6f17af3ac9061";  // telvor_gui::DetectedRackMsgV6
inline constexpr char kDetectedRackMsgV7[] =
    "8e763d34198ee11cd59361ddc11c1596";  // telvor_gui::DetectedRackMsgV7
// This text belongs to the quor_msgs wire type, not to telvor_gui::DetectedRackMsg, the type of
// the same short name that rack records are converted into. Tying it to the converted type would
// make the reader expect fields such as action_id that the record does not hold, and every later
// field would be read from the wrong bytes.
inline constexpr char kDetectedRackMsg[] =
    "1315af29422e4a36dbf90b42043960c4";  // quor_msgs::DetectedRackMsg

// Detected features
inline constexpr char kDetectedFeaturesMsgV1[] =
    "db8ce58a1deaf0d1f2e7fdd257963e81";  // telvor_gui::DetectedFeaturesMsgV1
// A text identifies a layout and not a topic: the charger and the rack lists arrive on two topics
// but share this one. The topic has to be kept separately if the two must be told apart after
// decoding.
inline constexpr char kDetectedFeaturesMsg[] =
    "6f9801bafac3963caacf7f74c602bb11";  // quor_msgs::DetectedFeaturesMsg

// Detected pallet
inline constexpr char kDetectedPalletMsg[] =
    "1463de805da44409b36f380ae703d5e3";  // quor_msgs::DetectedPalletMsg

// Gate features
inline constexpr char kGateFeatures[] =
    "9a6e1ab9a3050ea43c2a6c34cfd9ca13";  // quor_msgs::GateFeatures

// Elevator occupancy
inline constexpr char kElevatorOccupancyStatus[] =
    "b6d5e3f585659ae2a24ad356b9fc0d61";  // quor_msgs::ElevatorOccupancyStatus

// Map
inline constexpr char kMapMsg[] = "a3825c1555b72914b0be2678fc2ad319";  // quor_msgs::MapMsg
// The public type already gets its traits from its generated ROS header, so this is a second copy
// of a text defined elsewhere. Changing it here does not change those traits; the two have to stay
// equal.
inline constexpr char kNavMsgsOccupancyGrid[] =
    "3381f2d731d4076ec5c71b0759edbe4e";  // nav_msgs::OccupancyGrid

// Costmap
inline constexpr char kCostmapMsg[] = "fcd9ff2c292b4865e3fdefbbedc1f8cb";  // quor_msgs::CostmapMsg

// Map image
inline constexpr char kMapImageMsg[] =
    "c027eb798e1656744ebedb8e19cc63a2";  // quor_msgs::MapImageMsg
// Here the version suffix sits on a quor_msgs type, while the other numbered layouts are
// telvor_gui types. It also comes after the unsuffixed kMapImageMsg, so the unsuffixed name is not
// the last layout in every family.
inline constexpr char kMapImageMsgV2[] =
    "f37fb90a1fe8be8ea5259ee7fc0a2f8f";  // quor_msgs::MapImageMsgV2

// Voxel grid
inline constexpr char kVoxelGridMsg[] =
    "cc6a1a0f34118a5413f6b9703ed5550e";  // quor_msgs::VoxelGridMsg

// Map info
inline constexpr char kMapInfoV1[] = "4e42b57c0797748a05187e4ee4d2d323";  // telvor_gui::MapInfoV1
inline constexpr char kMapInfoV2[] = "a71d44a76a6ce89ff55c678a56727fc0";  // telvor_gui::MapInfoV2
inline constexpr char kMapInfo[] = "d0329440434db54c918c5540fc01563c";    // quor_msgs::MapInfo

// Path
inline constexpr char kPath2D[] = "f2cc4cab9eca5ece551bda4398db473a";       // quor_msgs::Path2D
// The public type follows the robot's own layout here, as in the map family, whereas in the twist
// family it comes first. Position within a family is therefore no ranking of its layouts.
inline constexpr char kNavMsgsPath[] = "6227e2b7e9cce15051f669a5e197bbf7";  // nav_msgs::Path

// Robot model
inline constexpr char kRobotModel[] = "cd8d1f6da1f25e6bfc743db4f02f090c";  // quor_msgs::RobotModel

// Nearby robot footprints
inline constexpr char kNearbyRobotFootprints[] =
    "d2bc85a8a87a4438d9deb267a69041d8";  // quor_msgs::NearbyRobotFootprints

// Byte array
inline constexpr char kUInt8Array[] = "f43a8e1b362b75baa741461b46adc7e0";  // quor_msgs::UInt8Array

}  // namespace layout_md5

// One table row. The three members have the same type and the rows are filled by position, so
// swapping two of them in a row compiles without complaint. The struct owns nothing: its pointers
// refer to string literals and to the constants above.
struct LayoutMd5Entry {
  // Rows of one family repeat exactly the same words, including case, as in "SLAM state", and
  // stand next to each other. A misspelt name would silently start a family of its own.
  const char* family;
  // Plain text that the compiler does not check against a real type, so renaming a layout means
  // changing this string by hand as well.
  const char* layout;  // C++ type name of the layout
  // Compare by content, not with ==, which would only compare addresses. For example, the text
  // "50f5d3f21d6956a657c5af52374b39c6" leads to the row of telvor_gui::MoveToV2, while the same
  // digits in upper case match no row.
  const char* md5;
};

// A new layout needs a constant above, its traits and a row here. Nothing enforces the row:
// without it the layout still decodes through its traits but is absent from the table. Nor does
// the compiler reject two equal texts. Pairing the right text and type matters most where layouts
// read alike: GateFeatures and ElevatorOccupancyStatus both hold names, int32 values and polygons,
// so with their texts swapped the reads would succeed and a 2 meaning a free elevator point would
// turn into a closed gate. The array's size follows from its rows.
inline constexpr LayoutMd5Entry kLayoutMd5Table[] = {
    {"alerts", "telvor_gui::AlertsV1", layout_md5::kAlertsV1},
    {"alerts", "telvor_gui::AlertsV2", layout_md5::kAlertsV2},
    {"alerts", "telvor_gui::AlertsV3", layout_md5::kAlertsV3},
    {"alerts", "quor_msgs::Alerts", layout_md5::kAlerts},
    {"baseboard state", "telvor_gui::BaseboardStateV1", layout_md5::kBaseboardStateV1},
    {"baseboard state", "telvor_gui::BaseboardStateV2", layout_md5::kBaseboardStateV2},
    {"baseboard state", "quor_msgs::BaseboardState", layout_md5::kBaseboardState},
    {"odometry state", "telvor_gui::OdomStateV1", layout_md5::kOdomStateV1},
    {"odometry state", "telvor_gui::OdomStateV2", layout_md5::kOdomStateV2},
    {"odometry state", "telvor_gui::OdomState", layout_md5::kOdomState},
    {"fused sensor state", "quor_msgs::FusedSensorState", layout_md5::kFusedSensorState},
    {"SLAM state", "telvor_gui::SlamStateV1", layout_md5::kSlamStateV1},
    {"SLAM state", "quor_msgs::SlamState", layout_md5::kSlamState},
    {"wheel state", "telvor_gui::WheelStateV1", layout_md5::kWheelStateV1},
    {"wheel state", "telvor_gui::WheelStateV2", layout_md5::kWheelStateV2},
    {"wheel state", "quor_msgs::WheelState", layout_md5::kWheelState},
    {"twist", "geometry_msgs::Twist", layout_md5::kGeometryMsgsTwist},
    {"twist", "telvor_gui::TwistWithAccV2", layout_md5::kTwistWithAccV2},
    {"twist", "quor_msgs::TwistWithAcc", layout_md5::kTwistWithAcc},
    {"laser scan", "quor_msgs::QuorLaserScan", layout_md5::kQuorLaserScan},
    {"planning state", "telvor_gui::PlanningStateV1", layout_md5::kPlanningStateV1},
    {"planning state", "telvor_gui::PlanningStateV2", layout_md5::kPlanningStateV2},
    {"planning state", "telvor_gui::PlanningStateV3", layout_md5::kPlanningStateV3},
    {"planning state", "telvor_gui::PlanningStateV4", layout_md5::kPlanningStateV4},
    {"planning state", "telvor_gui::PlanningStateV5", layout_md5::kPlanningStateV5},
    {"planning state", "telvor_gui::PlanningStateV6", layout_md5::kPlanningStateV6},
    {"planning state", "telvor_gui::PlanningStateV7", layout_md5::kPlanningStateV7},
    {"planning state", "telvor_gui::PlanningStateV8", layout_md5::kPlanningStateV8},
    {"planning state", "telvor_gui::PlanningStateV9", layout_md5::kPlanningStateV9},
    {"planning state", "telvor_gui::PlanningStateV10", layout_md5::kPlanningStateV10},
    {"planning state", "telvor_gui::PlanningStateV11", layout_md5::kPlanningStateV11},
    {"planning state", "telvor_gui::PlanningStateV12", layout_md5::kPlanningStateV12},
    {"planning state", "telvor_gui::PlanningStateV13", layout_md5::kPlanningStateV13},
    {"planning state", "telvor_gui::PlanningStateV14", layout_md5::kPlanningStateV14},
    {"planning state", "quor_msgs::PlanningState", layout_md5::kPlanningState},
    {"planning intent", "telvor_gui::PlanningIntentV1", layout_md5::kPlanningIntentV1},
    {"planning intent", "telvor_gui::PlanningIntentV2", layout_md5::kPlanningIntentV2},
    {"planning intent", "telvor_gui::PlanningIntentV3", layout_md5::kPlanningIntentV3},
    {"planning intent", "telvor_gui::PlanningIntentV4", layout_md5::kPlanningIntentV4},
    {"planning intent", "quor_msgs::PlanningIntent", layout_md5::kPlanningIntent},
    {"move-to", "telvor_gui::MoveToV1", layout_md5::kMoveToV1},
    {"move-to", "telvor_gui::MoveToV2", layout_md5::kMoveToV2},
    {"move-to", "telvor_gui::MoveToV3", layout_md5::kMoveToV3},
    {"move-to", "telvor_gui::MoveToV4", layout_md5::kMoveToV4},
    {"move-to", "telvor_gui::MoveToV5", layout_md5::kMoveToV5},
    {"move-to", "telvor_gui::MoveToV6", layout_md5::kMoveToV6},
    {"move-to", "telvor_gui::MoveToV7", layout_md5::kMoveToV7},
    {"move-to", "planning_ros::MoveTo", layout_md5::kMoveTo},
    {"detected racks", "telvor_gui::DetectedRackMsgV1", layout_md5::kDetectedRackMsgV1},
    {"detected racks", "telvor_gui::DetectedRackMsgV2", layout_md5::kDetectedRackMsgV2},
    {"detected racks", "telvor_gui::DetectedRackMsgV3", layout_md5::kDetectedRackMsgV3},
    {"detected racks", "telvor_gui::DetectedRackMsgV3_1", layout_md5::kDetectedRackMsgV3_1},
    {"detected racks", "telvor_gui::DetectedRackMsgV4", layout_md5::kDetectedRackMsgV4},
    {"detected racks", "telvor_gui::DetectedRackMsgV5", layout_md5::kDetectedRackMsgV5},
    {"detected racks", "telvor_gui::DetectedRackMsgV6", layout_md5::kDetectedRackMsgV6},
    {"detected racks", "telvor_gui::DetectedRackMsgV7", layout_md5::kDetectedRackMsgV7},
    {"detected racks", "quor_msgs::DetectedRackMsg", layout_md5::kDetectedRackMsg},
    {"detected features", "telvor_gui::DetectedFeaturesMsgV1", layout_md5::kDetectedFeaturesMsgV1},
    {"detected features", "quor_msgs::DetectedFeaturesMsg", layout_md5::kDetectedFeaturesMsg},
    {"detected pallet", "quor_msgs::DetectedPalletMsg", layout_md5::kDetectedPalletMsg},
    {"gate features", "quor_msgs::GateFeatures", layout_md5::kGateFeatures},
    {"elevator occupancy", "quor_msgs::ElevatorOccupancyStatus",
     layout_md5::kElevatorOccupancyStatus},
    {"map", "quor_msgs::MapMsg", layout_md5::kMapMsg},
    {"map", "nav_msgs::OccupancyGrid", layout_md5::kNavMsgsOccupancyGrid},
    {"costmap", "quor_msgs::CostmapMsg", layout_md5::kCostmapMsg},
    {"map image", "quor_msgs::MapImageMsg", layout_md5::kMapImageMsg},
    {"map image", "quor_msgs::MapImageMsgV2", layout_md5::kMapImageMsgV2},
    {"voxel grid", "quor_msgs::VoxelGridMsg", layout_md5::kVoxelGridMsg},
    {"map info", "telvor_gui::MapInfoV1", layout_md5::kMapInfoV1},
    {"map info", "telvor_gui::MapInfoV2", layout_md5::kMapInfoV2},
    {"map info", "quor_msgs::MapInfo", layout_md5::kMapInfo},
    {"path", "quor_msgs::Path2D", layout_md5::kPath2D},
    {"path", "nav_msgs::Path", layout_md5::kNavMsgsPath},
    {"robot model", "quor_msgs::RobotModel", layout_md5::kRobotModel},
    {"nearby robot footprints", "quor_msgs::NearbyRobotFootprints",
     layout_md5::kNearbyRobotFootprints},
    {"byte array", "quor_msgs::UInt8Array", layout_md5::kUInt8Array},
};

}  // namespace quor_msgs
