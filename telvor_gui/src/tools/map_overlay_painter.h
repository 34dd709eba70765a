#pragma once
// Painting a map's semantic zones and walls (quor::MapInfo, world metres)
// into the grey cells of a map message, as the robot's map server burns
// them into "/map": passable zones white on the raw map, then no-passing
// zones and virtual walls black on the map.
//
// The cells are seen as an 8-bit image of width × height with row 0 at the
// origin; a world point (x, y) lands at ((x - origin x) / resolution,
// (y - origin y) / resolution) in cells (single precision, origin yaw not
// used). Every cell a shape covers by any amount takes the value, zones
// filled with the non-zero winding rule, anything beyond the grid clipped.
// A map whose resolution is not a positive finite number, or whose data is
// shorter than width × height, is left as it is; so is a shape with a
// non-finite point.

#include "messages/message_fwd.h"

namespace quor {

class MapInfo;

// Polygons of region type "passableZone" (12) painted 255.
void drawPassableZones(quor_msgs::MapMsg& map, const MapInfo& mapInfo);

// Polygons of region type "noPassingZone" (1) painted 0, then polylines of
// line type "virtualWall" (2) stroked 0.1 m wide (square caps, miter joins,
// miter limit 2) and painted 0.
void drawMapInfoOverlays(quor_msgs::MapMsg& map, const MapInfo& mapInfo);

}  // namespace quor
