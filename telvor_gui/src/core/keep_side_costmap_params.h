#pragma once
// KeepSideCostmapParams: the parameters of the keep-side costmap that the
// nearby robots raise around themselves, as the robot's planner reads them
// from its parameter server. A plain value; the keep-side dialog edits a
// copy. Distances in metres, angles in degrees.
//
// The record lives on the ROS parameter server, not in the settings file:
// every field has an absolute key (kKeepSideParameterKeys, in field order),
// all under "/experimental/planning/keep_right/" except the danger cell
// cost, which the planner shares ("/planning/planner/danger_cell_cost").

#include <cstdint>
#include <string>

struct KeepSideCostmapParams {
  // The fields as bits of a field set, in field order.
  enum Field : uint32_t {
    kVersion = 1u << 0,
    kDistanceRange = 1u << 1,
    kAngleRange = 1u << 2,
    kLateralOffset = 1u << 3,
    kCostRadius = 1u << 4,
    kPithMaxLength = 1u << 5,
    kHighPotentialAreaWidth = 1u << 6,
    kHighPotentialExtraWidth = 1u << 7,
    kDangerCellCost = 1u << 8,
    kHighPotentialInflateRadius = 1u << 9,
  };
  static constexpr uint32_t kAllFields = (1u << 10) - 1;
  static constexpr int kFieldCount = 10;

  // The parameter set's own version text; empty when none was read.
  std::string version;
  float distanceRange = 20.0f;
  // Degrees.
  float angleRange = 45.0f;
  float lateralOffset = 0.5f;
  float costRadius = 1.0f;
  float pithMaxLength = 0.0f;
  float highPotentialAreaWidth = 1.0f;
  float highPotentialExtraWidth = 0.0f;
  // A costmap cost value.
  int32_t dangerCellCost = 62;
  float highPotentialInflateRadius = 0.5f;

  // Resets every field to its start value, then reads each parameter. A
  // parameter that is absent or of another type (a text where a number is
  // expected, a number where the version text is expected) leaves its
  // start value; so does a number that is not finite. Numbers read are
  // clamped into their field's sane range:
  //   distance range     0.001 .. 1000     pith max length   0 .. 1000
  //   angle range        0 .. 180          area width        0.001 .. 100
  //   lateral offset     -100 .. 100       extra width       0 .. 100
  //   cost radius        0.001 .. 100      inflate radius    0 .. 100
  //   danger cell cost   0 .. 252 (a whole double is rounded)
  // False, with every field at its start value, when no master answers (the
  // check does not wait; see ros_parameter_server.h).
  bool loadFromParamServer();

  // Writes the fields in `fields` (bits of Field) in field order: the
  // version as a text, the floats widened to double (0.1f arrives as
  // 0.10000000149011612), the danger cell cost as an integer. False, having
  // written nothing, when no master answers.
  bool saveToParamServer(uint32_t fields = kAllFields) const;
};

// The absolute parameter keys, in field order.
extern const char* const kKeepSideParameterKeys[KeepSideCostmapParams::kFieldCount];
