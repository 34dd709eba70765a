/*
 * Splits a barcode id into prefix and number, so "D2_17" gives "D2" and 17; early returns leave
 * later fields at their defaults.
 */
#include "map_info/barcode_geo.h"

#include <ros/console.h>

#include <string>
#include <vector>

#include "map_info/decimal_text.h"

namespace quor {

BarcodeGeo::BarcodeGeo(const StringSlice& name, const StringSlice& id, const kivo::Pose2& pose)
    : pose(pose) {
  std::vector<StringSlice> pieces = id.split(StringSlice("_"));
  if (pieces.size() != 2) {
    ROS_WARN("invalid barcode id: %s", id.toStdString().c_str());
    return;
  }
  // Set before the prefix check, so "D3_17" keeps both yet leaves idNumber 0.
  this->name = name;
  this->id = id;
  if (!pieces[0].equals(StringSlice("D2"))) {
    ROS_WARN("invalid barcode id: %s", id.toStdString().c_str());
    return;
  }
  idPrefix = pieces[0];
  idNumber = decimalTextToInt(pieces[1].toStdString().c_str());
}

}  // namespace quor
