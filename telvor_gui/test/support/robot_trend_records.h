#pragma once
// A robot's V2X trend as a bag record carries it, for the programs that
// write V2X traffic. Header only: it needs the V2X decoders' library, which
// the shared test support does not link.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/kivo_data.h"
#include "support/wire_writer.h"
#include "v2x/robot_trend.h"

namespace telvor_test {

// quor_msgs/UInt8Array holding the encoded `trend`, followed by `padding`
// bytes no reader looks at.
inline std::vector<uint8_t> robotTrendRecord(const quor::RobotTrend& trend, size_t padding = 0) {
  const sp<KivoData> data = trend.encode();
  std::vector<uint8_t> payload(data->bytes(), data->bytes() + data->length());
  payload.resize(payload.size() + padding, 0x5a);
  return WireWriter().count(uint32_t(payload.size())).bytes(payload).take();
}

}  // namespace telvor_test
