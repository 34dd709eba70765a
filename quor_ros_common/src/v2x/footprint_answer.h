#pragma once
// FootprintAnswer: the "FA" V2X payload that answers a footprint query with
// one footprint. Wire form: "FA"; digest byte count (unsigned varint);
// packed hex digest; a footprint block (see footprint_codec.h).

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/point2.h"

struct FootprintAnswer {
  std::string digest;                   // hex
  std::vector<kivo::Point2> footprint;  // metres, robot frame

  // False on null data, a wrong magic, a missing value or a bad block.
  bool decode(const uint8_t* bytes, int32_t length);
  boost::shared_ptr<std::vector<uint8_t>> encode() const;
  // False, and nothing stored, unless the text is a hex string.
  bool setDigest(const std::string& digest);
  // False, and nothing stored, for fewer than 3 points.
  bool setFootprint(const std::vector<kivo::Point2>& points);
};
