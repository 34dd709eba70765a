/*
 * Lifts the two older map information layouts into quor_msgs::MapInfo through one shared field
 * copy, and tells from a format value which of the later fields the robot really sent.
 */
#include "messages/map_info_family.h"

#include <quor_msgs/map_info.h>

#include "messages/map_info_layouts.h"

namespace telvor_gui {
namespace {

template <class Layout>
void copyCommonFields(quor_msgs::MapInfo& out, const Layout& in) {
  out.map_load_time = in.map_load_time;
  out.name = in.name;
  out.resolution = in.resolution;
  out.width = in.width;
  out.height = in.height;
  out.origin = in.origin;
  out.overlays = in.overlays;
}

}  // namespace

void convertMapInfoV1(quor_msgs::MapInfo& out, const MapInfoV1& in) {
  copyCommonFields(out, in);
  // V1 has no uid on the wire, so whatever `out` held before is wiped.
  out.uid.clear();
  out.map_version = 0;
  out.overlays_version = 0;
}

void convertMapInfoV2(quor_msgs::MapInfo& out, const MapInfoV2& in) {
  copyCommonFields(out, in);
  out.uid = in.uid;
  out.map_version = 0;
  out.overlays_version = 0;
}

StringSlice mapInfoFormatText(MessageFormat format) {
  return messageFormatText(format, kMapInfoFormatLatest);
}

bool mapInfoHasUid(MessageFormat format) {
  // Values 3 and 4 pass; 0, 1 and 2 do not.
  return formatAbove(format, kMapInfoFormatV1);
}

bool mapInfoHasVersions(MessageFormat format) {
  return formatAbove(format, kMapInfoFormatV2);
}

}  // namespace telvor_gui
