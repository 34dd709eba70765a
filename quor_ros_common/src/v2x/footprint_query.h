#pragma once
// FootprintQuery: the "FQ" V2X payload that asks peers for the footprints
// named by a list of digests. Wire form: "FQ"; count byte; per digest its
// byte count (1 byte) and that many bytes of packed hex.

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>
#include <vector>

struct FootprintQuery {
  std::vector<std::string> digests;  // hex, at most 255 of at most 510 digits

  // False on null data, a wrong magic or a missing byte.
  bool decode(const uint8_t* bytes, int32_t length);
  boost::shared_ptr<std::vector<uint8_t>> encode() const;
  // Keeps, in order, the entries that are hex strings of at most 510
  // characters, stopping at 255; returns how many were kept.
  int32_t setDigests(const std::vector<std::string>& digests);
};
