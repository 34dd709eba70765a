/*
 * Moves the keep-side costmap parameters between a plain record and the ROS parameter server. Both
 * directions first ask whether a master answers, then go through the fields by their key. The
 * version text and the danger cell cost have their own branches, and the float fields share one
 * table that ties each field bit to its member and range. Values are clamped on loading only;
 * saving writes the members as they are.
 */
#include "core/keep_side_costmap_params.h"

#include <algorithm>
#include <cmath>

#include <xmlrpcpp/XmlRpcValue.h>

#include "core/ros_parameter_server.h"

// The position of a key must equal the bit number of its Field, because fieldIndex and
// saveToParamServer index this array by it.
const char* const kKeepSideParameterKeys[KeepSideCostmapParams::kFieldCount] = {
    "/experimental/planning/keep_right/version",
    "/experimental/planning/keep_right/robot_distance_range",
    "/experimental/planning/keep_right/robot_angle_range",
    "/experimental/planning/keep_right/lateral_offset",
    "/experimental/planning/keep_right/cost_radius",
    "/experimental/planning/keep_right/pith_max_length",
    "/experimental/planning/keep_right/high_potential_area_width",
    "/experimental/planning/keep_right/high_potential_extra_width",
    "/planning/planner/danger_cell_cost",
    "/experimental/planning/keep_right/high_potential_inflate_radius",
};

namespace {

using Params = KeepSideCostmapParams;

// The highest cost below the costmap's inscribed, lethal and unknown costs.
constexpr int32_t kMaxDangerCellCost = 252;

// A float field needs its row in the table below: loading skips a field without one, and saving
// relies on finding it.
struct FloatField {
  Params::Field field;
  float Params::*member;
  double minimum;
  double maximum;
};

// Ranges wide enough for any robot and site, narrow enough that a stray
// value cannot make the costmap builders walk absurd areas or divide by 0.
const FloatField kFloatFields[] = {
    {Params::kDistanceRange, &Params::distanceRange, 0.001, 1000.0},
    {Params::kAngleRange, &Params::angleRange, 0.0, 180.0},
    {Params::kLateralOffset, &Params::lateralOffset, -100.0, 100.0},
    {Params::kCostRadius, &Params::costRadius, 0.001, 100.0},
    {Params::kPithMaxLength, &Params::pithMaxLength, 0.0, 1000.0},
    {Params::kHighPotentialAreaWidth, &Params::highPotentialAreaWidth, 0.001, 100.0},
    {Params::kHighPotentialExtraWidth, &Params::highPotentialExtraWidth, 0.0, 100.0},
    {Params::kHighPotentialInflateRadius, &Params::highPotentialInflateRadius, 0.0, 100.0},
};

// Turns a field bit into its position, so kLateralOffset, 1u << 3, gives 3. The argument must be
// exactly one bit, since zero or a combination matches no step of the loop.
int fieldIndex(Params::Field field) {
  int index = 0;
  while ((1u << index) != uint32_t(field)) {
    ++index;
  }
  return index;
}

const char* keyOf(Params::Field field) {
  return kKeepSideParameterKeys[fieldIndex(field)];
}

// A number parameter as a double; false for any other type and for a
// number that is not finite.
bool readNumber(const char* key, double* number) {
  XmlRpc::XmlRpcValue value;
  if (!ros_parameters::get(key, &value)) {
    return false;
  }
  if (value.getType() == XmlRpc::XmlRpcValue::TypeDouble) {
    *number = double(value);
  } else if (value.getType() == XmlRpc::XmlRpcValue::TypeInt) {
    *number = int(value);
  } else {
    return false;
  }
  // The number is already stored when this is false, so callers use it only after a true result.
  return std::isfinite(*number);
}

}  // namespace

bool KeepSideCostmapParams::loadFromParamServer() {
  *this = KeepSideCostmapParams();
  if (!ros_parameters::masterReachable()) {
    return false;
  }
  XmlRpc::XmlRpcValue text;
  if (ros_parameters::get(keyOf(kVersion), &text) &&
      text.getType() == XmlRpc::XmlRpcValue::TypeString) {
    version = std::string(text);
  }
  for (const FloatField& f : kFloatFields) {
    double number = 0.0;
    if (readNumber(keyOf(f.field), &number)) {
      // Clamped as a double before narrowing, so a huge value never reaches the float conversion;
      // an angle range of 270 becomes 180.
      this->*f.member = float(std::clamp(number, f.minimum, f.maximum));
    }
  }
  double cost = 0.0;
  if (readNumber(keyOf(kDangerCellCost), &cost)) {
    // Clamping comes before rounding, which keeps the result inside the integer range: 300 gives
    // 252 and 61.6 gives 62.
    dangerCellCost = int32_t(std::lround(std::clamp(cost, 0.0, double(kMaxDangerCellCost))));
  }
  return true;
}

bool KeepSideCostmapParams::saveToParamServer(uint32_t fields) const {
  if (!ros_parameters::masterReachable()) {
    return false;
  }
  // Bits above the last field are ignored, as the loop ends at kFieldCount.
  for (int index = 0; index < kFieldCount; ++index) {
    const auto field = Field(1u << index);
    if ((fields & field) == 0) {
      continue;
    }
    XmlRpc::XmlRpcValue value;
    if (field == kVersion) {
      value = version;
    } else if (field == kDangerCellCost) {
      value = int(dangerCellCost);
    } else {
      const auto* f = std::find_if(std::begin(kFloatFields), std::end(kFloatFields),
                                   [field](const FloatField& ff) { return ff.field == field; });
      value = double(this->*f->member);
    }
    // The first refused write ends the loop; fields written before it stay on the server.
    if (!ros_parameters::set(kKeepSideParameterKeys[index], value)) {
      return false;
    }
  }
  return true;
}
