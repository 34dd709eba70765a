#pragma once
// Footprint digests and the footprint block of the V2X payloads.
//
// A footprint travels as millimetre points: the first as two signed
// varints, every further one as two w-bit two's complement differences to
// the previous point. Its digest, the first 8 lower-case hex digits of the
// MD5 of the millimetre pairs, names it in trend, query and answer payloads.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "geometry/point2.h"

class BitReader;
class BitWriter;
struct Footprint;

// The most points a footprint block may announce. Robot outlines have a few
// dozen; the limit keeps a hostile count from reserving memory.
constexpr uint32_t kMaxFootprintBlockPoints = 4096;

// Each coordinate as floor(v * 1000 + 0.5) millimetres; NaN gives 0 and
// values beyond the int32 range saturate.
std::vector<std::pair<int32_t, int32_t>> quantizeFootprint(const std::vector<kivo::Point2>& points);

// 8 lower-case hex digits: the start of the MD5 of the millimetre pairs,
// each x then y as int32 little-endian. The unit square gives "72388000".
std::string calcFootprintDigest(const std::vector<kivo::Point2>& points);
std::string calcFootprintDigest(const Footprint& footprint);

// Writes the block from the next byte boundary. False, and nothing written,
// for no points or points that the block cannot carry (a first point beyond
// ±268 km, differences wider than 31 bits).
bool encodeFootprintPoints(const std::vector<kivo::Point2>& points, BitWriter& writer);

// Reads a block from the next byte boundary into out (cleared first). False
// when a value is missing, the count is 0 or above kMaxFootprintBlockPoints,
// or the differences it announces need more bits than are left; the count
// is checked before any room is made for the points.
bool decodeFootprintPoints(BitReader& reader, std::vector<kivo::Point2>* out);
