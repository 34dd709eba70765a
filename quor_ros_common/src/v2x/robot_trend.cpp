/*
 * Converts a robot's trend to and from its payload. The makers that take bytes end in _decode,
 * where sharedBytes chooses whether the path's points are copied into path or only their place in
 * the payload is kept. A short read before the heading fails the decode; from the heading on it
 * merely ends it. pathCount and pathPoints hide where the path lies, and encode uses pathPoints,
 * so a sharing trend writes its path too.
 */
#include "v2x/robot_trend.h"

#include <cctype>
#include <cmath>

#include "bits/bit_reader.h"
#include "bits/bit_writer.h"
#include "data/kivo_data.h"
#include "digest/md5.h"
#include "map_info/map_info.h"
#include "v2x/hex_string.h"
#include "v2x/polyline_codec.h"
#include "v2x/var_uint.h"

namespace quor {

namespace {

constexpr float kTwoPi = 6.2831855f;
// The path count field holds 0 to 32767.
constexpr uint32_t kMaxPathPoints = 32767;

bool equalsSlice(const std::string& text, const StringSlice& slice) {
  return slice.equals(StringSlice::makeUnowned(text.data(), int32_t(text.size()), false));
}

// (int16) truncate(heading / 2π * 65536 + 0.5): a negative heading wraps
// to the code of the same direction.
uint16_t headingCode(float heading) {
  // π/2 scales to 16384.5 and gives 16384; -π/2 scales to -16383.5, is cut to -16383 and leaves
  // the casts as 49153.
  float scaled = heading / kTwoPi * 65536.0f + 0.5f;
  int32_t truncated = 0;
  if (scaled >= float(INT32_MAX))
    truncated = INT32_MAX;
  else if (scaled <= float(INT32_MIN))
    truncated = INT32_MIN;
  else if (!std::isnan(scaled))
    truncated = int32_t(scaled);
  // Keeps the low 16 bits: a full turn gives 65536 and so code 0, like heading 0.
  return uint16_t(int16_t(truncated));
}

}  // namespace

sp<RobotTrend> RobotTrend::make() {
  return kivo::makeObject<RobotTrend>();
}

sp<RobotTrend> RobotTrend::makeWithBytes(const uint8_t* bytes, int32_t length) {
  sp<RobotTrend> trend = make();
  if (!trend->decode(bytes, length))
    return nullptr;
  return trend;
}

sp<RobotTrend> RobotTrend::makeWithData(const KivoData* data) {
  if (!data || data->length() > INT32_MAX)
    return nullptr;
  return makeWithBytes(static_cast<const uint8_t*>(data->bytes()), int32_t(data->length()));
}

sp<RobotTrend> RobotTrend::makeWithSharedBytes(std::shared_ptr<const uint8_t> bytes,
                                               int32_t length) {
  sp<RobotTrend> trend = make();
  // _decode copies the pointer only for a path with points; a trend without one does not hold the
  // payload.
  if (!trend->_decode(bytes.get(), length, &bytes))
    return nullptr;
  return trend;
}

bool RobotTrend::decode(const uint8_t* bytes, int32_t length) {
  return _decode(bytes, length, nullptr);
}

bool RobotTrend::_decode(const uint8_t* bytes, int32_t length,
                         const std::shared_ptr<const uint8_t>* sharedBytes) {
  if (!bytes || length < 0)
    return false;
  BitReader reader(bytes, size_t(length));
  char magic[2];
  if (!reader.readBytes(magic, 2) || magic[0] != 'R' || magic[1] != 'T')
    return false;
  bool activeBit = false, idleBit = false;
  uint32_t uidLength = 0, trendCount = 0, mapUidBytes = 0;
  // The fields fill 1 + 1 + 1 + 5 + 3 + 5 = 16 bits, so the uid starts on a byte boundary.
  if (!reader.readBool(&activeBit) || !reader.readBool(&idleBit) || !reader.skipBits(1) ||
      !reader.readBits(&uidLength, 5) || !reader.readBits(&trendCount, 3) ||
      !reader.readBits(&mapUidBytes, 5))
    return false;
  active = activeBit;
  idle = idleBit;

  uid.clear();
  for (uint32_t i = 0; i < uidLength; ++i) {
    char c = 0;
    if (!reader.readBytes(&c, 1))
      return false;
    uid.push_back(c);
  }
  if (!readHexString(reader, mapUidBytes, &map_uid))
    return false;
  uint32_t radiusMm = 0;
  if (!reader.readBits(&radiusMm, 16))
    return false;
  radius = float(radiusMm) * 0.001f;
  if (!readTrendPolyline(reader, trendCount, &trend))
    return false;

  // The tail may stop after any field.
  uint32_t code = 0;
  if (!reader.readBits(&code, 16))
    return true;
  heading = float(code) * (1.0f / 65536.0f) * kTwoPi;
  uint32_t pathCount = 0;
  if (!reader.readBits(&pathCount, 16))
    return true;
  // No writer sends more than kMaxPathPoints: a larger count is no path,
  // and what follows it cannot be found.
  if (pathCount > kMaxPathPoints) {
    path.clear();
    return true;
  }
  if (sharedBytes != nullptr) {
    // Taken before the skip moves the reader; the skip is still needed to reach the digest behind
    // the path.
    const uint64_t position = reader.bitPosition();
    // A path cut short is no path, as when its points are read.
    if (!skipTrendPolyline(reader, pathCount))
      return true;
    if (pathCount > 0) {
      _pathBytes = *sharedBytes;
      _pathBytesLength = size_t(length);
      _pathBitPosition = position;
      _pathCount = pathCount;
    }
  } else if (!readTrendPolyline(reader, pathCount, &path)) {
    // Drops the points read before the cut, to match the sharing branch.
    path.clear();
    return true;
  }
  uint32_t digestBytes = 0;
  if (!readVarUInt32(reader, &digestBytes))
    return true;
  if (!readHexString(reader, digestBytes, &footprint_digest))
    footprint_digest.clear();
  return true;
}

sp<KivoData> RobotTrend::encode() const {
  BitWriter writer;
  writer.writeBytes("RT", 2);
  writer.writeBits(active ? 1 : 0, 1);
  writer.writeBits(idle ? 1 : 0, 1);
  writer.writeBits(0, 1);
  size_t uidLength = std::min<size_t>(uid.size(), 31);
  size_t trendCount = std::min<size_t>(trend.size(), 7);
  // 5 bits name at most 31 bytes, or 62 digits; a 32-digit MD5 takes 16 bytes.
  size_t mapUidBytes = map_uid.size() >= 64 ? 31 : map_uid.size() / 2;
  writer.writeBits(uint32_t(uidLength), 5);
  writer.writeBits(uint32_t(trendCount), 3);
  writer.writeBits(uint32_t(mapUidBytes), 5);
  writer.writeBytes(uid.data(), uidLength);
  writeHexString(writer, map_uid.data(), 2 * mapUidBytes);

  float radiusMm = std::round(radius * 1000.0f);
  // NaN has its own test, as it would fail both comparisons and reach the cast. A radius of 0.25 m
  // gives 250.
  writer.writeUInt16(std::isnan(radiusMm)   ? 0
                     : radiusMm <= 0.0f     ? 0
                     : radiusMm >= 65535.0f ? 65535
                                            : uint16_t(radiusMm));
  writeTrendPolyline(writer, trend, trendCount);

  uint16_t code = headingCode(heading);
  const std::vector<kivo::Point2> points = pathPoints();
  // The tail's fields are found by position: a digest needs a path count before it, if only 0, and
  // both need the heading. A heading code of 0 with nothing behind it is left out, since a fresh
  // trend's heading is 0 too.
  bool pathFollows = !points.empty() || !footprint_digest.empty();
  if (code != 0 || pathFollows)
    writer.writeUInt16(code);
  if (pathFollows) {
    size_t pathCount = std::min<size_t>(points.size(), kMaxPathPoints);
    writer.writeUInt16(uint16_t(pathCount));
    writeTrendPolyline(writer, points, pathCount);
  }
  if (!footprint_digest.empty()) {
    // The count names whole bytes; an odd last digit would not be counted.
    size_t digestBytes = footprint_digest.size() / 2;
    writer.writeVarUInt32(uint32_t(digestBytes));
    writeHexString(writer, footprint_digest.data(), 2 * digestBytes);
  }
  return KivoData::makeWithBytes(writer.data(), writer.byteLength());
}

bool RobotTrend::setUid(const std::string& text) {
  if (text.size() > 31)
    return false;
  uid = text;
  return true;
}

bool RobotTrend::setMapUid(const std::string& text) {
  std::string value = text;
  // Hex text kept as it is has at most 62 digits, since 63 is odd, and so fits the 31 bytes the
  // header can name. The MD5 is taken before lowering: "Hall" and "hall" get different ids, "AB"
  // and "ab" the same one.
  if (text.size() >= 64 || !isHexString(text)) {
    Md5 md5;
    md5.init();
    md5.update(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
    md5.finalize();
    char hex[33];
    md5.hexDigest(hex);
    value.assign(hex, 32);
  }
  for (char& c : value)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  map_uid = value;
  return true;
}

bool RobotTrend::setFootprintDigest(const std::string& digest) {
  // Empty text passes, and encode then writes no digest.
  if (!isHexString(digest))
    return false;
  footprint_digest = digest;
  return true;
}

bool RobotTrend::isOnMap(const MapInfo* map) const {
  if (!map)
    return false;
  // setMapUid stores a short hex uid as digits and other text as its MD5, so either form can
  // match.
  return equalsSlice(map_uid, map->uid) || equalsSlice(map_uid, map->uidMd5);
}

size_t RobotTrend::pathCount() const {
  // _pathBytes is the switch between the two forms; a decoded path of 0 points leaves it null and
  // path empty.
  return _pathBytes ? _pathCount : path.size();
}

std::vector<kivo::Point2> RobotTrend::pathPoints(size_t maxPoints) const {
  if (!_pathBytes)
    return {path.begin(), path.begin() + std::min(maxPoints, path.size())};
  // The decode found every point there: the reads cannot fail.
  BitReader reader(_pathBytes.get(), _pathBytesLength);
  // The position counts from the payload's first bit, so the new reader covers the whole payload
  // and skips up to the path.
  reader.skipBits(_pathBitPosition);
  std::vector<kivo::Point2> points;
  readTrendPolyline(reader, std::min(maxPoints, _pathCount), &points);
  return points;
}

}  // namespace quor
