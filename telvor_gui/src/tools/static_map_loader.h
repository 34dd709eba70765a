#pragma once
// quor::StaticMapLoader: reads a static map file pair, a JSON description
// ("resolution", "occupied_thresh", "free_thresh", "origin", "image", and
// optionally "name" and "overlays") with an 8-bit grey PNG beside it, into
// the three messages through which the program sees a static map, as a bag
// delivers them:
//   mapMsg      the map with its overlays painted in ("/map"),
//   rawMapMsg   the map with only its passable zones painted ("/map/static/
//               raw"); the same message as mapMsg when the file has no
//               "overlays",
//   mapInfoMsg  the map identity and overlays ("/map/info"): name, and the
//               "uid", "map_version" and "overlays_version" that the writer
//               stores (empty and 0 when the file has none).
// Cells keep the image's grey levels (no threshold applied), row 0 at the
// origin: the image's bottom row.
//
// A loader is used once on the GUI thread: made empty, loaded, read,
// discarded; the messages live on in their shared pointers. Every failure is
// logged through rosconsole and leaves all three pointers null. When ROS runs
// on simulated time, loading waits up to one second for a valid clock.

#include <string>

#include <boost/shared_ptr.hpp>

#include "messages/message_fwd.h"

class JsonNode;

namespace quor {

class StaticMapLoader {
 public:
  // True when all three messages were made. False, with the reason in
  // errorText, when the description or its image cannot be read (neither
  // may be a pipe or device: only regular files are opened) or a value in
  // it is refused.
  bool loadFromJson(const std::string& jsonPath);
  // Drops the three messages and the error text.
  void reset();

  quor_msgs::MapMsgConstPtr mapMsg;
  quor_msgs::MapInfoConstPtr mapInfoMsg;
  quor_msgs::MapMsgConstPtr rawMapMsg;
  // Why the last load failed, one sentence for the user (a refused image
  // is named with its path); empty after a success.
  std::string errorText;

 private:
  // Drops the messages and keeps `reason` as the error text; _refuse logs
  // it as well.
  void _fail(const std::string& reason);
  void _refuse(const std::string& reason);
  bool _loadMapMsgFromValues(const std::string& imagePath, double resolution,
                             const double origin[3], const JsonNode& description);
  bool _loadMapMsgsFromFile(const char* imagePath, double resolution, const double origin[3],
                            const JsonNode& description, const char* frameId);

  // The messages while they are being built.
  boost::shared_ptr<quor_msgs::MapMsg> _map;
  boost::shared_ptr<quor_msgs::MapMsg> _rawMap;
  boost::shared_ptr<quor_msgs::MapInfo> _mapInfo;
};

// The map-info message of a map: load time, size and origin from the map,
// name from the description's "name" when it is a string, overlays the
// description's one-line JSON text ("{}" without a description). Null for a
// null map.
boost::shared_ptr<quor_msgs::MapInfo> makeMapInfoMsg(const quor_msgs::MapMsgConstPtr& map,
                                                     const JsonNode& description);

}  // namespace quor
