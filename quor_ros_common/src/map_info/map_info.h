#pragma once
// quor::MapInfo: the semantic overlays of a static map (points of interest,
// chargers, racks, elevators, doors, zones, line features, barcodes) read
// from a map-info document: a JSON object with "name", "uid" and
// "overlays", a GeoJSON-style feature collection.
//
// An object is filled by one parse and then shared read-only through
// sp<quor::MapInfo>; any thread may read it. The planner library reads
// polylines and polygons of objects made by the program, so both compile
// this one definition. Messages go to rosconsole under the logger
// "ros.unknown_package"; a bad feature is logged and skipped, never ends
// the parse.

#include <vector>

#include "geometry/pose2.h"
#include "map_info/barcode_geo.h"
#include "map_info/map_enums.h"
#include "map_info/map_features.h"
#include "object/kivo_object.h"
#include "string/string_slice.h"

class JsonNode;
struct JsonParseError;

namespace quor {

struct TextSpan;

class MapInfo : public KivoObject {
 public:
  // An elevator point met during a parse.
  struct DevicePoint {
    kivo::Point2 position{};
    StringSlice deviceId;
  };
  // What one parse collects for its post-processing.
  struct ParseScratch {
    std::vector<DevicePoint> devicePoints;
    std::vector<StringSlice> disabledDoorIds;
    std::vector<BarcodeGeo> barcodes;
  };

  // Parses the text; null when it is no JSON value (after the JSON handle's
  // and this reader's log lines). A document without overlays gives an
  // object with only name, uid and uidMd5 set.
  static sp<MapInfo> makeWithStringSlice(const StringSlice& text);
  // The same, telling in `error` why a text that is no JSON value does not
  // parse.
  static sp<MapInfo> makeWithStringSlice(const StringSlice& text, JsonParseError* error);
  // The same for the contents of a file; null also when it cannot be read.
  static sp<MapInfo> makeWithFile(const StringSlice& path);

  // Parse into this object. A second parse empties chargers, rebuilds
  // elevators, replaces barcodes and appends to every other list.
  bool parseStringSlice(const StringSlice& text);
  bool parseFile(const StringSlice& path);

  ~MapInfo() override;

  StringSlice name;
  StringSlice uid;
  StringSlice uidMd5;  // 32 lower-case hex digits of MD5(uid); empty without "uid"
  std::vector<ChargerFeatureGeo> chargers;
  std::vector<RackPointFeatureGeo> rackPoints;
  std::vector<ElevatorFeatureGeo> elevators;
  std::vector<IotAreaFeatureGeo> iotAreas;
  std::vector<MapPolygon> speedZones;
  std::vector<kivo::Pose2> cabinetPoses;
  std::vector<RackAreaFeatureGeo> rackAreas;
  std::vector<DepthRestrictedZoneGeo> depthRestrictedZones;
  std::vector<MapPolygon> dynamicZones;
  std::vector<MapPolyline> polylines;  // every line feature, document order
  std::vector<MapPolygon> polygons;    // every polygon ring, document order
  std::vector<MapPoi> pois;            // every point feature, document order
  std::vector<BarcodeGeo> barcodes;
  ParseScratch* parseScratch = nullptr;  // owned; only during a parse

 private:
  template <class T, class... Args>
  friend sp<T> kivo::makeObject(Args&&... args);
  MapInfo() = default;

  // The features of a document parsed without them: each is the text of
  // one element of its "features" array.
  struct FeatureTexts {
    const char* text;
    const std::vector<TextSpan>* spans;
    JsonNode feature(size_t index) const;
  };

  bool _parseText(const StringSlice& text, JsonParseError* error);
  // With `texts`, the document's "features" array is empty and the
  // features are those texts.
  bool _parseJsonData(const JsonNode& document, const FeatureTexts* texts = nullptr);
  bool _parseMapPoint(const JsonNode& geometry, const JsonNode& properties, MapPoiType type,
                      const StringSlice& id, std::vector<ChargerFeatureGeo>* chargerList);
  bool _parseMapPolyline(const JsonNode& geometry, MapPolylineType type,
                         std::vector<MapPolyline>* patrolPaths);
  bool _parseMapPolygon(const JsonNode& geometry, const JsonNode& properties, MapPolygonType type,
                        const StringSlice& id, std::vector<MapPolygon>* chargingZones);
  void _linkFeatureAreas(std::vector<MapPolygon>* chargingZones);
  static void _ensureChargerArea(ChargerFeatureGeo* charger);
  void _linkRackAreas(std::vector<MapPolyline>* patrolPaths);
  void _buildElevators();
};

}  // namespace quor
