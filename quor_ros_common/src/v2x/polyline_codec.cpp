/*
 * Reads, skips and writes the trend's point lists. The writer tracks its position in whole
 * millimetres, while the reader sums the steps in float metres. skipTrendPolyline has to count the
 * same bits as the reader consumes, so a change of field widths touches all three functions.
 */
#include "v2x/polyline_codec.h"

#include <cmath>
#include <cstdint>

#include "bits/bit_reader.h"
#include "bits/bit_writer.h"

namespace quor {

namespace {

// round(), saturated into the int32 range; NaN gives 0.
int32_t roundedMillimetres(float value) {
  float rounded = std::round(value);
  if (std::isnan(rounded))
    return 0;
  if (rounded <= float(INT32_MIN))
    return INT32_MIN;
  if (rounded >= float(INT32_MAX))
    return INT32_MAX;
  return int32_t(rounded);
}

}  // namespace

bool readTrendPolyline(BitReader& reader, size_t count, std::vector<kivo::Point2>* out) {
  out->clear();
  if (count == 0)
    return true;
  int32_t x = 0, y = 0;
  if (!reader.readSignedInt32(&x, 24) || !reader.readSignedInt32(&y, 24))
    return false;
  kivo::Point2 point{float(x) * 0.001f, float(y) * 0.001f};
  out->push_back(point);
  for (size_t i = 1; i < count; ++i) {
    int32_t dx = 0, dy = 0;
    if (!reader.readSignedInt32(&dx, 16) || !reader.readSignedInt32(&dy, 16))
      return false;
    // Sums in list order, so reading a smaller count gives the same first points, bit for bit.
    point.x = point.x + float(dx) * 0.001f;
    point.y = point.y + float(dy) * 0.001f;
    out->push_back(point);
  }
  return true;
}

bool skipTrendPolyline(BitReader& reader, size_t count) {
  if (count == 0)
    return true;
  // The first point two 24-bit values, every further one two 16-bit steps.
  const uint64_t bits = 48 + 32 * uint64_t(count - 1);
  // Three points, for example, need 48 + 64 = 112 bits.
  if (reader.bitsRemaining() < int64_t(bits))
    return false;
  return reader.skipBits(size_t(bits));
}

void writeTrendPolyline(BitWriter& writer, const std::vector<kivo::Point2>& points, size_t count) {
  if (count == 0 || points.empty())
    return;
  int32_t cx = roundedMillimetres(points[0].x * 1000);
  int32_t cy = roundedMillimetres(points[0].y * 1000);
  writer.writeBits(uint32_t(cx) & 0xFFFFFF, 24);
  writer.writeBits(uint32_t(cy) & 0xFFFFFF, 24);
  for (size_t i = 1; i < count && i < points.size(); ++i) {
    // Steps start from what was written: for 0, 0.4 and 0.8 mm they are 0 and 1, where rounding
    // the plain differences would give 0 and 0.
    int16_t dx = int16_t(roundedMillimetres(points[i].x * 1000 - float(cx)));
    int16_t dy = int16_t(roundedMillimetres(points[i].y * 1000 - float(cy)));
    writer.writeUInt16(uint16_t(dx));
    writer.writeUInt16(uint16_t(dy));
    // Adds the int16 step as sent, so a wrapped step moves this position as it moves the reader's.
    cx = int32_t(uint32_t(cx) + uint32_t(int32_t(dx)));
    cy = int32_t(uint32_t(cy) + uint32_t(int32_t(dy)));
  }
}

}  // namespace quor
