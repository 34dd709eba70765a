/*
 * Converts a robot's intent to and from its payload. makeWithData leads through makeWithBytes to
 * decode, and encode and encodeBytes wrap the bytes of the same _encode. The state byte decides in
 * both directions which fields the payload holds, so a new state needs a branch in decode and, if
 * it carries fields, in _encode.
 */
#include "v2x/robot_intent.h"

#include <algorithm>
#include <cmath>

#include "bits/bit_reader.h"
#include "bits/bit_writer.h"
#include "data/kivo_data.h"
#include "v2x/var_uint.h"

namespace quor {

namespace {

constexpr int32_t kMaxVarInt32 = (1 << 28) - 1;

// (int32) truncate(metres * 1000 + 0.5), kept inside the range a 4-byte
// signed varint carries (about ±268 km); NaN gives 0.
int32_t destinationMillimetres(float metres) {
  // Truncation goes towards zero: 2.6 mm becomes 3.1 and gives 3, -2.6 mm becomes -2.1 and gives
  // -2.
  float scaled = metres * 1000.0f + 0.5f;
  if (std::isnan(scaled))
    return 0;
  // As a float the limit is 2^28, so a value that passes this test is below that and fits the
  // cast.
  if (scaled >= float(kMaxVarInt32))
    return kMaxVarInt32;
  if (scaled <= -float(kMaxVarInt32))
    return -kMaxVarInt32;
  return int32_t(scaled);
}

}  // namespace

sp<RobotIntent> RobotIntent::make() {
  return kivo::makeObject<RobotIntent>();
}

sp<RobotIntent> RobotIntent::makeWithBytes(const uint8_t* bytes, int32_t length) {
  // Tested before the cast, which would turn -1 into a huge size_t.
  if (length < 0)
    return nullptr;
  sp<RobotIntent> intent = make();
  if (!intent->decode(bytes, size_t(length)))
    return nullptr;
  return intent;
}

sp<RobotIntent> RobotIntent::makeWithData(const KivoData* data) {
  if (!data || data->length() > INT32_MAX)
    return nullptr;
  return makeWithBytes(static_cast<const uint8_t*>(data->bytes()), int32_t(data->length()));
}

// Fields are stored as they are read, and those the state does not carry stay as they were; hence
// the need for a fresh intent, which makeWithBytes drops on failure.
bool RobotIntent::decode(const uint8_t* bytes, size_t length) {
  if (!bytes)
    return false;
  BitReader reader(bytes, length);
  char magic[2];
  if (!reader.readBytes(magic, 2) || magic[0] != 'B' || magic[1] != 'I' || !reader.skipBits(3))
    return false;
  uint32_t uidLength = 0;
  if (!reader.readBits(&uidLength, 5))
    return false;
  uid.clear();
  for (uint32_t i = 0; i < uidLength; ++i) {
    char c = 0;
    if (!reader.readBytes(&c, 1))
      return false;
    uid.push_back(c);
  }
  uint32_t payloadLength = 0;
  if (!reader.readBytes(&state, 1) || !readVarUInt32(reader, &payloadLength))
    return false;
  // The length serves only this test, in 64 bits because eight times it can exceed 32; the state
  // decides what is read.
  if (uint64_t(payloadLength) * 8 > uint64_t(std::max<int64_t>(reader.bitsRemaining(), 0)))
    return false;

  switch (state) {
    case 0:
      return true;
    case 1:
    case 2: {
      int32_t x = 0, y = 0;
      if (!reader.readVarInt32(&x) || !reader.readVarInt32(&y))
        return false;
      destination_x = float(x) / 1000.0f;
      destination_y = float(y) / 1000.0f;
      if (state == 2)
        return true;
      uint32_t seconds = 0;
      if (!reader.readBits(&seconds, 32))
        return false;
      start_time.sec = seconds;
      start_time.nsec = 0;
      return true;
    }
    default:
      return false;
  }
}

std::vector<uint8_t> RobotIntent::_encode() const {
  BitWriter writer;
  // uid is public and can be set without setUid, so the 5-bit limit is applied again.
  size_t uidLength = std::min<size_t>(uid.size(), 31);
  writer.writeBytes("BI", 2);
  writer.writeBits(0, 3);
  writer.writeBits(uint32_t(uidLength), 5);
  writer.writeBytes(uid.data(), uidLength);
  writer.writeUInt8(state);
  writer.beginVarLength32();
  if (state == 1 || state == 2) {
    writer.writeVarInt32(destinationMillimetres(destination_x));
    writer.writeVarInt32(destinationMillimetres(destination_y));
    if (state == 1)
      writer.writeUInt32(start_time.sec);
  }
  // Padding comes before the prefix is closed, so that the length covers whole bytes.
  writer.alignTo(8);
  writer.endLengthPrefix(false);
  return std::vector<uint8_t>(writer.data(), writer.data() + writer.byteLength());
}

sp<KivoData> RobotIntent::encode() const {
  std::vector<uint8_t> bytes = _encode();
  return KivoData::makeWithBytes(bytes.data(), bytes.size());
}

boost::shared_ptr<std::vector<uint8_t>> RobotIntent::encodeBytes() const {
  return boost::shared_ptr<std::vector<uint8_t>>(new std::vector<uint8_t>(_encode()));
}

bool RobotIntent::setUid(const std::string& text) {
  if (text.size() > 31)
    return false;
  uid = text;
  return true;
}

bool RobotIntent::isEqual(const KivoObject* other) const {
  if (other == this)
    return true;
  const RobotIntent* intent = dynamic_cast<const RobotIntent*>(other);
  if (!intent)
    return false;
  // Nanoseconds count here but are not sent, so an intent whose start time has some differs from
  // its decoded copy.
  return uid == intent->uid && state == intent->state && destination_x == intent->destination_x &&
         destination_y == intent->destination_y && start_time == intent->start_time;
}

}  // namespace quor
