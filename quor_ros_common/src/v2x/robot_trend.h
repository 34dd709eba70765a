#pragma once
// quor::RobotTrend: the "RT" V2X payload in which a robot announces its id,
// the map it drives on, its size, its recent positions, its path and the
// digest of its footprint. Map frame, metres and radians.
//
// Wire form (bit fields least significant bit first, integers
// little-endian): "RT"; active, idle, a reserved bit; uid length n (5
// bits), trend count t (3 bits), map uid byte count u (5 bits); n uid
// bytes; u bytes of packed hex map uid; radius as uint16 millimetres; the
// trend polyline; then an optional tail that may stop early: heading
// (uint16, 2π/65536 units), path count and path polyline, digest byte count
// (unsigned varint) and packed hex digest. A polyline's first point is two
// 24-bit millimetre values, every further point two int16 millimetre steps.
//
// Filled once by its maker or decoder and then shared read-only. A trend
// decoded by makeWithSharedBytes leaves its path's points in the payload,
// which it shares, and reads them when asked (pathPoints): the robots heard
// over a whole recording then cost their payloads once, not twice over as
// decoded points.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/point2.h"
#include "object/kivo_object.h"

class KivoData;

namespace quor {

class MapInfo;

class RobotTrend : public KivoObject {
 public:
  // A new trend: active, everything else zero or empty.
  static sp<RobotTrend> make();
  // Null when the bytes do not decode as a trend.
  static sp<RobotTrend> makeWithBytes(const uint8_t* bytes, int32_t length);
  // Null also for a null blob.
  static sp<RobotTrend> makeWithData(const KivoData* data);
  // As makeWithBytes, but the path's points stay in `bytes`, which the
  // trend then shares (when it has a path): `path` stays empty, pathCount()
  // and pathPoints() read the path.
  static sp<RobotTrend> makeWithSharedBytes(std::shared_ptr<const uint8_t> bytes, int32_t length);

  // For a freshly made trend. False on a wrong magic, null data or a
  // header, uid, map uid, radius or trend point that is cut short; the
  // optional tail never fails (a cut path or digest, or a path count above
  // 32767, leaves the path or digest empty and ends the decoding).
  bool decode(const uint8_t* bytes, int32_t length);
  sp<KivoData> encode() const;

  // False, and nothing stored, for more than 31 bytes.
  bool setUid(const std::string& uid);
  // Stores the text in lower case; a text of 64 or more characters, or one
  // that is not a hex string, is replaced by its MD5 as 32 digits first.
  bool setMapUid(const std::string& mapUid);
  // False, and nothing stored, unless the text is a hex string.
  bool setFootprintDigest(const std::string& digest);
  // True when map_uid equals the map's uid or its uid MD5 text; false for a
  // null map.
  bool isOnMap(const MapInfo* map) const;

  // The path's points, whether in `path` or left in the payload.
  size_t pathCount() const;
  // The path's first `maxPoints` points (all by default), equal to those a
  // full decode gives.
  std::vector<kivo::Point2> pathPoints(size_t maxPoints = SIZE_MAX) const;

  bool active = true;  // false withdraws the robot
  bool idle = false;
  std::string uid;                  // at most 31 bytes
  std::string map_uid;              // lower-case hex
  float radius = 0.0f;              // metres
  std::vector<kivo::Point2> trend;  // at most 7; the first is the current position
  // At most 32767; empty when left in the payload (makeWithSharedBytes).
  std::vector<kivo::Point2> path;
  float heading = 0.0f;          // radians, [0, 2π) when decoded
  std::string footprint_digest;  // lower-case hex

 private:
  template <class T, class... Args>
  friend sp<T> kivo::makeObject(Args&&... args);
  RobotTrend() = default;
  // With `sharedBytes`, the path is left in them (see makeWithSharedBytes).
  bool _decode(const uint8_t* bytes, int32_t length,
               const std::shared_ptr<const uint8_t>* sharedBytes);

  // The payload holding the path's points, while they are left there.
  std::shared_ptr<const uint8_t> _pathBytes;
  size_t _pathBytesLength = 0;
  uint64_t _pathBitPosition = 0;  // of the path's first point
  size_t _pathCount = 0;
};

}  // namespace quor
